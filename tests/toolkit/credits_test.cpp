// The credits list and screen: the standard entries, the entry cycle (the game's blank
// last entry is never shown), fast-forward, the back latch and what an update draws.
#include "toolkit/credits.h"

#include <cmath>

#include "toolkit/screen_fixture.h"

namespace {

// The key codes used here for Escape and Right.
constexpr int kEscape = 27, kRight = 39;

class CreditsTest : public ScreenTest {
 protected:
  // The game's list is the standard entries plus one blank entry. KESP_OptCred = 2 has the credits
  // screen open. LockKeys latches the keys so that a key held at opening does not act at once.
  void SetUp() override {
    ScreenTest::SetUp();
    // Opened as the title menu opens it, with the game's list.
    qv_kesp_DefaultCredits();
    qv_kesp_AddCredit("", "", "", "", "");
    KESP_OptCred = 2;
    qv_kesp_LockKeys();
  }
  void Credits() {
    Update([] { qv_kesp_Credits(); });
  }
};

TEST(CreditsList, StandardEntriesKeepTheirFixedTexts) {
  qv_kesp_InitState();
  qv_kesp_DefaultCredits();
  // The standard list is 13 entries of 5 lines each. An entry's title is its first line, at index
  // 5 * n.
  ASSERT_EQ(KESP_Creds, 65);
  struct Case {
    int at;
    const char* text;
  };
  const Case cases[] = {
      {0, "A game by"},
      {5, "Developed"},
      {6, "using"},
      {9, "\\o/yeay\\o/"},
      {10, "Many thanks to"},
      {12, "for the wonderful"},
      {15, "Graphics"},
      {16, "Mostly by"},
      {20, "Font"},
      {21, "DejaVu Sans"},
      {22, "by"},
      {25, "Audio"},
      {26, "Sound Effects"},
      {27, "created with"},
      {30, "Sound Effects"},
      {31, "tweaked with"},
      {35, "Music"},
      {36, "Created with"},
      {38, "on iOS"},
      {46, "Join the Campaign"},
      {50, "Special Hello"},
      {51, "to"},
      {54, "Thanks for Playing!"},
      {55, "Hello to"},
      {56, "everyone at"},
      {58, "Thanks for sticking around!"},
      {60, "Thanks to"},
      {63, "for help with"},
      {64, "Line Collision"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    EXPECT_EQ(KESP_Cred[c.at].ToUtf8(), c.text);
  }
  EXPECT_EQ(KESP_Cred[13].ToUtf8(), "Velmo language");
  // The author's handle: the first entry's first line, and the graphics credit's second.
  EXPECT_EQ(KESP_Cred[17].ToUtf8(), KESP_Cred[1].ToUtf8());
}

TEST(CreditsList, EntriesBeyondTheTableAreDropped) {
  qv_kesp_InitState();
  for (int i = 0; i < 210; ++i) qv_kesp_AddCredit(String(i), "", "", "", "");
  EXPECT_EQ(KESP_Creds, 1020);
  EXPECT_EQ(KESP_Cred[1015].ToUtf8(), "203");
  EXPECT_TRUE(KESP_Cred[1020].IsEmpty());
}

TEST_F(CreditsTest, EntriesOneToThirteenTakeTurnsAndTheBlankOneNeverShows) {
  // KESP_CredTickB holds the first line index of the entry on show. Each change is recorded
  // together with the number of updates it lasted.
  std::vector<int> shown = {KESP_CredTickB};
  std::vector<int> lengths;
  int since = 0;
  for (int i = 0; i < 360 * 15; ++i) {
    Credits();
    ++since;
    if (KESP_CredTickB != shown.back()) {
      shown.push_back(KESP_CredTickB);
      lengths.push_back(since);
      since = 0;
    }
  }
  std::vector<int> expected;
  for (int n = 0; n < 13; ++n) expected.push_back(5 * n);
  expected.push_back(0);
  expected.push_back(5);
  ASSERT_GE(shown.size(), expected.size());
  shown.resize(expected.size());
  EXPECT_EQ(shown, expected);
  // The first change comes after 271 updates because the first entry starts at tick 0. Every later
  // entry lasts 360 updates.
  EXPECT_EQ(lengths[0], 271) << "the first entry starts at tick 0";
  for (size_t i = 1; i < lengths.size(); ++i) EXPECT_EQ(lengths[i], 360) << i;
}

TEST_F(CreditsTest, HoldingADirectionPassesAnEntryIn60Updates) {
  for (int i = 0; i < 271; ++i) Credits();
  ASSERT_EQ(KESP_CredTickB, 5);
  Press(kRight);
  int updates = 0;
  while (KESP_CredTickB == 5 && updates < 1000) {
    Credits();
    ++updates;
  }
  // A held direction moves the cycle on, passing an entry in 60 updates instead of 360.
  EXPECT_EQ(updates, 60);
}

TEST_F(CreditsTest, TheBackControlClosesOnlyAfterARelease) {
  Press(kEscape);
  for (int i = 0; i < 20; ++i) Credits();
  // Escape was held when the keys were latched, so holding it for 20 updates does not close the
  // screen.
  EXPECT_EQ(KESP_OptCred, 2);
  Release(kEscape);
  Credits();
  EXPECT_EQ(kdis[38], 0);
  Press(kEscape);
  Credits();
  // After the release, a new press closes the screen (KESP_OptCred 0) and plays sound 99 once.
  EXPECT_EQ(KESP_OptCred, 0);
  EXPECT_EQ(audio->Played(99), 1);
}

TEST_F(CreditsTest, APointerPressCloses) {
  Credits();
  MouseDown(400, 300);
  Credits();
  EXPECT_EQ(KESP_OptCred, 0);
}

TEST_F(CreditsTest, AnUpdateDrawsTheEntryTheTitlesAndThePlayCount) {
  // Setting 5 is shown as the play count ("Plays:7").
  KESP_Set[5] = 7;
  while (KESP_CredTickA != 90) Credits();  // the first entry at full size
  // Title at the middle less 64, the first line less 32, at scale 0.75.
  EXPECT_EQ(TextAtY(300 - 64).substr(0, 7), "Agameby");
  // DrawnText joins the drawn captions without spaces, hence "ThePelloryteam" and "Plays:7".
  const std::string all = DrawnText();
  EXPECT_NE(all.find("ThePelloryteam"), std::string::npos);
  EXPECT_NE(all.find("Plays:7"), std::string::npos);
  EXPECT_NE(all.find("Developed"), std::string::npos) << "the next title in the list";
  int rings = 0;
  for (const DrawnRecord& r : RecordsOf(kDrawKindImage)) {
    if (r.slot == 91) {
      ++rings;
      EXPECT_GT(std::fabs(r.scaleY), 1.2f) << "rings stand at their caps while an entry shows";
    }
  }
  EXPECT_EQ(rings, 4);
}

TEST_F(CreditsTest, AnEmptyListShowsNoEntryAndDoesNotFail) {
  KESP_Creds = 0;
  for (int i = 0; i < 400; ++i) Credits();
  EXPECT_EQ(KESP_CredTickB, 0);
  EXPECT_NE(DrawnText().find("Plays:"), std::string::npos);
}

}  // namespace
