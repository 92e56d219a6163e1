// The pause overlay and its toy.
#include "toolkit/pause.h"

#include <cmath>  // sin, cos, atan2, fmod

#include "framework/app.h"     // qv_app_Millisecs
#include "runtime/numbers.h"   // qv_random_Rnd
#include "toolkit/controls.h"  // qv_kesp_PlayKey, pointer tests, qv_kesp_LockKeys
#include "toolkit/draw.h"      // draw records and the pen
#include "toolkit/sound.h"     // effects and the music pause
#include "toolkit/state.h"     // the toolkit's globals
#include "toolkit/text.h"      // qv_kesp_Text

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

namespace {

constexpr float kDegreesToRadians = 0.017453292519943295f;

// Controls (summed over every device).
constexpr int kAllDevices = -2;
constexpr int kControlUp = 0;
constexpr int kControlDown = 8;
constexpr int kControlActionA = 10;
constexpr int kControlActionB = 11;
constexpr int kControlBack = 20;
constexpr int kStickX = 21;

// Latches used here.
constexpr int kLatchMenuKey = 20;
constexpr int kLatchNavigation = 1;
constexpr int kLatchCorner = 0;

// KESP_MenuPos slots of the overlay.
constexpr int kSelected = 40;
constexpr int kColumnX = 41;
constexpr int kIdle = 42;
constexpr int kCogAngle = 43;

// Buttons: 0 end round, 1 resume, 2 options; the column slides between these x.
constexpr int kButtonEnd = 0;
constexpr int kButtonResume = 1;
constexpr int kButtonOptions = 2;
constexpr int kColumnHidden = -64;
constexpr int kColumnShown = 64;
constexpr int kSlideIn = 8;
constexpr int kSlideOut = 4;
constexpr int kButtonSpacing = 128;
// The banner's reason for a round ended from the overlay ("Quit" "Game").
constexpr int kReasonQuit = 2;
// The column slides in for kIdleSlideIn idle updates, stands until kIdleSlideOut, then
// slides out; the idle counter stops at kIdleMax.
constexpr int kIdleSlideIn = 29;
constexpr int kIdleSlideOut = 580;
constexpr int kIdleMax = 600;

// Images and frames.
constexpr int kIcons = 90;
constexpr int kCircle = 91;
constexpr int kFramePause = 0;
constexpr int kFrameEnd = 1;
constexpr int kFrameResume = 3;
constexpr int kFrameRing = 6;
constexpr int kFrameCogBack = 12;
constexpr int kFrameCogMiddle = 13;
constexpr int kFrameCogFront = 14;
constexpr int kFrameSwirlA = 1;
constexpr int kFrameSwirlB = 2;

// Sounds: a move or a ball contact, and a button that acts.
constexpr int kSoundMove = 98;
constexpr int kSoundAct = 99;

// The pause button in the top-left corner and the touch radius that counts as it.
constexpr float kPauseButtonAt = 24;
constexpr float kCornerRadius = 48;
constexpr int kTouchSlots = 10;

// The toy: the ring's radius, the field's margin outside the screen, the paddle of 33
// segments one degree apart, and the contact box half-size.
constexpr float kRingRadius = 196;
constexpr float kToyOffsetX = 256;
constexpr float kFieldMargin = 32;
constexpr int kHalfPaddle = 16;
constexpr float kContactReach = 10;
constexpr float kServeBase = 3;
constexpr float kBaseStep = 0.1f;
constexpr float kCooldown = 20;
constexpr float kMaxTurn = 4;
constexpr float kTurnDrag = 0.02f;
// Hits beyond this are counted but not recorded, which keeps every record inside the
// 5200-float table (the last record ends at float 4507).
constexpr int kMaxRecordedHit = 899;

// Toy entries.
constexpr int kPaddle = 0;
constexpr int kBallX = 1;
constexpr int kBallY = 2;
constexpr int kVelX = 3;
constexpr int kVelY = 4;
constexpr int kBase = 5;
constexpr int kContact = 6;
constexpr int kTurn = 7;
constexpr int kHits = 8;
constexpr int kBest = 9;

// ---------------------------------------------------------------------------
// Internal helpers
// ---------------------------------------------------------------------------

float sin_deg(float degrees) {
  return std::sin(degrees * kDegreesToRadians);
}

float cos_deg(float degrees) {
  return std::cos(degrees * kDegreesToRadians);
}

bool held(int control) {
  return qv_kesp_PlayKey(control, kAllDevices) != 0;
}

// The first record index of hit k.
int hit_record(int k) {
  return 5 * k + 10;
}

// The toy's centre.
float toy_x() {
  return static_cast<float>(jscrw) - kToyOffsetX;
}
float toy_y() {
  return static_cast<float>(jscrh) * 0.5f;
}

// The point of the ring at an angle: 0 is straight up, angles grow clockwise.
float ring_x(float degrees) {
  return toy_x() + kRingRadius * sin_deg(degrees);
}
float ring_y(float degrees) {
  return toy_y() - kRingRadius * cos_deg(degrees);
}

// Whether a finger that is down lies within the corner radius of (0, 0).
bool corner_touched() {
  for (int i = 0; i < kTouchSlots; ++i) {
    const float* slot = KESP_Touch.Data() + 10 * i;
    if (slot[0] == 0) continue;
    if (std::sqrt(slot[1] * slot[1] + slot[2] * slot[2]) <= kCornerRadius) return true;
  }
  return false;
}

// The swirl behind the toy: three rings turning at different rates.
void draw_swirl(float t) {
  qv_kesp_ResetDraw();
  qv_kesp_SetCol(255, 255, 255, 0.2f);
  const float cx = toy_x(), cy = toy_y();
  qv_kesp_SetSize(1, 1);
  qv_kesp_SetRot(t / 48);
  qv_kesp_DrawImg(kCircle, cx, cy, kFrameSwirlA);
  qv_kesp_SetSize(1.5f, 1.5f);
  qv_kesp_SetRot(-t / 51);
  qv_kesp_DrawImg(kCircle, cx, cy, kFrameSwirlB);
  qv_kesp_SetSize(2, 2);
  qv_kesp_SetRot(t / 62);
  qv_kesp_DrawImg(kCircle, cx, cy, kFrameSwirlA);
}

// A new ball from the centre in a random direction at speed 1..2.5; ends the rally.
void serve() {
  float* toy = paused.Data();
  toy[kBase] = kServeBase;
  toy[kBallX] = static_cast<float>(jscrw) - kToyOffsetX;
  toy[kBallY] = static_cast<float>(jscrh / 2);
  const float direction = 360 * qv_random_Rnd();
  const float speed = 1 + 1.5f * qv_random_Rnd();
  toy[kVelX] = sin_deg(direction) * speed;
  toy[kVelY] = -cos_deg(direction) * speed;
  if (toy[kHits] > toy[kBest]) toy[kBest] = toy[kHits];
  toy[kHits] = 0;
}

// One contact of the ball with a paddle segment: a bounce toward the centre unless the
// ball touched the paddle within the last 20 updates.
void contact() {
  float* toy = paused.Data();
  const float r = qv_random_Rnd();
  if (toy[kContact] < 1) {
    const float speed = (toy[kBase] - 1.5f) + 1.5f * r;
    qv_kesp_PlaySFX(kSoundMove);
    const float direction = toy[kPaddle] + 180;
    toy[kVelX] = sin_deg(direction) * speed;
    toy[kVelY] = -cos_deg(direction) * speed;
    toy[kBase] += kBaseStep;
    toy[kHits] += 1;
    const int hits = static_cast<int>(toy[kHits]);
    if (hits <= kMaxRecordedHit) {
      const int at = hit_record(hits);
      toy[at] = std::atan2(toy[kBallX] - toy_x(), toy_y() - toy[kBallY]) / kDegreesToRadians;
      toy[at + 1] = 0.5f + qv_random_Rnd();
      toy[at + 2] = 20.0f * static_cast<float>(hits);
    }
  }
  toy[kContact] = kCooldown;
}

// The ball-and-paddle toy: steering, serve, paddle and contacts, ball, hit chain.
void run_toy(int t) {
  float* toy = paused.Data();
  qv_kesp_ResetDraw();

  float u;
  if (mdAll > 0) {
    u = mPadx;
  } else {
    u = KESP_Control[(KESP_MixControls == 1 ? 100 : 0) + kStickX];
  }

  // The turning speed only drives the chain's drift; the paddle follows u directly.
  float turn = toy[kTurn] + u * 0.25f;
  if (turn > 0) {
    turn = turn > kTurnDrag ? turn - kTurnDrag : 0;
  } else if (turn < 0) {
    turn = turn < -kTurnDrag ? turn + kTurnDrag : 0;
  }
  if (turn < -kMaxTurn) turn = -kMaxTurn;
  if (turn > kMaxTurn) turn = kMaxTurn;
  toy[kTurn] = turn;
  toy[kPaddle] = std::fmod(toy[kPaddle] + u * 4, 360.0f);

  qv_kesp_SetCol(100, 255, 100, 1);

  const float bx = toy[kBallX], by = toy[kBallY];
  const float w = static_cast<float>(jscrw), h = static_cast<float>(jscrh);
  if (bx < -kFieldMargin || by < -kFieldMargin || bx > w + kFieldMargin || by > h + kFieldMargin ||
      (bx == 0 && by == 0)) {
    serve();
  }

  for (int i = -kHalfPaddle; i <= kHalfPaddle; ++i) {
    const float a = static_cast<float>(i) + toy[kPaddle];
    const float px = ring_x(a), py = ring_y(a);
    qv_kesp_Rect(px - 4, py - 4, 9, 9);
    if (std::fabs(px - toy[kBallX]) < kContactReach &&
        std::fabs(py - toy[kBallY]) < kContactReach) {
      contact();
    }
  }

  toy[kBallX] += toy[kVelX];
  toy[kBallY] += toy[kVelY];
  if (toy[kContact] < 1) {
    toy[kContact] = -1;
  } else {
    toy[kContact] -= 1;
  }
  qv_kesp_Rect(toy[kBallX] - 6, toy[kBallY] - 6, 13, 13);

  // The hit chain: a line from the centre through the ring point of every recorded hit,
  // each hit's angle drifting with the paddle's turning speed.
  float qx = toy_x(), qy = toy_y();
  const int hits = static_cast<int>(toy[kHits]);
  for (int k = 1; k <= hits && k <= kMaxRecordedHit; ++k) {
    const int at = hit_record(k);
    qv_kesp_InkRot(static_cast<float>(t / 24) + toy[at + 2], 1, 1);
    const float rx = ring_x(toy[at]), ry = ring_y(toy[at]);
    qv_kesp_Line(qx, qy, rx, ry);
    qx = rx;
    qy = ry;
    toy[at] += toy[at + 1] * toy[kTurn] * 0.05f;
  }

  qv_kesp_ResetDraw();
  qv_kesp_SetSize(0.5f, 0.5f);
  if (KESP_Font != 0) {
    const String score = String(hits) + String(":") + String(static_cast<int>(toy[kBest]));
    qv_kesp_Text(w - 8, h - 8, score, 2, 2, 0, 0);
  }
}

// Every transition of the overlay: all latches locked and the activate sound.
void act() {
  qv_kesp_LockKeys();
  qv_kesp_PlaySFX(kSoundAct);
}

}  // namespace

