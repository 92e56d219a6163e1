// The level model: building a level from the table (look, board, crates, start spot,
// allowance, first undo record), the wall test's wrap, the shove's four passes, the undo
// and its cap, and the model's agreement with the level rules and the solver on every
// level of the table.
#include <cmath>
#include <random>
#include <thread>

#include "model_fixture.h"
#include "runtime/numbers.h"

namespace {

using LevelModelTest = ModelFixture;

// The undo record r as the 11 slots 1..11.
std::vector<int> UndoRecord(c_MyGame* game, int r) {
  std::vector<int> out;
  for (int s = 1; s <= 11; ++s) out.push_back(game->m_undoStack[20 * r + s]);
  return out;
}

// The level's crates and player as an undo record would hold them.
std::vector<int> CurrentRecord() {
  std::vector<int> out;
  for (int k = 0; k < 4; ++k) {
    out.push_back(static_cast<int>(plr[10 * k + 1]));
    out.push_back(static_cast<int>(plr[10 * k + 2]));
  }
  out.push_back(static_cast<int>(plr[101]));
  out.push_back(static_cast<int>(plr[102]));
  out.push_back(static_cast<int>(plr[105]));
  return out;
}

// The draws of a level build, made by hand from the generator: the look's two, then the
// start search's attempts until one lands on free floor. Returns the start spot.
LevelPos DrawnStart(int round, const LevelBoard& board, const LevelState& crates, int* colour_base,
                    int* tile_set, uint32_t* seed_after) {
  qv_kesp_SeedRnd(round);
  *colour_base = 7 * static_cast<int>(std::floor(qv_random_Rnd() * 6.99f));
  *tile_set = static_cast<int>(std::floor(qv_random_Rnd() * 8.99f + 11));
  for (int a = 0; a < 129; ++a) {
    const int r = a / 10;
    const float span = static_cast<float>(2 * r) + 0.99f;
    const float u = qv_random_Rnd();
    const float v = qv_random_Rnd();
    const int x = static_cast<int>(std::floor(static_cast<float>(-r) + span * u) + 11.5f);
    const int y = static_cast<int>(std::floor(static_cast<float>(-r) + span * v) + 7.5f);
    if (x < 0 || x > 23 || y < 0 || y > 15) continue;
    if (board.Tile(x, y) == 0 && CrateAt(crates, x, y) < 0) {
      *seed_after = qv_random_Seed;
      return {x, y};
    }
  }
  return {-1, -1};
}

TEST_F(LevelModelTest, BuildsLevelZeroOfRoundOneAsTheTableGivesIt) {
  plr[66] = 33;
  Build(1, 0);

  EXPECT_EQ(plr[66], 0);
  EXPECT_EQ(plr[61], 23);
  EXPECT_EQ(plr[62], 15);
  const LevelPos crates[] = {{10, 10}, {13, 5}, {13, 9}, {16, 4}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(Crate(k), crates[k]) << k;
    EXPECT_EQ(plr[10 * k + 3], 1) << k;
  }
  for (LevelPos pad : {LevelPos{12, 10}, LevelPos{15, 5}, LevelPos{17, 4}, LevelPos{17, 9}}) {
    EXPECT_EQ(grid[Cell(pad.x, pad.y)], 2) << pad.x << "," << pad.y;
  }
  EXPECT_EQ(grid[Cell(15, 11)], 4);
  EXPECT_EQ(grid[Cell(0, 0)], 1);
  EXPECT_EQ(grid[Cell(10, 10)], 0);  // the crate stands on floor
  EXPECT_EQ(Player(), (LevelPos{11, 7}));
  EXPECT_EQ(plr[105], 3);
  EXPECT_EQ(plr[55], 4);
  EXPECT_EQ(qv_levs_LevLong, 4);

  // The start record is the first and only one.
  EXPECT_EQ(game->m_undoCount, 1);
  EXPECT_EQ(UndoRecord(game, 0), (std::vector<int>{10, 10, 13, 5, 13, 9, 16, 4, 11, 7, 3}));

  EXPECT_EQ(KESP_MusicPlaying, 1);
  EXPECT_TRUE(KESP_LastTune == String("Notified"));
}

TEST_F(LevelModelTest, LookAndStartSpotComeFromTheRoundSeedInDrawOrder) {
  // Round 1's level 0 takes its start at the first attempt: four draws in all.
  Build(1, 0);
  const uint32_t seed_after_build = qv_random_Seed;
  qv_kesp_SeedRnd(1);
  for (int i = 0; i < 4; ++i) qv_random_Rnd();
  EXPECT_EQ(seed_after_build, qv_random_Seed);

  // Every level: the look and the spot equal the ones drawn by hand, and a second build
  // from a different generator state gives the same again.
  int at_centre = 0;
  for (int index = 0; index < kLevelCount; ++index) {
    SCOPED_TRACE(index);
    const int round = index / 5 + 1;
    Build(round, index % 5);
    LevelBoard board;
    LevelState crates;
    ASSERT_TRUE(DecodeLevel(qv_levs_GetLevDat(index).ToNarrow(), &board, &crates));
    int colour_base = 0, tile_set = 0;
    uint32_t seed_after = 0;
    const LevelPos start = DrawnStart(round, board, crates, &colour_base, &tile_set, &seed_after);
    EXPECT_EQ(game->m_colourBase, colour_base);
    EXPECT_EQ(game->m_tileSet, tile_set);
    EXPECT_EQ(Player(), start);
    // The table's promise: the spot lies in ring 0 or ring 1.
    EXPECT_LE(std::abs(start.x - 11), 1);
    EXPECT_LE(std::abs(start.y - 7), 1);
    if (start == LevelPos{11, 7}) ++at_centre;

    qv_random_Seed = 0xdeadbeef;
    Build(round, index % 5);
    EXPECT_EQ(Player(), start);
    EXPECT_EQ(game->m_colourBase, colour_base);
    EXPECT_EQ(qv_random_Seed, seed_after);
  }
  EXPECT_EQ(at_centre, 481);
}

TEST_F(LevelModelTest, TableIndexFollowsTheRoundAndLevelAndWraps) {
  struct Case {
    int round, level, index;
  };
  const Case cases[] = {{1, 0, 0}, {1, 4, 4}, {2, 0, 5}, {100, 4, 499}, {0, 0, 495}, {101, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.round << "/" << c.level);
    Build(c.round, c.level);
    const String map = qv_levs_GetLevDat(c.index);
    EXPECT_EQ(plr[55], qv_levs_LevLong);
    int k = 0;
    for (int x = 0; x < 24; ++x) {
      for (int y = 0; y < 16; ++y) {
        const int d = map[x * 16 + y] - '0';
        ASSERT_EQ(grid[Cell(x, y)], d >= 5 ? d - 5 : d) << x << "," << y;
        if (d >= 5) {
          EXPECT_EQ(Crate(k++), (LevelPos{x, y}));
        }
      }
    }
    EXPECT_EQ(k, 4);
  }
}

TEST_F(LevelModelTest, BuildingClearsPadLatchesAndDrawingOffsets) {
  Build(1, 0);
  grid[Cell(12, 10) + 7] = 2;  // a covered pad
  grid[Cell(3, 3) + 1] = 0.5f;
  plr[67] = 1;
  game->p_GetLev(1);
  for (int x = 0; x < 24; ++x) {
    for (int y = 0; y < 16; ++y) {
      ASSERT_EQ(grid[Cell(x, y) + 7], 0) << x << "," << y;
      ASSERT_EQ(grid[Cell(x, y) + 1], 0) << x << "," << y;
    }
  }
}

TEST_F(LevelModelTest, WallTestWrapsByTheHighestColumnAndRow) {
  LayOut({"........................", "........................", "........................",
          "........................", "........................", "#.....................#.",
          "........................", "........................", "........................",
          "........................", "........................", "........................",
          "........................", "........................", "..#.....................",
          "..#....................."});
  struct Case {
    int x, y;
    bool solid;
  };
  const Case cases[] = {
      {0, 5, true},   {23, 5, true},  // column 23 answers for column 0
      {-1, 5, true},  {22, 5, true},  // column -1 for column 22
      {1, 5, false},  {-22, 5, false}, {-23, 5, true}, {-24, 5, true},  // -24 is column 22
      {2, 14, true},  {2, -1, true},                                    // row -1 for row 14
      {2, 15, false}, {2, 0, false},  // row 15 is row 0, which is floor here
      {46, 5, true},  {2, 29, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(game->p_isSolid(c.x, c.y), c.solid) << c.x << "," << c.y;
  }
  // Only tile code 1 is solid.
  for (int code : {0, 2, 3, 4}) {
    grid[Cell(1, 5)] = static_cast<float>(code);
    EXPECT_FALSE(game->p_isSolid(1, 5)) << code;
  }
}

// Shoves on small boards: which crates move, the player's step, the slide offsets, the
// moved flags, the crate sound and the undo record.
TEST_F(LevelModelTest, ShoveMovesEveryFreeCrateAndRowsAsOne) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    int d;
    std::vector<LevelPos> crates_after;
    LevelPos player_after;
  };
  const std::string wall(24, '#');
  const std::string open = "#......................#";
  auto board = [&](std::string row5, std::string row10 = "") {
    std::vector<std::string> rows(16, open);
    rows[0] = rows[15] = wall;
    rows[5] = row5;
    if (!row10.empty()) rows[10] = row10;
    return rows;
  };
  const Case cases[] = {
      {"touching pair, front in the higher slot",
       board("#...@cc................#"),
       2,
       {{6, 5}, {7, 5}},
       {5, 5}},
      {"touching pair, front in the lower slot",
       board("#....cc@...............#"),
       4,
       {{4, 5}, {5, 5}},
       {6, 5}},
      {"wall ahead holds the pair, the player still steps",
       board("#...@cc#...............#"),
       2,
       {{5, 5}, {6, 5}},
       {5, 5}},
      {"three in a line with one free cell",
       board("#...@ccc.#.............#"),
       2,
       {{6, 5}, {7, 5}, {8, 5}},
       {5, 5}},
      {"four in a line",
       board("#...@cccc.#............#"),
       2,
       {{6, 5}, {7, 5}, {8, 5}, {9, 5}},
       {5, 5}},
      {"a far crate moves too",
       board("#...@c.................#", "#..............c.......#"),
       2,
       {{6, 5}, {16, 10}},
       {5, 5}},
      {"a far crate held by a wall stays",
       board("#...@c.................#", "#..............c#......#"),
       2,
       {{6, 5}, {15, 10}},
       {5, 5}},
      {"up: the pair moves",
       [&] {
         std::vector<std::string> rows = board(open);
         rows[4][8] = 'c';
         rows[5][8] = 'c';
         rows[6][8] = '@';
         return rows;
       }(),
       1,
       {{8, 3}, {8, 4}},
       {8, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayOut(c.rows);
    std::vector<LevelPos> before;
    for (size_t k = 0; k < c.crates_after.size(); ++k) before.push_back(Crate(static_cast<int>(k)));
    const std::vector<int> record = CurrentRecord();
    TakeSounds();

    game->p_Move(c.d);

    bool any_moved = false;
    for (size_t i = 0; i < c.crates_after.size(); ++i) {
      const int k = static_cast<int>(i);
      EXPECT_EQ(Crate(k), c.crates_after[i]) << k;
      const bool moved = !(Crate(k) == before[i]);
      any_moved |= moved;
      EXPECT_EQ(plr[200 + k], moved ? 1 : 0) << k;
      EXPECT_EQ(plr[10 * k + 4], moved ? -DirDx(c.d) : 0) << k;
      EXPECT_EQ(plr[10 * k + 5], moved ? -DirDy(c.d) : 0) << k;
    }
    EXPECT_EQ(Player(), c.player_after);
    EXPECT_EQ(plr[103], -DirDx(c.d));
    EXPECT_EQ(plr[104], -DirDy(c.d));
    EXPECT_EQ(TakeSoundSlots(), any_moved ? std::vector<int>{1} : std::vector<int>{});
    EXPECT_EQ(game->m_undoCount, 1);
    EXPECT_EQ(UndoRecord(game, 0), record);
  }
}

TEST_F(LevelModelTest, ThreeShovesAndFourUndosReturnToTheStart) {
  Build(1, 0);
  const std::vector<int> start = CurrentRecord();
  // Walking is not recorded: the first shove's record keeps the player where it stood.
  plr[101] = 10;
  plr[105] = 0;
  const std::vector<int> before_first = CurrentRecord();
  for (int d : {2, 3, 4}) {
    plr[55] -= 1;  // as the play screen spends a move
    game->p_Move(d);
    plr[105] = static_cast<float>(d - 1);
  }
  EXPECT_EQ(game->m_undoCount, 4);
  EXPECT_EQ(plr[55], 1);
  TakeSounds();

  const int counts[] = {3, 2, 1, 0};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    game->p_Undo();
    EXPECT_EQ(game->m_undoCount, counts[i]);
    EXPECT_EQ(CurrentRecord(), UndoRecord(game, counts[i]));
    EXPECT_EQ(TakeSoundSlots(), i < 3 ? std::vector<int>{7} : std::vector<int>{});
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(plr[10 * k + 4], 0);
      EXPECT_EQ(plr[10 * k + 5], 0);
    }
    EXPECT_EQ(plr[103], 0);
    EXPECT_EQ(plr[104], 0);
    if (i == 2) {
      EXPECT_EQ(CurrentRecord(), before_first);
    }
  }
  EXPECT_EQ(CurrentRecord(), start);
  EXPECT_EQ(plr[55], 4);  // one move back per undo, never above the allowance

