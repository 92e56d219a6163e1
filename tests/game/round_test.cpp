// Whole rounds through the game's update loop, headless: loading, the title, the round
// picker, five levels solved with the solver's shoves, the banner, and the results that
// the way back to the title writes and saves.
#include <filesystem>

#include "game_fixture.h"
#include "toolkit/saved_state.h"

namespace {

constexpr int kRound1Block = 40;  // KESP_Score index of round 1's block

using RoundTest = GameFixture;

TEST_F(RoundTest, PlayingRoundOneWritesTheBlockTotalsAndCounterAndSavesThem) {
  Start();
  FinishLoading();
  StartRound(1);

  for (int level = 0; level < 5; ++level) {
    SCOPED_TRACE(level);
    ASSERT_EQ(plr[67], level);
    EXPECT_GT(SolveCurrentLevel(), 0);
    ASSERT_TRUE(UpdateUntil([] { return plr[57] != 0; }, 5));
    if (level < 4) {
      ASSERT_TRUE(UpdateUntil([level] { return plr[67] == level + 1; }, 200));
    }
  }
  // The banner takes the round back to the title through the results.
  ASSERT_TRUE(UpdateUntil([] { return KESP_GameMode == 0; }, 2000));

  EXPECT_EQ(KESP_Score[kRound1Block + 0], 5);
  for (int k = 1; k < 5; ++k) EXPECT_EQ(KESP_Score[kRound1Block + k], 0) << k;
  EXPECT_EQ(KESP_Score[kRound1Block + 5], 5);
  EXPECT_EQ(KESP_Score[20], 5);
  EXPECT_EQ(KESP_Score[21], 1);
  EXPECT_EQ(KESP_Set[5], 1);
  EXPECT_EQ(KESP_LastRank, 0);
  EXPECT_EQ(KESP_LastPlay, 1);

  // The saved state brings them back.
  ASSERT_TRUE(std::filesystem::exists(".velmostate"));
  for (int i = 0; i < KESP_Score.Length(); ++i) KESP_Score[i] = 0;
  KESP_Set[5] = 0;
  qv_kesp_Load();
  EXPECT_EQ(KESP_Score[kRound1Block + 0], 5);
  EXPECT_EQ(KESP_Score[kRound1Block + 5], 5);
  EXPECT_EQ(KESP_Score[20], 5);
  EXPECT_EQ(KESP_Score[21], 1);
  EXPECT_EQ(KESP_Set[5], 1);
}

TEST_F(RoundTest, ReplayLeftEarlyKeepsTheBestResultAndIsEnteredOnce) {
  Start();
  FinishLoading();
  // A round already completed once.
  KESP_Score[kRound1Block + 0] = 5;
  KESP_Score[kRound1Block + 5] = 5;
  KESP_Score[20] = 5;
  KESP_Score[21] = 1;
  StartRound(1);

  SolveCurrentLevel();
  ASSERT_TRUE(UpdateUntil([] { return plr[67] == 1; }, 200));
  // The skip stays on offer: the round's best is still above the level reached.
  EXPECT_EQ(KESP_Score[kRound1Block + 0], 5);

  // Leave through the pause overlay's end-round button (selection starts on resume).
  Update(2);
  Tap({kKeyEscape});
  ASSERT_EQ(KESP_Paused, 1);
  Tap({kKeyUp});
  EXPECT_EQ(KESP_MenuPos[40], 0);
  Tap({kKeyShove});
  EXPECT_EQ(KESP_EndReason, 2);
  ASSERT_TRUE(UpdateUntil([] { return KESP_GameMode == 0; }, 2000));

  EXPECT_EQ(KESP_Score[kRound1Block + 0], 5);
  EXPECT_EQ(KESP_Score[kRound1Block + 1], 1);
  EXPECT_EQ(KESP_Score[kRound1Block + 2], 0);
  EXPECT_EQ(KESP_Score[kRound1Block + 5], 1);
  EXPECT_EQ(KESP_Score[kRound1Block + 6], 5);
  EXPECT_EQ(KESP_Score[20], 5);
  EXPECT_EQ(KESP_Score[21], 1);
  EXPECT_EQ(KESP_LastRank, 1);
}

}  // namespace
