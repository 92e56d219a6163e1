// Controls: the keyboard and pad tables, stick dead zones, decay and ramp, stick over keys,
// disabled pads, mixing, the device questions, the pointer tests and the latches.
#include "toolkit/controls.h"

#include <gtest/gtest.h>

#include "framework/app.h"
#include "framework/input.h"
#include "support/gc_support.h"
#include "support/scripted_host.h"
#include "toolkit/draw.h"
#include "toolkit/state.h"

namespace {

// Event codes given to p_KeyEvent as its first argument: 1 for a press, 2 for a release.
constexpr int kKeyDown = 1, kKeyUp = 2;

// Each test starts from a fresh framework, fresh toolkit state and a newly installed input device,
// so no key, button or stick is held. Keyboard mixing is switched off here, so only the mixing
// tests merge the keyboard into pad 0.
class ControlsTest : public GcTest {
 protected:
  void SetUp() override {
    GcTest::SetUp();
    qv_framework_Init();
    qv_kesp_InitState();
    // The device has to be installed before any helper runs, because press, release and stick all
    // write through qv_input_device.
    qv_input_SetInputDevice((new c_InputDevice())->m_new());
    KESP_MixControls = 0;
  }

  static void press(int key) { qv_input_device->p_KeyEvent(kKeyDown, key); }
  static void release(int key) { qv_input_device->p_KeyEvent(kKeyUp, key); }
  // Pad buttons take key codes after the 256 keyboard codes, 32 per pad. For example, pad 1 button
  // 0 is 256 + 32 + 0 = 288.
  static int pad_key(int pad, int button) { return 256 + 32 * pad + button; }
  // Writes raw axes straight into the device's joystick state. Stick 0 feeds slots 21 and 22 and
  // stick 1 feeds slots 31 and 32, as the stick tests below read them.
  static void stick(int pad, int index, float x, float y) {
    qv_input_device->m_joyStates[pad]->m_joyx[index] = x;
    qv_input_device->m_joyStates[pad]->m_joyy[index] = y;
  }
  // Slot s of block b (0 keyboard, 1..4 pads 0..3).
  static float slot(int block, int s) { return KESP_Control[block * 100 + s]; }
  // Each of the ten fingers owns ten floats in KESP_Touch: the down flag at 10 * i, x at 10 * i +
  // 1 and y at 10 * i + 2. Finger 3 uses floats 30 to 32.
  static void finger(int i, bool down, float x, float y) {
    KESP_Touch[10 * i] = down ? 1 : 0;
    KESP_Touch[10 * i + 1] = x;
    KESP_Touch[10 * i + 2] = y;
  }

  ScriptedHost host;
};

// ---------------------------------------------------------------------------
// Keyboard and pad tables
// ---------------------------------------------------------------------------

TEST_F(ControlsTest, EveryKeyboardKeySetsItsOwnSlotOnly) {
  struct Case {
    int key, slot;
  };
  // Several keys share each slot. Slots 0, 8, 3 and 5 are up, down, left and right, as the ramp
  // and stick tests show by sign.
  const Case cases[] = {
      {38, 0},  {87, 0},  {104, 0}, {40, 8},   {83, 8},  {98, 8},  {101, 8}, {37, 3},  {65, 3},
      {100, 3}, {39, 5},  {68, 5},  {102, 5},  {90, 10}, {74, 10}, {32, 10}, {13, 10}, {88, 11},
      {75, 11}, {17, 11}, {67, 12}, {76, 12},  {16, 12}, {86, 13}, {73, 13}, {66, 14}, {85, 14},
      {78, 15}, {79, 15}, {27, 20}, {192, 20}, {46, 20}, {8, 20},
  };
  // Only these digital slots are checked for stray writes. Analogue slots such as 21 and 22 also
  // move on a direction key and are left out.
  const int digital[] = {0, 3, 5, 8, 10, 11, 12, 13, 14, 15, 20};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    press(c.key);
    qv_kesp_DoControls();
    // Exactly one digital slot reads 1 per key. With mixing off, a key never writes the pad blocks
    // 1 to 4.
    for (int s : digital) EXPECT_EQ(slot(0, s), s == c.slot ? 1 : 0) << "slot " << s;
    for (int b = 1; b < 5; ++b) EXPECT_EQ(slot(b, c.slot), 0) << "pad block " << b;
    release(c.key);
    // A released direction eases back by 0.25 per update, so four updates bring even full
    // deflection to 0 before the next case.
    for (int i = 0; i < 4; ++i) qv_kesp_DoControls();  // let the stick come to rest
  }
}

