// The options screen driven update by update through the real control path: value keys
// and confirm, row navigation, pointer selection and the Back row, the scroll spring,
// drag and edge follow, the back key and saving, the console's overscan row, and the two
// colour helpers.
#include "toolkit/options.h"

#include "toolkit/screen_fixture.h"

namespace {

constexpr int kEscape = 27, kUp = 38, kDown = 40, kLeft = 37, kRight = 39, kZ = 90;

class OptionsTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // Opened as the title menu opens it: latches locked, scroll target 128.
    KESP_OptCred = 1;
    KESP_MenuPos[47] = KESP_MenuPos[48] = 128;
    qv_kesp_LockKeys();
    Options();
  }
  // Scrolls the list so that a row stands at y = 360, and selects it.
  static void Show(int row) {
    KESP_MenuPos[47] = KESP_MenuPos[48] = 360 - 116 * row;
    KESP_MenuPos[49] = row;
  }
  void Options() {
    Update([] { qv_kesp_Options(); });
  }
  void Optionses(int count) {
    for (int i = 0; i < count; ++i) Options();
  }
  void Tap(int key) {
    Press(key);
    Options();
    Release(key);
    Options();
  }
  void Click(float x, float y) {
    MouseDown(x, y);
    Options();
    MouseUp();
    Options();
  }
};

TEST_F(OptionsTest, ConfirmTogglesAVolumeBetweenItsEnds) {
  KESP_MenuPos[49] = 2;  // SFX
  KESP_Set[1] = 7;
  Tap(kZ);
  EXPECT_EQ(KESP_Set[1], 0);
  EXPECT_EQ(audio->Played(99), 1);
  Tap(kZ);
  EXPECT_EQ(KESP_Set[1], 10);
  EXPECT_EQ(KESP_OptCred, 1);
}

TEST_F(OptionsTest, LeftAndRightStepTheSelectedRowWithinItsRange) {
  struct Case {
    int row, slot, start, key, expected;
  };
  const Case cases[] = {
      {2, 1, 5, kLeft, 4},  {2, 1, 10, kRight, 10}, {3, 0, 0, kLeft, 0},
      {4, 11, 0, kLeft, 0}, {4, 11, 0, kRight, 1},  {5, 12, 1, kRight, 1},
      {6, 23, 1, kLeft, 0}, {7, 22, 0, kRight, 1},  {0, 99, 0, kRight, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " key " << c.key);
    Show(c.row);
    KESP_Set[c.slot] = c.start;
    const int moves = audio->Played(98);
    Tap(c.key);
    EXPECT_EQ(KESP_Set[c.slot], c.expected);
    EXPECT_EQ(audio->Played(98), moves + 1) << "the move sound plays even at an end";
  }
  // The two display rows take effect at once.
  EXPECT_EQ(KESP_ScreenshotMode, 0);
  EXPECT_EQ(KESP_DebugMode, 1);
}

TEST_F(OptionsTest, UpAndDownStopAtTheEndsOfTheList) {
  KESP_MenuPos[49] = 0;
  Tap(kUp);
  EXPECT_EQ(KESP_MenuPos[49], 0);
  EXPECT_EQ(audio->Played(98), 0);
  for (int i = 0; i < 9; ++i) Tap(kDown);
  EXPECT_EQ(KESP_MenuPos[49], 7);
  EXPECT_EQ(audio->Played(98), 7);
  Press(kDown);
  Optionses(5);
  EXPECT_EQ(KESP_MenuPos[49], 7);
}

TEST_F(OptionsTest, APressSelectsARowAndASecondPressOnBackLeaves) {
  KESP_MenuPos[49] = 0;
  KESP_Set[1] = 7;
  // The SFX row stands at y = 128 + 2 * 116; its mark for 3 at x = 400 - 88 + 66.
  MouseDown(372, 360);
  Options();
  EXPECT_EQ(KESP_MenuPos[49], 2);
  EXPECT_EQ(KESP_Set[1], 7) << "the press only selects";
  EXPECT_EQ(audio->Played(98), 1);
  Options();  // held on the now selected row's mark: the value follows
  EXPECT_EQ(KESP_Set[1], 3);
  MouseUp();
  Options();

  Click(400, 128);  // the Back row: selects it
  EXPECT_EQ(KESP_MenuPos[49], 0);
  EXPECT_EQ(KESP_OptCred, 1);
  EXPECT_TRUE(host.saved.empty());
  MouseDown(400, 128);
  Options();
  EXPECT_EQ(KESP_OptCred, 0);
  ASSERT_EQ(host.saved.size(), 1u);
  EXPECT_EQ(audio->Played(99), 1);
}

TEST_F(OptionsTest, APressOnAToggleFlipsItOncePerPress) {
  Show(4);  // left stick inversion
  MouseDown(472, 360);
  Optionses(5);
  EXPECT_EQ(KESP_Set[11], 1);
  MouseUp();
  Options();
  Click(472, 360);
  EXPECT_EQ(KESP_Set[11], 0);
}

TEST_F(OptionsTest, TheBackKeyLeavesOnAFreshPressAndSaves) {
  KESP_MenuPos[49] = 3;
  Press(kEscape);  // held while the screen opened: latch 38 is locked
  KESP_OptCred = 1;
  qv_kesp_LockKeys();
  Optionses(10);
  EXPECT_EQ(KESP_OptCred, 1);
  Release(kEscape);
  Options();
  Press(kEscape);
  Options();
  EXPECT_EQ(KESP_OptCred, 0);
  EXPECT_EQ(host.saved.size(), 1u);
  EXPECT_EQ(KESP_MenuPos[49], 3) << "the selection is kept";
  EXPECT_EQ(kdis[47], 0);
}

