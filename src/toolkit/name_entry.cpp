// The name-entry screen.
#include "toolkit/name_entry.h"

#include <cmath>  // fmod

#include "framework/app.h"        // qv_app_Millisecs
#include "framework/input.h"      // qv_input_KeyDown for the Enter key itself
#include "toolkit/controls.h"     // qv_kesp_PlayKey, pointer tests, qv_kesp_LockKeys
#include "toolkit/draw.h"         // draw records and the pen
#include "toolkit/options.h"      // qv_kesp_BGRot, draw_page_tiles
#include "toolkit/saved_state.h"  // qv_kesp_Save on finishing
#include "toolkit/sound.h"        // qv_kesp_PlaySFX
#include "toolkit/state.h"        // the toolkit's globals
#include "toolkit/text.h"         // qv_kesp_Text, kIconEscape

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

namespace {

// Controls (summed over every device).
constexpr int kAllDevices = -2;
constexpr int kControlUp = 0;
constexpr int kControlLeft = 3;
constexpr int kControlRight = 5;
constexpr int kControlDown = 8;
constexpr int kControlAdvance = 10;
constexpr int kControlDelete = 11;
constexpr int kControlHold = 12;
constexpr int kControlFinishA = 13;
constexpr int kControlFinishB = 20;

// The Enter key's code: it drives the advance control too, but only finishes.
constexpr int kKeyEnter = 13;

// Latches.
constexpr int kLatchKeys = 0;
constexpr int kRepeatCountdown = 1;
constexpr int kRepeatInterval = 2;

// Key repeat: the first step at once, the next after kFirstRepeat updates, each later
// interval kRepeatShrink shorter down to kFastestRepeat.
constexpr int kFirstRepeat = 30;
constexpr int kRepeatShrink = 15;
constexpr int kFastestRepeat = 2;

// The cursor slot and the cells.
constexpr int kCursor = 47;
constexpr int kCells = 13;
constexpr int kLastCell = kCells - 1;
constexpr float kCellPitch = 32;
constexpr float kCursorRaise = 8;

// Character codes (character minus 32) where the cycle jumps.
constexpr int kSpace = 0;
constexpr int kExclamation = 1;
constexpr int kDigitNine = 25;
constexpr int kGreaterThan = 30;
constexpr int kAt = 32;
constexpr int kLetterA = 33;
constexpr int kTilde = 94;
constexpr int kFirstHidden = 129;  // codes from here on show as a space

// Images and sounds.
constexpr int kIcons = 90;
constexpr int kFrameFinish = 11;
constexpr float kFinishX = 48;
constexpr float kFinishY = 38;
constexpr int kSoundMove = 98;
constexpr int kSoundAct = 99;

// KeyPadMouse values the finish icon alternates between, every kIconPeriod / 2 ms.
constexpr int kIconPeriod = 2000;

// ---------------------------------------------------------------------------
// Internal helpers
// ---------------------------------------------------------------------------

bool held(int control) {
  return qv_kesp_PlayKey(control, kAllDevices) != 0;
}

// The next code upward: the space and "~" enter the letters, ">" skips "?" to the space.
int step_up(int c) {
  if (c == kTilde || c == kSpace) return kLetterA;
  if (c == kGreaterThan) return kSpace;
  return c + 1;
}

// The next code downward: the space enters the digits, "!" wraps to "~", the at sign
// skips "?" to the space.
int step_down(int c) {
  if (c == kSpace) return kDigitNine;
  if (c == kExclamation) return kTilde;
  if (c == kAt) return kSpace;
  return c - 1;
}

// The cells with the cursor's arrows; reports whether a pointer holds either arrow.
void draw_cells(float cx0, float cy0, bool& upArrow, bool& downArrow) {
  for (int i = 0; i < kCells; ++i) {
    const bool isCursor = i == KESP_MenuPos[kCursor];
    const float x = cx0 - 192 + kCellPitch * static_cast<float>(i);
    const float y = isCursor ? cy0 - kCursorRaise : cy0;

    qv_kesp_ResetDraw();
    if (isCursor) {
      qv_kesp_SetCol(100, 200, 100, 0.75f);
    } else {
      qv_kesp_SetCol(180, 100, 0, 0.5f);
    }
    qv_kesp_Rect(x - 16, y - 16, 30, 30);
    if (mdAll > 0 && qv_kesp_MouseIn(x - 16, y - 16, 30, 30) != 0) KESP_MenuPos[kCursor] = i;

    qv_kesp_SetCol(255, 255, 255, 1);
    if (KESP_Font >= 1 && KESP_Font <= 99) {
      const int code = KESP_Username[i];
      const int frame = code < 0 || code >= kFirstHidden ? 0 : code;
      qv_kesp_DrawImg(KESP_Font, x + 8, y - 8, frame);
    }

    if (isCursor) {
      qv_kesp_SetRot(90);
      qv_kesp_Text(x, y - 60, String(">"), 1, 1, 0, 0);
      qv_kesp_Text(x, y + 60, String("<"), 1, 1, 0, 0);
      if (mdAll > 0 && kdis[kLatchKeys] == 0) {
        if (qv_kesp_MouseIn_Centered(x - 8, y - 60, 64, 40) != 0) upArrow = true;
        if (qv_kesp_MouseIn_Centered(x - 8, y + 60, 64, 40) != 0) downArrow = true;
      }
      qv_kesp_SetRot(0);
    }
  }
}

// Steps the cursor's cell through the character set, repeating while held.
void cycle_character(bool up, bool down) {
  kdis[kRepeatCountdown] = kdis[kRepeatCountdown] > 1 ? kdis[kRepeatCountdown] - 1 : 0;
  if (!up && !down) {
    kdis[kRepeatCountdown] = 0;
    kdis[kRepeatInterval] = kFirstRepeat;
    return;
  }
  if (kdis[kRepeatCountdown] != 0) return;
  const int cell = KESP_MenuPos[kCursor];
  // Down wins when both are held.
  KESP_Username[cell] = down ? step_down(KESP_Username[cell]) : step_up(KESP_Username[cell]);
  kdis[kRepeatCountdown] = kdis[kRepeatInterval];
  const int next = kdis[kRepeatInterval] - kRepeatShrink;
  kdis[kRepeatInterval] = next > kFastestRepeat ? next : kFastestRepeat;
  qv_kesp_PlaySFX(kSoundMove);
}

// Left, right, delete and advance, at most one per fresh press.
void move_cursor() {
  if (kdis[kLatchKeys] != 0) return;
  int& cursor = KESP_MenuPos[kCursor];
  if (held(kControlLeft)) {
    cursor = cursor > 0 ? cursor - 1 : kLastCell;
  } else if (held(kControlRight)) {
    cursor = cursor < kLastCell ? cursor + 1 : 0;
  } else if (held(kControlDelete)) {
    KESP_Username[cursor] = kSpace;
    if (cursor > 0) cursor -= 1;
  } else if (held(kControlAdvance) && !qv_input_KeyDown(kKeyEnter)) {
    // Advancing onto a blank cell copies the letter, so a run of one letter is typed by
    // advancing.
    const int from = cursor;
    if (cursor < kLastCell) cursor += 1;
    if (KESP_Username[cursor] == kSpace) KESP_Username[cursor] = KESP_Username[from];
  } else {
    return;
  }
  kdis[kLatchKeys] = 1;
  qv_kesp_PlaySFX(kSoundMove);
}

}  // namespace