TEST_F(ControlsTest, PadButtonsMapPerUnit) {
  struct Case {
    int button, slot;
  };
  // Buttons 6, 7 and 14 all map to slot 20, so pressing any one of them looks the same to the
  // game.
  const Case cases[] = {{9, 0},  {11, 8}, {8, 3},  {10, 5}, {0, 10}, {1, 11}, {2, 12},
                        {3, 13}, {4, 14}, {5, 15}, {6, 20}, {7, 20}, {14, 20}};
  for (int pad = 0; pad < 4; ++pad) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "pad " << pad << " button " << c.button);
      press(pad_key(pad, c.button));
      qv_kesp_DoControls();
      // A press lands only in block pad + 1. For example, pad 2 writes block 3, while block 0 and
      // the other pad blocks stay 0.
      for (int b = 0; b < 5; ++b) EXPECT_EQ(slot(b, c.slot), b == pad + 1 ? 1 : 0) << b;
      release(pad_key(pad, c.button));
      for (int i = 0; i < 4; ++i) qv_kesp_DoControls();
    }
  }
  // Button 12 is in no table, so all 100 slots of pad 0's block stay 0.
  press(pad_key(0, 12));  // a button with no control
  qv_kesp_DoControls();
  for (int s = 0; s < 100; ++s) EXPECT_EQ(slot(1, s), 0) << s;
}

// ---------------------------------------------------------------------------
// Smoothed stick: ramp, decay, dead zones, stick over keys
// ---------------------------------------------------------------------------

TEST_F(ControlsTest, HeldKeyRampsInThreeUpdatesAndEasesBackInFour) {
  struct Case {
    int key, stick_slot, direction_slot;
    float sign;
  };
  const Case cases[] = {{37, 21, 3, -1}, {39, 21, 5, 1}, {38, 22, 0, -1}, {40, 22, 8, 1}};
  // A held key adds 0.4 per update up to 1: 0.4, 0.8, then 1.2 clamped to 1.
  const float held[] = {0.4f, 0.8f, 1.0f};
  // After the release, the value drops by 0.25 per update. The direction slot goes to 0 at once,
  // even while the stick still reads 0.75.
  const float eased[] = {0.75f, 0.5f, 0.25f, 0.0f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    press(c.key);
    for (float v : held) {
      qv_kesp_DoControls();
      EXPECT_FLOAT_EQ(slot(0, c.stick_slot), c.sign * v);
      EXPECT_EQ(slot(0, c.direction_slot), 1);
    }
    qv_kesp_DoControls();
    EXPECT_FLOAT_EQ(slot(0, c.stick_slot), c.sign * 1.0f) << "clamped at full deflection";
    release(c.key);
    for (float v : eased) {
      qv_kesp_DoControls();
      EXPECT_FLOAT_EQ(slot(0, c.stick_slot), c.sign * v);
      EXPECT_EQ(slot(0, c.direction_slot), 0);
    }
  }
}

// Left and Down are held for two ramp steps, giving x -0.8 and y 0.8. Then Right is added and Down
// is released.
TEST_F(ControlsTest, OppositeKeysCancelAndTheOtherAxisStillDecays) {
  press(37);
  press(40);
  qv_kesp_DoControls();
  qv_kesp_DoControls();
  EXPECT_FLOAT_EQ(slot(0, 21), -0.8f);
  EXPECT_FLOAT_EQ(slot(0, 22), 0.8f);
  press(39);    // left and right held: x neither decays nor moves
  release(40);  // y eases back
  qv_kesp_DoControls();
  EXPECT_FLOAT_EQ(slot(0, 21), -0.8f);
  // 0.8 - 0.25: the released axis eases back while the cancelled axis holds its value.
  EXPECT_FLOAT_EQ(slot(0, 22), 0.55f);
  EXPECT_EQ(slot(0, 3), 1);
  EXPECT_EQ(slot(0, 5), 1);
}

