// The name-entry screen driven update by update through the real control path: the
// character cycle and its wraps, key repeat, cursor keys, delete, advance, the pointer,
// and finishing by Enter, by the finish keys and by the button.
#include "toolkit/name_entry.h"

#include "toolkit/screen_fixture.h"

namespace {

// Key codes as the input device receives them.
constexpr int kEnter = 13, kSpaceKey = 32, kEscape = 27, kUp = 38, kDown = 40, kLeft = 37,
              kRight = 39, kX = 88, kZ = 90;

class NameEntryTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // Opened as the title menu opens it.
    KESP_OptCred = 3;
    KESP_MenuPos[47] = 0;
    // Keys held when the screen opens are locked until released, as the title menu does before
    // opening it.
    qv_kesp_LockKeys();
    Name();
  }
  void Name() {
    Update([] { qv_kesp_EnterName(); });
  }
  // Runs count updates with no input change.
  void Names(int count) {
    for (int i = 0; i < count; ++i) Name();
  }
  // The release update lets the next Tap count as a fresh press rather than a held key.
  void Tap(int key) {
    Press(key);
    Name();
    Release(key);
    Name();
  }
  // The cursor cell, 0 to 12, kept in menu slot 47.
  static int& Cursor() { return KESP_MenuPos[47]; }
};

TEST_F(NameEntryTest, TheCharacterCycleAndItsWraps) {
  struct Case {
    int code, key, expected;
  };
  // Codes run from 0, the space, to 94; up from 94 and down from 1 wrap past the space, and 30 up
  // and 32 down land on it.
  const Case cases[] = {
      {0, kUp, 33},    // space -> "A"
      {0, kDown, 25},  // space -> "9"
      {94, kUp, 33},   // "~" -> "A"
      {1, kDown, 94},  // "!" -> "~"
      {30, kUp, 0},    // ">" -> space
      {32, kDown, 0},  // at sign -> space
      {33, kUp, 34},  {33, kDown, 32}, {25, kUp, 26},
  };
  Cursor() = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " " << c.key);
    KESP_Username[4] = c.code;
    Tap(c.key);
    EXPECT_EQ(KESP_Username[4], c.expected);
  }
  // Each of the 9 taps plays sound 98.
  EXPECT_EQ(audio->Played(98), 9);
}

TEST_F(NameEntryTest, HoldingUpRepeatsAtOnceThenAfter30And15ThenEvery2) {
  KESP_Username[0] = 33;
  Press(kUp);
  std::vector<int> stepsAt;
  for (int update = 1; update <= 50; ++update) {
    const int before = KESP_Username[0];
    Name();
    if (KESP_Username[0] != before) stepsAt.push_back(update);
  }
  // The first step comes on the press, then 30 updates pass before the next, then 15, then one
  // every 2.
  EXPECT_EQ(stepsAt, (std::vector<int>{1, 31, 46, 48, 50}));
  EXPECT_EQ(KESP_Username[0], 38) << "A + 5 = F";
  Release(kUp);
  Name();
  Press(kUp);
  Name();
  EXPECT_EQ(KESP_Username[0], 39) << "a new press steps at once";
  Names(29);
  // 29 more updates stay below the 30-update wait.
  EXPECT_EQ(KESP_Username[0], 39) << "and waits 30 again";
}

TEST_F(NameEntryTest, CursorKeysWrapDeleteAndAdvanceStopAtTheEnds) {
  struct Case {
    int cursor, key, cursorAfter;
    int cellAt, cellBefore, cellAfter;  // a cell to set up and check
  };
  // Left at 0 wraps to 12 and right at 12 to 0; X clears the cell and steps back except at 0; Z
  // and space step forward, Z stopping at 12.
  const Case cases[] = {
      {0, kLeft, 12, 0, 5, 5},      {12, kRight, 0, 12, 5, 5}, {0, kX, 0, 0, 40, 0},
      {5, kX, 4, 5, 40, 0},         {12, kZ, 12, 12, 40, 40},  {3, kZ, 4, 4, 0, 40},
      {3, kSpaceKey, 4, 4, 35, 35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cursor << " " << c.key);
    for (int i = 0; i < 13; ++i) KESP_Username[i] = 40;
    KESP_Username[c.cellAt] = c.cellBefore;
    Cursor() = c.cursor;
    Tap(c.key);
    EXPECT_EQ(Cursor(), c.cursorAfter);
    EXPECT_EQ(KESP_Username[c.cellAt], c.cellAfter);
    // None of these keys finishes the entry.
    EXPECT_EQ(KESP_OptCred, 3);
  }
}