  // Further undos restore the start again, silently, and give no moves beyond it.
  game->p_Undo();
  EXPECT_EQ(game->m_undoCount, 0);
  EXPECT_EQ(CurrentRecord(), start);
  EXPECT_EQ(plr[55], 4);
  EXPECT_TRUE(TakeSoundSlots().empty());
}

TEST_F(LevelModelTest, UndoStackHoldsAtMost240Records) {
  std::vector<std::string> rows(16, "#......................#");
  rows[0] = rows[15] = std::string(24, '#');
  rows[5] = "#...@c.................#";
  LayOut(rows);
  std::vector<int> record_239;
  for (int i = 0; i < 250; ++i) {
    if (i == 239) record_239 = CurrentRecord();
    game->p_Move(i % 2 == 0 ? 2 : 4);
  }
  EXPECT_EQ(game->m_undoCount, 240);
  for (int i = 240 * 20; i < 5000; ++i) ASSERT_EQ(game->m_undoStack[i], 0) << i;
  game->p_Undo();
  EXPECT_EQ(game->m_undoCount, 239);
  EXPECT_EQ(CurrentRecord(), record_239);
}

// The model's shove over grid and plr against the level rules' shove over plain structs,
// on every level of the table, from the real start, for a long run of shoves in every
// direction (blocked ones included): crates, player, moved flags and can-move flags.
TEST_F(LevelModelTest, ShoveAgreesWithTheLevelRulesOnEveryLevel) {
  std::mt19937 random(20240611);
  for (int index = 0; index < kLevelCount; ++index) {
    SCOPED_TRACE(index);
    Build(index / 5 + 1, index % 5);
    LevelBoard board;
    LevelState state;
    ASSERT_TRUE(DecodeLevel(qv_levs_GetLevDat(index).ToNarrow(), &board, &state));
    state.player = Player();
    for (int step = 0; step < 60; ++step) {
      game->SetCanMoveFlags();
      for (int k = 0; k < 4; ++k) {
        bool flags[4];
        CrateCanMove(board, state, k, flags);
        for (int d = 0; d < 4; ++d) ASSERT_EQ(plr[10 * k + 6 + d], flags[d] ? 1 : 0) << k;
      }
      const int d = static_cast<int>(random() % 4) + 1;
      bool moved[4];
      ApplyShove(board, &state, d, moved);
      game->p_Move(d);
      for (int k = 0; k < 4; ++k) {
        ASSERT_EQ(Crate(k), state.crates[k]) << "step " << step << " crate " << k;
        ASSERT_EQ(plr[200 + k], moved[k] ? 1 : 0);
      }
      ASSERT_EQ(Player(), state.player);
      // Keep the player on the board's inside so its shoves stay meaningful.
      if (step % 8 == 7) {
        state.player = StartSpotForRound(board, state, index / 5 + 1).pos;
        plr[101] = static_cast<float>(state.player.x);
        plr[102] = static_cast<float>(state.player.y);
      }
    }
  }
}