TEST_F(ControlsTest, LeftStickDeadZoneAndDirections) {
  struct Case {
    float x, y;
    float want21, want22;
    int up, left, right, down;
  };
  // Values pass once either axis reaches 0.3 in size, and then both axes are carried. A direction
  // needs an axis strictly beyond 0.3. Positive y is down.
  const Case cases[] = {
      {0.2f, 0.25f, 0, 0, 0, 0, 0, 0},         // inside the dead zone: rest
      {0.31f, 0, 0.31f, 0, 0, 0, 1, 0},        // just outside: value and direction
      {0.3f, 0, 0.3f, 0, 0, 0, 0, 0},          // on the edge: value, but no direction
      {-0.3f, 0.1f, -0.3f, 0.1f, 0, 0, 0, 0},  // out on x carries y along
      {-0.9f, -0.5f, -0.9f, -0.5f, 1, 1, 0, 0}, {0.1f, 0.7f, 0.1f, 0.7f, 0, 0, 0, 1},
  };
  // Setting 11 inverts the left stick's y, as the next test shows, so it is cleared to keep y's
  // sign as given.
  KESP_Set[11] = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    stick(0, 0, c.x, c.y);
    qv_kesp_DoControls();
    EXPECT_FLOAT_EQ(slot(1, 21), c.want21);
    EXPECT_FLOAT_EQ(slot(1, 22), c.want22);
    EXPECT_EQ(slot(1, 0), c.up);
    EXPECT_EQ(slot(1, 3), c.left);
    EXPECT_EQ(slot(1, 5), c.right);
    EXPECT_EQ(slot(1, 8), c.down);
    // The stick is re-centred and the values given four updates to settle, so each case starts
    // from rest.
    stick(0, 0, 0, 0);
    for (int i = 0; i < 4; ++i) qv_kesp_DoControls();
  }
}

// Setting 11 flips the y of stick 0 (slot 22 and the up and down slots). Setting 12 flips the y of
// stick 1 (slot 32). Pad 2's values land in block 3.
TEST_F(ControlsTest, InversionSettingsFlipTheSticksY) {
  KESP_Set[11] = 1;
  KESP_Set[12] = 0;
  stick(2, 0, 0, 0.5f);
  stick(2, 1, 0.1f, 0.6f);
  qv_kesp_DoControls();
  EXPECT_FLOAT_EQ(slot(3, 22), -0.5f);
  EXPECT_EQ(slot(3, 0), 1) << "inverted down reads up";
  EXPECT_EQ(slot(3, 8), 0);
  EXPECT_FLOAT_EQ(slot(3, 32), 0.6f);

  KESP_Set[11] = 0;
  KESP_Set[12] = 1;
  qv_kesp_DoControls();
  EXPECT_FLOAT_EQ(slot(3, 22), 0.5f);
  EXPECT_FLOAT_EQ(slot(3, 31), 0.1f);
  EXPECT_FLOAT_EQ(slot(3, 32), -0.6f);
}

// Stick 1 rests inside 0.3 like stick 0. Its values are replaced on every update, with no easing,
// so centring it reads 0 at once.
TEST_F(ControlsTest, RightStickHasItsOwnDeadZoneAndIsClearedEachUpdate) {
  KESP_Set[12] = 0;
  stick(1, 1, 0.2f, -0.3f);
  qv_kesp_DoControls();
  EXPECT_EQ(slot(2, 31), 0);
  EXPECT_EQ(slot(2, 32), 0);
  stick(1, 1, 0.2f, -0.31f);
  qv_kesp_DoControls();
  EXPECT_FLOAT_EQ(slot(2, 31), 0.2f);
  EXPECT_FLOAT_EQ(slot(2, 32), -0.31f);
  EXPECT_EQ(slot(2, 21), 0) << "the right stick does not steer";
  stick(1, 1, 0, 0);
  qv_kesp_DoControls();
  EXPECT_EQ(slot(2, 31), 0);
  EXPECT_EQ(slot(2, 32), 0);
}

