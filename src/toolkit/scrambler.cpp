// The score scrambler.
#include "toolkit/scrambler.h"

#include <string>

#include "toolkit/state.h"  // KESP_Keyword, KESP_GameNum, KESP_Scramble

namespace {

// Printable units 32..123 make the 92 values the scramble works in.
constexpr int kRange = 92;
constexpr int kFirst = 32;
constexpr int kLast = 123;

}  // namespace

int qv_kesp_SetKeyword(const String& keyword) {
  KESP_Keyword = keyword;
  return qv_kesp_Rescramble();
}

int qv_kesp_SetGameNumber(int number) {
  KESP_GameNum = qv_math_Abs(number);
  return qv_kesp_Rescramble();
}

int qv_kesp_Rescramble() {
  const int length = KESP_Keyword.Length();
  if (length == 0 || KESP_GameNum < 1) return 0;
  for (int i = 0; i < 64; ++i) {
    KESP_Scramble[i] = (KESP_Keyword[i % length] + i + KESP_GameNum) % kRange;
  }
  return 0;
}

String qv_kesp_Scramble(const String& text) {
  std::u16string out(static_cast<std::size_t>(text.Length()), u' ');
  int acc = 0;
  for (int i = 0; i < text.Length(); ++i) {
    const int u = text[i];
    const int d = (u >= kFirst && u <= kLast) ? u - kFirst : 0;
    acc = (acc + KESP_Scramble[i % 64]) % kRange;
    out[i] = static_cast<Char>((d + acc) % kRange + kFirst);
  }
  return String(out.data(), text.Length());
}
