// Reading a score upload: the query's game number and escaped, scrambled payload in, the
// checked fields out. Anything that is not exactly what the game sends is refused.
//
// The payload, once unescaped and unscrambled, is
//   userid{name{game{version{mode{levels{s30{rounds{s50{s22{s70{KESP{
// (s30, s50, s22, s70: the toolkit's score slots of those numbers)
// with a 17-digit user id, a 13-character name, four-digit game, version and mode (mode 0,
// the only one that carries scores), and six decimal scores: the levels total, the
// rounds with all five levels done, and four values the game sends but never writes
// (checked only for being decimal ints, and not kept).
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The longest Score value read (escaped). The game's payload is about 90 characters and
// at most five times that escaped; longer text is refused before it is decoded.
constexpr std::size_t kMaxScoreText = 1024;

// Ranges of the two totals the boards rank.
constexpr int kMaxLevelsTotal = 500;  // 100 rounds of 5 levels
constexpr int kMaxCompleteRounds = 100;

struct Upload {
  int game = 0;         // 1..9999, the query's game number
  std::string user_id;  // 17 digits; private: never sent back to anyone
  std::string name;     // 13 characters the name-entry screen can produce
  int version = 0;      // 0..9999
  int levels = 0;       // levels total, 0..500
  int rounds = 0;       // rounds with all five levels done, 0..100, 5 * rounds <= levels
};

// The game number of a query's Game value: exactly four digits, not 0000.
std::optional<int> ParseGameNumber(std::string_view text);

// Un-escapes, unscrambles (with the keyword and the query's game number) and checks one
// upload. Nothing when any part of it is not what the game sends.
std::optional<Upload> DecodeUpload(std::string_view game, std::string_view score,
                                   std::u16string_view keyword);

// True for the characters a name may hold: what the name-entry screen can produce and
// the scramble can carry (units 32..123 but "?", which the screen never reaches).
bool IsNameCharacter(char c);