// A stick value replaces the key's ramp value, while both sources still set their own direction
// slots. When the stick centres, the ramp resumes from the stick's 0.5: 0.5 - 0.4 = 0.1.
TEST_F(ControlsTest, StickOverridesTheKeysRampButBothGiveDirections) {
  KESP_Set[11] = 0;
  press(pad_key(0, 8));  // pad left
  qv_kesp_DoControls();
  EXPECT_FLOAT_EQ(slot(1, 21), -0.4f);
  stick(0, 0, 0.5f, 0);
  qv_kesp_DoControls();
  EXPECT_FLOAT_EQ(slot(1, 21), 0.5f);
  EXPECT_EQ(slot(1, 3), 1);
  EXPECT_EQ(slot(1, 5), 1);
  stick(0, 0, 0, 0);  // back to the key's ramp from the stick's value
  qv_kesp_DoControls();
  EXPECT_FLOAT_EQ(slot(1, 21), 0.1f);
}

// Joy_Disable[1] blanks pad 1 (block 2): its buttons and both sticks read 0 in slots 0 to 32, and
// pad 2 is unaffected. Once the pad is enabled again, the held button and the stick's 0.9 appear
// on the very next update.
TEST_F(ControlsTest, DisabledPadReadsZeroEverywhere) {
  KESP_Set[11] = 0;
  Joy_Disable[1] = 1;
  for (int b = 0; b < 15; ++b) press(pad_key(1, b));
  stick(1, 0, 0.9f, 0.9f);
  stick(1, 1, -0.9f, 0.9f);
  for (int i = 0; i < 3; ++i) qv_kesp_DoControls();
  for (int s = 0; s <= 32; ++s) EXPECT_EQ(slot(2, s), 0) << s;
  EXPECT_EQ(slot(3, 10), 0) << "pad 2 is untouched";
  Joy_Disable[1] = 0;
  qv_kesp_DoControls();
  EXPECT_EQ(slot(2, 10), 1);
  EXPECT_FLOAT_EQ(slot(2, 21), 0.9f);
}

// ---------------------------------------------------------------------------
// Mixing and the device questions
// ---------------------------------------------------------------------------

TEST_F(ControlsTest, MixingAddsTheKeyboardToPadZero) {
  // With mixing on, block 0 keeps the keyboard alone and pad 0's block holds the sum of both. Z
  // plus pad button 0 gives 2 in slot 10.
  KESP_MixControls = 1;
  press(27);             // Escape: back
  press(90);             // Z: button 1
  press(pad_key(0, 0));  // and the pad's button 1
  press(37);             // Left
  qv_kesp_DoControls();
  EXPECT_EQ(slot(0, 10), 1);
  EXPECT_EQ(slot(1, 10), 2);
  EXPECT_EQ(slot(1, 20), 1);
  EXPECT_EQ(slot(1, 3), 1);
  EXPECT_FLOAT_EQ(slot(1, 21), -0.4f);
  EXPECT_EQ(slot(2, 10), 0) << "only pad 0 is merged";

  // Device -1 reads block 0, or pad 0's merged block when mixing is on. Device -3 always reads the
  // keyboard block.
  EXPECT_EQ(qv_kesp_PlayKey(99, -2), 2) << "keyboard and merged pad 0";
  EXPECT_EQ(qv_kesp_PlayKey(10, -1), 2) << "device -1 reads the merged block";
  EXPECT_EQ(qv_kesp_PlayKey(10, -3), 1) << "device -3 reads the keyboard alone";
  EXPECT_EQ(qv_kesp_PlayKey(10, 0), 2);

  // The merged stick stays within -1..1.
  press(pad_key(0, 8));
  // The keyboard ramp and the pad ramp would add up past full deflection, but the merged value is
  // clamped at -1.
  for (int i = 0; i < 4; ++i) qv_kesp_DoControls();
  EXPECT_FLOAT_EQ(slot(1, 21), -1.0f);
}

