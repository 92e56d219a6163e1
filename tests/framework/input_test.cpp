// The input device: held keys, hits and their queue, chars, pointer and touches, joysticks.
#include "framework/input.h"

#include <gtest/gtest.h>

#include "support/gc_support.h"
#include "support/scripted_host.h"

namespace {

class InputTest : public GcTest {
 protected:
  void SetUp() override {
    GcTest::SetUp();
    // The global is cleared before it is rooted, so the root does not hold an earlier test's
    // device, and then the fresh device is installed. The scripted host answers the joystick
    // polls.
    device = (new c_InputDevice())->m_new();
    qv_input_device = nullptr;
    gc_root(qv_input_device);
    qv_input_SetInputDevice(device);
  }
  ScriptedHost host;
  c_InputDevice* device = nullptr;
};

TEST_F(InputTest, NewDeviceHasTheStatedSizes) {
  // There are 512 key flags, a hit queue of 33, 32 queued characters and 32 touch slots, plus 4
  // joysticks, each with 32 buttons and two values per axis.
  EXPECT_EQ(device->m_keyDown.Length(), 512);
  EXPECT_EQ(device->m_keyHitQueue.Length(), 33);
  EXPECT_EQ(device->m_charQueue.Length(), 32);
  EXPECT_EQ(device->m_touchX.Length(), 32);
  ASSERT_EQ(device->m_joyStates.Length(), 4);
  EXPECT_EQ(device->m_joyStates[3]->m_buttons.Length(), 32);
  EXPECT_EQ(device->m_joyStates[0]->m_joyx.Length(), 2);
}

// A press while the key is held adds nothing, but a press after a release counts again, so two
// hits and two queue entries remain.
TEST_F(InputTest, PressesCountPerUpdateAndHeldKeysPersist) {
  device->p_KeyEvent(1, 65);
  device->p_KeyEvent(1, 65);  // auto-repeat while held: nothing
  device->p_KeyEvent(2, 65);
  device->p_KeyEvent(1, 65);
  EXPECT_EQ(qv_input_KeyHit(65), 2);
  EXPECT_EQ(device->m_keyHitPut, 2);
  EXPECT_TRUE(qv_input_KeyDown(65));
  // EndUpdate clears the hit counts but leaves the held flags set.
  device->p_EndUpdate();
  EXPECT_EQ(qv_input_KeyHit(65), 0);
  EXPECT_TRUE(qv_input_KeyDown(65)) << "held flags survive the end of an update";
  device->p_KeyEvent(2, 66);  // release of a key that is not held
  EXPECT_FALSE(qv_input_KeyDown(66));
}

TEST_F(InputTest, HitQueueDropsTheThirtyFourthHit) {
  // Keys 10 to 43 are pressed. Key 42 is the 33rd and fills the queue.
  for (int key = 10; key < 10 + 34; ++key) device->p_KeyEvent(1, key);
  EXPECT_EQ(device->m_keyHitPut, 33);
  EXPECT_EQ(qv_input_KeyHit(42), 1);
  EXPECT_EQ(qv_input_KeyHit(43), 0) << "the 34th hit is dropped and not counted";
  EXPECT_TRUE(qv_input_KeyDown(43)) << "but the key is held";
}

TEST_F(InputTest, CharsQueueUpToThirtyTwo) {
  // Of the 40 characters only the first 32 are kept, so index 31 holds 'a' + 5.
  for (int i = 0; i < 40; ++i) device->p_KeyEvent(3, 'a' + i % 26);
  EXPECT_EQ(device->m_charPut, 32);
  EXPECT_EQ(device->m_charQueue[31], 'a' + 31 % 26);
  device->p_EndUpdate();
  EXPECT_EQ(device->m_charPut, 0);
}

TEST_F(InputTest, LeftButtonAndFirstTouchMirrorEachOther) {
  // A left-button press also sets key 1, touch 0 and a hit on key 384, and moves both the pointer
  // and touch 0.
  device->p_MouseEvent(4, 0, 12, 34);
  EXPECT_TRUE(qv_input_MouseDown(0));
  EXPECT_TRUE(qv_input_KeyDown(1));
  EXPECT_TRUE(qv_input_TouchDown(0));
  EXPECT_EQ(qv_input_KeyHit(1), 1);
  EXPECT_EQ(qv_input_KeyHit(384), 1);
  EXPECT_EQ(qv_input_MouseX(), 12);
  EXPECT_EQ(qv_input_TouchY(0), 34);

  device->p_MouseEvent(5, 0, 99, 99);  // release: the position stays
  EXPECT_FALSE(qv_input_MouseDown(0));
  EXPECT_FALSE(qv_input_TouchDown(0));
  EXPECT_EQ(qv_input_MouseX(), 12);

  // A touch on finger 0 sets the mouse button and the pointer, but other fingers do not.
  device->p_TouchEvent(7, 0, 5, 6);
  EXPECT_TRUE(qv_input_MouseDown(0));
  EXPECT_EQ(qv_input_MouseX(), 5);
  device->p_TouchEvent(7, 3, 70, 80);
  EXPECT_EQ(qv_input_TouchX(3), 70);
  EXPECT_EQ(qv_input_MouseX(), 5) << "only finger 0 moves the pointer";
  device->p_TouchEvent(9, 3, 71, 81);
  EXPECT_EQ(qv_input_TouchY(3), 81);
  device->p_MotionEvent(10, 0, 0.1f, 0.2f, 0.3f);
  EXPECT_EQ(device->m_accelZ, 0.3f);
}

TEST_F(InputTest, OutOfRangeQueriesReadAsNothing) {
  // Key 0 is also ignored, as are negative keys and keys from 512 up, so no hit or flag is
  // recorded.
  for (int key : {0, -1, 512, 100000}) {
    SCOPED_TRACE(key);
    device->p_KeyEvent(1, key);  // ignored, never written outside the arrays
    EXPECT_FALSE(qv_input_KeyDown(key));
    EXPECT_EQ(qv_input_KeyHit(key), 0);
  }
  EXPECT_EQ(device->m_keyHitPut, 0);
  // Touch indexes outside 0 to 31, an axis index of 2 and a joystick unit of 4 all read as 0.
  EXPECT_EQ(qv_input_TouchX(32), 0);
  EXPECT_EQ(qv_input_TouchY(-1), 0);
  device->p_TouchEvent(7, 40, 1, 1);
  EXPECT_EQ(qv_input_JoyX(2, 0), 0);
  EXPECT_EQ(qv_input_JoyY(0, 4), 0);
}

TEST_F(InputTest, JoysticksArePolledUpToTheFirstAbsentUnit) {
  // The host reports one joystick with buttons 0 and 5 held. Polling stops at the first unit that
  // answers as absent.
  host.present_joysticks = 1;
  host.pressed_buttons = {0, 5};
  device->p_BeginUpdate();
  EXPECT_EQ(host.polled, (std::vector<int>{0, 1})) << "unit 1 is absent: 2 and 3 are not asked";
  EXPECT_TRUE(qv_input_JoyDown(5, 0));
  // A joystick button counts as a hit on key 256 + button.
  EXPECT_EQ(qv_input_KeyHit(256 + 5), 1);
  // The axis values are whatever the scripted host returns.
  EXPECT_EQ(qv_input_JoyX(0, 0), 0.5f);
  EXPECT_EQ(qv_input_JoyY(1, 0), -0.25f);

  device->p_EndUpdate();
  // A button that was already held at the last update gives no new hit.
  device->p_BeginUpdate();  // still held: no new hit
  EXPECT_EQ(qv_input_KeyHit(256 + 5), 0);
  host.pressed_buttons = {};
  device->p_BeginUpdate();
  EXPECT_FALSE(qv_input_JoyDown(5, 0));
}

}  // namespace