// ---------------------------------------------------------------------------
// Public functions
// ---------------------------------------------------------------------------

// Pause control: the menu key toggles, the banner forbids, the overlay runs while
// paused, and the pause button and the corner touch while not.
int qv_kesp_InGame() {
  if (!held(kControlBack)) {
    kdis[kLatchMenuKey] = 0;
  } else if (kdis[kLatchMenuKey] == 0) {
    KESP_Paused = 1 - KESP_Paused;
    kdis[kLatchMenuKey] = 1;
    if (KESP_Paused == 1 && KESP_MusicPlaying == 1) qv_kesp_PauseTune();
    if (KESP_Paused == 0 && KESP_MusicPlaying == 2) qv_kesp_ResumeTune();
    qv_kesp_LockKeys();
  }

  if (KESP_EndofGame > 0) {
    KESP_Paused = 0;
  } else if (KESP_Paused == 1) {
    qv_kesp_Pause_Menu();
    if (KESP_Paused != 0) return 0;
  }

  KESP_MenuPos[kColumnX] = kColumnHidden;
  KESP_MenuPos[kIdle] = 0;
  for (int entry : {kPaddle, kBallX, kBallY, kHits, kBest}) paused[entry] = 0;

  qv_kesp_ResetDraw();
  qv_kesp_SetSize(0.4f, 0.4f);
  qv_kesp_Alpha(KeyPadMouse == 2 ? 0.5f : 0.1f);
  if (KESP_ScreenshotMode == 0)
    qv_kesp_DrawImg(kIcons, kPauseButtonAt, kPauseButtonAt, kFramePause);

  // The corner touch is tested even while the banner runs; the banner clears the pause
  // again at the next update.
  if (corner_touched() && mdis[kLatchCorner] == 0) {
    KESP_Paused = 1;
    mdis[kLatchCorner] = 1;
    qv_kesp_LockKeys();
    if (KESP_MusicPlaying == 1) qv_kesp_PauseTune();
  }
  return 0;
}

