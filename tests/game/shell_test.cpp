// The game shell: start-up settings, the loading screen's length and hand-over to the
// title, and the mode dispatch around overlays.
#include <cstdlib>
#include <string>

#include "game_fixture.h"
#include "support/loopback_server.h"
#include "toolkit/saved_state.h"

namespace {

using ShellTest = GameFixture;

TEST_F(ShellTest, CreateSetsTheGameUp) {
  Start();
  EXPECT_EQ(KESP_GameNum, 516);
  EXPECT_EQ(qv_app__updateRate, 60);
  EXPECT_EQ(KESP_AllowName, 1);
  EXPECT_EQ(HasQuit, 1);
  EXPECT_EQ(KESP_Loader, 1);
  EXPECT_EQ(KESP_MenuPos[0], 1);
  EXPECT_EQ(KESP_MenuPos[5], jscrw - 32);
  EXPECT_EQ(kdis[49], 1);
  EXPECT_EQ(mdis[0], 1);
  // The toolkit's thirteen credits and one blank entry after them.
  EXPECT_EQ(KESP_Creds, 14 * 5);
  EXPECT_FALSE(KESP_Cred[12 * 5].IsEmpty());
  for (int i = 13 * 5; i < 14 * 5; ++i) EXPECT_TRUE(KESP_Cred[i].IsEmpty()) << i;
  EXPECT_EQ(KESP_Keyword, String("Crates Rest On Pads When The Shove Lands Just Right Today."));
}

TEST_F(ShellTest, ScoreKeywordComesFromTheDeployment) {
  setenv("PELLORY_SCORE_KEYWORD", "A Deployment Keyword.", 1);
  Start();
  unsetenv("PELLORY_SCORE_KEYWORD");
  EXPECT_EQ(KESP_Keyword, String("A Deployment Keyword."));
}

// A keyword that is not UTF-8 text (here Latin-1) is reported once at start, and no
// upload goes in that run, even for a named player and a forced send.
TEST_F(ShellTest, ScoreKeywordThatIsNotTextTurnsUploadsOff) {
  LoopbackServer server([](LoopbackServer& s, int fd) { s.ReadHead(fd); });
  setenv("PELLORY_SCORE_KEYWORD", "Caf\xE9 Keyword.", 1);
  testing::internal::CaptureStderr();
  Start();
  const std::string err = testing::internal::GetCapturedStderr();
  unsetenv("PELLORY_SCORE_KEYWORD");
  EXPECT_EQ(err,
            "pellory: PELLORY_SCORE_KEYWORD is not UTF-8 text; no scores are sent in this run\n");

  game->m_scoreHost = String(("127.0.0.1:" + std::to_string(server.port())).c_str());
  for (int i = 0; i < 13; ++i) KESP_Username[i] = i < 3 ? "Ann"[i] - 32 : 0;
  game->p_SendScores(0);
  KESP_ForceSend = 1;
  Update();
  EXPECT_EQ(game->m_httpRequest, nullptr);
  EXPECT_EQ(KESP_CanSend, 1);
}

TEST_F(ShellTest, RoundPickerStartsAtTheSavedRoundOrAtZero) {
  struct Case {
    int saved;
    int start;
  } cases[] = {{42, 42}, {-5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved);
    KESP_Set[3] = c.saved;
    qv_kesp_Save();
    game->p_OnCreate();
    EXPECT_EQ(KESP_MenuPos[2], c.start);
  }
}

TEST_F(ShellTest, LoadingTakes71UpdatesAndItsLastAlreadyShowsTheTitle) {
  Start();
  Update(70);
  EXPECT_EQ(KESP_Loader, 71);
  EXPECT_EQ(KESP_MenuPos[10], -64);
  Update();
  EXPECT_EQ(KESP_Loader, 0);
  EXPECT_EQ(KESP_MenuPos[10], -60);  // the title's intro timer ran in the same update
  EXPECT_EQ(KESP_Font, 99);
}

TEST_F(ShellTest, OverlaysReplaceTheModeScreenAndTheIntroRewindsOutsideTheTitle) {
  Start();
  FinishLoading();
  Update(5);
  const int intro = KESP_MenuPos[10];
  // Credits open in mode 0: the title does not run.
  KESP_OptCred = 2;
  Update();
  EXPECT_EQ(KESP_MenuPos[10], intro);
  // Any other mode rewinds the intro, overlay or not.
  KESP_GameMode = 5;
  Update();
  EXPECT_EQ(KESP_MenuPos[10], -64);
  KESP_OptCred = 0;
  KESP_MenuPos[10] = 12;
  Update();
  EXPECT_EQ(KESP_MenuPos[10], -64);
}

TEST_F(ShellTest, PauseStopsPlayButNotThePauseControl) {
  Start();
  FinishLoading();
  StartRound(1);
  Update(2);
  Tap({kKeyEscape}, 0);
  ASSERT_EQ(KESP_Paused, 1);
  // The player does not walk while paused.
  const float x = plr[101];
  const float y = plr[102];
  for (int d = 1; d <= 4; ++d) Tap({ArrowKey(d)}, 20);
  EXPECT_EQ(plr[101], x);
  EXPECT_EQ(plr[102], y);
  EXPECT_EQ(plr[103], 0);
  Tap({kKeyEscape});
  EXPECT_EQ(KESP_Paused, 0);
}

}  // namespace
