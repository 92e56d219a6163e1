// The shared level rules: decoding, the wall wrap, shoves, walking, the win test, the
// generator steps and the player's start search.
#include "game/level_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/level_table.h"
#include "runtime/numbers.h"

namespace {

// Narrows each element of the runtime String to a char, so level tables can be compared as text
// and fed to DecodeLevel.
std::string Digits(const String& s) {
  std::string out;
  for (int i = 0; i < s.Length(); ++i) out.push_back(static_cast<char>(s[i]));
  return out;
}

// A board from rows of digits (row 0 first), padded with wall to 24 x 16.
LevelBoard BoardFromRows(const std::vector<std::string>& rows, LevelState* state) {
  // Cells the rows do not reach stay '1' (wall), so an empty row list yields an all-wall board;
  // the failing start-search test relies on that.
  std::string digits(kBoardCells, '1');
  for (size_t y = 0; y < rows.size(); ++y) {
    for (size_t x = 0; x < rows[y].size(); ++x) digits[CellIndex(x, y)] = rows[y][x];
  }
  LevelBoard board;
  // EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions returning
  // void.
  EXPECT_TRUE(DecodeLevel(digits, &board, state));
  return board;
}

TEST(LevelTable, FetchSetsAllowanceAndRejectsIndexesOutsideTheTable) {
  // Cleared first so the next check proves the fetch itself sets the allowance to 4.
  qv_levs_LevLong = 0;
  const std::string first = Digits(qv_levs_GetLevDat(0));
  EXPECT_EQ(qv_levs_LevLong, 4);
  // 384 digits is one per cell of the 24 x 16 board.
  ASSERT_EQ(first.size(), 384u);
  EXPECT_EQ(first.substr(0, 16), std::string(16, '1'));
  qv_levs_GetLevDat(499);
  EXPECT_EQ(qv_levs_LevLong, 20);
  // Indexes outside the table give an empty string and leave the allowance at 20 from the last
  // valid fetch.
  for (int index : {500, -1}) {
    SCOPED_TRACE(index);
    EXPECT_TRUE(qv_levs_GetLevDat(index).IsEmpty());
    EXPECT_EQ(qv_levs_LevLong, 20);
  }
}

TEST(LevelRules, DecodesLevelZeroInStringOrder) {
  LevelBoard board;
  LevelState state;
  ASSERT_TRUE(DecodeLevel(Digits(qv_levs_GetLevDat(0)), &board, &state));
  ASSERT_EQ(state.crate_count, 4);
  // Decoding order: by column, then by row within a column, so (13, 5) comes before (13, 9).
  const LevelPos crates[4] = {{10, 10}, {13, 5}, {13, 9}, {16, 4}};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(state.crates[k], crates[k]) << "crate " << k;
  std::vector<LevelPos> pads, sticky;
  // Column-outer loops collect pads and sticky tiles in the same order as the expected lists.
  for (int x = 0; x < kBoardColumns; ++x) {
    for (int y = 0; y < kBoardRows; ++y) {
      if (board.Tile(x, y) == kTilePad) pads.push_back({x, y});
      if (board.Tile(x, y) == kTileSticky) sticky.push_back({x, y});
    }
  }
  EXPECT_EQ(pads, (std::vector<LevelPos>{{12, 10}, {15, 5}, {17, 4}, {17, 9}}));
  EXPECT_EQ(sticky, (std::vector<LevelPos>{{15, 11}}));
  EXPECT_EQ(board.Tile(11, 7), kTileFloor);

  // Re-encoding the decoded board and state gives back the table string digit for digit, so
  // decoding loses nothing.
  char again[kBoardCells];
  EncodeLevel(board, state, again);
  EXPECT_EQ(std::string(again, kBoardCells), Digits(qv_levs_GetLevDat(0)));
}

TEST(LevelRules, DecodeRejectsMalformedMaps) {
  LevelBoard board;
  LevelState state;
  // One digit short of 384.
  EXPECT_FALSE(DecodeLevel(std::string(383, '1'), &board, &state));
  std::string bad(kBoardCells, '1');
  bad[40] = 'x';
  EXPECT_FALSE(DecodeLevel(bad, &board, &state));
  // Five crate digits on an otherwise open board must be refused.
  std::string crowded(kBoardCells, '0');
  for (int i = 0; i < 5; ++i) crowded[100 + i] = '5';
  EXPECT_FALSE(DecodeLevel(crowded, &board, &state));
}

// Wrapping uses the highest index as its period, 23 for columns and 15 for rows: column 23 maps to
// 0 and column -1 maps to 22, not 23.
TEST(LevelRules, WallTestWrapsByTheHighestIndex) {
  LevelBoard board;  // all floor
  board.tiles[CellIndex(0, 5)] = kTileWall;
  board.tiles[CellIndex(22, 5)] = kTileWall;
  board.tiles[CellIndex(4, 0)] = kTileWall;
  board.tiles[CellIndex(4, 14)] = kTileWall;
  struct Case {
    int x, y;
    bool solid;
  };
  const Case cases[] = {
      {23, 5, true},  // column 23 answers for column 0
      {-1, 5, true},  // column -1 answers for column 22
      {4, 15, true},  // row 15 answers for row 0
      {4, -1, true},  // row -1 answers for row 14
      {22, 5, true}, {21, 5, false}, {4, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
    EXPECT_EQ(IsSolid(board, c.x, c.y), c.solid);
  }
}

TEST(LevelRules, ShoveMovesEveryFreeCrateAndRowsAsOne) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    int direction;
    std::vector<LevelPos> crates_after;  // in slot order (decoding order)
  };
  // Digits: '0' floor, '1' wall, '2' pad, '4' sticky, '5' crate. In the wall case the crates at
  // columns 4 and 5 do not move. In the far case the crate at (1, 1) is blocked by the wall while
  // (5, 2) still moves left to (4, 2).
  const Case cases[] = {
      // Slot order is column by column, so the rear crate (column 3) is slot 0.
      {"two touching, room ahead", {"1111111", "1055001", "1111111"}, kDirRight, {{3, 1}, {4, 1}}},
      {"two touching, wall ahead", {"1111111", "1000551", "1111111"}, kDirRight, {{4, 1}, {5, 1}}},
      {"three in a line, one free cell",
       {"1111111", "1555001", "1111111"},
       kDirRight,
       {{2, 1}, {3, 1}, {4, 1}}},
      {"far crate moves too",
       {"1111111", "1500001", "1000051", "1111111"},
       kDirLeft,
       {{1, 1}, {4, 2}}},
      {"up over a pad and a sticky tile",
       {"111", "121", "141", "151", "101", "111"},
       kDirUp,
       {{1, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelState state;
    const LevelBoard board = BoardFromRows(c.rows, &state);
    // ApplyShove steps the player one cell whatever lies there, as the last check of the loop
    // expects.
    state.player = LevelPos{9, 9};  // never blocks a crate
    ApplyShove(board, &state, c.direction, nullptr);
    ASSERT_EQ(state.crate_count, static_cast<int>(c.crates_after.size()));
    for (int k = 0; k < state.crate_count; ++k) EXPECT_EQ(state.crates[k], c.crates_after[k]);
    EXPECT_EQ(state.player, (LevelPos{9 + DirDx(c.direction), 9 + DirDy(c.direction)}));
  }
}

TEST(LevelRules, ShoveNeedsTheNeighbourCrateFreeAndReportsMovedCrates) {
  LevelState state;
  // Crates sit at columns 2 and 3 with open floor up to column 6, yet CanShove refuses. It wants
  // the crate beside the player free on its own, which is stricter than ApplyShove moving touching
  // crates as one.
  const LevelBoard board = BoardFromRows({"11111111", "10550001", "11111111"}, &state);
  state.player = LevelPos{1, 1};
  // The crate next to the player is held by the crate in front of it.
  EXPECT_FALSE(CanShove(board, state, kDirRight));
  EXPECT_FALSE(CanShove(board, state, kDirUp));  // no crate that way
  // With a gap ahead of the front crate the rear one is free: both move.
  state.player = LevelPos{2, 1};
  state.crates[0] = LevelPos{3, 1};
  state.crates[1] = LevelPos{5, 1};
  EXPECT_TRUE(CanShove(board, state, kDirRight));
  // Left uninitialised; only the two slots in use are read after ApplyShove.
  bool moved[kCrateSlots];
  ApplyShove(board, &state, kDirRight, moved);
  EXPECT_TRUE(moved[0]);
  EXPECT_TRUE(moved[1]);
  EXPECT_EQ(state.player, (LevelPos{3, 1}));
}

TEST(LevelRules, WalkingStopsAtWallsCratesAndOnStickyTiles) {
  LevelState state;
  // Sticky tile at (2, 1) and crate at (3, 1): the player may step onto a sticky tile but not off
  // it.
  const LevelBoard board = BoardFromRows({"11111", "10451", "10001", "11111"}, &state);
  struct Case {
    LevelPos player;
    int direction;
    bool can;
  };
  const Case cases[] = {
      {{1, 1}, kDirRight, true},  // onto a sticky tile
      {{1, 1}, kDirUp, false},    // wall
      {{2, 2}, kDirUp, true},     // onto the sticky tile from below
      {{3, 2}, kDirUp, false},    // crate
      {{2, 1}, kDirDown, false},  // standing on the sticky tile
      {{2, 1}, kDirLeft, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.player.x << "," << c.player.y << " d" << c.direction);
    state.player = c.player;
    EXPECT_EQ(CanWalk(board, state, c.direction), c.can);
  }
}

TEST(LevelRules, WinNeedsACrateOnEveryPad) {
  LevelState state;
  // Slot 0 already stands on a pad ('7' at (1, 1)). The pad at (2, 1) is empty until slot 1 moves
  // there from (3, 1).
  const LevelBoard board = BoardFromRows({"11111", "17251", "11111"}, &state);
  EXPECT_FALSE(IsWon(board, state));
  state.crates[1] = LevelPos{2, 1};
  EXPECT_TRUE(IsWon(board, state));
}

TEST(LevelRules, GeneratorStepsMatchTheRuntime) {
  uint32_t seed = 1234;
  // The returned value is the new seed's top 24 bits over 2^24: 3067928073 >> 8 = 11984094.
  EXPECT_EQ(NextRandom(&seed), 11984094.0f / 16777216.0f);
  EXPECT_EQ(seed, 3067928073u);
  for (int round : {1, 7, 100}) {
    SCOPED_TRACE(round);
    // Seeding: the seed advanced 21 steps.
    qv_random_Seed = static_cast<uint32_t>(round);
    for (int i = 0; i < 21; ++i) qv_random_Rnd();
    uint32_t mine = SeededState(round);
    EXPECT_EQ(mine, qv_random_Seed);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(NextRandom(&mine), qv_random_Rnd());
  }
}

// The start search computed directly from the runtime's generator.
LevelPos ReferenceCandidate(int attempt) {
  // Ten attempts per ring: r = attempt / 10. Since u < 1, floor(-r + (2r + 0.99)u) lies in -r..r,
  // so attempts 0 to 9 always give the centre (11, 7). Worked example: attempt 10 with u = 0.5
  // gives floor(-1 + 1.495) = 0, so x = 11. Each candidate uses two draws, x first.
  const int r = attempt / 10;
  const float span = 2.0f * r + 0.99f;
  const float u = qv_random_Rnd();
  const float v = qv_random_Rnd();
  return LevelPos{static_cast<int>(std::floor(-r + span * u) + 11.5f),
                  static_cast<int>(std::floor(-r + span * v) + 7.5f)};
}

TEST(LevelRules, StartSearchFollowsTheRoundSeed) {
  // Centre and ring 1 open except the centre itself: the first ring-1 draw is taken.
  LevelState state;
  // Open floor in rows 2 to 12, columns 4 to 18, with the centre (11, 7) walled so every ring-0
  // attempt fails.
  std::vector<std::string> rows(16, std::string(24, '1'));
  for (int y = 2; y <= 12; ++y) rows[y].replace(4, 15, std::string(15, '0'));
  rows[7][11] = '1';
  const LevelBoard board = BoardFromRows(rows, &state);
  for (int round = 1; round <= 100; round += 9) {
    SCOPED_TRACE(round);
    qv_random_Seed = SeededState(round);
    qv_random_Rnd();  // the two look draws
    qv_random_Rnd();
    for (int a = 0; a < 10; ++a) ReferenceCandidate(a);  // the centre, ten times
    int attempt = 10;
    LevelPos expected = ReferenceCandidate(attempt);
    while (expected == LevelPos{11, 7}) expected = ReferenceCandidate(++attempt);
    const StartSpot spot = StartSpotForRound(board, state, round);
    EXPECT_TRUE(spot.found);
    EXPECT_EQ(spot.attempt, attempt);
    EXPECT_EQ(spot.pos, expected);
    EXPECT_LE(std::abs(spot.pos.x - 11), 1);
    EXPECT_LE(std::abs(spot.pos.y - 7), 1);
  }
  // A free centre is taken at once.
  LevelState free_state;
  rows[7][11] = '0';
  const LevelBoard open = BoardFromRows(rows, &free_state);
  // With the centre open the round's seed does not matter: attempt 0 succeeds.
  const StartSpot spot = StartSpotForRound(open, free_state, 3);
  EXPECT_EQ(spot.attempt, 0);
  EXPECT_EQ(spot.pos, (LevelPos{11, 7}));
}

TEST(LevelRules, StartSearchFailsOffTheBoardWithoutReadingOutside) {
  LevelState state;
  const LevelBoard walls = BoardFromRows({}, &state);  // all wall
  uint32_t seed = SeededState(5);
  const StartSpot spot = FindStartSpot(walls, state, &seed);
  EXPECT_FALSE(spot.found);
  // A failed search reports x = -1 but keeps y inside the board's rows.
  EXPECT_EQ(spot.attempt, 129);
  EXPECT_EQ(spot.pos.x, -1);
  EXPECT_GE(spot.pos.y, 0);
  EXPECT_LT(spot.pos.y, kBoardRows);
}

TEST(LevelRules, LookDrawsStayInRange) {
  for (int round = 1; round <= 100; ++round) {
    uint32_t seed = SeededState(round);
    int colour_base = -1, tile_set = -1;
    DrawLevelLook(&seed, &colour_base, &tile_set);
    // The colour base is one of 0, 7, ..., 42, and the tile set lies in 11..19.
    EXPECT_EQ(colour_base % 7, 0);
    EXPECT_GE(colour_base, 0);
    EXPECT_LE(colour_base, 42);
    EXPECT_GE(tile_set, 11);
    EXPECT_LE(tile_set, 19);
  }
}

}  // namespace
