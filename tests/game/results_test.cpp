// The way back from a round: ranking against the best five as the round started, the
// last five, totals, the play counter and the save.
#include <climits>
#include <filesystem>
#include <string>

#include "game_fixture.h"
#include "support/loopback_server.h"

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

// Which plays send an upload on the way back: the 1st, 6th, 11th ... play of the run's
// counter, a new best for the round and a levels total that rose; no other play.
TEST_F(ResultsTest, UploadsGoOnlyOnTheDuePlays) {
  LoopbackServer server([](LoopbackServer&, int) {}, 16);
  game->m_scoreHost = String(("127.0.0.1:" + std::to_string(server.port())).c_str());
  for (int i = 0; i < 13; ++i) KESP_Username[i] = i < 3 ? "Ann"[i] - 32 : 0;
  KESP_Set[5] = 0;
  struct Play {
    const char* what;
    float result;
    void (*before)();  // a change to the saved tables before the play, or null
    bool sends;
  };
  const Play plays[] = {
      {"1st play, nothing done", 0, nullptr, true},
      {"2nd, nothing holds", 0, nullptr, false},
      {"3rd, nothing holds", 0, nullptr, false},
      {"4th, a new best that raises the total", 2, nullptr, true},
      {"5th, ranked second only", 1, nullptr, false},
      {"6th play", 0, nullptr, true},
      {"7th, equal to the best", 2, nullptr, false},
      {"8th, a new best below a stale higher total", 3, [] { KESP_Score[20] = 100; }, true},
      {"9th, another round's best raises the total", 0, [] { KESP_Score[40] = 4; }, true},
      {"10th, nothing holds", 0, nullptr, false},
      {"11th play", 0, nullptr, true},
      {"12th, nothing holds", 0, nullptr, false},
  };
  for (const Play& p : plays) {
    SCOPED_TRACE(p.what);
    if (p.before != nullptr) p.before();
    // As the round's start records them.
    for (int k = 0; k < 5; ++k) game->m_bestAtStart[k] = KESP_Score[kBlock + k];
    plr[50] = p.result;
    plr[52] = 0;
    KESP_GameMode = 1;
    KESP_CanSend = 1;  // the previous upload has ended
    const c_HttpRequest* previous = game->m_httpRequest;
    game->p_GotoMenu();
    EXPECT_EQ(game->m_httpRequest != previous, p.sends);
    EXPECT_EQ(KESP_CanSend, p.sends ? 0 : 1);
  }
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
