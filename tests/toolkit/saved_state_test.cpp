// The saved-state string: its exact form and checks, and the piece-by-piece recovery of
// damaged, foreign, short and over-long texts.
#include "toolkit/saved_state.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "framework/app.h"
#include "support/gc_support.h"
#include "support/scripted_host.h"
#include "toolkit/settings.h"
#include "toolkit/state.h"

namespace {

// Stamped into settings slot 6 on save and compared on load; 517 in the tests below gives another
// game's text.
constexpr int kGame = 516;

// Field index of score j.
int score_field(int j) {
  // Every 32 scores are followed by one block check: score 32 is at 222 + 32 + 1 = 255, right
  // after block 0's check at 254.
  return 222 + j + j / 32;
}
// Field index of the check of block b.
int block_check_field(int b) {
  // Each block spans 33 fields, its 32 scores and its check, so block 2's check is at 254 + 66 =
  // 320.
  return 254 + 33 * b;
}

// Only the text before each '|' becomes a field. Text after the last bar is dropped and flagged by
// the EXPECT, and an empty text gives no fields.
std::vector<std::string> fields_of(const String& text) {
  std::vector<std::string> out;
  const std::string s = text.ToUtf8();
  size_t start = 0;
  for (size_t bar = s.find('|'); bar != std::string::npos; bar = s.find('|', start)) {
    out.push_back(s.substr(start, bar - start));
    start = bar + 1;
  }
  EXPECT_EQ(start, s.size()) << "every field ends with |";
  return out;
}

// Fields joined back, each followed by "|".
String join(const std::vector<std::string>& fields) {
  std::string s;
  for (const std::string& f : fields) s += f + "|";
  return String(s.c_str());
}

// The first `count` fields with no "|" after the last: a text cut inside the field after.
String cut(const std::vector<std::string>& fields, int count) {
  std::string s;
  // cut(f, 3) gives "a|b|c", so the loader sees field 2 with no closing bar.
  for (int i = 0; i < count; ++i) s += (i ? "|" : "") + fields[i];
  return String(s.c_str());
}

class SavedStateTest : public GcTest {
 protected:
  void SetUp() override {
    GcTest::SetUp();
    qv_framework_Init();
    qv_kesp_InitState();
    KESP_GameNum = kGame;
    // The scripted clock fixes the ids a new user gets; expect_new_user and the id B ranges below
    // rely on it.
    host.date = {2025, 3, 7, 9, 5, 4, 0};
    host.millis = 777;
    host.scripted_state = true;
  }

  // A varied state: settings, a name, ids and scores with negative and extreme values.
  static void fill_varied() {
    // s * 3 - 40 gives negatives in the low slots. The overrides that follow keep each stepped or
    // toggled slot inside the range the loader enforces, so a round trip compares equal.
    for (int s = 0; s < 256; ++s) KESP_Set[s] = s * 3 - 40;
    KESP_Set[0] = 4;
    KESP_Set[1] = 9;
    KESP_Set[11] = 0;
    KESP_Set[12] = 1;
    KESP_Set[21] = 0;
    KESP_Set[22] = 1;
    KESP_Set[23] = 0;
    KESP_Set[99] = 0;  // the options screen's scratch slot, always 0 once loaded
    for (int i = 0; i < 16; ++i) KESP_Username[i] = 33 + i;
    KESP_UserIDA = 20240101;
    KESP_UserIDB = 123456789;
    // Scores span -50000 to 50002, with INT_MAX, INT_MIN and -1 set at chosen places, the last
    // score included.
    for (int j = 0; j < 10000; ++j) KESP_Score[j] = (j * 7919) % 100003 - 50000;
    KESP_Score[3] = INT_MAX;
    KESP_Score[4] = INT_MAX;
    KESP_Score[40] = INT_MIN;
    KESP_Score[9999] = -1;
  }

