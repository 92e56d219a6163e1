// The input device: held keys, per-update hits and chars, pointer, touches,
// accelerometer and four joysticks, over the one 512-entry key space (keyboard keys,
// mouse buttons 1-3, joystick buttons from 256, touches from 384).
#pragma once

#include "runtime/runtime.h"

// One joystick unit: two sticks (x, y and trigger z each) and 32 buttons.
class c_JoyState : public Object {
 public:
  Array<float> m_joyx{2};
  Array<float> m_joyy{2};
  Array<float> m_joyz{2};
  Array<bool> m_buttons{32};

  c_JoyState() {}
  c_JoyState* m_new() { return this; }
  void mark() override;
};

class c_InputDevice : public Object {
 public:
  static constexpr int kKeyCount = 512;
  static constexpr int kHitQueueLength = 33;
  static constexpr int kCharQueueLength = 32;
  static constexpr int kFingerCount = 32;
  static constexpr int kJoystickCount = 4;

  Array<c_JoyState*> m_joyStates{kJoystickCount};
  Array<bool> m_keyDown{kKeyCount};
  int m_keyHitPut = 0;
  Array<int> m_keyHitQueue{kHitQueueLength};
  Array<int> m_keyHit{kKeyCount};
  int m_charGet = 0;
  int m_charPut = 0;
  Array<int> m_charQueue{kCharQueueLength};
  float m_mouseX = 0;
  float m_mouseY = 0;
  Array<float> m_touchX{kFingerCount};
  Array<float> m_touchY{kFingerCount};
  float m_accelX = 0;
  float m_accelY = 0;
  float m_accelZ = 0;

  c_InputDevice() {}
  // Creates the four joystick states.
  c_InputDevice* m_new();
  void mark() override;

  void p_KeyEvent(int event, int key);
  void p_MouseEvent(int event, int button, float x, float y);
  void p_TouchEvent(int event, int finger, float x, float y);
  void p_MotionEvent(int event, int data, float x, float y, float z);
  // Counts one press of a key, while the hit queue has room.
  void p_PutKeyHit(int key);
  // Polls the joysticks into their states and the joystick keys.
  void p_BeginUpdate();
  // Clears this update's hits and chars; held keys stay.
  void p_EndUpdate();

  // Out-of-range keys, fingers, units and stick indexes read as not held / 0.
  bool p_KeyDown(int key);
  int p_KeyHit(int key);
  float p_MouseX() { return m_mouseX; }
  float p_MouseY() { return m_mouseY; }
  float p_TouchX(int finger);
  float p_TouchY(int finger);
  float p_JoyX(int index, int unit);
  float p_JoyY(int index, int unit);

 private:
  void KeyDown(int key);
  void KeyUp(int key);
  void SetPointer(int finger, float x, float y);
};

// The device the game reads; a collector root.
extern c_InputDevice* qv_input_device;

int qv_input_SetInputDevice(c_InputDevice* device);
bool qv_input_KeyDown(int key);
int qv_input_KeyHit(int key);
bool qv_input_MouseDown(int button);
float qv_input_MouseX();
float qv_input_MouseY();
bool qv_input_TouchDown(int finger);
float qv_input_TouchX(int finger);
float qv_input_TouchY(int finger);
bool qv_input_JoyDown(int button, int unit);
float qv_input_JoyX(int index, int unit);
float qv_input_JoyY(int index, int unit);
