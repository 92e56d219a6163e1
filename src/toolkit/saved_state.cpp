// The saved-state string: composing it from the settings, user and scores, and applying
// it back piece by piece.
//
// Layout, by field index after splitting at "|" (every field, the last included, is
// followed by "|"):
//   0            the tag "KESP_v2.0"
//   1..201       KESP_Set[0..200]
//   202          check 1 over the settings
//   203..218     KESP_Username[0..15]
//   219, 220     KESP_UserIDA, KESP_UserIDB
//   221          check 2 over the name and the ids
//   222..10533   KESP_Score[0..9999], with a block check after every 32nd score (312
//                blocks; the last 16 scores have none)
#include "toolkit/saved_state.h"

#include <cstdint>  // uint32_t for the wrap-around sums
#include <cstdio>   // std::snprintf
#include <string>   // the text is built as bytes; every field is ASCII

#include "framework/app.h"     // qv_app_LoadState, qv_app_SaveState
#include "toolkit/settings.h"  // qv_kesp_SetDefaults, qv_kesp_NewUser
#include "toolkit/state.h"     // KESP_Set, KESP_Username, the ids, KESP_Score, KESP_GameNum

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

namespace {

constexpr const char* kTag = "KESP_v2.0";

constexpr int kSavedSettings = 201;  // KESP_Set[0..200]
constexpr int kNameCodes = 16;
constexpr int kScores = 10000;
constexpr int kBlock = 32;  // scores per block check

// Field indexes.
constexpr int kFirstSetting = 1;
constexpr int kCheck1 = 202;
constexpr int kFirstName = 203;
constexpr int kIdA = 219;
constexpr int kIdB = 220;
constexpr int kCheck2 = 221;
constexpr int kFirstScore = 222;

// The settings slot that names the game the state belongs to.
constexpr int kSetGameNumber = 6;
// Settings adjusted after every load.
constexpr int kSetOverscan = 21;
constexpr int kSetFrameRate = 22;
constexpr int kSetScreenshot = 23;

// The settings that the options screen steps or toggles, with the range it offers. A
// state file with valid checks can still carry any int in them; a loaded value outside
// its range is brought to the nearer end, so no screen steps from an extreme value.
struct SettingRange {
  int slot, min, max;
};
constexpr SettingRange kSettingRanges[] = {
    {0, 0, 10},              // music volume
    {1, 0, 10},              // sound-effect volume
    {11, 0, 1},              // invert left stick
    {12, 0, 1},              // invert right stick
    {kSetOverscan, 0, 10},   // overscan (console; a desktop build keeps 0)
    {kSetFrameRate, 0, 1},   // frame-rate display
    {kSetScreenshot, 0, 1},  // screenshot mode (cleared after a complete load)
    {99, 0, 0},              // the Back and Full-screen rows' scratch slot
};

// The name codes that the name entry cycles, 0 (space) to 94 ("~"); a code read into one
// of the 13 shown cells outside them becomes a space. Codes 13 to 15 are kept as read.
constexpr int kShownNameCodes = 13;
constexpr int kLastNameCode = 94;

static_assert(kFirstScore + kScores + kScores / kBlock == kSavedStateFields);

// ---------------------------------------------------------------------------
// Internal helpers
// ---------------------------------------------------------------------------

// The running check step (c + a + b + ...) mod m: the sum wraps at 32 bits, so every
// machine gives the same check for any field values, and the remainder truncates toward
// zero, so a negative sum gives a negative remainder.
int check_step(int c, uint32_t add, int m) {
  const int sum = static_cast<int>(static_cast<uint32_t>(c) + add);
  return sum % m;
}

// The modulus of checks 1 and 2.
int modulus_m() {
  return static_cast<int>(static_cast<uint32_t>(KESP_GameNum) + 1000u);
}

// The modulus of the block checks.
int modulus_m3() {
  return static_cast<int>(static_cast<uint32_t>(KESP_GameNum) * 23u + 1237u);
}

// The block check step for score j.
int score_step(int c, int j, int m3) {
  const uint32_t add = static_cast<uint32_t>(j + 1) + static_cast<uint32_t>(KESP_Score[j]) +
                       static_cast<uint32_t>(KESP_GameNum);
  return check_step(c, add, m3);
}

// Appends a field and its terminator.
void put(std::string& out, int value) {
  char field[16];
  const int n = std::snprintf(field, sizeof field, "%d|", value);
  out.append(field, static_cast<size_t>(n));
}

}  // namespace

// ---------------------------------------------------------------------------
// Public functions
// ---------------------------------------------------------------------------