  // Snapshots of the saved globals.
  struct Snapshot {
    std::vector<int> set, name, score;
    int a, b;
  };
  static Snapshot snap() {
    Snapshot s;
    for (int i = 0; i < 256; ++i) s.set.push_back(KESP_Set[i]);
    for (int i = 0; i < 16; ++i) s.name.push_back(KESP_Username[i]);
    for (int i = 0; i < 10000; ++i) s.score.push_back(KESP_Score[i]);
    s.a = KESP_UserIDA;
    s.b = KESP_UserIDB;
    return s;
  }
  // Overwrites every saved global with a marker, as another run's state would be.
  static void scribble(int marker) {
    // The same marker is written everywhere, so any field the load skips shows up afterwards as
    // that marker.
    for (int i = 0; i < 256; ++i) KESP_Set[i] = marker;
    for (int i = 0; i < 16; ++i) KESP_Username[i] = marker;
    for (int i = 0; i < 10000; ++i) KESP_Score[i] = marker;
    KESP_UserIDA = marker;
    KESP_UserIDB = marker;
  }

  // These are the values a load falls back to for slots 0, 1, 11, 12, 21 and 22 when the settings
  // are rejected.
  static void expect_default_settings() {
    EXPECT_EQ(KESP_Set[0], 7);
    EXPECT_EQ(KESP_Set[1], 7);
    EXPECT_EQ(KESP_Set[11], 1);
    EXPECT_EQ(KESP_Set[12], 1);
    EXPECT_EQ(KESP_Set[21], 0);
    EXPECT_EQ(KESP_Set[22], 0);
  }

  // The default name "Name" in codes 0..3 and ids of the scripted date.
  static void expect_new_user() {
    const int name[] = {46, 65, 77, 69};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(KESP_Username[i], name[i]) << i;
    EXPECT_EQ(KESP_UserIDA, 20250307);
  }

