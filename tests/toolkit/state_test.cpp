// The toolkit's globals and housekeeping: start values, seeding, random whole numbers,
// table clears, stars, the end-of-game trigger and the full-screen toggle.
#include "toolkit/state.h"

#include <gtest/gtest.h>

#include <set>

#include "framework/app.h"
#include "support/gc_support.h"
#include "support/scripted_host.h"

namespace {

// Each test starts from freshly initialised framework and toolkit state; host is a scripted host
// whose clock, desktop and window list the tests set and read.
class ToolkitStateTest : public GcTest {
 protected:
  void SetUp() override {
    GcTest::SetUp();
    qv_framework_Init();
    qv_kesp_InitState();
  }
  ScriptedHost host;
};

TEST_F(ToolkitStateTest, StartValues) {
  EXPECT_EQ(KESP_Draw.Length(), 150000);
  EXPECT_EQ(grid.Length(), 5500000);
  EXPECT_EQ(KESP_Set.Length(), 256);
  EXPECT_EQ(KESP_OnName.Length(), 10000);
  EXPECT_EQ(KESP_Img.Length(), 150);
  EXPECT_EQ(KESP_Levels, 3);
  EXPECT_EQ(KESP_Loader, 1);
  EXPECT_EQ(KESP_Seed, 123456);
  EXPECT_EQ(jscrw, 800);
  EXPECT_EQ(jscrh, 600);
  EXPECT_EQ(KESP_ScrollSpeedX, 8.0f);
  EXPECT_EQ(KESP_CanSend, 1);
  EXPECT_EQ(KESP_Keyword.Length(), 7);
  struct Advance {
    int code, advance;
  };
  // KESP_FontKern is indexed from code 32, the space, so code 65 reads entry 33; codes 127 and 143
  // advance 0.
  for (const Advance& a :
       {Advance{32, 24}, Advance{33, 9}, Advance{65, 22}, Advance{105, 11}, Advance{106, 18},
        Advance{124, 9}, Advance{126, 22}, Advance{127, 0}, Advance{143, 0}}) {
    EXPECT_EQ(KESP_FontKern[a.code - 32], a.advance) << a.code;
  }
}

// Reporting more external allocation than one cycle's budget forces each collection; grid must
// stay live across two of them and keep the value written before.
TEST_F(ToolkitStateTest, TablesSurviveCollection) {
  grid[123] = 4;
  gc_mark();
  gc_ext_malloced(gc_cycle_bytes + 1);
  gc_collect();
  gc_ext_malloced(gc_cycle_bytes + 1);
  gc_collect();
  EXPECT_TRUE(gc_is_live(grid.GetRep()));
  EXPECT_EQ(grid[123], 4);
}

// kSeedFromClock makes SeedRnd take the host's millisecond clock as the seed, so seeding 98765
// directly must replay the same first value.
TEST_F(ToolkitStateTest, SeedingRepeatsAndTheSentinelUsesTheClock) {
  qv_kesp_SeedRnd(7);
  const float a = qv_random_Rnd(), b = qv_random_Rnd();
  qv_kesp_SeedRnd(7);
  EXPECT_EQ(qv_random_Rnd(), a);
  EXPECT_EQ(qv_random_Rnd(), b);
  EXPECT_EQ(KESP_Seed, 7);

  host.millis = 98765;
  qv_kesp_SeedRnd(kSeedFromClock);
  EXPECT_EQ(KESP_Seed, 98765);
  const float c = qv_random_Rnd();
  qv_kesp_SeedRnd(98765);
  EXPECT_EQ(qv_random_Rnd(), c);
}

// Both bounds are inclusive: 2000 draws over 0..5 reach all six values, and equal bounds return
// that bound every time.
TEST_F(ToolkitStateTest, RandReturnsEveryWholeNumberOfItsRange) {
  qv_kesp_SeedRnd(1);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) seen.insert(qv_kesp_Rand(0, 5));
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3, 4, 5}));
  for (int i = 0; i < 100; ++i) ASSERT_EQ(qv_kesp_Rand(3, 3), 3);
}

// EndGame keeps the first reason it is given; with flags 0, 1, 0 FlushGame clears plr and also
// part and the end-of-game fields, while grid and obj keep their values.
TEST_F(ToolkitStateTest, FlushClearsWhatItIsAskedToAndAlwaysTheEndOfGame) {
  grid[10] = 1;
  plr[10] = 1;
  obj[10] = 1;
  part[10] = 1;
  qv_kesp_EndGame(5);
  qv_kesp_EndGame(2);
  EXPECT_EQ(KESP_EndReason, 5) << "the first reason stands";
  qv_kesp_FlushGame(0, 1, 0);
  EXPECT_EQ(grid[10], 1);
  EXPECT_EQ(plr[10], 0);
  EXPECT_EQ(obj[10], 1);
  EXPECT_EQ(part[10], 0);
  EXPECT_EQ(KESP_EndofGame, 0);
  EXPECT_EQ(KESP_EndReason, 0);
}

// ResetStars reseeds from the clock; astar holds 10 floats per star, and float 2510 is the first
// one past the 251 stars checked.
TEST_F(ToolkitStateTest, StarsStayInTheirRanges) {
  host.millis = 4242;
  qv_kesp_ResetStars();
  EXPECT_EQ(KESP_Seed, 4242);
  for (int i = 0; i < 251; ++i) {
    const float* s = astar.Data() + 10 * i;
    ASSERT_GE(s[0], 0);
    ASSERT_LE(s[0], 15);
    ASSERT_EQ(s[0], static_cast<int>(s[0]));
    ASSERT_GE(s[1], -128);
    ASSERT_LT(s[1], jscrw + 128);
    ASSERT_GE(s[3], 0.25f);
    ASSERT_LT(s[3], 0.9f);
    ASSERT_GE(s[6], -2);
    ASSERT_LT(s[6], 2);
  }
  EXPECT_EQ(astar[2510], 0) << "only 251 records are written";
}

// Going full screen takes the desktop's 1920 x 1080 mode; flipping back opens a 640 x 480 window,
// recorded after the first in host.windows.
TEST_F(ToolkitStateTest, FullscreenToggleReturnsToTheWindow) {
  host.has_desktop = true;
  host.desktop_width = 1920;
  host.desktop_height = 1080;
  qv_app_EnumDisplayModes();
  qv_kesp_FullscreenFlip();
  EXPECT_EQ(KESP_Fullscreen, 1);
  EXPECT_EQ(qv_app_DeviceWidth(), 1920);
  qv_kesp_FullscreenFlip();
  EXPECT_EQ(KESP_Fullscreen, 0);
  EXPECT_EQ(host.windows, (std::vector<std::vector<int>>{{1920, 1080, 1}, {640, 480, 6}}));
  EXPECT_EQ(qv_app_DeviceHeight(), 480);
}

// A negative type leaves the previous game type in place; Dist is the straight-line distance, 5
// for a 3 by 4 offset.
TEST_F(ToolkitStateTest, GotoAndDistance) {
  qv_kesp_Goto(10, 3);
  qv_kesp_Goto(11, -1);
  EXPECT_EQ(KESP_GameMode, 11);
  EXPECT_EQ(KESP_GameType, 3);
  EXPECT_EQ(qv_kesp_Dist(0, 0, 3, 4), 5.0f);
}

}  // namespace
