// Controls: keyboard and pads into the five control blocks, the questions asked of them,
// the pointer tests and the release latches.
#include "toolkit/controls.h"

#include <cmath>  // std::fabs, std::sqrt

#include "framework/input.h"  // held keys, pad buttons and sticks
#include "toolkit/draw.h"     // qv_kesp_DrawImg for the drawn buttons
#include "toolkit/state.h"    // KESP_Control, KESP_Touch, latches, settings

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

namespace {

constexpr int kBlockSize = 100;  // floats per control block
constexpr int kBlocks = 5;       // keyboard, pads 0..3
constexpr int kPads = 4;

// Slots of a block.
constexpr int kUp = 0;
constexpr int kLeft = 3;
constexpr int kRight = 5;
constexpr int kDown = 8;
constexpr int kFirstButton = 10;  // action buttons 1..6 at 10..15
constexpr int kButtons = 6;
constexpr int kBack = 20;
constexpr int kStickX = 21;  // smoothed stick, -1..1
constexpr int kStickY = 22;
constexpr int kRightX = 31;  // a pad's right stick, 0 inside the dead zone
constexpr int kRightY = 32;
constexpr int kPadSlots = 33;  // slots 0..32 are cleared for a disabled pad

// The control that stands for back in qv_kesp_PlayKey.
constexpr int kBackControl = 99;

// Stick magnitude below which a stick is at rest and above which it counts as a
// direction; single precision, like the values compared with it.
constexpr float kDeadZone = 0.3f;
// Smoothed-stick step per update: a held key pushes by kRamp, a released one eases back
// by kDecay, so full deflection takes three updates and rest four.
constexpr float kRamp = 0.4f;
constexpr float kDecay = 0.25f;

// Floats of one finger slot in KESP_Touch: down, x, y.
constexpr int kFingers = 10;
constexpr int kFingerStride = 10;

constexpr int kLatches = 50;

// Keyboard key codes per control; 0 ends a list.
constexpr int kKeysUp[] = {38, 87, 104, 0};
constexpr int kKeysDown[] = {40, 83, 98, 101, 0};
constexpr int kKeysLeft[] = {37, 65, 100, 0};
constexpr int kKeysRight[] = {39, 68, 102, 0};
constexpr int kKeysButton[kButtons][5] = {
    {90, 74, 32, 13, 0}, {88, 75, 17, 0}, {67, 76, 16, 0}, {86, 73, 0}, {66, 85, 0}, {78, 79, 0},
};
constexpr int kKeysBack[] = {27, 192, 46, 8, 0};

// Pad button numbers per control.
constexpr int kPadUp = 9;
constexpr int kPadDown = 11;
constexpr int kPadLeft = 8;
constexpr int kPadRight = 10;
constexpr int kPadBack[] = {6, 7, 14};

// KESP_Set slots that invert a pad stick's y when 1.
constexpr int kSetInvertLeft = 11;
constexpr int kSetInvertRight = 12;

// ---------------------------------------------------------------------------
// Internal helpers
// ---------------------------------------------------------------------------

// True when any key of a 0-terminated list is held.
bool any_key(const int* keys) {
  for (; *keys != 0; ++keys) {
    if (qv_input_KeyDown(*keys)) return true;
  }
  return false;
}

float clamp_unit(float v) {
  return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
}

// Moves a smoothed stick value kDecay towards 0, stopping at 0.
float decay(float v) {
  if (v > 0) return v - kDecay < 0 ? 0.0f : v - kDecay;
  if (v < 0) return v + kDecay > 0 ? 0.0f : v + kDecay;
  return v;
}

// Fills one block: the keyboard (pad -1) or pad 0..3.
void fill_block(int pad) {
  const int base = (pad + 1) * kBlockSize;
  float* b = &KESP_Control[base];
  for (int s : {kUp, kLeft, kRight, kDown, kBack, kRightX, kRightY}) b[s] = 0;
  for (int i = 0; i < kButtons; ++i) b[kFirstButton + i] = 0;

  bool up, down, left, right;
  float lx = 0, ly = 0;
  if (pad < 0) {
    up = any_key(kKeysUp);
    down = any_key(kKeysDown);
    left = any_key(kKeysLeft);
    right = any_key(kKeysRight);
    for (int i = 0; i < kButtons; ++i) {
      if (any_key(kKeysButton[i])) b[kFirstButton + i] = 1;
    }
    if (any_key(kKeysBack)) b[kBack] = 1;
  } else {
    up = qv_input_JoyDown(kPadUp, pad);
    down = qv_input_JoyDown(kPadDown, pad);
    left = qv_input_JoyDown(kPadLeft, pad);
    right = qv_input_JoyDown(kPadRight, pad);
    for (int i = 0; i < kButtons; ++i) {
      if (qv_input_JoyDown(i, pad)) b[kFirstButton + i] = 1;
    }
    for (int button : kPadBack) {
      if (qv_input_JoyDown(button, pad)) b[kBack] = 1;
    }

    const float rx = qv_input_JoyX(1, pad);
    float ry = qv_input_JoyY(1, pad);
    if (KESP_Set[kSetInvertRight] == 1) ry = -ry;
    if (std::fabs(rx) > kDeadZone || std::fabs(ry) > kDeadZone) {
      b[kRightX] = rx;
      b[kRightY] = ry;
    }
    lx = qv_input_JoyX(0, pad);
    ly = qv_input_JoyY(0, pad);
    if (KESP_Set[kSetInvertLeft] == 1) ly = -ly;
    if (std::fabs(lx) < kDeadZone && std::fabs(ly) < kDeadZone) lx = ly = 0;
  }

  if (!left && !right && lx == 0) b[kStickX] = decay(b[kStickX]);
  if (!up && !down && ly == 0) b[kStickY] = decay(b[kStickY]);

  if (left) b[kStickX] -= kRamp;
  if (right) b[kStickX] += kRamp;
  if (up) b[kStickY] -= kRamp;
  if (down) b[kStickY] += kRamp;
  b[kStickX] = clamp_unit(b[kStickX]);
  b[kStickY] = clamp_unit(b[kStickY]);

  // A stick out of its dead zone overrides the keys' ramp.
  if (std::fabs(lx) >= kDeadZone || std::fabs(ly) >= kDeadZone) {
    b[kStickX] = lx;
    b[kStickY] = ly;
  }

  if (up || ly < -kDeadZone) b[kUp] = 1;
  if (left || lx < -kDeadZone) b[kLeft] = 1;
  if (right || lx > kDeadZone) b[kRight] = 1;
  if (down || ly > kDeadZone) b[kDown] = 1;

  if (pad >= 0 && Joy_Disable[pad] == 1) {
    for (int s = 0; s < kPadSlots; ++s) b[s] = 0;
  }
}

// The block a device reads: -1 the keyboard, or pad 0's merged block while mixing;
// 0..3 that pad's block; -1 for any other device.
int device_block(int device) {
  if (device == -1) return KESP_MixControls == 1 ? 1 : 0;
  if (device >= 0 && device < kPads) return device + 1;
  return -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Public functions
// ---------------------------------------------------------------------------

// Fills the blocks in the order keyboard, pads 0..3, then merges the keyboard into pad 0.
int qv_kesp_DoControls() {
  for (int pad = -1; pad < kPads; ++pad) fill_block(pad);
  if (KESP_MixControls == 1) {
    for (int s = 0; s < kBlockSize; ++s) KESP_Control[kBlockSize + s] += KESP_Control[s];
    KESP_Control[kBlockSize + kStickX] = clamp_unit(KESP_Control[kBlockSize + kStickX]);
    KESP_Control[kBlockSize + kStickY] = clamp_unit(KESP_Control[kBlockSize + kStickY]);
  }
  return 0;
}

// A slot's value for a device; controls outside 0..99 read 0.
float qv_kesp_PlayKey(int control, int device) {
  if (control == kBackControl) control = kBack;
  if (control < 0 || control >= kBlockSize) return 0;
  if (device == -2) {
    float sum = 0;
    for (int block = 0; block < kBlocks; ++block) sum += KESP_Control[block * kBlockSize + control];
    return sum;
  }
  if (device == -3) return KESP_Control[control];
  const int block = device_block(device);
  return block < 0 ? 0 : KESP_Control[block * kBlockSize + control];
}

// The device's stick x; the pointer's virtual stick for devices -1 and 0 while it is down.
float qv_kesp_ControlX(int device, int stick) {
  if (mdAll >= 1 && (device == -1 || device == 0)) return mPadx;
  const int block = device_block(device);
  if (block < 0) return 0;
  return KESP_Control[block * kBlockSize + (stick == 1 ? kRightX : kStickX)];
}

// Tests the ten finger slots, edges included.
int qv_kesp_MouseIn(float x, float y, float width, float height) {
  for (int i = 0; i < kFingers; ++i) {
    const int f = i * kFingerStride;
    if (KESP_Touch[f] == 0) continue;
    const float tx = KESP_Touch[f + 1], ty = KESP_Touch[f + 2];
    if (tx >= x && tx <= x + width && ty >= y && ty <= y + height) return 1;
  }
  return 0;
}

// The box of that size centred on (x, y).
int qv_kesp_MouseIn_Centered(float x, float y, float width, float height) {
  return qv_kesp_MouseIn(x - width * 0.5f, y - height * 0.5f, width, height);
}

// Distance test against the ten finger slots.
int qv_kesp_MouseIn_Radius(float x, float y, float radius) {
  for (int i = 0; i < kFingers; ++i) {
    const int f = i * kFingerStride;
    if (KESP_Touch[f] == 0) continue;
    const float dx = KESP_Touch[f + 1] - x, dy = KESP_Touch[f + 2] - y;
    if (std::sqrt(dx * dx + dy * dy) <= radius) return 1;
  }
  return 0;
}

// The box is square, the frame's width scaled by the pen's scales.
int qv_kesp_Button(int slot, float x, float y, int frame) {
  if (slot < 1 || slot > 99) return 0;
  qv_kesp_DrawImg(slot, x, y, frame);
  const float w = KESP_ImgW[slot];
  return qv_kesp_MouseIn_Centered(x, y, w * KESP_DrawStyle[4], w * KESP_DrawStyle[5]);
}

// Sets all 50 key latches and all 50 pointer latches.
int qv_kesp_LockKeys() {
  for (int i = 0; i < kLatches; ++i) {
    kdis[i] = 1;
    mdis[i] = 1;
  }
  return 0;
}

// Pad unless a keyboard action button 1..4 is held; the pointer wins while down.
int qv_kesp_GuessControlMethod() {
  KeyPadMouse = 1;
  for (int s = kFirstButton; s <= kFirstButton + 3; ++s) {
    if (KESP_Control[s] != 0) KeyPadMouse = 0;
  }
  if (mdAll > 0) KeyPadMouse = 2;
  return 0;
}
