// The options screen, the background colour cycle and the palette.
#include "toolkit/options.h"

#include <cmath>  // cos, fmod

#include "framework/app.h"        // qv_app_Millisecs
#include "toolkit/controls.h"     // qv_kesp_PlayKey, pointer tests, qv_kesp_LockKeys
#include "toolkit/draw.h"         // draw records and the pen
#include "toolkit/saved_state.h"  // qv_kesp_Save when the screen is left
#include "toolkit/sound.h"        // qv_kesp_PlaySFX
#include "toolkit/state.h"        // the toolkit's globals
#include "toolkit/text.h"         // qv_kesp_Text

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

namespace {

constexpr float kDegreesToRadians = 0.017453292519943295f;

// Controls (summed over every device).
constexpr int kAllDevices = -2;
constexpr int kControlUp = 0;
constexpr int kControlLeft = 3;
constexpr int kControlRight = 5;
constexpr int kControlDown = 8;
constexpr int kControlConfirmA = 10;
constexpr int kControlConfirmB = 11;
constexpr int kControlBackA = 12;
constexpr int kControlBackB = 20;

// Latches.
constexpr int kLatchConfirm = 30;
constexpr int kLatchLeftRight = 31;
constexpr int kLatchUpDown = 32;
constexpr int kLatchPressUsed = 33;
constexpr int kLatchPointer = 34;
constexpr int kLatchBack = 38;
constexpr int kLatchFollowOff = 47;

// Pointer states of kdis[34].
constexpr int kPointerFree = 0;
constexpr int kPointerUsed = 1;
constexpr int kPointerDragging = -1;
constexpr int kPointerOnDigit = -2;

// KESP_MenuPos slots.
constexpr int kVelocity = 46;
constexpr int kTarget = 47;
constexpr int kOffset = 48;
constexpr int kSelected = 49;

// Rows: 116 pixels apart, 420 by 68; the scroll target never rests below kTopLimit; the
// bottom spring and the edge follow move it by these steps.
constexpr int kRowPitch = 116;
constexpr float kBarWidth = 420;
constexpr float kBarHeight = 68;
constexpr int kTopLimit = 128;
constexpr int kMaxVelocity = 8;
constexpr int kSpringStep = 8;
constexpr int kFollowStep = 16;
constexpr int kFollowMargin = 63;
constexpr int kCullMargin = 96;
// A drag faster than this per update turns the edge follow off.
constexpr int kFlickSpeed = 3;

// KESP_Set slots edited here.
constexpr int kSetMusic = 0;
constexpr int kSetEffects = 1;
constexpr int kSetInvertLeft = 11;
constexpr int kSetInvertRight = 12;
constexpr int kSetOverscan = 21;
constexpr int kSetFramerate = 22;
constexpr int kSetScreenshot = 23;
constexpr int kSetScratch = 99;

// Images and sounds.
constexpr int kOptionsStrip = 81;
constexpr int kFrameTile = 48;
constexpr int kSoundMove = 98;
constexpr int kSoundAct = 99;

// Row kind whose 0..1 values read as stick inversion.
constexpr int kKindInversion = 2;

// The nine palette colours as fractions of full red, green and blue.
constexpr float kPalette[9][3] = {
    {1, 0.1f, 0.1f}, {1, 0.5f, 0.1f}, {1, 1, 0.1f},    {0.1f, 1, 0.1f}, {0.1f, 1, 1},
    {0.1f, 0.1f, 1}, {0.5f, 0.1f, 1}, {1, 0.1f, 0.5f}, {1, 1, 1},
};
constexpr float kPaletteOther = 0.3f;

// ---------------------------------------------------------------------------
// Internal helpers
// ---------------------------------------------------------------------------

float clamp(float value, float low, float high) {
  return value < low ? low : (value > high ? high : value);
}

bool held(int control) {
  return qv_kesp_PlayKey(control, kAllDevices) != 0;
}

// The value text of a 0..1 row.
String toggle_text(int value, int kind) {
  if (kind == kKindInversion) return String(value == 0 ? "   Standard" : "Inverted   ");
  return String(value == 0 ? "Off   " : "    On");
}

// White marks in the four corners showing the console's safe area.
void draw_corner_marks() {
  const float w = static_cast<float>(jscrw), h = static_cast<float>(jscrh);
  qv_kesp_ResetDraw();
  qv_kesp_Rect(0, 0, 64, 24);
  qv_kesp_Rect(0, 0, 24, 64);
  qv_kesp_Rect(w - 64, 0, 64, 24);
  qv_kesp_Rect(w - 24, 0, 24, 64);
  qv_kesp_Rect(0, h - 24, 64, 24);
  qv_kesp_Rect(0, h - 64, 24, 64);
  qv_kesp_Rect(w - 64, h - 24, 64, 24);
  qv_kesp_Rect(w - 24, h - 64, 24, 64);
}

// Closes the screen: latches locked and the activate sound (the caller saves).
void close_screen() {
  qv_kesp_LockKeys();
  qv_kesp_PlaySFX(kSoundAct);
  KESP_OptCred = 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Public functions
// ---------------------------------------------------------------------------

// The scrolling tile background of the full-screen pages.
void draw_page_tiles(int firstColumn, int lastColumn, float offset) {
  qv_kesp_SetCol(255, 255, 255, 0.2f);
  for (int r = firstColumn; r <= lastColumn; ++r) {
    for (int c = 0; c <= 14; ++c) {
      qv_kesp_DrawImg(kOptionsStrip, 64.0f * static_cast<float>(r) + offset,
                      64.0f * static_cast<float>(c) - offset, kFrameTile);
    }
  }
  qv_kesp_ResetDraw();
}

// Clear colour target from three cosines 120 degrees apart.
int qv_kesp_BGRot(float angle, float amplitude, float base) {
  for (int c = 0; c < 3; ++c) {
    const float wave = std::cos((angle + 120.0f * static_cast<float>(c)) * kDegreesToRadians);
    KESP_DrawStyle[15 + c] = clamp((wave * amplitude * 0.5f + 0.5f + (base - 1)) * 255, 0, 255);
  }
  KESP_DrawStyle[14] = 1;
  return 0;
}

// Pen colour from the palette; alpha untouched.
int qv_kesp_Ink(int n, float brightness) {
  for (int c = 0; c < 3; ++c) {
    const float fraction = n >= 1 && n <= 9 ? kPalette[n - 1][c] : kPaletteOther;
    KESP_DrawStyle[1 + c] = clamp(fraction * brightness * 255, 0, 255);
  }
  return 0;
}

// One row. "Selected" is the selection as the row starts: a press that selects a row
// does nothing else to it in the same update.
int qv_kesp_Option(int y, int slot, int index, int icon, const String& caption, int min, int max,
                   int kind) {
  const int cx = jscrw / 2;
  const float x0 = static_cast<float>(cx - 210);
  const float yf = static_cast<float>(y);
  const bool selected = index == KESP_MenuPos[kSelected];

  if (selected && kdis[kLatchFollowOff] == 0) {
    if (y <= kFollowMargin) {
      KESP_MenuPos[kTarget] += kFollowStep;
    } else if (y >= jscrh - kFollowMargin) {
      KESP_MenuPos[kTarget] -= kFollowStep;
    }
  }
  if (y < -kCullMargin || y > jscrh + kCullMargin) return 0;

  qv_kesp_Ink(index % 9 + 1, selected ? 1.25f : 0.6f);
  qv_kesp_Alpha(selected ? 0.75f : 0.5f);
  qv_kesp_Rect(x0, yf - 34, kBarWidth, kBarHeight);

  if (qv_kesp_MouseIn(x0, yf - 34, kBarWidth, kBarHeight) != 0 &&
      kdis[kLatchPointer] == kPointerFree) {
    kdis[kLatchFollowOff] = 0;
    if (!selected) {
      KESP_MenuPos[kSelected] = index;
      kdis[kLatchPointer] = kPointerUsed;
      kdis[kLatchPressUsed] = 1;
      qv_kesp_PlaySFX(kSoundMove);
    }
  }

  qv_kesp_SetCol(0, 0, 0, 0.5f);
  qv_kesp_Rect(x0 + 1, yf - 33, 66, 66);
  qv_kesp_SetCol(255, 255, 255, 1);
  qv_kesp_DrawImg(kOptionsStrip, x0 + 33, yf, icon);

  if (KESP_Font != 0) {
    qv_kesp_SetSize(0.5f, 0.5f);
    qv_kesp_Text(x0 + 4, yf - 44, caption, 0, 1, 0, 0);
    qv_kesp_SetSize(1, 1);
  }

  const float valueX = static_cast<float>(cx + 72);
  if (min == 0 && max == 1) {
    qv_kesp_Text(valueX, yf - 8, toggle_text(KESP_Set[slot], kind), 1, 1, 0, 0);
    if (selected && qv_kesp_MouseIn_Centered(valueX, yf, 220, 62) != 0 &&
        kdis[kLatchPressUsed] == 0 &&
        (kdis[kLatchPointer] == kPointerFree || kdis[kLatchPointer] == kPointerOnDigit)) {
      KESP_Set[slot] = 1 - KESP_Set[slot];
      kdis[kLatchPointer] = kPointerUsed;
      kdis[kLatchPressUsed] = 1;
      qv_kesp_PlaySFX(kSoundMove);
    }
  }
  if (min == 0 && max == 10) {
    // Eleven marks rising to the right, "#" at the value; holding the pointer on a mark
    // sets the value, so a drag along them sweeps it.
    for (int v = 0; v <= 10; ++v) {
      const float x = static_cast<float>(cx - 88 + 22 * v);
      if (v == KESP_Set[slot]) {
        qv_kesp_Text(x, yf + 2, String("#"), 1, 1, 0, 0);
      } else {
        qv_kesp_Text(x, yf + 2 - 2.0f * static_cast<float>(v), String("."), 1, 1, 0, 0);
      }
      if (selected && qv_kesp_MouseIn_Centered(x - 6, yf, 22, 46) != 0) {
        kdis[kLatchPointer] = kPointerOnDigit;
        if (KESP_Set[slot] != v) {
          KESP_Set[slot] = v;
          qv_kesp_PlaySFX(kSoundMove);
        }
      }
    }
  }

  if (selected) {
    if (held(kControlLeft) && kdis[kLatchLeftRight] == 0) {
      KESP_Set[slot] -= 1;
      kdis[kLatchLeftRight] = 1;
      qv_kesp_PlaySFX(kSoundMove);
    } else if (held(kControlRight) && kdis[kLatchLeftRight] == 0) {
      KESP_Set[slot] += 1;
      kdis[kLatchLeftRight] = 1;
      qv_kesp_PlaySFX(kSoundMove);
    }
    if (KESP_Set[slot] < min) KESP_Set[slot] = min;
    if (KESP_Set[slot] > max) KESP_Set[slot] = max;
    if ((held(kControlConfirmA) || held(kControlConfirmB)) && kdis[kLatchConfirm] == 0) {
      // A toggle flips, a volume goes between its ends, a button stays 0.
      KESP_Set[slot] = KESP_Set[slot] == min ? max : min;
      qv_kesp_PlaySFX(kSoundAct);
      qv_kesp_LockKeys();
      return 1;
    }
  }

  // A second press on the selected Back row activates it.
  if (qv_kesp_MouseIn(64, yf - 34, static_cast<float>(jscrw - 128), kBarHeight) != 0 &&
      kdis[kLatchPointer] == kPointerFree) {
    return index == 0 && selected ? 1 : 0;
  }
  return 0;
}

// One update of the screen.
int qv_kesp_Options() {
  const float t = static_cast<float>(qv_app_Millisecs());

  qv_kesp_BGRot(t / 64, 1, 0.4f);
  float offset = std::fmod(t / 64, 64.0f);
  if (offset < 0) offset += 64;
  draw_page_tiles(-1, 14, offset);

  // Scroll: the offset eases an eighth of the way to the target; the target is capped
  // before the velocity is added, and the velocity decays by 1 per update.
  const int e = KESP_MenuPos[kOffset];
  int target = KESP_MenuPos[kTarget];
  int eased = static_cast<int>(static_cast<float>(e) - static_cast<float>(e - target) * 0.125f);
  if (eased - target <= 1 && target - eased <= 1) eased = target;
  KESP_MenuPos[kOffset] = eased;
  int velocity = KESP_MenuPos[kVelocity];
  KESP_MenuPos[kTarget] = (target < kTopLimit ? target : kTopLimit) + velocity;
  if (velocity < -kMaxVelocity) velocity = -kMaxVelocity;
  if (velocity > kMaxVelocity) velocity = kMaxVelocity;
  if (velocity > 0) velocity -= 1;
  if (velocity < 0) velocity += 1;
  KESP_MenuPos[kVelocity] = velocity;

  // Rows, at the offset this update started with; the console build inserts its
  // overscan row at index 1.
  const int extra = isOuya == 1 ? 1 : 0;
  const int lastIndex = 7 + extra;
  auto row_y = [e](int index) { return e + kRowPitch * index; };

  if (qv_kesp_Option(row_y(0), kSetScratch, 0, 0, String("Back"), 0, 0, 0) == 1) {
    close_screen();
    KESP_MenuPos[kSelected] = 0;
    qv_kesp_Save();
  }
  if (isOuya == 1) {
    qv_kesp_Option(row_y(1), kSetOverscan, 1, 3, String("Overscan"), 0, 10, 0);
    if (KESP_MenuPos[kSelected] == 1) draw_corner_marks();
  }
  if (qv_kesp_Option(row_y(1 + extra), kSetScratch, 1 + extra, 3, String("Fullscreen [F11]"), 0, 0,
                     0) == 1) {
    qv_kesp_FullscreenFlip();
  }
  qv_kesp_Option(row_y(2 + extra), kSetEffects, 2 + extra, 1, String("SFX"), 0, 10, 0);
  qv_kesp_Option(row_y(3 + extra), kSetMusic, 3 + extra, 2, String("Music"), 0, 10, 0);
  qv_kesp_Option(row_y(4 + extra), kSetInvertLeft, 4 + extra, 4, String("Invert Y - Left Stick"), 0,
                 1, kKindInversion);
  qv_kesp_Option(row_y(5 + extra), kSetInvertRight, 5 + extra, 5, String("Invert Y - Right Stick"),
                 0, 1, kKindInversion);
  qv_kesp_Option(row_y(6 + extra), kSetScreenshot, 6 + extra, 3, String("Screenshot Mode [F2]"), 0,
                 1, 0);
  KESP_ScreenshotMode = KESP_Set[kSetScreenshot];
  qv_kesp_Option(row_y(7 + extra), kSetFramerate, 7 + extra, 47, String("Framerate [F1]"), 0, 1, 0);
  KESP_DebugMode = KESP_Set[kSetFramerate];

  // The end of the list never rises above the middle of the screen.
  if (e + kRowPitch * (lastIndex + 1) < jscrh / 2) KESP_MenuPos[kTarget] += kSpringStep;

  if (mdAll > 0 &&
      (kdis[kLatchPointer] == kPointerFree || kdis[kLatchPointer] == kPointerDragging)) {
    kdis[kLatchPointer] = kPointerDragging;
    KESP_MenuPos[kVelocity] += 2 * msy;
    if (KESP_MenuPos[kVelocity] < -kFlickSpeed || KESP_MenuPos[kVelocity] > kFlickSpeed) {
      kdis[kLatchFollowOff] = 1;
    }
  }

  if (!held(kControlConfirmA) && !held(kControlConfirmB)) kdis[kLatchConfirm] = 0;
  if (!held(kControlLeft) && !held(kControlRight)) kdis[kLatchLeftRight] = 0;
  if (!held(kControlUp) && !held(kControlDown)) kdis[kLatchUpDown] = 0;
  if (mdAll == 0) {
    kdis[kLatchPointer] = kPointerFree;
    kdis[kLatchPressUsed] = 0;
  }

  if (held(kControlUp) && kdis[kLatchUpDown] == 0 && KESP_MenuPos[kSelected] > 0) {
    KESP_MenuPos[kSelected] -= 1;
    kdis[kLatchUpDown] = 1;
    qv_kesp_PlaySFX(kSoundMove);
    kdis[kLatchFollowOff] = 0;
  }
  if (held(kControlDown) && kdis[kLatchUpDown] == 0 && KESP_MenuPos[kSelected] < lastIndex) {
    KESP_MenuPos[kSelected] += 1;
    kdis[kLatchUpDown] = 1;
    qv_kesp_PlaySFX(kSoundMove);
    kdis[kLatchFollowOff] = 0;
  }

  const bool back = held(kControlBackA) || held(kControlBackB);
  if (!back) kdis[kLatchBack] = 0;
  if (back && kdis[kLatchBack] == 0) {
    close_screen();
    kdis[kLatchFollowOff] = 0;
    qv_kesp_Save();
  }
  return 0;
}
