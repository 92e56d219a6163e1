// The reply to a valid upload.
#include "score_server/reply.h"

namespace {

constexpr char kSeparator = '{';
// What a name's "{" is sent as, so it cannot split the record.
constexpr char kBraceStandIn = '[';

// Works per byte, so each byte of a multi-byte UTF-8 character becomes a space: a two-byte "é"
// turns into two spaces.
void AppendName(std::string& out, const std::string& name) {
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (c == kSeparator) {
      out += kBraceStandIn;
    } else if (u < 32 || u >= 127) {
      out += ' ';
    } else {
      out += c;
    }
  }
}

// Every record begins with a separator. An empty rank adds three more separators, which makes four
// empty fields and keeps the count at 20 per board.
void AppendBoard(std::string& out, const std::vector<BoardEntry>& board) {
  for (int rank = 0; rank < kBoardSize; ++rank) {
    out += kSeparator;
    if (rank >= static_cast<int>(board.size())) {
      out += std::string(3, kSeparator);  // four empty fields
      continue;
    }
    const BoardEntry& entry = board[static_cast<std::size_t>(rank)];
    out += std::to_string(rank + 1);
    out += kSeparator;
    AppendName(out, entry.name);
    out += kSeparator;
    out += std::to_string(entry.score);
    out += kSeparator;
    out += std::to_string(entry.other);
  }
}

}  // namespace

// Levels board, then the two own bests, then the rounds board: 20 + 2 + 20 fields.
std::string BuildReply(const Boards& boards) {
  std::string out = "OnlineScores";
  AppendBoard(out, boards.levels);
  out += kSeparator;
  out += std::to_string(boards.own_levels);
  out += kSeparator;
  out += std::to_string(boards.own_rounds);
  AppendBoard(out, boards.rounds);
  return out;
}
