// The frame pipeline: the start of an update, the commit at its end, and the render that
// replays the committed draw list on the virtual screen.
#include "toolkit/frame.h"

#include <algorithm>  // std::copy of committed records
#include <cmath>      // fabsf, floorf

#include "framework/app.h"       // device size, clock
#include "framework/graphics.h"  // drawing calls of the replay
#include "framework/input.h"     // key hits, mouse, touches
#include "toolkit/controls.h"    // qv_kesp_DoControls
#include "toolkit/draw.h"        // record layout, qv_kesp_ResetDraw, qv_kesp_SetSize
#include "toolkit/particles.h"   // qv_kesp_DoParticles
#include "toolkit/sound.h"       // qv_kesp_UpdateVolumes
#include "toolkit/state.h"       // the toolkit's globals
#include "toolkit/text.h"        // qv_kesp_Text for the frame-rate line

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

namespace {

// Hot keys (Windows virtual-key codes).
constexpr int kKeyF1 = 112;
constexpr int kKeyF2 = 113;
constexpr int kKeyF4 = 115;
constexpr int kKeyF11 = 122;

// The left mouse button and the first touch finger in the key space.
constexpr int kKeyMouseLeft = 1;
constexpr int kKeyFirstTouch = 384;
constexpr int kFingers = 10;
constexpr int kCombined = 100;

// Position of a pointer that console mode hides, and of "no pointer" in mwx and mPadcx.
constexpr int kNoPointer = -100;

// Virtual pixels of drag for a full stick deflection, and how far the stick's centre
// follows a drag beyond it per update.
constexpr float kStickReach = 64;
constexpr int kStickFollow = 8;

// The clear colour moves this fraction of the way to its target per update.
constexpr float kClearEasing = 0.0625f;

// The clear rectangle overhangs the device by this many pixels on every side.
constexpr float kClearOverhang = 128;

// Image slots whose frame count a render raises to at least 1.
constexpr int kDrawSlots = 100;

// Slots of KESP_Set read here.
constexpr int kSetDebugMode = 22;
constexpr int kSetScreenshotMode = 23;
constexpr int kSetOverscan = 21;

// KESP_Data slots: rates published each second, the clock when each was taken, the
// counts since then, the totals since start, and the records of the last render.
constexpr int kDataUpdateRate = 1, kDataRenderRate = 2, kDataReplayed = 3;
constexpr int kDataUpdateClock = 6, kDataRenderClock = 7;
constexpr int kDataUpdateCount = 8, kDataRenderCount = 9;
constexpr int kDataUpdateTotal = 48, kDataRenderTotal = 49;

// The game mode of play (outside it there is no pause).
constexpr int kModeInGame = 10;

// Blend modes of the graphics context, and the record value that asks for additive.
constexpr int kBlendAlpha = 0;
constexpr int kBlendAdditive = 1;
constexpr float kRecordAdditive = 3;

// ---------------------------------------------------------------------------
// Internal helpers
// ---------------------------------------------------------------------------

// Counts one event into `count` and, once the clock is a second or more away from
// `taken` (either way), publishes the count into `rate` and starts again.
void count_rate(int rate, int count, int taken, int total) {
  const int now = qv_app_Millisecs();
  KESP_Data[total] += 1;
  KESP_Data[count] += 1;
  if (std::fabs(static_cast<float>(now) - KESP_Data[taken]) >= 1000) {
    KESP_Data[rate] = KESP_Data[count];
    KESP_Data[count] = 0;
    KESP_Data[taken] = static_cast<float>(now);
  }
}

// Samples the mouse and the touch fingers into KESP_Touch, in virtual pixels.
void sample_pointer() {
  // Before the first sized render there is no scale yet; device pixels are used as they
  // are rather than dividing by zero.
  const float scale = KESP_Scale > 0 ? KESP_Scale : 1.0f;
  float* touch = KESP_Touch.Data();
  touch[kCombined] = qv_input_KeyDown(kKeyMouseLeft) ? 1.0f : 0.0f;
  touch[kCombined + 1] = qv_input_MouseX() / scale;
  touch[kCombined + 2] = qv_input_MouseY() / scale;

  bool replaced = false;
  for (int finger = 0; finger < kFingers; ++finger) {
    float* slot = touch + finger * 10;
    const bool down = qv_input_KeyDown(kKeyFirstTouch + finger);
    slot[0] = 0;
    if (!down) continue;
    if (isOuya == 1) {
      // Console mode has no pointer: a finger is reported up and far off screen.
      slot[1] = slot[2] = kNoPointer;
      touch[kCombined] = 1;
      touch[kCombined + 1] = touch[kCombined + 2] = kNoPointer;
      continue;
    }
    slot[0] = 1;
    slot[1] = qv_input_TouchX(finger) / scale;
    slot[2] = qv_input_TouchY(finger) / scale;
    if (!replaced) {
      // The lowest-numbered finger that is down is the combined pointer.
      touch[kCombined] = 1;
      touch[kCombined + 1] = slot[1];
      touch[kCombined + 2] = slot[2];
      replaced = true;
    }
  }
  mdAll = static_cast<int>(touch[kCombined]);
  mx = static_cast<int>(touch[kCombined + 1]);
  my = static_cast<int>(touch[kCombined + 2]);
}

// One axis of the virtual stick: deflection -1..1 over kStickReach pixels of drag; a drag
// beyond it pulls the centre along by kStickFollow per update.
void stick_axis(int position, int& centre, float& deflection) {
  deflection = static_cast<float>(position - centre) / kStickReach;
  if (deflection < -1) {
    deflection = -1;
    centre -= kStickFollow;
  } else if (deflection > 1) {
    deflection = 1;
    centre += kStickFollow;
  }
}

// The virtual stick and the pointer's movement since the previous update.
void update_stick() {
  if (mdAll == 0) {
    mwx = mwy = kNoPointer;
    mPadcx = kNoPointer;
    mdis[0] = 0;
    return;
  }
  if (mPadcx == kNoPointer) {
    mPadcx = mx;
    mPadcy = my;
  }
  if (mPadcx > kNoPointer && KESP_AllowMouseControl == 1) {
    stick_axis(mx, mPadcx, mPadx);
    stick_axis(my, mPadcy, mPady);
  }
  if (mwx > kNoPointer) {
    msx = mx - mwx;
    msy = my - mwy;
  }
  mwx = mx;
  mwy = my;
}

// Frame f of an image's frames brought into range (negative remainders wrap).
int wrap_frame(int frame, int count) {
  int wrapped = frame % count;
  if (wrapped < 0) wrapped += count;
  return wrapped;
}

// Replays one image record; a slot without an image (a missing asset) draws nothing.
void replay_image(const float* record) {
  const int slot = static_cast<int>(std::floor(record[10]));
  if (slot < 0 || slot >= KESP_Img.Length()) return;
  c_Image* image = KESP_Img[slot];
  if (image == nullptr) return;
  const int frames = image->m_frames.Length();
  if (frames <= 0) return;
  const int frame = wrap_frame(static_cast<int>(std::floor(record[13])), frames);
  qv_graphics_DrawImage2(image, record[11], record[12], record[6], record[4], record[5], frame);
}

// Replays one record by its kind, in the record's colour and alpha.
void replay(const float* record) {
  qv_graphics_SetAlpha(record[0]);
  qv_graphics_SetColor(record[1], record[2], record[3]);
  const float kind = record[9];
  if (kind == kDrawKindImage) {
    replay_image(record);
  } else if (kind == kDrawKindRect) {
    qv_graphics_DrawRect(record[11], record[12], record[13], record[14]);
  } else if (kind == kDrawKindOval) {
    qv_graphics_DrawOval(record[11], record[12], record[13], record[14]);
  } else if (kind == kDrawKindTriangle) {
    Array<float> corners(6);
    for (int i = 0; i < 6; ++i) corners[i] = record[11 + i];
    qv_graphics_DrawPoly(corners);
  } else if (kind == kDrawKindLine) {
    qv_graphics_DrawLine(record[11], record[12], record[13], record[14]);
  } else if (kind == kDrawKindSkew) {
    // The skew replaces the overscan scale and offset until the next skew record.
    qv_graphics_SetMatrix(KESP_Scale, record[8], record[7], KESP_Scale, 0, 0);
  } else if (kind == kDrawKindBlend) {
    qv_graphics_SetBlend(kBlendAlpha);
    if (record[11] == kRecordAdditive) qv_graphics_SetBlend(kBlendAdditive);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Public functions
// ---------------------------------------------------------------------------

// The start of every update of the game.
int qv_kesp_UpdateWorld() {
  count_rate(kDataUpdateRate, kDataUpdateCount, kDataUpdateClock, kDataUpdateTotal);

  if (KESP_GameMode != kModeInGame) {
    KESP_Paused = 0;
    KESP_MenuPos[40] = 1;
  }

  if (qv_input_KeyHit(kKeyF1) > 0) {
    KESP_DebugMode = 1 - KESP_DebugMode;
    KESP_Set[kSetDebugMode] = KESP_DebugMode;
  }
  if (qv_input_KeyHit(kKeyF2) > 0) {
    KESP_ScreenshotMode = 1 - KESP_ScreenshotMode;
    KESP_Set[kSetScreenshotMode] = KESP_ScreenshotMode;
  }
  if (qv_input_KeyHit(kKeyF11) > 0) qv_kesp_FullscreenFlip();
  if (qv_input_KeyHit(kKeyF4) > 0) qvError(String());  // ends the program with exit code 0

  float* style = KESP_DrawStyle.Data();
  for (int channel = 11; channel <= 13; ++channel) {
    style[channel] = style[channel] - (style[channel] - style[channel + 4]) * kClearEasing;
  }

  sample_pointer();
  update_stick();
  qv_kesp_DoControls();
  qv_kesp_UpdateVolumes();
  return 0;
}

// The end of every update: a list of 16 or more records replaces the committed one.
int qv_kesp_Buffer() {
  qv_kesp_DoParticles();

  if (KESP_DebugMode == 1) {
    qv_kesp_ResetDraw();
    qv_kesp_SetSize(0.5f, 0.5f);
    if (KESP_Font != 0) {
      const String line = String("Update ") + String(static_cast<int>(KESP_Data[kDataUpdateRate])) +
                          String(" - Render ") +
                          String(static_cast<int>(KESP_Data[kDataRenderRate])) + String(" (") +
                          String(static_cast<int>(KESP_Data[kDataReplayed])) + String(" sprites)");
      qv_kesp_Text(16, static_cast<float>(jscrh - 32), line, 0, 0, 0, 0);
    }
  }

  if (Sprtup >= kMinCommitRecords) {
    const float* from = KESP_Draw.Data();
    std::copy(from, from + Sprtup * kDrawRecordFloats, KESP_Buffer.Data());
    Bufferup = Sprtup;
    Sprtup = 0;
  }
  return 0;
}

// The game's whole render event.
int qv_kesp_RenderWorld() {
  KESP_Orientation = jscrw < jscrh ? 1 : 0;
  for (int slot = 0; slot < kDrawSlots; ++slot) {
    if (KESP_ImgD[slot] <= 0) KESP_ImgD[slot] = 1;
  }
  if (Bufferup > kMaxReplayRecords) Bufferup = kMaxReplayRecords;
  count_rate(kDataRenderRate, kDataRenderCount, kDataRenderClock, kDataRenderTotal);

  const int width = qv_app_DeviceWidth();
  const int height = qv_app_DeviceHeight();
  RealW = WRealW = width;
  RealH = WRealH = height;
  // A minimised window (a side of 0) still renders; it keeps the last scale and size.
  if (width > 0 && height > 0) {
    const float target = static_cast<float>(KESP_TargetSize);
    const float byWidth = static_cast<float>(width) / target;
    const float byHeight = static_cast<float>(height) / target;
    KESP_Scale = byWidth > byHeight ? byWidth : byHeight;
    jscrw = static_cast<int>(static_cast<float>(width) / KESP_Scale);
    jscrh = static_cast<int>(static_cast<float>(height) / KESP_Scale);
  }

  // Clear: a rectangle over the whole device in device pixels (the matrix is the
  // identity), so a clear alpha below 1 leaves a fading trail of earlier frames.
  const float* style = KESP_DrawStyle.Data();
  if (KESP_Paused == 1) {
    qv_graphics_SetColor(0, 0, 0);
    qv_graphics_SetAlpha(1);
  } else {
    qv_graphics_SetColor(style[11], style[12], style[13]);
    qv_graphics_SetAlpha(style[14]);
  }
  qv_graphics_DrawRect(-kClearOverhang, -kClearOverhang,
                       static_cast<float>(width) + 2 * kClearOverhang,
                       static_cast<float>(height) + 2 * kClearOverhang);

  // Overscan 0..10 shrinks the picture and centres it.
  const float overscanSetting = static_cast<float>(KESP_Set[kSetOverscan]);
  const float scale = (1 - 2 * overscanSetting / 101) * KESP_Scale;
  qv_graphics_SetMatrix(scale, 0, 0, scale, 0, 0);
  const float offsetY =
      width > 0 ? 10 * overscanSetting * static_cast<float>(height) / static_cast<float>(width) : 0;
  qv_graphics_Translate(10 * overscanSetting, offsetY);

  qv_graphics_SetBlend(kBlendAlpha);
  const float* records = KESP_Buffer.Data();
  for (int n = 0; n < Bufferup; ++n) replay(records + n * kDrawRecordFloats);

  qv_kesp_ResetDraw();
  KESP_Data[kDataReplayed] = static_cast<float>(Bufferup);

  KESP_ScrollX = (scrx - aimx) / KESP_ScrollSpeedX;
  scrx = scrx - KESP_ScrollX;
  KESP_ScrollY = (scry - aimy) / KESP_ScrollSpeedY;
  scry = scry - KESP_ScrollY;
  return 0;
}
