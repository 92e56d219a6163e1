// Reading a score upload: un-escape, unscramble, split and check.
#include "score_server/upload.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <vector>

#include "toolkit/score_payload.h"  // UnescapeScorePayload, DeriveScrambleTable, ScrambleCursor

namespace {

constexpr std::size_t kUserIdLength = 17;
constexpr std::size_t kNameLength = 13;
constexpr std::size_t kPad4Length = 4;
// After the name: game, version, mode, six scores, "KESP" and the empty rest after the
// closing "{".
constexpr std::size_t kTailFields = 11;
constexpr char kSeparator = '{';

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A pad4 field: exactly four digits.
std::optional<int> ParsePad4(std::string_view text) {
  if (text.size() != kPad4Length || !AllDigits(text)) return std::nullopt;
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// A plain decimal int as the game writes one: an optional "-" and 1..10 digits that fit.
std::optional<int> ParseScore(std::string_view text) {
  const std::string_view digits = (!text.empty() && text[0] == '-') ? text.substr(1) : text;
  if (digits.size() > 10 || !AllDigits(digits)) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      fields.push_back(text.substr(start));
      return fields;
    }
    fields.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// The query text's units, each 33..123 and none of the escaped characters (the game never
// sends one raw), with every token replaced by its character.
std::optional<std::string> Unescape(std::string_view score) {
  for (char c : score) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= kScrambleFirst || u > kScrambleLast || IsEscapedCharacter(c)) return std::nullopt;
  }
  return UnescapeScorePayload(score);
}

}  // namespace

bool IsNameCharacter(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= kScrambleFirst && u <= kScrambleLast && c != '?';
}

std::optional<int> ParseGameNumber(std::string_view text) {
  const std::optional<int> game = ParsePad4(text);
  if (!game || *game < 1) return std::nullopt;
  return game;
}

std::optional<Upload> DecodeUpload(std::string_view game, std::string_view score,
                                   std::u16string_view keyword) {
  if (score.size() > kMaxScoreText) return std::nullopt;
  const std::optional<int> gameNumber = ParseGameNumber(game);
  if (!gameNumber) return std::nullopt;
  const std::optional<std::string> scrambled = Unescape(score);
  if (!scrambled) return std::nullopt;
  const std::optional<ScrambleTable> table = DeriveScrambleTable(keyword, *gameNumber);
  if (!table) return std::nullopt;

  std::string text(scrambled->size(), ' ');
  ScrambleCursor cursor(*table);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int unit = cursor.Unscramble(static_cast<unsigned char>((*scrambled)[i]));
    if (unit < 0) return std::nullopt;
    text[i] = static_cast<char>(unit);
  }

  // The user id and the name have fixed lengths and are read by position: a name may hold
  // "{" itself, which a split would take for a separator.
  const std::size_t nameAt = kUserIdLength + 1;
  const std::size_t tailAt = nameAt + kNameLength + 1;
  if (text.size() < tailAt || text[kUserIdLength] != kSeparator || text[tailAt - 1] != kSeparator) {
    return std::nullopt;
  }
  Upload upload;
  upload.game = *gameNumber;
  upload.user_id = text.substr(0, kUserIdLength);
  upload.name = text.substr(nameAt, kNameLength);
  if (!AllDigits(upload.user_id)) return std::nullopt;
  for (char c : upload.name) {
    if (!IsNameCharacter(c)) return std::nullopt;
  }

  const std::vector<std::string_view> tail =
      Split(std::string_view(text).substr(tailAt), kSeparator);
  if (tail.size() != kTailFields || tail[9] != "KESP" || !tail[10].empty()) return std::nullopt;
  const std::optional<int> payloadGame = ParsePad4(tail[0]);
  const std::optional<int> version = ParsePad4(tail[1]);
  const std::optional<int> mode = ParsePad4(tail[2]);
  if (!payloadGame || *payloadGame != *gameNumber || !version || !mode || *mode != 0) {
    return std::nullopt;
  }
  std::array<int, 6> scores{};
  for (std::size_t k = 0; k < scores.size(); ++k) {
    const std::optional<int> value = ParseScore(tail[3 + k]);
    if (!value) return std::nullopt;
    scores[k] = *value;
  }
  // Slots in order: levels total, (unwritten), complete rounds, (unwritten) x 3.
  const int levels = scores[0];
  const int rounds = scores[2];
  if (levels < 0 || levels > kMaxLevelsTotal || rounds < 0 || rounds > kMaxCompleteRounds ||
      5 * rounds > levels) {
    return std::nullopt;
  }
  upload.version = *version;
  upload.levels = levels;
  upload.rounds = rounds;
  return upload;
}
