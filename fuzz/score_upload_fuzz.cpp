// The score server's upload reader (un-escape, unscramble, check) over arbitrary query
// text: never crashes, and whatever it accepts holds only what the game can send; a reply
// built from an accepted upload always has exactly the 43 fields the game reads.
//
// The first byte picks how the input becomes the Score value, so the checks behind the
// scramble are reached in a short run:
//   bit 0 clear: the rest of the input is the Score value itself (escaped, scrambled text
//                as it arrives), with the query's game number 0516;
//   bit 0 set:   the rest is a plain payload, scrambled with the built-in keyword and
//                escaped as the game does first.
// Seed idea: 1 followed by "12345678123456789{Tester       {0516{0001{0000{20{0{2{0{0{0{KESP{".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "score_server/reply.h"
#include "score_server/upload.h"
#include "toolkit/score_payload.h"

namespace {

const std::u16string& Keyword() {
  static const std::u16string keyword = [] {
    std::u16string k;
    for (const char* p = kDefaultScoreKeyword; *p != '\0'; ++p) k += static_cast<char16_t>(*p);
    return k;
  }();
  return keyword;
}

std::string ScrambleAndEscape(const std::string& plain) {
  ScrambleCursor cursor(*DeriveScrambleTable(Keyword(), 516));
  std::string scrambled;
  for (unsigned char c : plain) scrambled += static_cast<char>(cursor.Scramble(c));
  return EscapeScorePayload(scrambled);
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const bool plain = (data[0] & 1) != 0;
  const std::string score = plain ? ScrambleAndEscape(rest) : rest;

  const std::optional<Upload> upload = DecodeUpload("0516", score, Keyword());
  if (!upload) return 0;

  Check(upload->game == 516);
  Check(upload->user_id.size() == 17);
  for (char c : upload->user_id) Check(c >= '0' && c <= '9');
  Check(upload->name.size() == 13);
  for (char c : upload->name) Check(IsNameCharacter(c));
  Check(upload->levels >= 0 && upload->levels <= kMaxLevelsTotal);
  Check(upload->rounds >= 0 && 5 * upload->rounds <= upload->levels);
  // What was sent in the plain text is what was read (the scramble carries a unit outside
  // 32..123 as a space).
  if (plain) {
    std::string sent = rest.substr(0, 32);
    for (char& c : sent) {
      const auto u = static_cast<unsigned char>(c);
      if (u < kScrambleFirst || u > kScrambleLast) c = ' ';
    }
    Check(sent == upload->user_id + "{" + upload->name + "{");
  }

  Boards boards;
  boards.levels.push_back({upload->name, upload->levels, upload->rounds});
  boards.rounds.push_back({upload->name, upload->rounds, upload->levels});
  const std::string reply = BuildReply(boards);
  std::size_t separators = 0;
  for (char c : reply) separators += c == '{';
  Check(separators == 42);
  return 0;
}