// ---------------------------------------------------------------------------
// Public functions
// ---------------------------------------------------------------------------

// One update of the screen.
int qv_kesp_EnterName() {
  const int t = qv_app_Millisecs();
  const float tf = static_cast<float>(t);
  const float cx0 = static_cast<float>(jscrw / 2);
  const float cy0 = static_cast<float>(jscrh / 2);

  qv_kesp_BGRot(tf / 64, 1, 0.4f);
  float offset = std::fmod(tf / 64, 64.0f);
  if (offset < 0) offset += 64;
  draw_page_tiles(-1, 14, offset);

  bool anyHeld = false;
  for (int control : {kControlAdvance, kControlDelete, kControlHold, kControlFinishA,
                      kControlFinishB, kControlUp, kControlLeft, kControlRight, kControlDown}) {
    if (held(control)) anyHeld = true;
  }
  if (!anyHeld) kdis[kLatchKeys] = 0;

  qv_kesp_SetSize(1.25f, 1.25f);
  qv_kesp_Text(cx0, cy0 - 128, String("Enter Your Name"), 1, 1, 0, 0);
  qv_kesp_ResetDraw();

  bool upArrow = false, downArrow = false;
  draw_cells(cx0, cy0, upArrow, downArrow);

  cycle_character(held(kControlUp) || upArrow, held(kControlDown) || downArrow);
  move_cursor();

  // The finish button, with the icon of its key alternating between pad and keyboard.
  qv_kesp_ResetDraw();
  qv_kesp_SetSize(0.75f, 0.75f);
  const bool finishTouched =
      qv_kesp_Button(kIcons, kFinishX, kFinishY, kFrameFinish) != 0 && mdAll > 0;
  KeyPadMouse = t % kIconPeriod < kIconPeriod / 2 ? 1 : 0;
  qv_kesp_SetSize(0.5f, 0.5f);
  qv_kesp_Text(kFinishX, 84, String("Finish"), 1, 1, 0, 0);
  const Char escape[] = {kIconEscape, 'I'};
  qv_kesp_Text(kFinishX, 66, String(escape, 2), 1, 1, 0, 0);
  qv_kesp_ResetDraw();

  if (kdis[kLatchKeys] == 0 && (held(kControlFinishA) || held(kControlFinishB) ||
                                qv_input_KeyDown(kKeyEnter) || finishTouched)) {
    KESP_ForceSend = 1;
    KESP_OptCred = 0;
    qv_kesp_PlaySFX(kSoundAct);
    qv_kesp_LockKeys();
    qv_kesp_Save();
  }
  return 0;
}
