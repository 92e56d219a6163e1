// Table plan: what each of the 500 slots of the level table asks of its level.
//
// The plan fixes every level's allowance (rising through the table and never falling
// within a round), its sticky tiles, its open cells, the levels whose first crates
// start on a pad and the levels whose centre cell is blocked. Levels 0 and 499 are the
// table's given levels; their entries describe them as they are. The plan derives from
// its seed alone.
#pragma once

#include <cstdint>
#include <vector>

#include "levels/level_generator.h"

// Allowances of the table, by value: the number of levels with each.
struct AllowanceCount {
  int allowance;
  int levels;
};
extern const AllowanceCount kAllowanceCounts[15];

// The lowest and highest allowance of the level at each position of a round.
extern const int kPositionAllowanceRange[5][2];

// The allowances of all 500 levels.
std::vector<int> PlanAllowances(uint64_t seed);

// Targets for all 500 levels (indexes 0 and 499 describe the given levels).
std::vector<LevelTarget> PlanTable(uint64_t seed);
