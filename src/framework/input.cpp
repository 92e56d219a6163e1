// The input device and the input module's queries.
#include "framework/input.h"

#include "host/game.h"  // QVGame::_game->PollJoystick

namespace {

// Event codes shared with the host.
constexpr int kKeyDown = 1, kKeyUp = 2, kKeyChar = 3;
constexpr int kMouseDown = 4, kMouseUp = 5, kMouseMove = 6;
constexpr int kTouchDown = 7, kTouchUp = 8, kTouchMove = 9, kMotion = 10;

// The left mouse button and touch finger 0 mirror each other.
constexpr int kLeftButton = 1;
constexpr int kFirstTouch = 384;
constexpr int kFirstJoyButton = 256;

bool valid_key(int key) {
  return key >= 1 && key < c_InputDevice::kKeyCount;
}
bool valid_finger(int finger) {
  return finger >= 0 && finger < c_InputDevice::kFingerCount;
}

}  // namespace

c_InputDevice* qv_input_device = nullptr;

void c_JoyState::mark() {
  gc_mark_q(m_joyx);
  gc_mark_q(m_joyy);
  gc_mark_q(m_joyz);
  gc_mark_q(m_buttons);
}

c_InputDevice* c_InputDevice::m_new() {
  for (int i = 0; i < kJoystickCount; ++i) gc_assign(m_joyStates[i], (new c_JoyState())->m_new());
  return this;
}

void c_InputDevice::mark() {
  gc_mark_q(m_joyStates);
  gc_mark_q(m_keyDown);
  gc_mark_q(m_keyHitQueue);
  gc_mark_q(m_keyHit);
  gc_mark_q(m_charQueue);
  gc_mark_q(m_touchX);
  gc_mark_q(m_touchY);
}

void c_InputDevice::KeyDown(int key) {
  // A first press marks the key held and counts a hit; for the left button or finger 0, the twin
  // key is set held and given a hit too, so mouse code sees touches and touch code sees clicks.
  if (!valid_key(key) || m_keyDown[key]) return;  // held already: auto-repeat changes nothing
  m_keyDown[key] = true;
  p_PutKeyHit(key);
  if (key == kLeftButton) {
    m_keyDown[kFirstTouch] = true;
    p_PutKeyHit(kFirstTouch);
  } else if (key == kFirstTouch) {
    m_keyDown[kLeftButton] = true;
    p_PutKeyHit(kLeftButton);
  }
}

void c_InputDevice::KeyUp(int key) {
  if (!valid_key(key) || !m_keyDown[key]) return;
  m_keyDown[key] = false;
  // A release counts no hit, and releasing either twin also releases the other.
  if (key == kLeftButton) m_keyDown[kFirstTouch] = false;
  if (key == kFirstTouch) m_keyDown[kLeftButton] = false;
}

void c_InputDevice::SetPointer(int finger, float x, float y) {
  if (!valid_finger(finger)) return;
  m_touchX[finger] = x;
  m_touchY[finger] = y;
  // Finger 0 is the mouse pointer as well, so MouseX and MouseY follow the first touch.
  if (finger == 0) {
    m_mouseX = x;
    m_mouseY = y;
  }
}

void c_InputDevice::p_KeyEvent(int event, int key) {
  if (event == kKeyDown) {
    KeyDown(key);
  } else if (event == kKeyUp) {
    KeyUp(key);
  } else if (event == kKeyChar && m_charPut < m_charQueue.Length()) {
    m_charQueue[m_charPut++] = key;
  }
}

void c_InputDevice::p_MouseEvent(int event, int button, float x, float y) {
  if (event == kMouseDown) {
    // Host buttons count from 0, keys from 1: button 0 becomes key 1, the left button.
    KeyDown(button + 1);
    SetPointer(0, x, y);
  } else if (event == kMouseUp) {
    // A release leaves the pointer where the press or the last move put it.
    KeyUp(button + 1);
  } else if (event == kMouseMove) {
    SetPointer(0, x, y);
  }
}

void c_InputDevice::p_TouchEvent(int event, int finger, float x, float y) {
  // Fingers 0..31 map to keys 384..415, below the 512-key limit.
  if (!valid_finger(finger)) return;
  if (event == kTouchDown) {
    KeyDown(kFirstTouch + finger);
    SetPointer(finger, x, y);
  } else if (event == kTouchUp) {
    KeyUp(kFirstTouch + finger);
  } else if (event == kTouchMove) {
    SetPointer(finger, x, y);
  }
}

void c_InputDevice::p_MotionEvent(int event, int /*data*/, float x, float y, float z) {
  // Only the motion code is taken; the extra data value is never read.
  if (event != kMotion) return;
  m_accelX = x;
  m_accelY = y;
  m_accelZ = z;
}