  ScriptedHost host;
};

// ---------------------------------------------------------------------------
// Composing
// ---------------------------------------------------------------------------

TEST_F(SavedStateTest, SettingsExampleGivesCheckOne532) {
  KESP_Set[0] = 7;
  KESP_Set[1] = 7;
  KESP_Set[11] = 1;
  KESP_Set[12] = 1;
  const String text = qv_kesp_SaveString();
  // Field 0 is the tag and settings slot s is field s + 1, so the game number from slot 6 is field
  // 7.
  EXPECT_TRUE(text.StartsWith(String("KESP_v2.0|7|7|0|0|0|0|516|0|0|0|0|1|1|0|")));
  const std::vector<std::string> f = fields_of(text);
  // 1 tag + 201 settings + check one + 16 name codes + 2 ids + check two + 10000 scores + 312
  // block checks = 10534.
  ASSERT_EQ(f.size(), 10534u);
  // Check one sums the settings: 7 + 7 + 1 + 1 + 516 = 532.
  EXPECT_EQ(f[202], "532");
  EXPECT_EQ(KESP_Set[6], kGame) << "saving stamps the game number";
}

TEST_F(SavedStateTest, AllZeroStateChecks) {
  KESP_UserIDA = 20250307;
  KESP_UserIDB = 90504321;
  const std::vector<std::string> f = fields_of(qv_kesp_SaveString());
  ASSERT_EQ(f.size(), 10534u);
  EXPECT_EQ(f[0], "KESP_v2.0");
  EXPECT_EQ(f[202], "516");
  EXPECT_EQ(f[219], "20250307");
  EXPECT_EQ(f[220], "90504321");
  // Check two is (id A mod 1516 + id B) mod 1516.
  EXPECT_EQ(f[221], std::to_string((20250307 % 1516 + 90504321) % 1516));
  // For block 0 of zero scores, the sum of j + 1 + 516 for j from 0 to 31 is 528 + 16512 = 17040,
  // and 17040 mod 13105 = 3935.
  EXPECT_EQ(f[block_check_field(0)], "3935");
  // Block b's check: sum over its scores of (j + 1 + 516), mod 13105.
  for (int b : {1, 100, 311}) {
    long long c = 0;
    for (int j = 32 * b; j < 32 * b + 32; ++j) c = (c + j + 1 + kGame) % 13105;
    EXPECT_EQ(f[block_check_field(b)], std::to_string(c)) << b;
  }
  // 312 full blocks of 32 cover scores 0 to 9983, so score 9984 is at 222 + 9984 + 312 = 10518.
  EXPECT_EQ(score_field(9984), 10518);
  EXPECT_EQ(score_field(9999), 10533);
  EXPECT_EQ(f[10533], "0") << "the last 16 scores have no check after them";
}

TEST_F(SavedStateTest, NegativeSumsGiveNegativeChecks) {
  KESP_Set[0] = -2000;  // check 1: -2000 % 1516 = -484, then + 516 (slot 6)
  KESP_Score[0] = -20000;
  const std::vector<std::string> f = fields_of(qv_kesp_SaveString());
  EXPECT_EQ(f[1], "-2000");
  EXPECT_EQ(f[202], "32");
  long long c = (1 - 20000 + kGame) % 13105;  // -6378, truncated toward zero
  for (int j = 1; j < 32; ++j) c = (c + j + 1 + kGame) % 13105;
  EXPECT_EQ(f[block_check_field(0)], std::to_string(c));
}

TEST_F(SavedStateTest, HugeValuesWrapAtThirtyTwoBits) {
  KESP_Set[0] = INT_MAX;
  KESP_Set[1] = INT_MAX;
  KESP_Score[0] = INT_MAX;
  const std::vector<std::string> f = fields_of(qv_kesp_SaveString());
  // INT_MAX % 1516 = 1427; 1427 + INT_MAX wraps to INT_MIN + 1426, whose remainder is -2;
  // then + 516 from slot 6.
  EXPECT_EQ(f[202], "514");
  // 0 + 1 + INT_MAX + 516 wraps too.
  long long c = static_cast<int>(1u + static_cast<uint32_t>(INT_MAX) + 516u) % 13105;
  for (int j = 1; j < 32; ++j) c = (c + j + 1 + kGame) % 13105;
  EXPECT_EQ(f[block_check_field(0)], std::to_string(c));

  // And such a state loads back whole, the volume brought into its range.
  const Snapshot before = snap();
  host.state = join(f);
  scribble(5);
  qv_kesp_Load();
  EXPECT_EQ(KESP_Set[0], 10);
  EXPECT_EQ(KESP_Score[0], INT_MAX);
  EXPECT_EQ(snap().score, before.score);
}

// ---------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------

TEST_F(SavedStateTest, SaveAndLoadRoundTripThroughTheHost) {
  fill_varied();
  qv_kesp_Save();
  ASSERT_EQ(host.saved.size(), 1u);
  const Snapshot before = snap();
  host.state = host.saved[0];
  scribble(3);
  KESP_DebugMode = 0;
  KESP_ScreenshotMode = 1;
  EXPECT_EQ(qv_kesp_Load(), 0);
  const Snapshot after = snap();
  for (int i = 0; i <= 200; ++i) EXPECT_EQ(after.set[i], before.set[i]) << i;
  EXPECT_EQ(after.set[201], 3) << "slots past 200 are not saved";
  EXPECT_EQ(after.name, before.name);
  EXPECT_EQ(after.a, before.a);
  EXPECT_EQ(after.b, before.b);
  EXPECT_EQ(after.score, before.score);
  EXPECT_EQ(KESP_DebugMode, 1) << "the frame-rate setting is applied";
  EXPECT_EQ(KESP_ScreenshotMode, 0);
}

TEST_F(SavedStateTest, LoadAdjustsOverscanAndScreenshotMode) {
  struct Case {
    int ouya, overscan_saved, overscan_loaded;
  };
  // On the desktop build overscan slot 21 always loads as 0; on the console a saved 5 is kept.
  // Slot 23 loads as 0 in every case.
  for (const Case& c : {Case{0, 5, 0}, Case{1, 5, 5}, Case{0, -2, 0}}) {
    SCOPED_TRACE(testing::Message() << "console " << c.ouya << " overscan " << c.overscan_saved);
    isOuya = c.ouya;
    KESP_Set[21] = c.overscan_saved;
    KESP_Set[23] = 1;
    host.state = qv_kesp_SaveString();
    qv_kesp_Load();
    EXPECT_EQ(KESP_Set[21], c.overscan_loaded);
    EXPECT_EQ(KESP_Set[23], 0);
  }
}

// A state with valid checks may carry any int: every setting a screen steps or toggles,
// and every name code the name entry cycles, is brought into its range on load.
TEST_F(SavedStateTest, LoadBringsSteppedSettingsAndNameCodesIntoTheirRanges) {
  struct Case {
    int slot, saved, desktop, console;
  };
  // Ranges read from the table: slots 0 and 1 are 0..10; slots 11, 12 and 22 are 0..1; slot 21 is
  // 0 on the desktop and 0..10 on the console; slot 99 is always 0; slot 7 is not adjusted.
  const Case cases[] = {
      {0, INT_MAX, 10, 10}, {0, INT_MIN, 0, 0},   {1, 11, 10, 10},
      {1, -1, 0, 0},        {1, 6, 6, 6},         {11, INT_MIN, 0, 0},
      {11, 2, 1, 1},        {12, INT_MAX, 1, 1},  {12, 0, 0, 0},
      {21, INT_MIN, 0, 0},  {21, INT_MAX, 0, 10}, {21, 4, 0, 4},
      {22, INT_MIN, 0, 0},  {22, 7, 1, 1},        {22, 1, 1, 1},
      {99, INT_MIN, 0, 0},  {99, 3, 0, 0},        {7, INT_MIN, INT_MIN, INT_MIN},
  };
  for (const int ouya : {0, 1}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << "console " << ouya << " slot " << c.slot << " = " << c.saved);
      isOuya = ouya;
      KESP_Set[c.slot] = c.saved;
      host.state = qv_kesp_SaveString();
      qv_kesp_Load();
      EXPECT_EQ(KESP_Set[c.slot], ouya ? c.console : c.desktop);
      if (c.slot == 22) {
        // KESP_DebugMode takes slot 22's value after it is brought into range.
        EXPECT_EQ(KESP_DebugMode, KESP_Set[22]);
      }
    }
  }

  // Another game's state stops the load after the settings, which stay as read except
  // for the defaulted ones: those a screen steps are in range all the same.
  isOuya = 0;
  KESP_Set[23] = INT_MAX;
  KESP_Set[99] = INT_MIN;
  KESP_GameNum = kGame + 1;
  host.state = qv_kesp_SaveString();
  KESP_GameNum = kGame;
  qv_kesp_Load();
  // Slot 23 reads 1 here, not the 0 that a full load gives it.
  EXPECT_EQ(KESP_Set[23], 1);
  EXPECT_EQ(KESP_Set[99], 0);

  const int saved[16] = {INT_MAX, INT_MIN, -1, 95, 94, 0,       33, 128,
                         129,     1,       2,  3,  4,  INT_MAX, -7, 200};
  for (int i = 0; i < 16; ++i) KESP_Username[i] = saved[i];
  KESP_UserIDA = 20240101;
  host.state = qv_kesp_SaveString();
  qv_kesp_Load();
  // Codes 0 to 12 outside 0..94 become 0 (95, 128 and -1 among them), while those inside are kept.
  // Codes 13 to 15 are kept whatever their value.
  const int loaded[16] = {0, 0, 0, 0, 94, 0, 33, 0, 0, 1, 2, 3, 4, INT_MAX, -7, 200};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(KESP_Username[i], loaded[i]) << i;  // 13..15 unshown
}

