// The title screen's pages driven by keys through the update loop: the one-action-per-
// press latch, the main page's rows, the round picker's key repeat and wrap.
#include <climits>
#include <vector>

#include "game_fixture.h"

namespace {

class MenusTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    Start();
    FinishLoading();
    Update(2);  // everything released: the menu latch clears
  }

  void OpenPicker(int selected) {
    KESP_MenuPos[0] = 2;
    KESP_MenuPos[2] = selected;
    Update(2);
  }
};

TEST_F(MenusTest, HoldingDownRepeatsAfter30Then20Then10ThenEvery4Updates) {
  OpenPicker(0);
  std::vector<int> steps;
  Down(kKeyDown);
  for (int i = 0; i < 80; ++i) {
    const int before = KESP_MenuPos[2];
    Update();
    if (KESP_MenuPos[2] != before) steps.push_back(i);
  }
  Up(kKeyDown);
  EXPECT_EQ(steps, (std::vector<int>{0, 30, 50, 60, 64, 68, 72, 76}));
  EXPECT_EQ(KESP_MenuPos[2], 8);

  // Released, the delay starts again from 30.
  Update();
  steps.clear();
  Down(kKeyDown);
  for (int i = 0; i < 35; ++i) {
    const int before = KESP_MenuPos[2];
    Update();
    if (KESP_MenuPos[2] != before) steps.push_back(i);
  }
  EXPECT_EQ(steps, (std::vector<int>{0, 30}));
}

TEST_F(MenusTest, PickerWrapsAtBothEndsAndRemembersTheEntry) {
  struct Case {
    int from;
    int key;
    int to;
  } cases[] = {{0, kKeyUp, 99}, {99, kKeyDown, 0}, {50, kKeyUp, 49}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    OpenPicker(c.from);
    Tap({c.key});
    EXPECT_EQ(KESP_MenuPos[2], c.to);
    Update();
    EXPECT_EQ(KESP_Set[3], c.to);  // saved with the settings
  }

  // A selection restored from a saved state may be the largest int: stepping down past
  // the end wraps to 0 like any other.
  KESP_MenuPos[2] = INT_MAX;
  Tap({kKeyDown});
  EXPECT_EQ(KESP_MenuPos[2], 0);
}

TEST_F(MenusTest, ConfirmHeldFromStartGameChoosesOnlyAfterARelease) {
  KESP_MenuPos[1] = 0;
  Down(kKeyEnter);
  Update();
  EXPECT_EQ(KESP_MenuPos[0], 2);
  Update(10);
  EXPECT_EQ(KESP_GameMode, 0);
  Up(kKeyEnter);
  Update();
  KESP_MenuPos[2] = 3;
  Tap({kKeyEnter}, 0);
  EXPECT_EQ(KESP_GameType, 4);
  EXPECT_EQ(KESP_GameMode, 11);
  EXPECT_EQ(KeyPadMouse, 0);  // chosen from the keyboard
}

TEST_F(MenusTest, BackReturnsToTheMainPageAndRowsStopAtTheLast) {
  OpenPicker(5);
  Tap({kKeyEscape});
  EXPECT_EQ(KESP_MenuPos[0], 1);

  struct Case {
    int has_quit;
    int allow_name;
    int last_row;
  } cases[] = {{1, 1, 4}, {0, 1, 3}, {0, 0, 2}, {1, 0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last_row);
    HasQuit = c.has_quit;
    KESP_AllowName = c.allow_name;
    KESP_MenuPos[1] = 0;
    for (int i = 0; i < 7; ++i) Tap({kKeyDown});
    EXPECT_EQ(KESP_MenuPos[1], c.last_row);
    for (int i = 0; i < 7; ++i) Tap({kKeyUp});
    EXPECT_EQ(KESP_MenuPos[1], 0);
  }
}

TEST_F(MenusTest, MainPageRowsOpenTheirOverlays) {
  // With the name button: 0 Start Game, 1 Name, 2 Options, 3 Credits.
  struct Case {
    int row;
    int overlay;
    int menu47;
  } cases[] = {{1, 3, 0}, {2, 1, 128}, {3, 2, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    KESP_OptCred = 0;
    KESP_MenuPos[0] = 1;
    KESP_MenuPos[1] = c.row;
    KESP_MenuPos[47] = -1;
    Update(2);
    Down(kKeyEnter);
    Update();
    EXPECT_EQ(KESP_OptCred, c.overlay);
    EXPECT_EQ(KESP_MenuPos[47], c.menu47);
    Up(kKeyEnter);
    KESP_OptCred = 0;  // close the overlay before the next case
    Update(2);
  }
}

}  // namespace