TEST_F(OptionsTest, FullscreenRowFlipsWithoutSaving) {
  KESP_MenuPos[49] = 1;
  Tap(kZ);
  ASSERT_EQ(host.windows.size(), 1u);
  EXPECT_EQ(host.windows[0], (std::vector<int>{1920, 1080, 1}));
  EXPECT_TRUE(host.saved.empty());
}

TEST_F(OptionsTest, ThePulledDownListComesToRestWith128AtTheTop) {
  // Left of the rows' bands (x 64..736): a press there only drags.
  MouseDown(30, 100);
  Options();
  for (int i = 0; i < 20; ++i) {
    MouseMove(30, 100 + 10.0f * static_cast<float>(i + 1));
    Options();
  }
  EXPECT_EQ(kdis[34], -1);
  EXPECT_EQ(kdis[47], 1) << "a fast drag turns the edge follow off";
  EXPECT_GT(KESP_MenuPos[48], 128);
  MouseUp();
  Optionses(300);
  EXPECT_EQ(KESP_MenuPos[48], 128);
  EXPECT_EQ(KESP_MenuPos[47], 128);
  EXPECT_EQ(KESP_MenuPos[46], 0);
}

TEST_F(OptionsTest, APushedUpListSpringsBackUntilItsEndPassesTheMiddle) {
  MouseDown(30, 500);
  Options();
  for (int i = 0; i < 60; ++i) {
    MouseMove(30, 500 - 8.0f * static_cast<float>(i + 1));
    Options();
  }
  EXPECT_LT(KESP_MenuPos[48], -800);
  MouseUp();
  Optionses(600);
  const int end = KESP_MenuPos[48] + 116 * 8;  // the slot after the last row
  EXPECT_GE(end, 300);
  EXPECT_LT(end, 300 + 116);
}

TEST_F(OptionsTest, TheSelectedRowIsFollowedOntoTheScreenUnlessFollowIsOff) {
  // Rows 5 to 7 start below the screen (row 7 at 128 + 812).
  for (int i = 0; i < 7; ++i) Tap(kDown);
  Optionses(100);
  const int y7 = KESP_MenuPos[48] + 116 * 7;
  EXPECT_LT(y7, 600 - 63);
  EXPECT_GT(y7, 63);

  // With the follow off, a selection above the screen stays there.
  KESP_MenuPos[47] = KESP_MenuPos[48] = -600;
  kdis[47] = 1;
  KESP_MenuPos[49] = 1;
  Optionses(20);
  EXPECT_EQ(KESP_MenuPos[48], -600) << "neither follow nor spring moves it";
  Tap(kUp);  // a move turns the follow back on
  EXPECT_EQ(kdis[47], 0);
  Optionses(100);
  EXPECT_GT(KESP_MenuPos[48], 63) << "row 0 followed back onto the screen";
}

TEST_F(OptionsTest, TheConsoleBuildInsertsOverscanAtIndex1WithCornerMarks) {
  isOuya = 1;
  KESP_MenuPos[49] = 1;
  KESP_Set[21] = 0;
  Tap(kRight);
  EXPECT_EQ(KESP_Set[21], 1);
  int marks = 0;
  for (const DrawnRecord& r : RecordsOf(kDrawKindRect)) {
    if ((r.a == 64 && r.b == 24) || (r.a == 24 && r.b == 64)) ++marks;
  }
  EXPECT_EQ(marks, 8);
  KESP_MenuPos[49] = 2;  // Fullscreen moved down one
  Tap(kZ);
  EXPECT_EQ(host.windows.size(), 1u);
  for (int i = 0; i < 9; ++i) Tap(kDown);
  EXPECT_EQ(KESP_MenuPos[49], 8) << "the last index is 8";
}

TEST(OptionsColours, BGRotCyclesTheClearTarget) {
  qv_kesp_InitState();
  struct Case {
    float angle, amplitude, base;
    float red, green, blue;
  };
  const Case cases[] = {
      {0, 1, 0.4f, 102, 0, 0},
      {180, 1, 1, 0, 191.25f, 191.25f},
      {0, 1, 2, 255, 255, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    KESP_DrawStyle[14] = 0;
    qv_kesp_BGRot(c.angle, c.amplitude, c.base);
    EXPECT_NEAR(KESP_DrawStyle[15], c.red, 0.01f);
    EXPECT_NEAR(KESP_DrawStyle[16], c.green, 0.01f);
    EXPECT_NEAR(KESP_DrawStyle[17], c.blue, 0.01f);
    EXPECT_EQ(KESP_DrawStyle[14], 1);
  }
}

TEST(OptionsColours, InkSetsThePaletteColourAndKeepsAlpha) {
  qv_kesp_InitState();
  struct Case {
    int n;
    float brightness, red, green, blue;
  };
  const Case cases[] = {
      {1, 1, 255, 25.5f, 25.5f},  {4, 0.6f, 15.3f, 153, 15.3f}, {9, 2, 255, 255, 255},
      {7, 1, 127.5f, 25.5f, 255}, {0, 1, 76.5f, 76.5f, 76.5f},  {10, 1, 76.5f, 76.5f, 76.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    KESP_DrawStyle[0] = 0.3f;
    qv_kesp_Ink(c.n, c.brightness);
    EXPECT_NEAR(KESP_DrawStyle[1], c.red, 0.01f);
    EXPECT_NEAR(KESP_DrawStyle[2], c.green, 0.01f);
    EXPECT_NEAR(KESP_DrawStyle[3], c.blue, 0.01f);
    EXPECT_EQ(KESP_DrawStyle[0], 0.3f);
  }
}

}  // namespace