TEST_F(SavedStateTest, ForeignOrEmptyTextGivesDefaultsAndANewUser) {
  fill_varied();
  std::vector<std::string> f = fields_of(qv_kesp_SaveString());
  f[0] = "KESP_v1.9";
  // An empty text, a text with no bar, an older tag and a tag with extra characters are each
  // rejected at the tag.
  const String texts[] = {String(), String("hello"), join(f), String("KESP_v2.0x|7|")};
  for (const String& text : texts) {
    SCOPED_TRACE(text.ToUtf8().substr(0, 20));
    scribble(9);
    KESP_DebugMode = 1;
    host.state = text;
    qv_kesp_Load();
    expect_default_settings();
    expect_new_user();
    EXPECT_EQ(KESP_Set[23], 9) << "nothing past the tag is applied";
    EXPECT_EQ(KESP_DebugMode, 1);
    EXPECT_EQ(KESP_Score[0], 9) << "scores stay as they were";
    EXPECT_EQ(KESP_Username[4], 9) << "codes after the default name are kept";
  }
}

TEST_F(SavedStateTest, WrongCheckOneResetsOnlyTheDefaultedSlots) {
  fill_varied();
  std::vector<std::string> f = fields_of(qv_kesp_SaveString());
  const Snapshot before = snap();
  // Raising check one by one makes it mismatch, while every setting field still parses.
  f[202] = std::to_string(std::stoi(f[202]) + 1);
  host.state = join(f);
  scribble(2);
  qv_kesp_Load();
  expect_default_settings();
  // Slots the load does not default keep their read values.
  for (int s : {2, 3, 5, 6, 100, 200}) EXPECT_EQ(KESP_Set[s], before.set[s]) << s;
  EXPECT_EQ(KESP_Set[201], 2) << "slots past 200 are not saved";
  EXPECT_EQ(snap().name, before.name) << "loading goes on";
  EXPECT_EQ(snap().score, before.score);
}

