// Settings defaults, the guarded setting accessor, the start-up switches and the user's
// identity.
#include "toolkit/settings.h"

#include <cmath>    // std::floor
#include <cstdint>  // uint32_t for the id and name-code arithmetic

#include "framework/app.h"  // qv_app_GetDate2 for a new user's id
#include "toolkit/state.h"  // KESP_Set, KESP_Username, the ids, the switches, qv_kesp_SeedRnd

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

namespace {

// Slots with defaults.
constexpr int kSetMusicVolume = 0;
constexpr int kSetEffectVolume = 1;
constexpr int kSetInvertLeft = 11;
constexpr int kSetInvertRight = 12;
constexpr int kSetOverscan = 21;
constexpr int kSetFrameRate = 22;

// qv_kesp_SetSet reaches slots 0..249 only, so the sentinel can never be stored.
constexpr int kSetReach = 250;

// The name codes (character - 32) of the default name "Name".
constexpr int kDefaultName[] = {46, 65, 77, 69};

constexpr int kNameLength = 13;  // codes 0..12 form the shown name
constexpr int kCodeOffset = 32;  // code 0 is a space

// ---------------------------------------------------------------------------
// Internal helpers
// ---------------------------------------------------------------------------

// The last `count` units of `text` (all of it when shorter).
String last_units(const String& text, int count) {
  return text.Length() <= count ? text : text.Slice(text.Length() - count);
}

// A date field read back from the last two characters of "0" and its decimal form.
int two_digits(int value) {
  return last_units(String("0") + String(value), 2).ToInt();
}

}  // namespace

// ---------------------------------------------------------------------------
// Public functions
// ---------------------------------------------------------------------------

// Desktop: volumes 7, both sticks inverted, no overscan; console: no inversion, overscan 5.
int qv_kesp_SetDefaults() {
  const bool console = isOuya == 1;
  KESP_Set[kSetMusicVolume] = 7;
  KESP_Set[kSetEffectVolume] = 7;
  KESP_Set[kSetInvertLeft] = console ? 0 : 1;
  KESP_Set[kSetInvertRight] = console ? 0 : 1;
  KESP_Set[kSetOverscan] = console ? 5 : 0;
  KESP_Set[kSetFrameRate] = 0;
  return 0;
}

// Slots outside 0..249 give 0 and change nothing.
int qv_kesp_SetSet(int slot, int value) {
  if (slot < 0 || slot >= kSetReach) return 0;
  if (value == kSetReadOnly) return KESP_Set[slot];
  KESP_Set[slot] = value;
  return value;
}

// Whether name entry and score upload are offered.
int qv_kesp_AllowName(int flag) {
  KESP_AllowName = flag;
  return 0;
}

// Whether the title menu shows a quit button.
int qv_kesp_ShowQuitButton(int flag) {
  HasQuit = flag;
  return 0;
}

// Console mode; turning it on also forces the quit button and turns pointer steering off.
int qv_kesp_SetOUYA(int flag) {
  isOuya = flag;
  if (flag == 1) {
    HasQuit = 1;
    KESP_AllowMouseControl = 0;
  }
  return 0;
}

// Whether a pointer drag acts as a virtual stick.
int qv_kesp_AllowMouseAnalogue(int flag) {
  KESP_AllowMouseControl = flag;
  return 0;
}

// Whether the keyboard block is merged into pad 0's.
int qv_kesp_MixControls(int flag) {
  KESP_MixControls = flag;
  return 0;
}

// Id A is the date YYYYMMDD; id B grows by hhmmss000 and a random 0..999. Codes 4..15 of
// the name stay as they were.
int qv_kesp_NewUser() {
  for (int i = 0; i < 4; ++i) KESP_Username[i] = kDefaultName[i];
  qv_kesp_SeedRnd(kSeedFromClock);
  const Array<int> date = qv_app_GetDate2();
  const int year = date[0], month = date[1], day = two_digits(date[2]);
  const int hour = two_digits(date[3]), minute = two_digits(date[4]);
  const int second = two_digits(date[5]);
  KESP_UserIDA = year * 10000 + month * 100 + day;
  // Id B may have been read from a state file; the sum wraps at 32 bits rather than
  // overflowing.
  uint32_t b = static_cast<uint32_t>(KESP_UserIDB);
  b += static_cast<uint32_t>(hour * 10000000 + minute * 100000 + second * 1000);
  b += static_cast<uint32_t>(std::floor(qv_random_Rnd() * 999.99f));
  KESP_UserIDB = static_cast<int>(b);
  return 0;
}

// Codes 0..12 as characters, padded to 13 units; the untouched default reads "Enter Name".
String qv_kesp_MyName() {
  // Codes come from the state file and may be any int: the unit is code + 32 modulo
  // 2^16, computed without signed overflow.
  Char units[kNameLength];
  for (int i = 0; i < kNameLength; ++i)
    units[i] = static_cast<Char>(static_cast<uint32_t>(KESP_Username[i]) + kCodeOffset);
  String name(units, kNameLength);
  if (name == String("Name         ")) name = String("Enter Name");
  return (name + String("             ")).Slice(0, kNameLength);
}

// Id A as 8 digits and id B as 9, each zero-padded on the left.
String qv_kesp_MyUserID() {
  const String zeros("00000000000000000");
  return last_units(zeros + String(KESP_UserIDA), 8) + last_units(zeros + String(KESP_UserIDB), 9);
}
