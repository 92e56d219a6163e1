// Table tools: reading the compiled level table, proving its levels in parallel, and
// writing the table's generated source.
#pragma once

#include <string>
#include <vector>

#include "game/level_rules.h"
#include "levels/level_solver.h"

struct TableLevel {
  std::string digits;  // 384 digits, column by column
  int allowance = 0;
};

// The 500 levels as the game fetches them (qv_levs_GetLevDat and qv_levs_LevLong).
std::vector<TableLevel> ReadCompiledTable();

// The solver's verdict on one level, played from its real start spot.
struct LevelProof {
  int index = 0;
  StartSpot start;
  SolveResult result;
  double seconds = 0;
};

// Solves every level from the start spot of the round that plays it, looking for wins of
// at most `allowance + slack` shoves, on `jobs` threads. Level i of `levels` is table
// index i.
std::vector<LevelProof> ProveLevels(const std::vector<TableLevel>& levels, int slack, int jobs);

// Writes the table's C++ source (level_table.cpp); false when the file cannot be written.
bool WriteTableSource(const std::string& path, const std::vector<TableLevel>& levels,
                      const std::string& how_made);