TEST_F(ControlsTest, PlayKeyDevices) {
  press(13);             // Enter: keyboard button 1
  press(pad_key(2, 0));  // pad 2 button 1
  press(pad_key(3, 7));  // pad 3 back
  qv_kesp_DoControls();
  struct Case {
    int control, device;
    float want;
  };
  // Devices 0 to 3 are pads and -2 sums the keyboard and every pad: Enter plus pad 2's button 1
  // gives 2. Devices 4, 7 and -4, and controls outside 0 to 99, read 0.
  const Case cases[] = {
      {10, -1, 1}, {10, -3, 1}, {10, 0, 0}, {10, 2, 1},  {10, -2, 2},  {99, 3, 1},  {20, 3, 1},
      {99, -2, 1}, {10, 7, 0},  {10, 4, 0}, {10, -4, 0}, {100, -1, 0}, {-1, -1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qv_kesp_PlayKey(c.control, c.device), c.want)
        << "control " << c.control << " device " << c.device;
  }
}

// ControlX(device, stick) reads slot 21 for stick 0 and slot 31 for stick 1. Device -1 follows the
// mixing rule that PlayKey uses.
TEST_F(ControlsTest, ControlXReadsTheStickOrThePointersVirtualStick) {
  KESP_Set[11] = 0;
  KESP_Set[12] = 0;
  stick(0, 0, 0.6f, 0);
  stick(0, 1, -0.7f, 0);
  stick(1, 0, -0.8f, 0);
  qv_kesp_DoControls();
  EXPECT_FLOAT_EQ(qv_kesp_ControlX(0, 0), 0.6f);
  EXPECT_FLOAT_EQ(qv_kesp_ControlX(0, 1), -0.7f);
  EXPECT_FLOAT_EQ(qv_kesp_ControlX(1, 0), -0.8f);
  EXPECT_FLOAT_EQ(qv_kesp_ControlX(-1, 0), 0) << "keyboard block without mixing";
  KESP_MixControls = 1;
  EXPECT_FLOAT_EQ(qv_kesp_ControlX(-1, 0), 0.6f) << "pad 0's block with mixing";

  // While a pointer is down (mdAll), mPadx replaces the reading of device -1 and pad 0 only.
  mdAll = 1;
  mPadx = -0.25f;
  EXPECT_FLOAT_EQ(qv_kesp_ControlX(-1, 0), -0.25f);
  EXPECT_FLOAT_EQ(qv_kesp_ControlX(0, 1), -0.25f);
  EXPECT_FLOAT_EQ(qv_kesp_ControlX(1, 0), -0.8f) << "other pads ignore the pointer";
}

// ---------------------------------------------------------------------------
// Pointer tests and buttons
// ---------------------------------------------------------------------------

TEST_F(ControlsTest, PointerBoxes) {
  // Edges count as inside: the box spans 10 to 30 on both axes, and the circle includes a distance
  // of exactly 5 ((23, 24) is 3, 4 from the centre). A finger that is up never counts.
  struct Case {
    int finger;
    bool down;
    float x, y;
    int in_box, in_centred, in_radius;
  };
  // Box (10, 10, 20, 20); centred box of 20 x 20 around (20, 20); circle of radius 5
  // around (20, 20).
  const Case cases[] = {
      {0, true, 30, 30, 1, 1, 0},   {0, true, 30.5f, 30, 0, 0, 0}, {0, true, 10, 10, 1, 1, 0},
      {0, true, 9.9f, 20, 0, 0, 0}, {0, false, 20, 20, 0, 0, 0},   {9, true, 20, 20, 1, 1, 1},
      {3, true, 23, 24, 1, 1, 1},   {3, true, 23, 24.1f, 1, 1, 0}, {5, true, 20, 30.01f, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "finger " << c.finger << " at " << c.x << ", " << c.y);
    // All ten fingers are lifted first, so only the case's finger can match.
    for (int i = 0; i < 10; ++i) finger(i, false, 0, 0);
    finger(c.finger, c.down, c.x, c.y);
    EXPECT_EQ(qv_kesp_MouseIn(10, 10, 20, 20), c.in_box);
    EXPECT_EQ(qv_kesp_MouseIn_Centered(20, 20, 20, 20), c.in_centred);
    EXPECT_EQ(qv_kesp_MouseIn_Radius(20, 20, 5), c.in_radius);
  }
}

