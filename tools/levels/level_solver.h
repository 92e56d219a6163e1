// LevelSolver: the fewest shoves that win a level, by A* over crate sets and player regions.
//
// A state is the set of crate cells (crates are interchangeable for the win test, and a
// shove's result does not depend on slot order) and the region the player can reach by
// walking, named by one representative cell: the lowest non-sticky cell of the region,
// or the player's own cell while it stands on a sticky tile (it cannot walk off one).
// Walking is free, so every cell of the region is one state. From a region the player
// may shove in direction d from any cell next to a crate that can move that way; every
// free crate of the board then moves (level_rules' ApplyShove), and the player takes the
// pushed crate's old cell.
//
// The heuristic is admissible and consistent because a shove moves each crate at most one
// cell, in the shove's direction: for the best assignment of crates to pads, the shoves
// needed in each of the four directions are at least the largest need of any crate that
// way, and a crate needs at least its walled-path distance to its pad.
#pragma once

#include <cstdint>
#include <vector>

#include "game/level_rules.h"

struct SolveOptions {
  int max_shoves = 40;               // prove "no win in at most this many shoves"
  uint64_t max_states = 60'000'000;  // give up (kLimit) beyond this many stored states
  bool want_path = false;            // record the shoves of one shortest win
};

// One shove of a solution: the player walks to `from` (within its region) and shoves
// in `direction`.
struct SolveStep {
  LevelPos from;
  int direction = 0;
};

struct SolveResult {
  enum Status { kSolved, kNoWinWithinBound, kLimit, kInvalid };
  Status status = kInvalid;
  int shoves = -1;              // fewest shoves, when kSolved
  uint64_t expanded = 0;        // states taken from the open list and expanded
  uint64_t stored = 0;          // distinct states met
  std::vector<SolveStep> path;  // when requested and kSolved
};

// Solves the level from `start` (crates and the player's start spot). The board must
// have four pads, four crates, a wall ring on the border and the player on a non-wall
// cell without a crate; otherwise the result is kInvalid.
SolveResult SolveLevel(const LevelBoard& board, const LevelState& start,
                       const SolveOptions& options = {});
