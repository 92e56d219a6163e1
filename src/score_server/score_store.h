// Where the score server keeps its players: one small interface, so the HTTP side never
// depends on how the scores are stored.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "score_server/upload.h"

// Entries on one board.
constexpr int kBoardSize = 5;

// One row of a board: a player's name and score, and their other total (the complete
// rounds on the levels board, the levels total on the rounds board).
struct BoardEntry {
  std::string name;
  int score = 0;
  int other = 0;
};

// What an upload is answered with: both boards of its game, best first (ties: who
// reached the score first), at most kBoardSize entries each, and the uploader's own kept
// bests.
struct Boards {
  std::vector<BoardEntry> levels;
  std::vector<BoardEntry> rounds;
  int own_levels = 0;
  int own_rounds = 0;
};

class ScoreStore {
 public:
  virtual ~ScoreStore() = default;
  // Keeps the upload (per game and user id: the latest name, the best levels total and
  // the best count of complete rounds, each with the time it was first reached, and the
  // time last seen) and returns its game's boards as they stand after it. Nothing, with
  // `error` set to one line, when the store cannot do it; then nothing was kept.
  // Safe to call from several threads at once.
  virtual std::optional<Boards> Submit(const Upload& upload, std::string* error) = 0;
};
