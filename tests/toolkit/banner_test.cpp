// The end-of-game banner driven update by update: captions by reason, the slide of the
// triangles and the caption, and the schedule (music stop, jingle, back to the menu, end).
#include "toolkit/banner.h"

#include "toolkit/screen_fixture.h"

namespace {

class BannerTest : public ScreenTest {
 protected:
  void Banner() {
    Update([] {
      if (KESP_EndofGame > 0) qv_kesp_GameOver();
    });
  }
  void Banners(int count) {
    for (int i = 0; i < count; ++i) Banner();
  }
};

TEST_F(BannerTest, CaptionsByReasonStandFromPosition40) {
  struct Case {
    int reason;
    const char* first;
    const char* second;
  };
  const Case cases[] = {
      {1, "Level", "Complete"}, {2, "Quit", "Game"}, {3, "YouGot", "Cuddled"}, {4, "OutOf", "Time"},
      {5, "!Well", "Done!"},    {7, "Game", "Over"}, {0, "Game", "Over"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    KESP_EndofGame = 0;
    qv_kesp_EndGame(c.reason);
    KESP_EndReason = c.reason;  // reason 0 cannot be told apart from "none" otherwise
    Banners(40);                // counter 41: position 40, the caption stands
    // Centred both ways at (W * 0.35, H / 2 - 36) and (W * 0.65, H / 2 + 36).
    EXPECT_EQ(TextAtY(300 - 36), c.first);
    EXPECT_EQ(TextAtY(300 + 36), c.second);
  }
}

TEST_F(BannerTest, TrianglesCloseOver36UpdatesAndTheCaptionFliesIn) {
  qv_kesp_EndGame(1);
  struct Case {
    int counter;   // KESP_EndofGame after the update
    float k;       // the triangles' distance from closed
    float firstY;  // the caption's first line
  };
  const Case cases[] = {
      {2, -2176, 0},        // position 1, the first update: far out
      {36, 0, 0},           // position 35: closed
      {39, 0, 264 + 64},    // position 38: the caption 64 pixels short of its place
      {41, 0, 264},         // position 40: standing
      {120, 0, 264},        // position 40 on the way back: the caption's last standing update
      {125, 0, 264 + 160},  // position 35: the caption leaving, the triangles still closed
      {126, -64, 0},        // position 34: opening (first line 300 + 192 - 36)
      {160, -2240, 0},
  };
  int done = 1;  // qv_kesp_EndGame starts the counter at 1
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counter);
    Banners(c.counter - done);
    done = c.counter;
    ASSERT_EQ(KESP_EndofGame, c.counter);
    const auto triangles = RecordsOf(kDrawKindTriangle);
    ASSERT_EQ(triangles.size(), 2u);
    EXPECT_EQ(triangles[0].x, c.k - 124);  // first corner of the left one
    EXPECT_EQ(triangles[0].a, 800 + 132 + c.k);
    EXPECT_EQ(triangles[1].x, -128 - c.k);
    EXPECT_EQ(triangles[1].alpha, 0.75f);
    EXPECT_EQ(triangles[0].red, 50);
    EXPECT_EQ(triangles[0].green, 50);
    EXPECT_EQ(triangles[1].green, 25);
    if (c.firstY != 0) {
      EXPECT_EQ(TextAtY(c.firstY), "Level");
    }
  }
}

TEST_F(BannerTest, ScheduleActsOnceEachAndTheBannerEndsAfter160) {
  KESP_GameMode = 10;
  KESP_MusicPlaying = 1;
  qv_kesp_EndGame(5);
  // Each event is noted with the counter value of the update that caused it.
  std::vector<int> stopsAt, jinglesAt, menuAt;
  int last = 0;
  for (int i = 0; i < 170 && KESP_EndofGame > 0; ++i) {
    const int stops = audio->stops, jingles = audio->Played(96), mode = KESP_GameMode;
    const int counter = KESP_EndofGame + 1;
    Banner();
    if (audio->stops != stops) stopsAt.push_back(counter);
    if (audio->Played(96) != jingles) jinglesAt.push_back(counter);
    if (KESP_GameMode != mode) menuAt.push_back(counter);
    if (counter == 60) {
      EXPECT_EQ(KESP_MusicPlaying, 0);
    }
    last = counter;
  }
  EXPECT_EQ(stopsAt, std::vector<int>{60});
  EXPECT_EQ(jinglesAt, std::vector<int>{70});
  EXPECT_EQ(menuAt, std::vector<int>{90});
  EXPECT_EQ(KESP_GameMode, 1);
  EXPECT_EQ(last, 161) << "the update that passes 160 ends the banner";
  EXPECT_EQ(KESP_EndofGame, 0);
  EXPECT_EQ(KESP_EndReason, 0);
}

TEST_F(BannerTest, ALaterEndKeepsTheFirstReason) {
  qv_kesp_EndGame(1);
  Banners(20);
  qv_kesp_EndGame(5);
  Banners(21);
  EXPECT_EQ(KESP_EndReason, 1);
  EXPECT_EQ(TextAtY(264), "Level");
  EXPECT_EQ(TextAtY(336), "Complete");
}

TEST_F(BannerTest, WithoutAFontOnlyTheTrianglesAreDrawn) {
  KESP_Font = 0;
  qv_kesp_EndGame(2);
  Banners(50);
  EXPECT_EQ(RecordsOf(kDrawKindTriangle).size(), 2u);
  EXPECT_TRUE(RecordsOf(kDrawKindImage).empty());
}

}  // namespace
