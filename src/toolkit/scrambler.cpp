// The score scrambler: the toolkit's globals over the shared payload coding.
#include "toolkit/scrambler.h"

#include <string>

#include "toolkit/score_payload.h"  // DeriveScrambleTable, ScrambleCursor
#include "toolkit/state.h"          // KESP_Keyword, KESP_GameNum, KESP_Scramble

// Stores the keyword, then rebuilds the table at once so the next scramble uses it; returns what
// qv_kesp_Rescramble returns, which is 0.
int qv_kesp_SetKeyword(const String& keyword) {
  KESP_Keyword = keyword;
  return qv_kesp_Rescramble();
}

int qv_kesp_SetGameNumber(int number) {
  KESP_GameNum = qv_math_Abs(number);
  return qv_kesp_Rescramble();
}

int qv_kesp_Rescramble() {
  const std::u16string_view keyword(KESP_Keyword.Data(),
                                    static_cast<std::size_t>(KESP_Keyword.Length()));
  // When DeriveScrambleTable yields no table, KESP_Scramble keeps its previous entries.
  if (auto table = DeriveScrambleTable(keyword, KESP_GameNum)) {
    for (int i = 0; i < kScrambleTableSize; ++i) KESP_Scramble[i] = (*table)[i];
  }
  return 0;
}

String qv_kesp_Scramble(const String& text) {
  ScrambleTable table;
  // Both the table copy and the cursor are local, so any running state the cursor keeps begins
  // anew with each call.
  for (int i = 0; i < kScrambleTableSize; ++i) table[i] = KESP_Scramble[i];
  ScrambleCursor cursor(table);
  // The output has the input's length, and each placeholder space is overwritten below.
  std::u16string out(static_cast<std::size_t>(text.Length()), u' ');
  for (int i = 0; i < text.Length(); ++i) out[i] = static_cast<Char>(cursor.Scramble(text[i]));
  return String(out.data(), text.Length());
}
