// The level table: the maps and move allowances of the game's 500 levels.
//
// The table is generated source (level_table.cpp, written by tools/levels' level_tool);
// each map is 384 digits stored column by column (digit x * 16 + y is the cell in column
// x and row y), with the digit meanings of level_rules.h. Round g (1 to 100) plays levels
// 5g - 5 to 5g - 1.
#pragma once

#include "runtime/string.h"

// Number of levels in the table.
constexpr int kLevelCount = 500;

// The move allowance of the level last fetched; 0 at start. A fetch with an index
// outside 0 to 499 leaves it unchanged.
extern int qv_levs_LevLong;

// For index 0 to 499: sets qv_levs_LevLong to the level's allowance and returns a new
// string of its 384 digits. For any other index: the empty string, nothing changed.
String qv_levs_GetLevDat(int index);