// One update of the overlay.
int qv_kesp_Pause_Menu() {
  const int t = qv_app_Millisecs();
  const float tf = static_cast<float>(t);

  draw_swirl(tf);

  qv_kesp_ResetDraw();
  if (KESP_Font != 0) {
    const float x = toy_x() + 64 * sin_deg(static_cast<float>(t / 40));
    const float y = toy_y() - 32 * cos_deg(static_cast<float>(t / 30));
    qv_kesp_Text(x, y, String("Paused"), 1, 1, tf * 0.25f, 16);
  }

  run_toy(t);

  // The button column.
  qv_kesp_ResetDraw();
  qv_kesp_SetSize(0.75f, 0.75f);
  const float x = static_cast<float>(KESP_MenuPos[kColumnX]);
  const float ym = static_cast<float>(jscrh / 2);
  const float spacing = kButtonSpacing;
  const int endTouched = qv_kesp_Button(kIcons, x, ym - spacing, kFrameEnd);
  const int resumeTouched = qv_kesp_Button(kIcons, x, ym, kFrameResume);
  if (KESP_MenuPos[kSelected] == kButtonOptions) {
    KESP_MenuPos[kCogAngle] = (KESP_MenuPos[kCogAngle] + 1) % 360;
  }
  const float cog = static_cast<float>(KESP_MenuPos[kCogAngle]);
  qv_kesp_SetRot(cog);
  qv_kesp_DrawImg(kIcons, x, ym + spacing, kFrameCogMiddle);
  qv_kesp_SetRot(-2 * cog);
  const int optionsTouched = qv_kesp_Button(kIcons, x, ym + spacing, kFrameCogBack);
  qv_kesp_SetRot(4 * cog);
  qv_kesp_DrawImg(kIcons, x, ym + spacing, kFrameCogFront);
  qv_kesp_SetRot(0);
  qv_kesp_SetSize(1.025f, 1.025f);
  qv_kesp_Alpha(0.5f);
  qv_kesp_DrawImg(kIcons, x, ym + static_cast<float>(KESP_MenuPos[kSelected] - 1) * spacing,
                  kFrameRing);
  qv_kesp_ResetDraw();

  // Keys: a move sets the navigation latch, so a move and an action never share an
  // update.
  const bool up = held(kControlUp), down = held(kControlDown);
  const bool action = held(kControlActionA) || held(kControlActionB);
  if (!up && !down && !action) kdis[kLatchNavigation] = 0;
  if (up && KESP_MenuPos[kSelected] > 0 && kdis[kLatchNavigation] == 0) {
    kdis[kLatchNavigation] = 1;
    KESP_MenuPos[kSelected] -= 1;
    KESP_MenuPos[kIdle] = 0;
    qv_kesp_PlaySFX(kSoundMove);
  }
  if (down && KESP_MenuPos[kSelected] < kButtonOptions && kdis[kLatchNavigation] == 0) {
    kdis[kLatchNavigation] = 1;
    KESP_MenuPos[kSelected] += 1;
    KESP_MenuPos[kIdle] = 0;
    qv_kesp_PlaySFX(kSoundMove);
  }
  const bool keyAction = action && kdis[kLatchNavigation] == 0;
  const int selected = KESP_MenuPos[kSelected];

  // A touch on a button acts at once, with no pointer latch.
  if (endTouched != 0 || (keyAction && selected == kButtonEnd)) {
    act();
    KESP_Paused = 0;
    qv_kesp_EndGame(kReasonQuit);  // a banner already running keeps its own reason
  }
  if (resumeTouched != 0 || (keyAction && selected == kButtonResume)) {
    act();
    KESP_Paused = 0;
    if (KESP_MusicPlaying == 2) qv_kesp_ResumeTune();
  }
  if (optionsTouched != 0 || (keyAction && selected == kButtonOptions)) {
    // The pause stays on, so the overlay is back when the options screen closes.
    act();
    KESP_OptCred = 1;
  }

  // The column slides in on a press or a move and out after a long idle spell.
  int column = KESP_MenuPos[kColumnX];
  int idle = KESP_MenuPos[kIdle];
  if (mdAll != 0) {
    idle = 0;
    column += kSlideIn;
  } else if (idle <= kIdleSlideIn) {
    column += kSlideIn;
  } else if (idle > kIdleSlideOut) {
    column -= kSlideOut;
  }
  if (column < kColumnHidden) column = kColumnHidden;
  if (column > kColumnShown) column = kColumnShown;
  KESP_MenuPos[kColumnX] = column;
  if (idle < kIdleMax) KESP_MenuPos[kIdle] = idle + 1;
  return 0;
}