// The solver's fewest shoves, from the start the game gives, played through the model's
// shove with the play screen's shove test before each: every level of the table ends won
// with exactly its allowance spent.
TEST_F(LevelModelTest, SolverSolutionsWinEveryLevelThroughTheModel) {
  struct Level {
    LevelBoard board;
    LevelState start;
    SolveResult result;
  };
  std::vector<Level> levels(kLevelCount);
  for (int index = 0; index < kLevelCount; ++index) {
    Build(index / 5 + 1, index % 5);
    ReadLevel(&levels[index].board, &levels[index].start);
  }
  // The searches are independent of the game's state: solve them on every core.
  std::vector<std::thread> workers;
  const int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&levels, t, threads] {
      SolveOptions options;
      options.want_path = true;
      for (int i = t; i < kLevelCount; i += threads) {
        levels[i].result = SolveLevel(levels[i].board, levels[i].start, options);
      }
    });
  }
  for (std::thread& w : workers) w.join();

  for (int index = 0; index < kLevelCount; ++index) {
    SCOPED_TRACE(index);
    const SolveResult& result = levels[index].result;
    ASSERT_EQ(result.status, SolveResult::kSolved);
    Build(index / 5 + 1, index % 5);
    const int allowance = qv_levs_LevLong;
    EXPECT_EQ(result.shoves, allowance);
    for (const SolveStep& step : result.path) {
      plr[101] = static_cast<float>(step.from.x);  // walking is free and unrecorded
      plr[102] = static_cast<float>(step.from.y);
      game->SetCanMoveFlags();
      bool can_shove = false;
      for (int k = 0; k < 4; ++k) {
        can_shove |= Crate(k) == LevelPos{step.from.x + DirDx(step.direction),
                                          step.from.y + DirDy(step.direction)} &&
                     plr[10 * k + 5 + step.direction] == 1;
      }
      ASSERT_TRUE(can_shove);
      plr[55] -= 1;
      game->p_Move(step.direction);
    }
    EXPECT_EQ(plr[55], 0);
    for (int x = 0; x < 24; ++x) {
      for (int y = 0; y < 16; ++y) {
        if (grid[Cell(x, y)] != 2) continue;
        bool covered = false;
        for (int k = 0; k < 4; ++k) covered |= Crate(k) == LevelPos{x, y};
        EXPECT_TRUE(covered) << x << "," << y;
      }
    }
  }
}

}  // namespace
