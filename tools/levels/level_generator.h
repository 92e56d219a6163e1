// Level generator: makes one original level for a planned slot of the table.
//
// A level is grown from its own seed: a room carved from the wall block around the
// board's centre (rectangles, then single cells, then wall pillars that keep the floor
// connected), sticky tiles, four pads and four crates. It is then improved by random
// changes (moving a crate, a pad, a sticky tile or a wall cell), each kept when the
// solver's fewest-shoves count comes no farther from the slot's allowance, until the
// count equals it. Everything derives from the seed, so a slot always gives the same
// level.
#pragma once

#include <cstdint>
#include <string>

#include "game/level_rules.h"

// What one slot of the table asks for.
struct LevelTarget {
  int index = 0;                // table index, 0..499
  int allowance = 4;            // the fewest shoves the level must need
  int sticky = 0;               // sticky tiles
  int open_cells = 100;         // cells that are not wall
  int crates_on_pads = 0;       // crates that start on a pad
  bool centre_blocked = false;  // cell (11, 7) is not a free floor cell
  uint64_t seed = 0;
};

struct GeneratedLevel {
  std::string digits;  // 384 digits, column by column
  int allowance = 0;
  int min_shoves = -1;    // the solver's fewest shoves from the real start
  uint64_t expanded = 0;  // states the solver expanded (a difficulty measure)
  int tries = 0;          // solver runs spent on this level
};

// The round (1..100) that plays table level `index`.
inline int RoundOfLevel(int index) {
  return index / 5 + 1;
}

// Checks the structural promises of a slot (cell counts, wall ring, crates on pads, the
// free centre or the start found by attempt 12) for a map and its crates.
bool MeetsTarget(const LevelBoard& board, const LevelState& crates, const LevelTarget& target);

// Makes the slot's level. Returns a level whose min_shoves equals target.allowance.
GeneratedLevel GenerateLevel(const LevelTarget& target);

// The two levels the table holds as given: level 0 and level 499, 384 digits each.
std::string FirstLevelMap();
std::string LastLevelMap();