void c_InputDevice::p_PutKeyHit(int key) {
  // Once 33 hits are queued, further presses this update are not counted, so each counted hit has
  // a queue entry for p_EndUpdate to clear.
  if (m_keyHitPut >= m_keyHitQueue.Length()) return;
  m_keyHit[key] += 1;
  m_keyHitQueue[m_keyHitPut++] = key;
}

void c_InputDevice::p_BeginUpdate() {
  for (int unit = 0; unit < kJoystickCount; ++unit) {
    c_JoyState* joy = m_joyStates[unit];
    // Units are found in order: the first absent one ends the poll.
    if (!QVGame::_game->PollJoystick(unit, joy->m_joyx, joy->m_joyy, joy->m_joyz, joy->m_buttons)) {
      // Later units are not polled, so their states and joystick keys keep the values from the
      // last poll that reached them.
      return;
    }
    for (int b = 0; b < 32; ++b) {
      // Unit u's button b is key 256 + 32u + b; e.g. unit 1, button 3 is key 291, and unit 3's
      // last button is 383, just below the touches.
      const int key = kFirstJoyButton + 32 * unit + b;
      if (joy->m_buttons[b]) {
        if (!m_keyDown[key]) {
          m_keyDown[key] = true;
          p_PutKeyHit(key);
        }
      } else {
        // A release counts no hit.
        m_keyDown[key] = false;
      }
    }
  }
}

void c_InputDevice::p_EndUpdate() {
  // Only keys queued this update can have a nonzero hit count, so zeroing those clears every count
  // without scanning all 512.
  for (int i = 0; i < m_keyHitPut; ++i) m_keyHit[m_keyHitQueue[i]] = 0;
  m_keyHitPut = 0;
  m_charGet = 0;
  m_charPut = 0;
}

bool c_InputDevice::p_KeyDown(int key) {
  return valid_key(key) && m_keyDown[key];
}

int c_InputDevice::p_KeyHit(int key) {
  return valid_key(key) ? m_keyHit[key] : 0;
}

float c_InputDevice::p_TouchX(int finger) {
  return valid_finger(finger) ? m_touchX[finger] : 0;
}

float c_InputDevice::p_TouchY(int finger) {
  return valid_finger(finger) ? m_touchY[finger] : 0;
}

float c_InputDevice::p_JoyX(int index, int unit) {
  // Index 0 or 1 picks one of the unit's two sticks.
  if (unit < 0 || unit >= kJoystickCount || index < 0 || index > 1) return 0;
  return m_joyStates[unit]->m_joyx[index];
}

float c_InputDevice::p_JoyY(int index, int unit) {
  if (unit < 0 || unit >= kJoystickCount || index < 0 || index > 1) return 0;
  return m_joyStates[unit]->m_joyy[index];
}

// ---------------------------------------------------------------------------
// Module functions
// ---------------------------------------------------------------------------

int qv_input_SetInputDevice(c_InputDevice* device) {
  gc_assign(qv_input_device, device);
  return 0;
}

bool qv_input_KeyDown(int key) {
  // The module queries read qv_input_device without a check, so qv_input_SetInputDevice must have
  // set it first.
  return qv_input_device->p_KeyDown(key);
}
int qv_input_KeyHit(int key) {
  return qv_input_device->p_KeyHit(key);
}
bool qv_input_MouseDown(int button) {
  // Mouse button 0 reads key 1, matching p_MouseEvent.
  return qv_input_KeyDown(button + 1);
}
float qv_input_MouseX() {
  return qv_input_device->p_MouseX();
}
float qv_input_MouseY() {
  return qv_input_device->p_MouseY();
}
bool qv_input_TouchDown(int finger) {
  return qv_input_KeyDown(kFirstTouch + finger);
}
float qv_input_TouchX(int finger) {
  return qv_input_device->p_TouchX(finger);
}
float qv_input_TouchY(int finger) {
  return qv_input_device->p_TouchY(finger);
}

bool qv_input_JoyDown(int button, int unit) {
  // For buttons 0..31 and units 0..3 the OR equals the sum used by p_BeginUpdate: unit 2, button 5
  // gives 64 | 5 | 256 = 325 = 256 + 64 + 5.
  return qv_input_KeyDown((unit * 32) | button | kFirstJoyButton);
}

float qv_input_JoyX(int index, int unit) {
  return qv_input_device->p_JoyX(index, unit);
}
float qv_input_JoyY(int index, int unit) {
  return qv_input_device->p_JoyY(index, unit);
}
