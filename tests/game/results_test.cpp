// The way back from a round: ranking against the best five as the round started, the
// last five, totals, the play counter and the save.
#include <climits>
#include <filesystem>

#include "game_fixture.h"

namespace {

constexpr int kRound = 7;
constexpr int kBlock = 20 * kRound + 20;

struct RankCase {
  const char* name;
  int at_start[5];  // best five when the round started
  int paired[5];    // their paired values
  int entry0_now;   // entry [0] as the play screen left it
  float result;     // plr[50]
  int rank;
  int best[5];
  int paired_after[5];
};

const RankCase kRankCases[] = {
    {"first play of three levels",
     {0, 0, 0, 0, 0},
     {0, 0, 0, 0, 0},
     3,
     3,
     0,
     {3, 0, 0, 0, 0},
     {0, 0, 0, 0, 0}},
    {"nothing completed on an empty block",
     {0, 0, 0, 0, 0},
     {0, 0, 0, 0, 0},
     0,
     0,
     -1,
     {0, 0, 0, 0, 0},
     {0, 0, 0, 0, 0}},
    {"equal to all five ranks nowhere",
     {2, 2, 2, 2, 2},
     {1, 2, 3, 4, 5},
     2,
     2,
     -1,
     {2, 2, 2, 2, 2},
     {1, 2, 3, 4, 5}},
    {"above the last only replaces it",
     {5, 4, 4, 3, 1},
     {1, 2, 3, 4, 5},
     5,
     2,
     4,
     {5, 4, 4, 3, 2},
     {1, 2, 3, 4, 0}},
    {"a middle rank moves the rest and their pairs down",
     {5, 3, 2, 1, 0},
     {1, 2, 3, 4, 5},
     5,
     3,
     2,
     {5, 3, 3, 2, 1},
     {1, 2, 0, 3, 4}},
    // A replay that ends early: even if entry [0] was lowered during play, the best stays.
    {"replay left early never lowers the best",
     {5, 0, 0, 0, 0},
     {0, 0, 0, 0, 0},
     1,
     1,
     1,
     {5, 1, 0, 0, 0},
     {0, 0, 0, 0, 0}},
    {"a better replay is entered once",
     {2, 1, 0, 0, 0},
     {0, 0, 0, 0, 0},
     4,
     4,
     0,
     {4, 2, 1, 0, 0},
     {0, 0, 0, 0, 0}},
};

class ResultsTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    Start();
    KESP_GameType = kRound;
    KESP_GameMode = 1;
  }
};

TEST_F(ResultsTest, RanksAgainstTheBestFiveAsTheRoundStarted) {
  for (const RankCase& c : kRankCases) {
    SCOPED_TRACE(c.name);
    for (int k = 0; k < 5; ++k) {
      game->m_bestAtStart[k] = c.at_start[k];
      KESP_Score[kBlock + k] = c.at_start[k];
      KESP_Score[kBlock + 10 + k] = c.paired[k];
      KESP_Score[kBlock + 5 + k] = 9 - k;
    }
    KESP_Score[kBlock] = c.entry0_now;
    plr[50] = c.result;
    plr[52] = 0;
    game->p_GotoMenu();
    EXPECT_EQ(KESP_LastRank, c.rank);
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(KESP_Score[kBlock + k], c.best[k]) << "best " << k;
      EXPECT_EQ(KESP_Score[kBlock + 10 + k], c.paired_after[k]) << "paired " << k;
    }
    // The last five shift on every play, ranked or not.
    EXPECT_EQ(KESP_Score[kBlock + 5], static_cast<int>(c.result));
    EXPECT_EQ(KESP_Score[kBlock + 6], 9);
    EXPECT_EQ(KESP_Score[kBlock + 9], 6);
  }
}

TEST_F(ResultsTest, TotalsCounterModeLatchesAndSave) {
  KESP_Score[20] = 99;   // a stale total is recomputed, not added to
  KESP_Score[40] = 5;    // round 1
  KESP_Score[60] = 2;    // round 2
  KESP_Score[2020] = 5;  // round 100
  KESP_Set[5] = 4;
  for (int k = 0; k < 5; ++k) game->m_bestAtStart[k] = 0;
  plr[50] = 0;
  std::filesystem::remove(".velmostate");
  game->p_GotoMenu();

  EXPECT_EQ(KESP_Score[20], 12);
  EXPECT_EQ(KESP_Score[21], 2);
  EXPECT_EQ(KESP_Set[5], 5);
  EXPECT_EQ(KESP_GameMode, 0);
  EXPECT_EQ(KESP_LastPlay, kRound);
  EXPECT_EQ(kdis[0], 1);
  EXPECT_EQ(mdis[49], 1);
  // Saved also when nothing ranked and no upload is due.
  EXPECT_TRUE(std::filesystem::exists(".velmostate"));
}

// A saved state may hold any int in the blocks and in the play counter: the totals and
// the counter wrap at 32 bits instead of overflowing.
TEST_F(ResultsTest, TotalsAndCounterWrapOnExtremeSavedValues) {
  KESP_Score[40] = INT_MAX;  // round 1
  KESP_Score[60] = 2;        // round 2
  KESP_Set[5] = INT_MAX;
  for (int k = 0; k < 5; ++k) game->m_bestAtStart[k] = 0;
  plr[50] = 0;
  game->p_GotoMenu();

  EXPECT_EQ(KESP_Score[20], INT_MIN + 1);
  EXPECT_EQ(KESP_Score[21], 0);
  EXPECT_EQ(KESP_Set[5], INT_MIN);
}

}  // namespace