TEST_F(SavedStateTest, AnotherGamesStateReadsNothingElse) {
  fill_varied();
  // Saving with 517 stamps that number into slot 6 and check one, so the text is consistent but
  // belongs to another game.
  KESP_GameNum = 517;
  const String text = qv_kesp_SaveString();
  KESP_GameNum = kGame;
  host.state = text;
  scribble(4);
  qv_kesp_Load();
  expect_default_settings();
  expect_new_user();
  EXPECT_EQ(KESP_Username[4], 4) << "the name is not read";
  EXPECT_EQ(KESP_Score[0], 4) << "scores are not read";
  EXPECT_EQ(KESP_Score[9999], 4);
}

TEST_F(SavedStateTest, WrongCheckTwoKeepsTheNameButMakesANewUser) {
  fill_varied();
  std::vector<std::string> f = fields_of(qv_kesp_SaveString());
  const Snapshot before = snap();
  // Changing id B leaves check one and the block checks valid, so only the user part is rejected.
  f[220] = "5";  // id B changed, check 2 no longer matches
  host.state = join(f);
  scribble(6);
  qv_kesp_Load();
  expect_new_user();
  // The default name replaces codes 0 to 3 only; codes 4 to 15 are still read from the text.
  for (int i = 4; i < 16; ++i) EXPECT_EQ(KESP_Username[i], before.name[i]) << i;
  EXPECT_GE(KESP_UserIDB, 90504000) << "id B is zeroed and made afresh";
  EXPECT_LE(KESP_UserIDB, 90504999);
  EXPECT_EQ(snap().score, before.score);
  EXPECT_EQ(KESP_Set[2], before.set[2]);
}

TEST_F(SavedStateTest, ValidUserWithoutIdAIsRenewedOnTopOfIdB) {
  // Id A is 0 with a matching check two: the ids are read, then id A is taken from the clock and
  // id B has a new part added to its read value 7.
  KESP_UserIDA = 0;
  KESP_UserIDB = 7;
  host.state = qv_kesp_SaveString();
  qv_kesp_Load();
  EXPECT_EQ(KESP_UserIDA, 20250307);
  EXPECT_GE(KESP_UserIDB, 7 + 90504000);
  EXPECT_LE(KESP_UserIDB, 7 + 90504999);
}

TEST_F(SavedStateTest, AChangedScoreZeroesExactlyItsBlock) {
  fill_varied();
  const std::vector<std::string> good = fields_of(qv_kesp_SaveString());
  const Snapshot before = snap();
  // Each changed score zeroes the block from j / 32 * 32 to that plus 31: 31 clears 0..31, 32
  // clears 32..63, 4100 clears 4096..4127 and 9983 clears 9952..9983, the last full block.
  for (int j : {0, 31, 32, 4100, 9983}) {
    SCOPED_TRACE(j);
    std::vector<std::string> f = good;
    f[score_field(j)] = std::to_string(before.score[j] + 1);
    host.state = join(f);
    scribble(8);
    qv_kesp_Load();
    const int first = j / 32 * 32;
    for (int s = 0; s < 10000; ++s) {
      const int want = s >= first && s < first + 32 ? 0 : before.score[s];
      if (KESP_Score[s] != want) {
        ADD_FAILURE() << "score " << s << " is " << KESP_Score[s] << ", want " << want;
        break;
      }
    }
  }
}

TEST_F(SavedStateTest, AChangedBlockCheckZeroesItsBlockAndTheTrailingScoresHaveNone) {
  fill_varied();
  std::vector<std::string> f = fields_of(qv_kesp_SaveString());
  const Snapshot before = snap();
  // Block 2's check is field 320, and its scores 64 to 95 are zeroed. Score 9990 is among the last
  // 16, which have no check, so any value is read.
  f[block_check_field(2)] = "1";
  f[score_field(9990)] = "12345";
  host.state = join(f);
  scribble(1);
  qv_kesp_Load();
  for (int s = 64; s < 96; ++s) EXPECT_EQ(KESP_Score[s], 0) << s;
  EXPECT_EQ(KESP_Score[63], before.score[63]);
  EXPECT_EQ(KESP_Score[96], before.score[96]);
  EXPECT_EQ(KESP_Score[9990], 12345) << "read without a check";
  EXPECT_EQ(KESP_Score[9989], before.score[9989]);
}

