// Settings and user identity: defaults, the guarded accessor, the switches, new users and
// the two text forms of the identity.
#include "toolkit/settings.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "framework/app.h"
#include "support/gc_support.h"
#include "support/scripted_host.h"
#include "toolkit/state.h"

namespace {

// Fixture that resets the toolkit state and fixes the host's date to 2025-03-07 09:05:04 and its
// clock to 4242 ms, so a new user's identity and random part can be computed in advance.
class SettingsTest : public GcTest {
 protected:
  void SetUp() override {
    GcTest::SetUp();
    qv_framework_Init();
    qv_kesp_InitState();
    host.date = {2025, 3, 7, 9, 5, 4, 0};
    host.millis = 4242;
  }

  static std::string narrow(const String& s) { return s.ToUtf8(); }

  // The random part a new user draws with the host's clock as seed.
  int expected_random_part() {
    // Repeats the draw a new user makes (seed from the clock, then floor(Rnd * 999.99), 0..999 for
    // Rnd below 1), then restores both seeds, so qv_kesp_NewUser starts from the same generator
    // state and draws the same part.
    const uint32_t saved = qv_random_Seed;
    const int saved_seed = KESP_Seed;
    qv_kesp_SeedRnd(host.millis);
    const int part = static_cast<int>(std::floor(qv_random_Rnd() * 999.99f));
    qv_random_Seed = saved;
    KESP_Seed = saved_seed;
    return part;
  }

