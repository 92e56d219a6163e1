// The pause overlay driven update by update through the real control path: the menu key
// and its latch, the banner's veto, the corner touch, the toy (serve, steering, bounce,
// the hit chain and its bound), the button column's keys, pointer and slide.
#include "toolkit/pause.h"

#include <algorithm>
#include <cmath>

#include "runtime/numbers.h"
#include "toolkit/screen_fixture.h"

namespace {

// Virtual key codes: 27 Escape, the menu key; 38 Up and 40 Down move the button column's
// selection; 39 Right steers the toy; 90 Z acts on the selected button.
constexpr int kEscape = 27, kUp = 38, kDown = 40, kRight = 39, kZ = 90;

class PauseTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    KESP_GameMode = 10;
  }
  void InGame() {
    Update([] { qv_kesp_InGame(); });
  }
  void InGames(int count) {
    for (int i = 0; i < count; ++i) InGame();
  }
  // Pauses with a tap of the menu key and lets go of it.
  void Pause() {
    Press(kEscape);
    InGame();
    Release(kEscape);
    InGame();
    ASSERT_EQ(KESP_Paused, 1);
  }
  void Tap(int key) {
    Press(key);
    InGame();
    Release(key);
    InGame();
  }
};

TEST_F(PauseTest, HoldingTheMenuKeyPausesOnceAndTheMusicFollows) {
  KESP_MusicPlaying = 1;
  // Held for 30 updates, the key pauses on the first and never toggles back, since its latch
  // blocks repeats; music state 1 becomes 2 with exactly one audio pause.
  Press(kEscape);
  for (int i = 0; i < 30; ++i) {
    InGame();
    ASSERT_EQ(KESP_Paused, 1) << "update " << i;
  }
  EXPECT_EQ(KESP_MusicPlaying, 2);
  EXPECT_EQ(audio->pauses, 1);
  EXPECT_NE(DrawnText().find("Paused"), std::string::npos);

  Release(kEscape);
  InGame();
  EXPECT_EQ(KESP_Paused, 1);
  Press(kEscape);
  InGame();
  EXPECT_EQ(KESP_Paused, 0);
  EXPECT_EQ(KESP_MusicPlaying, 1);
  EXPECT_EQ(audio->resumes, 1);
  EXPECT_EQ(DrawnText().find("Paused"), std::string::npos);
}

TEST_F(PauseTest, TheBannerForbidsThePauseAndClearsACornerTouchNextUpdate) {
  KESP_EndofGame = 5;
  Press(kEscape);
  InGame();
  EXPECT_EQ(KESP_Paused, 0);
  EXPECT_EQ(DrawnText().find("Paused"), std::string::npos);
  Release(kEscape);
  InGame();

  MouseDown(10, 10);
  InGame();
  EXPECT_EQ(KESP_Paused, 1) << "set for this update";
  InGame();
  EXPECT_EQ(KESP_Paused, 0) << "cleared by the banner, and the held touch does not repeat";
}

TEST_F(PauseTest, ACornerTouchPausesOnceAndOnlyNearTheCorner) {
  KESP_MusicPlaying = 1;
  // Distances are from (0, 0). A press 50 away does nothing and one about 42.4 away pauses, so the
  // reach lies between them. The release in between makes the second press fresh.
  MouseDown(40, 30);  // 50 from the corner
  InGame();
  EXPECT_EQ(KESP_Paused, 0);
  MouseUp();
  InGame();
  MouseDown(30, 30);  // 42.4 from the corner
  InGame();
  EXPECT_EQ(KESP_Paused, 1);
  EXPECT_EQ(KESP_MusicPlaying, 2);
}

TEST_F(PauseTest, TheFirstUpdateOfAPauseServesFromTheToysCentre) {
  qv_random_Seed = 4242;
  Press(kEscape);
  InGame();
  EXPECT_EQ(paused[5], 3);
  const float vx = paused[3], vy = paused[4];
  const float speed = std::sqrt(vx * vx + vy * vy);
  EXPECT_GE(speed, 1 - 1e-4f);
  EXPECT_LT(speed, 2.5f);
  // The ball starts at the toy's centre (544, 300) and has already made one step, so its position
  // is centre plus velocity.
  EXPECT_FLOAT_EQ(paused[1], 800 - 256 + vx);
  EXPECT_FLOAT_EQ(paused[2], 300 + vy);
  EXPECT_EQ(paused[8], 0);
}