TEST_F(SavedStateTest, ShortTextsReadEveryFieldPresent) {
  fill_varied();
  const std::vector<std::string> f = fields_of(qv_kesp_SaveString());
  const Snapshot saved = snap();
  struct Case {
    int fields;      // fields kept, the tag included
    bool settings;   // settings read (game number present)
    int name_codes;  // name codes read
    bool ids;        // ids read
    int scores;      // scores read
  };
  // With 300 fields, fields 222 to 299 hold scores 0 to 75 and the checks at 254 and 287, so 76
  // scores are read, including block 2's partial scores 64 to 75. With 8 fields the game number at
  // field 7 is first present, and the settings are read even though check one is absent.
  const Case cases[] = {
      {1, false, 0, false, 0},   {7, false, 0, false, 0},   {8, true, 0, false, 0},
      {202, true, 0, false, 0},  {203, true, 0, false, 0},  {210, true, 7, false, 0},
      {221, true, 16, true, 0},  {222, true, 16, true, 0},  {240, true, 16, true, 18},
      {254, true, 16, true, 32}, {300, true, 16, true, 76}, {10533, true, 16, true, 9999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    scribble(-3);
    host.state = cut(f, c.fields);
    qv_kesp_Load();
    if (c.settings) {
      for (int s : {2, 3, 5, 6}) EXPECT_EQ(KESP_Set[s], saved.set[s]) << s;
      EXPECT_EQ(KESP_Set[0], saved.set[0]);
    } else {
      expect_default_settings();
      // Slot 6 is not stamped with the game number when field 7 is missing.
      EXPECT_NE(KESP_Set[6], kGame);
    }
    const int default_name[] = {46, 65, 77, 69};
    for (int i = 0; i < 16; ++i) {
      const int want = i < c.name_codes ? saved.name[i] : (i < 4 ? default_name[i] : -3);
      EXPECT_EQ(KESP_Username[i], want) << "name code " << i;
    }
    if (c.ids) {
      EXPECT_EQ(KESP_UserIDA, saved.a);
      EXPECT_EQ(KESP_UserIDB, saved.b);
    } else {
      EXPECT_EQ(KESP_UserIDA, 20250307);
    }
    for (int j = 0; j < 10000; ++j) {
      const int want = j < c.scores ? saved.score[j] : -3;
      if (KESP_Score[j] != want) {
        ADD_FAILURE() << "score " << j << " is " << KESP_Score[j] << ", want " << want;
        break;
      }
    }
  }
}

TEST_F(SavedStateTest, ExtraPiecesAreIgnored) {
  fill_varied();
  std::vector<std::string> f = fields_of(qv_kesp_SaveString());
  const Snapshot saved = snap();
  // Four extra pieces after the last score, numeric or not, change nothing that is read.
  for (const char* extra : {"1", "-5", "junk", "99999"}) f.push_back(extra);
  host.state = join(f);
  scribble(0);
  qv_kesp_Load();
  const Snapshot after = snap();
  for (int i = 0; i <= 200; ++i) EXPECT_EQ(after.set[i], saved.set[i]) << i;
  EXPECT_EQ(after.name, saved.name);
  EXPECT_EQ(after.score, saved.score);
  EXPECT_EQ(after.b, saved.b);
}

TEST_F(SavedStateTest, PiecesAreReadAsTheirLeadingInteger) {
  std::vector<std::string> f = fields_of(qv_kesp_SaveString());
  f[2] = "8x";   // 8 (check 1 then fails: the defaults return)
  f[3] = " 4";   // leading space accepted
  f[4] = "abc";  // 0
  host.state = join(f);
  qv_kesp_Load();
  // Slot 1 is one of the defaulted slots, so it shows 7; slots 2 and 3 keep the parsed 4 and 0.
  EXPECT_EQ(KESP_Set[1], 7) << "check 1 counted 8, not the saved 0";
  EXPECT_EQ(KESP_Set[2], 4);
  EXPECT_EQ(KESP_Set[3], 0);
}

}  // namespace