  ScriptedHost host;
};

TEST_F(SettingsTest, DefaultsForDesktopAndConsole) {
  struct Case {
    int ouya;
    int invert, overscan;
  };
  // Desktop sets the two invert slots 11 and 12 on and overscan slot 21 to 0; console sets invert
  // off and overscan to 5. The 99 filler shows which slots the defaults leave alone.
  for (const Case& c : {Case{0, 1, 0}, Case{1, 0, 5}}) {
    SCOPED_TRACE(c.ouya);
    for (int s = 0; s < 256; ++s) KESP_Set[s] = 99;
    isOuya = c.ouya;
    EXPECT_EQ(qv_kesp_SetDefaults(), 0);
    EXPECT_EQ(KESP_Set[0], 7);
    EXPECT_EQ(KESP_Set[1], 7);
    EXPECT_EQ(KESP_Set[11], c.invert);
    EXPECT_EQ(KESP_Set[12], c.invert);
    EXPECT_EQ(KESP_Set[21], c.overscan);
    EXPECT_EQ(KESP_Set[22], 0);
    for (int s : {2, 3, 5, 6, 23, 100, 200, 255}) EXPECT_EQ(KESP_Set[s], 99) << s;
  }
}

TEST_F(SettingsTest, SetSetReachAndReadSentinel) {
  KESP_Set[0] = 6;
  KESP_Set[250] = 11;
  struct Case {
    int slot, value, result;
  };
  // Out-of-reach slots (-1, 250, 255) return 0 and store nothing; kSetReadOnly returns slot 0's
  // value 6 without writing; 249 is the highest slot written; negative values are stored as given.
  const Case cases[] = {
      {250, 5, 0}, {-1, 5, 0}, {255, 5, 0}, {0, kSetReadOnly, 6}, {249, 8, 8}, {3, -4, -4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qv_kesp_SetSet(c.slot, c.value), c.result) << c.slot << ", " << c.value;
  }
  EXPECT_EQ(KESP_Set[0], 6) << "the sentinel only reads";
  EXPECT_EQ(KESP_Set[249], 8);
  EXPECT_EQ(KESP_Set[3], -4);
  EXPECT_EQ(KESP_Set[250], 11) << "slot 250 is out of reach";
}

TEST_F(SettingsTest, SwitchSetters) {
  qv_kesp_AllowName(1);
  qv_kesp_ShowQuitButton(1);
  qv_kesp_AllowMouseAnalogue(0);
  qv_kesp_MixControls(0);
  EXPECT_EQ(KESP_AllowName, 1);
  EXPECT_EQ(HasQuit, 1);
  EXPECT_EQ(KESP_AllowMouseControl, 0);
  EXPECT_EQ(KESP_MixControls, 0);

  HasQuit = 0;
  KESP_AllowMouseControl = 1;
  // Turning console mode off only clears the flag; turning it on also forces the quit button on
  // and mouse control off.
  qv_kesp_SetOUYA(0);
  EXPECT_EQ(isOuya, 0);
  EXPECT_EQ(HasQuit, 0) << "console mode off leaves the quit button";
  EXPECT_EQ(KESP_AllowMouseControl, 1);
  qv_kesp_SetOUYA(1);
  EXPECT_EQ(isOuya, 1);
  EXPECT_EQ(HasQuit, 1);
  EXPECT_EQ(KESP_AllowMouseControl, 0);
}

TEST_F(SettingsTest, NewUserFromAFixedDate) {
  // Codes 40..55 fill the name first, so the checks below show that only the first four codes are
  // replaced.
  for (int i = 0; i < 16; ++i) KESP_Username[i] = 40 + i;
  const int random_part = expected_random_part();
  EXPECT_EQ(qv_kesp_NewUser(), 0);
  // 2025-03-07 gives id A 20250307; 09:05:04 gives id B 090504 * 1000 = 90504000 plus the random
  // part.
  EXPECT_EQ(KESP_UserIDA, 20250307);
  EXPECT_EQ(KESP_UserIDB, 90504000 + random_part);
  EXPECT_GE(random_part, 0);
  EXPECT_LE(random_part, 999);
  EXPECT_EQ(KESP_Seed, 4242) << "reseeded from the clock";
  const int name[] = {46, 65, 77, 69};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(KESP_Username[i], name[i]);
  for (int i = 4; i < 16; ++i) EXPECT_EQ(KESP_Username[i], 40 + i) << "kept from the fifth on";

  char want[32];
  // The text id is A in 8 digits then B in 9, zero-padded: 20250307 followed by 090504 and the
  // three-digit part.
  std::snprintf(want, sizeof want, "20250307090504%03d", random_part);
  EXPECT_EQ(narrow(qv_kesp_MyUserID()), want);
}

TEST_F(SettingsTest, NewUserAddsToIdB) {
  const int random_part = expected_random_part();
  KESP_UserIDB = 5;
  qv_kesp_NewUser();
  EXPECT_EQ(KESP_UserIDB, 5 + 90504000 + random_part);

  // An id B near the top of the range wraps instead of overflowing.
  KESP_UserIDB = 2147483000;
  qv_kesp_NewUser();
  // Compared as unsigned because 2147483000 + 90504000 passes INT_MAX, and the wrapped int equals
  // the sum modulo 2^32.
  EXPECT_EQ(static_cast<uint32_t>(KESP_UserIDB),
            2147483000u + 90504000u + static_cast<uint32_t>(random_part));
}

TEST_F(SettingsTest, DateFieldsLateInTheDay) {
  host.date = {1999, 12, 31, 23, 59, 58, 0};
  const int random_part = expected_random_part();
  qv_kesp_NewUser();
  EXPECT_EQ(KESP_UserIDA, 19991231);
  EXPECT_EQ(KESP_UserIDB, 235958000 + random_part);
}

TEST_F(SettingsTest, MyName) {
  struct Case {
    const char* name;  // codes are the characters minus 32
    const char* shown;
  };
  // Codes are stored as the character minus 32, so a zero code shows as a space. Only 13 of the 16
  // codes are shown, and the name "Name" is replaced by an "Enter Name" prompt.
  const Case cases[] = {
      {"Name", "Enter Name   "},
      {"", "             "},
      {"NameX", "NameX        "},
      {"Bob", "Bob          "},
      {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLM"},  // codes 13..15 are not shown
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 16; ++i) KESP_Username[i] = 0;
    for (int i = 0; c.name[i] != 0; ++i) KESP_Username[i] = c.name[i] - 32;
    const String shown = qv_kesp_MyName();
    EXPECT_EQ(shown.Length(), 13);
    EXPECT_EQ(narrow(shown), c.shown);
  }
}

TEST_F(SettingsTest, MyNameTakesAnyCodeReadFromAStateFile) {
  // A state file may hold any int as a name code; the unit is code + 32 modulo 2^16.
  struct Case {
    int code;
    Char unit;
  };
  // Worked: INT_MAX + 32 = 0x8000001F, whose low 16 bits give 31; INT_MIN + 32 gives 32; (INT_MAX
  // - 31) + 32 = 0x80000000 gives 0; -33 + 32 = -1 gives 0xFFFF; 65503 + 32 = 65535.
  const Case cases[] = {
      {INT_MAX, 31}, {INT_MIN, 32}, {INT_MAX - 31, 0}, {-33, 0xFFFF}, {65503, 0xFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    for (int i = 0; i < 16; ++i) KESP_Username[i] = c.code;
    const String shown = qv_kesp_MyName();
    ASSERT_EQ(shown.Length(), 13);
    for (int i = 0; i < 13; ++i) EXPECT_EQ(shown[i], c.unit) << i;
  }
}

TEST_F(SettingsTest, MyUserIdPadsBothParts) {
  struct Case {
    int a, b;
    const char* id;
  };
  // The last case keeps the low 8 digits of A (23456789) and the low 9 of B (234567890).
  const Case cases[] = {
      {20250307, 123, "20250307000000123"},
      {0, 0, "00000000000000000"},
      {123456789, 1234567890, "23456789234567890"},  // longer parts keep their last digits
  };
  for (const Case& c : cases) {
    KESP_UserIDA = c.a;
    KESP_UserIDB = c.b;
    EXPECT_EQ(narrow(qv_kesp_MyUserID()), c.id);
  }
}

}  // namespace