TEST_F(NameEntryTest, AdvancingOntoABlankCellCopiesTheLetter) {
  KESP_Username[3] = 34;  // "B"
  KESP_Username[4] = 0;
  KESP_Username[5] = 35;
  Cursor() = 3;
  Tap(kZ);
  // The blank cell 4 takes the B from the cell it was reached from.
  EXPECT_EQ(KESP_Username[4], 34);
  Tap(kZ);
  EXPECT_EQ(Cursor(), 5);
  EXPECT_EQ(KESP_Username[5], 35) << "a letter already there stays";
}

TEST_F(NameEntryTest, EnterFinishesWithoutAdvancing) {
  Cursor() = 6;
  KESP_Username[7] = 0;
  Press(kEnter);
  Name();
  EXPECT_EQ(Cursor(), 6);
  EXPECT_EQ(KESP_Username[7], 0);
  // Finishing forces a send, closes the screen, saves once and plays sound 99.
  EXPECT_EQ(KESP_ForceSend, 1);
  EXPECT_EQ(KESP_OptCred, 0);
  EXPECT_EQ(host.saved.size(), 1u);
  EXPECT_EQ(audio->Played(99), 1);
  // Every one of the 50 key and mouse latches is set by the finish.
  for (int i = 0; i < 50; ++i) ASSERT_EQ(kdis[i] + mdis[i], 2) << "latch " << i;
}

TEST_F(NameEntryTest, FinishKeysActOnlyOnAFreshPress) {
  // A finish key already down when the screen opens does nothing until it is released and pressed
  // again.
  Press(kEscape);  // held while the screen opened
  qv_kesp_LockKeys();
  Names(10);
  EXPECT_EQ(KESP_OptCred, 3);
  Release(kEscape);
  Name();
  Press(kEscape);
  Name();
  EXPECT_EQ(KESP_OptCred, 0);
  EXPECT_EQ(KESP_ForceSend, 1);
}

TEST_F(NameEntryTest, PointerMovesTheCursorStepsByArrowAndFinishesByButton) {
  // Cells are 32 apart from x 208, so 368 hits cell 5.
  MouseDown(208 + 32 * 5, 300);  // cell 5
  Name();
  EXPECT_EQ(Cursor(), 5);
  MouseUp();
  Name();
  // The raised cursor cell's upper arrow, centred 8 left of it and 60 above.
  KESP_Username[5] = 33;
  MouseDown(368 - 8, 292 - 60);
  Name();
  EXPECT_EQ(KESP_Username[5], 34);
  MouseUp();
  Name();
  MouseDown(368 - 8, 292 + 60);
  Name();
  EXPECT_EQ(KESP_Username[5], 33);
  MouseUp();
  Name();
  EXPECT_EQ(KESP_OptCred, 3);
  MouseDown(48 + 40, 38 + 40);  // inside the 96 x 96 finish box
  Name();
  EXPECT_EQ(KESP_OptCred, 0);
  EXPECT_EQ(host.saved.size(), 1u);
}

TEST_F(NameEntryTest, TheFinishIconAlternatesBetweenPadAndKeyboard) {
  // Two times a second apart show different finish icons.
  host.millis = 2500;
  Name();
  EXPECT_EQ(KeyPadMouse, 1);
  host.millis = 3500;
  Name();
  EXPECT_EQ(KeyPadMouse, 0);
  EXPECT_NE(DrawnText().find("Finish"), std::string::npos);
}

}  // namespace