TEST_F(ControlsTest, PointerTestsReadTheFingersNotTheCombinedPointer) {
  // Floats 100 to 102 lie past the ten finger records (0 to 99) that the pointer tests scan.
  // Neither a down flag there nor mdAll makes a hit.
  KESP_Touch[100] = 1;
  KESP_Touch[101] = 20;
  KESP_Touch[102] = 20;
  mdAll = 1;
  EXPECT_EQ(qv_kesp_MouseIn(10, 10, 20, 20), 0);
  finger(1, false, 20, 20);
  finger(2, true, 25, 25);
  EXPECT_EQ(qv_kesp_MouseIn(10, 10, 20, 20), 1) << "any finger that is down";
}

// The hit box is centred on (x, y) and sized from the frame width, KESP_ImgW, times the pen scale:
// 32 * 2 by 32 * 1 = 64 x 32. So its half height is 16, and 16.5 falls outside.
TEST_F(ControlsTest, ButtonDrawsItsFrameAndTestsASquareOfTheFrameWidth) {
  qv_kesp_ResetDraw();
  KESP_ImgW[5] = 32;
  KESP_ImgH[5] = 8;  // the box ignores the height
  KESP_ImgD[5] = 4;
  qv_kesp_SetSize(2, 1);
  finger(0, true, 100 + 32, 200 + 16);  // inside the 64 x 32 box around (100, 200)
  const int before = Sprtup;
  EXPECT_EQ(qv_kesp_Button(5, 100, 200, 3), 1);
  ASSERT_EQ(Sprtup, before + 1);
  const float* r = &KESP_Draw[before * 20];
  // The recorded draw is an image record (kind 1) with the slot, position and frame, laid out as
  // qv_kesp_DrawImg lays its records out.
  EXPECT_EQ(r[9], 1);
  EXPECT_EQ(r[10], 5);
  EXPECT_EQ(r[11], 100);
  EXPECT_EQ(r[12], 200);
  EXPECT_EQ(r[13], 3);

  finger(0, true, 100, 200 + 16.5f);
  EXPECT_EQ(qv_kesp_Button(5, 100, 200, 0), 0);

  // Slots outside 1 to 99 neither draw nor hit, even with a finger on the centre.
  for (int bad : {0, 100, -1}) {
    finger(0, true, 100, 200);
    const int n = Sprtup;
    EXPECT_EQ(qv_kesp_Button(bad, 100, 200, 0), 0) << bad;
    EXPECT_EQ(Sprtup, n) << "slot " << bad << " draws nothing";
  }
}

// ---------------------------------------------------------------------------
// Latches and the icon guess
// ---------------------------------------------------------------------------

TEST_F(ControlsTest, LockKeysSetsEveryLatch) {
  // Latch 7 is cleared first so the test can see LockKeys set it. Latches 0 to 49 of both kdis and
  // mdis are checked.
  kdis[7] = 0;
  qv_kesp_LockKeys();
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(kdis[i], 1) << i;
    EXPECT_EQ(mdis[i], 1) << i;
  }
}

TEST_F(ControlsTest, GuessControlMethod) {
  struct Case {
    int key;  // 0: none
    int pointer_down;
    int want;
  };
  const Case cases[] = {
      {0, 0, 1},   // nothing held: pad icons
      {90, 0, 0},  // keyboard button 1
      {86, 0, 0},  // keyboard button 4
      {66, 0, 1},  // button 5 does not count
      {37, 0, 1},  // nor do directions
      {90, 1, 2},  // a pointer wins
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    if (c.key) press(c.key);
    qv_kesp_DoControls();
    // mdAll is set after the update and before the guess, so the pointer case overrides the held
    // key.
    mdAll = c.pointer_down;
    qv_kesp_GuessControlMethod();
    EXPECT_EQ(KeyPadMouse, c.want);
    if (c.key) release(c.key);
    // The key is released and the controls updated again so the next case starts with nothing
    // held.
    qv_kesp_DoControls();
  }
}

}  // namespace