// Slot 6 is stamped with the game number first, so the state names its game.
String qv_kesp_SaveString() {
  KESP_Set[kSetGameNumber] = KESP_GameNum;
  const int m = modulus_m(), m3 = modulus_m3();
  std::string out;
  out.reserve(kSavedStateFields * 6);
  out += kTag;
  out += '|';

  int c = 0;
  for (int i = 0; i < kSavedSettings; ++i) {
    put(out, KESP_Set[i]);
    c = check_step(c, static_cast<uint32_t>(KESP_Set[i]), m);
  }
  put(out, c);

  c = 0;
  for (int i = 0; i < kNameCodes; ++i) {
    put(out, KESP_Username[i]);
    c = check_step(c, static_cast<uint32_t>(KESP_Username[i]), m);
  }
  put(out, KESP_UserIDA);
  c = check_step(c, static_cast<uint32_t>(KESP_UserIDA), m);
  put(out, KESP_UserIDB);
  c = check_step(c, static_cast<uint32_t>(KESP_UserIDB), m);
  put(out, c);

  c = 0;
  for (int j = 0; j < kScores; ++j) {
    put(out, KESP_Score[j]);
    c = score_step(c, j, m3);
    if (j % kBlock == kBlock - 1) {
      put(out, c);
      c = 0;
    }
  }
  return String(out.c_str());
}

// Every piece present is read by position; pieces past the last field are ignored. A
// failed check throws away only what it guards.
int qv_kesp_LoadString(const String& text) {
  qv_kesp_SetDefaults();
  KESP_UserIDA = 0;
  qv_kesp_NewUser();

  const Array<String> pieces = text.Split(String("|"));
  const int n = pieces.Length();
  if (n < 1 || pieces[0] != String(kTag)) return 0;
  const int m = modulus_m(), m3 = modulus_m3();

  int c = 0;
  for (int i = kFirstSetting; i < kFirstSetting + kSavedSettings; ++i) {
    if (i >= n) break;
    KESP_Set[i - kFirstSetting] = pieces[i].ToInt();
    c = check_step(c, static_cast<uint32_t>(KESP_Set[i - kFirstSetting]), m);
  }
  if (n > kCheck1 && pieces[kCheck1].ToInt() != c) qv_kesp_SetDefaults();
  // Whatever follows, the settings read stay in memory: bring them into range now.
  for (const SettingRange& r : kSettingRanges) {
    int& value = KESP_Set[r.slot];
    value = value < r.min ? r.min : (value > r.max ? r.max : value);
  }
  if (KESP_Set[kSetGameNumber] != KESP_GameNum) {
    // Another game's state, or one cut before slot 6: nothing else in it is trusted.
    qv_kesp_SetDefaults();
    return 0;
  }

  c = 0;
  for (int i = kFirstName; i < kFirstName + kNameCodes; ++i) {
    if (i >= n) break;
    const int code = pieces[i].ToInt();
    c = check_step(c, static_cast<uint32_t>(code), m);
    const bool shown = i - kFirstName < kShownNameCodes;
    KESP_Username[i - kFirstName] = shown && (code < 0 || code > kLastNameCode) ? 0 : code;
  }
  if (n > kIdA) {
    KESP_UserIDA = pieces[kIdA].ToInt();
    c = check_step(c, static_cast<uint32_t>(KESP_UserIDA), m);
  }
  if (n > kIdB) {
    KESP_UserIDB = pieces[kIdB].ToInt();
    c = check_step(c, static_cast<uint32_t>(KESP_UserIDB), m);
  }
  if (n > kCheck2 && pieces[kCheck2].ToInt() != c) {
    KESP_UserIDA = 0;
    KESP_UserIDB = 0;
    qv_kesp_NewUser();
  } else if (KESP_UserIDA == 0) {
    qv_kesp_NewUser();
  }

  if (isOuya == 0) KESP_Set[kSetOverscan] = 0;
  KESP_DebugMode = KESP_Set[kSetFrameRate];
  KESP_Set[kSetScreenshot] = 0;
  KESP_ScreenshotMode = 0;

  int k = kFirstScore;
  c = 0;
  for (int j = 0; j < kScores; ++j) {
    if (k < n) KESP_Score[j] = pieces[k].ToInt();
    c = score_step(c, j, m3);
    ++k;
    if (j % kBlock == kBlock - 1 && k < n) {
      if (pieces[k].ToInt() != c) {
        for (int s = j - (kBlock - 1); s <= j; ++s) KESP_Score[s] = 0;
      }
      c = 0;
      ++k;
    }
  }
  return 0;
}

// The host's result is not looked at: a failed write leaves the old file in place.
int qv_kesp_Save() {
  qv_app_SaveState(qv_kesp_SaveString());
  return 0;
}

// An absent state file reads as "" and leaves the defaults and a new user.
int qv_kesp_Load() {
  return qv_kesp_LoadString(qv_app_LoadState());
}
