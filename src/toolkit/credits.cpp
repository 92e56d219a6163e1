// The credits list and the credits screen.
#include "toolkit/credits.h"

#include <cmath>  // sin, fmod

#include "framework/app.h"     // qv_app_Millisecs
#include "toolkit/controls.h"  // qv_kesp_PlayKey, qv_kesp_LockKeys
#include "toolkit/draw.h"      // draw records and the pen
#include "toolkit/options.h"   // qv_kesp_BGRot, draw_page_tiles
#include "toolkit/sound.h"     // qv_kesp_PlaySFX
#include "toolkit/state.h"     // the toolkit's globals
#include "toolkit/text.h"      // qv_kesp_Text

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

namespace {

constexpr float kDegreesToRadians = 0.017453292519943295f;

constexpr int kStringsPerEntry = 5;

// Who made the game, and with what; shown in the corners and in the standard entries.
constexpr const char* kAuthor = "The Pellory team";
constexpr const char* kLanguage = "Velmo";
constexpr const char* kGenerator = "pellory_assetgen";

// Controls (summed over every device).
constexpr int kAllDevices = -2;
constexpr int kDirections[] = {0, 3, 5, 8};
constexpr int kCloseControls[] = {10, 11, 12, 20};
constexpr int kLatchBack = 38;

// The tick: one per update, six while a direction is held; an entry's cycle is 360
// ticks, and the next entry starts at -90 once the tick passes 270.
constexpr int kFastForward = 5;
constexpr int kTickTurn = 270;
constexpr int kCycle = 360;

// Images, frames and sounds.
constexpr int kIcons = 90;
constexpr int kCircle = 91;
constexpr int kFrameGameBadge = 10;
constexpr int kFrameToolsBadge = 9;
constexpr int kSoundAct = 99;

// The logo's rings, drawn in this order: frame, colour, alpha, the pulse's base and its
// cap, and the turning period (milliseconds per degree; 0 stands still).
struct Ring {
  int frame;
  float red, green, blue, alpha, base, cap, period;
};
constexpr Ring kRings[] = {
    {3, 255, 255, 255, 0.1f, 9, 1.9f, 0},
    {1, 255, 255, 0, 0.4f, 8.5f, 1.7f, 22},
    {0, 255, 128, 0, 0.4f, 8, 1.5f, 11.5f},
    {2, 0, 128, 255, 0.4f, 7.5f, 1.3f, 15},
};
// The ring squashed across, and the period of its squash.
constexpr int kSquashedRing = 2;
constexpr float kSquashPeriod = 27.5f;

// The list of titles to come: entries shown and their spacing.
constexpr int kTitlesShown = 17;

// ---------------------------------------------------------------------------
// Internal helpers
// ---------------------------------------------------------------------------

float sin_deg(float degrees) {
  return std::sin(degrees * kDegreesToRadians);
}

float summed(const int* controls, int count) {
  float sum = 0;
  for (int i = 0; i < count; ++i) sum += qv_kesp_PlayKey(controls[i], kAllDevices);
  return sum;
}

// Advances the tick and, at the turn, the current entry; the last entry of the list is
// never the current one.
void advance_tick() {
  KESP_CredTickA += 1;
  if (summed(kDirections, 4) != 0) KESP_CredTickA += kFastForward;
  if (KESP_CredTickA > kTickTurn) {
    KESP_CredTickA -= kCycle;
    KESP_CredTickB += kStringsPerEntry;
  }
  if (KESP_CredTickB >= KESP_Creds - kStringsPerEntry) KESP_CredTickB = 0;
}

// The four rings of the logo at the screen's centre; they stand at their caps while an
// entry is shown and shrink between entries.
void draw_logo(float t) {
  const float pulse = 10 * sin_deg(static_cast<float>(KESP_CredTickA));
  const float cx = static_cast<float>(jscrw / 2), cy = static_cast<float>(jscrh / 2);
  for (int i = 0; i < 4; ++i) {
    const Ring& ring = kRings[i];
    float s = pulse + ring.base;
    if (s > 1) s = ring.cap;
    qv_kesp_ResetDraw();
    qv_kesp_SetCol(ring.red, ring.green, ring.blue, ring.alpha);
    if (i == kSquashedRing) {
      qv_kesp_SetSize(1.5f * sin_deg(t / kSquashPeriod) * s, s);
    } else {
      qv_kesp_SetSize(s, s);
    }
    qv_kesp_SetRot(ring.period > 0 ? t / ring.period : 0);
    qv_kesp_DrawImg(kCircle, cx, cy, ring.frame);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Public functions
// ---------------------------------------------------------------------------

// Stores an entry at the end of the list.
int qv_kesp_AddCredit(const String& title, const String& line1, const String& line2,
                      const String& line3, const String& line4) {
  // The table has room for 204 entries; writing past it would overrun the array.
  if (KESP_Creds < 0 || KESP_Creds + kStringsPerEntry > KESP_Cred.Length()) return 0;
  KESP_Cred[KESP_Creds] = title;
  KESP_Cred[KESP_Creds + 1] = line1;
  KESP_Cred[KESP_Creds + 2] = line2;
  KESP_Cred[KESP_Creds + 3] = line3;
  KESP_Cred[KESP_Creds + 4] = line4;
  KESP_Creds += kStringsPerEntry;
  return 0;
}

// The thirteen standard entries. The game has no web site, supporter page or community
// site, so those lines stay empty; everything in it was made by the team and its own
// generator, with the DejaVu Sans typeface.
int qv_kesp_DefaultCredits() {
  qv_kesp_AddCredit("A game by", kAuthor, "", "", "");
  qv_kesp_AddCredit("Developed", "using", kLanguage, "", "\\o/yeay\\o/");
  qv_kesp_AddCredit("Many thanks to", kAuthor, "for the wonderful",
                    String(kLanguage) + String(" language"), "");
  qv_kesp_AddCredit("Graphics", "Mostly by", kAuthor, "", "");
  qv_kesp_AddCredit("Font", "DejaVu Sans", "by", "DejaVu, from Bitstream Vera", "DejaVu licence");
  qv_kesp_AddCredit("Audio", "Sound Effects", "created with", kGenerator, "");
  qv_kesp_AddCredit("Sound Effects", "tweaked with", kGenerator, "", "");
  qv_kesp_AddCredit("Music", "Created with", kGenerator, "on iOS", "");
  qv_kesp_AddCredit("Supporters", "Every player", "Every tester", "Every reader", "");
  qv_kesp_AddCredit("Supporter", "Join the Campaign", "", "", "");
  qv_kesp_AddCredit("Special Hello", "to", "Every player", "Every tester", "Thanks for Playing!");
  qv_kesp_AddCredit("Hello to", "everyone at", kAuthor, "Thanks for sticking around!", "");
  qv_kesp_AddCredit("Thanks to", kAuthor, "and its testers", "for help with", "Line Collision");
  return 0;
}

// One update of the credits screen.
int qv_kesp_Credits() {
  const float t = static_cast<float>(qv_app_Millisecs());
  const float w = static_cast<float>(jscrw), h = static_cast<float>(jscrh);

  advance_tick();

  qv_kesp_BGRot(t * 0.015625f, 1, 0.4f);
  draw_page_tiles(0, 14, std::fmod(t * 0.015625f, 64.0f));

  // Any action, back or pointer press closes the screen, once released since it opened.
  const bool close = summed(kCloseControls, 4) != 0 || mdAll > 0;
  if (close && kdis[kLatchBack] == 0) {
    qv_kesp_LockKeys();
    KESP_OptCred = 0;
    qv_kesp_PlaySFX(kSoundAct);
  }
  if (!close) kdis[kLatchBack] = 0;

  qv_kesp_ResetDraw();
  qv_kesp_SetSize(0.5f, 0.5f);
  qv_kesp_Text(96, 24, String("A Game by"), 1, 1, 0, 0);
  qv_kesp_Text(96, 52, String(kAuthor), 1, 1, 0, 0);
  qv_kesp_Text(96, 80, String("for"), 1, 1, 0, 0);
  qv_kesp_SetSize(1, 1);
  qv_kesp_DrawImg(kIcons, 96, 128, kFrameGameBadge);
  qv_kesp_SetSize(0.5f, 0.5f);
  qv_kesp_Text(w - 96, h - 128, String("Created using"), 1, 1, 0, 0);
  qv_kesp_SetSize(1, 1);
  qv_kesp_DrawImg(kIcons, w - 96, h - 64, kFrameToolsBadge);

  draw_logo(t);

  // The current entry grows in from -37 to -30 ticks, stands, and shrinks away after 210.
  float g = 10 * sin_deg(static_cast<float>(KESP_CredTickA)) + 6;
  if (g > 1) g = 1;
  if (g < 0) g = 0;
  qv_kesp_ResetDraw();
  qv_kesp_SetSize(0.75f * g, 0.75f * g);
  const float cx = static_cast<float>(jscrw / 2), cy = static_cast<float>(jscrh / 2);
  for (int k = 0; k < kStringsPerEntry; ++k) {
    const float offset = 32.0f * static_cast<float>(k - 2) * g;
    qv_kesp_Text(cx, cy + offset, KESP_Cred[KESP_CredTickB + k], 1, 1, 0, 0);
  }

  // The titles to come, fading down the list.
  qv_kesp_ResetDraw();
  qv_kesp_SetSize(0.25f, 0.25f);
  if (KESP_Creds > 0) {
    for (int j = 0; j < kTitlesShown; ++j) {
      qv_kesp_Alpha(static_cast<float>(16 - j) * 0.05f);
      const int at = (KESP_CredTickB + kStringsPerEntry * j) % KESP_Creds;
      qv_kesp_Text(8, h - 192 + 12.0f * static_cast<float>(j), KESP_Cred[at], 0, 1, 0, 0);
    }
  }

  qv_kesp_ResetDraw();
  qv_kesp_SetSize(0.5f, 0.5f);
  qv_kesp_Text(w - 4, 4, String("Plays : ") + String(KESP_Set[5]), 2, 0, 0, 0);
  qv_kesp_Text(w - 4, 26, String(RealW) + String(":") + String(RealH), 2, 0, 0, 0);
  return 0;
}