TEST_F(PauseTest, SteeringTurnsThePaddleAndCapsTheTurningSpeed) {
  Pause();
  Press(kRight);
  // 100 updates are enough to reach the cap of 4 in paused[7]. paused[0] must have moved, but by
  // less than a whole 360.
  InGames(100);
  EXPECT_EQ(paused[7], 4);
  EXPECT_GT(std::fabs(paused[0]), 0);
  EXPECT_LT(std::fabs(paused[0]), 360);
  Release(kRight);
  // From 4 at 0.02 per update the drift takes 200 updates, so 250 leaves a margin.
  InGames(250);
  EXPECT_EQ(paused[7], 0) << "drifts back to rest, 0.02 per update";
}

TEST_F(PauseTest, ContactBouncesTowardTheCentreAndRecordsAtMost899Hits) {
  struct Case {
    float hitsBefore;
    bool recorded;
  };
  // The cases sit on each side of the cap: after 898 hits the 899th is still recorded, while after
  // 899 the 900th is only counted.
  const Case cases[] = {{0, true}, {898, true}, {899, false}, {2000, false}};
  Pause();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hitsBefore);
    for (int i = 10; i < 5200; ++i) paused[i] = 0;
    // The paddle at angle 0 stands at the top of the ring; the ball sits on it.
    paused[0] = 0;
    paused[1] = 544;
    // y = 107 is 196 above the centre row 300, plus 3, which sets the ball on the paddle at angle
    // 0.
    paused[2] = 300 - 196 + 3;
    paused[3] = paused[4] = 0;
    paused[5] = 4;
    paused[6] = -1;
    paused[8] = c.hitsBefore;
    const int sounds = audio->Played(98);
    InGame();
    EXPECT_EQ(paused[8], c.hitsBefore + 1) << "one bounce however many segments touch";
    EXPECT_EQ(audio->Played(98), sounds + 1);
    EXPECT_EQ(paused[6], 19) << "cooldown 20, counted down once";
    EXPECT_NEAR(paused[3], 0, 1e-4f);
    EXPECT_GE(paused[4], 2.5f - 1e-4f) << "straight down toward the centre";
    EXPECT_LT(paused[4], 4.0f);
    EXPECT_FLOAT_EQ(paused[5], 4.1f);
    const int hits = static_cast<int>(c.hitsBefore) + 1;
    if (c.recorded) {
      // Hit n is stored at 5n + 10, 5n + 11 and 5n + 12. After 898 earlier hits, hit 899 fills
      // 4505 to 4507, and its third field is 20 * 899 = 17980.
      EXPECT_NEAR(paused[5 * hits + 10], 0, 1e-3f) << "the hit's angle seen from the centre";
      EXPECT_GE(paused[5 * hits + 11], 0.5f);
      EXPECT_LT(paused[5 * hits + 11], 1.5f);
      EXPECT_EQ(paused[5 * hits + 12], 20.0f * static_cast<float>(hits));
    } else {
      // Hit 900 would fill 5 * 900 + 10 = 4510 to 4512; these stay 0 while the counter still
      // reaches 900.
      EXPECT_EQ(paused[4510], 0);
      EXPECT_EQ(paused[4511], 0);
      EXPECT_EQ(paused[4512], 0);
    }
    // The chain draws one line per recorded hit.
    EXPECT_EQ(RecordsOf(kDrawKindLine).size(), static_cast<size_t>(std::min(hits, 899)));
  }
}

TEST_F(PauseTest, SelectionMovesOncePerPressWithinItsEnds) {
  Pause();
  KESP_MenuPos[40] = 0;
  Press(kDown);
  InGames(10);
  EXPECT_EQ(KESP_MenuPos[40], 1) << "held: one move";
  Release(kDown);
  InGame();
  Tap(kDown);
  EXPECT_EQ(KESP_MenuPos[40], 2);
  Tap(kDown);
  EXPECT_EQ(KESP_MenuPos[40], 2) << "no move past the last button";
  EXPECT_EQ(audio->Played(98), 2) << "and no move sound for it";
  Tap(kUp);
  EXPECT_EQ(KESP_MenuPos[40], 1);
}

TEST_F(PauseTest, AMoveAndAnActionInOneUpdateOnlyMove) {
  Pause();
  KESP_MenuPos[40] = 1;
  Press(kDown);
  Press(kZ);
  // Down and Z reach the same update: the move from 1 to 2 is taken and the action is dropped, so
  // the game stays paused and the options screen stays closed.
  InGame();
  EXPECT_EQ(KESP_MenuPos[40], 2);
  EXPECT_EQ(KESP_OptCred, 0);
  EXPECT_EQ(KESP_Paused, 1);
}

TEST_F(PauseTest, ButtonsActByKey) {
  struct Case {
    int selected;
    int paused, optCred, endOfGame, endReason, music;
  };
  const Case cases[] = {
      {0, 0, 0, 1, 2, 2},  // end round: the banner starts, the music stays paused
      {1, 0, 0, 0, 0, 1},  // resume: the music resumes
      {2, 1, 1, 0, 0, 2},  // options: the pause stays on under the options screen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected);
    KESP_Paused = 0;
    KESP_OptCred = 0;
    KESP_EndofGame = KESP_EndReason = 0;
    KESP_MusicPlaying = 1;
    InGame();  // nothing held: the latches of the last case clear
    Pause();
    KESP_MenuPos[40] = c.selected;
    const int acts = audio->Played(99);
    Press(kZ);
    InGame();
    Release(kZ);
    EXPECT_EQ(KESP_Paused, c.paused);
    EXPECT_EQ(KESP_OptCred, c.optCred);
    EXPECT_EQ(KESP_EndofGame, c.endOfGame);
    EXPECT_EQ(KESP_EndReason, c.endReason);
    EXPECT_EQ(KESP_MusicPlaying, c.music);
    EXPECT_EQ(audio->Played(99), acts + 1);
    // Checked after the acting update and before any update has seen Z released. All 50 latch
    // pairs must sum to 2, for each of the three buttons alike.
    for (int i = 0; i < 50; ++i) ASSERT_EQ(kdis[i] + mdis[i], 2) << "latch " << i;
  }
}

TEST_F(PauseTest, AHeldTouchOnResumeActsAtOnce) {
  KESP_MusicPlaying = 1;
  Pause();
  InGames(20);  // the column is in
  ASSERT_EQ(KESP_MenuPos[41], 64);
  // (64, 300) lands on the Resume button. The press acts on the update that receives it, with no
  // separate selecting press.
  MouseDown(64, 300);
  InGame();
  EXPECT_EQ(KESP_Paused, 0);
  EXPECT_EQ(KESP_MusicPlaying, 1);
  EXPECT_EQ(KESP_MenuPos[41], -64) << "the column resets once play runs";
  InGame();
  EXPECT_EQ(KESP_MenuPos[41], -64);
}

TEST_F(PauseTest, TheColumnSlidesInStaysAndSlidesOutAfter581IdleUpdates) {
  InGame();  // play runs: the column is out
  Press(kEscape);
  std::vector<int> x;
  for (int i = 0; i < 620; ++i) {
    InGame();
    if (i == 0) Release(kEscape);
    x.push_back(KESP_MenuPos[41]);
  }
  // The column slides in at 8 per update: x[0] = -64 + 8 = -56 and x[15] = -64 + 8 * 16 = 64.
  EXPECT_EQ(x[0], -56);
  EXPECT_EQ(x[15], 64);
  EXPECT_EQ(x[580], 64) << "update 581";
  // The column slides out at 4 per update: 60 - 4 * 30 = -60 at index 611, and -64 one update
  // later.
  EXPECT_EQ(x[581], 60) << "update 582 starts the slide out";
  EXPECT_EQ(x[611], -60);
  EXPECT_EQ(x[612], -64) << "32 updates later";
  // After the 620 updates MenuPos[42] reads 600. The touch below sets it to 1, and the column
  // comes in again at 8 per update: -56, then -48.
  EXPECT_EQ(KESP_MenuPos[42], 600);

  MouseDown(400, 560);
  InGame();
  EXPECT_EQ(KESP_MenuPos[41], -56);
  InGame();
  EXPECT_EQ(KESP_MenuPos[41], -48);
  EXPECT_EQ(KESP_MenuPos[42], 1);
}

TEST_F(PauseTest, OptionsCogTurnsOnlyWhileSelected) {
  Pause();
  KESP_MenuPos[40] = 1;
  const int angle = KESP_MenuPos[43];
  InGames(5);
  EXPECT_EQ(KESP_MenuPos[43], angle);
  KESP_MenuPos[40] = 2;
  KESP_MenuPos[43] = 358;
  InGames(3);
  // With selection 2 the cog turns 1 per update and wraps at 360: 358, 359, 0, 1.
  EXPECT_EQ(KESP_MenuPos[43], 1);
}

}  // namespace
