// The app module: the application base class, the framework's delegate that turns the
// host's ten events into app hooks and input-device updates, the display-mode list, and
// the thin module functions through which the toolkit and the game reach the host.
#pragma once

#include "framework/audio.h"
#include "framework/input.h"
#include "host/game.h"
#include "host/graphics.h"
#include "runtime/runtime.h"

// A display mode as the framework keeps it.
class c_DisplayMode : public Object {
 public:
  int m_width = 0;
  int m_height = 0;

  c_DisplayMode() {}
  c_DisplayMode* m_new(int width, int height);
  c_DisplayMode* m_new2() { return this; }
  int p_Width() { return m_width; }
  int p_Height() { return m_height; }
};

// The containers of display modes.
using c_Node = c_NodeOf<c_DisplayMode>;
using c_Map = c_MapOf<c_DisplayMode>;
using c_IntMap = c_IntMapOf<c_DisplayMode>;

class c_Stack : public c_StackOf<c_DisplayMode*> {
 public:
  c_Stack() {}
  c_Stack* m_new() { return this; }
  c_Stack* m_new2(const Array<c_DisplayMode*>& data) {
    InitFrom(data);
    return this;
  }
  void p_Push(c_DisplayMode* value) { PushValue(value); }
  void p_Push2(const Array<c_DisplayMode*>& values, int offset, int count) {
    PushRun(values, offset, count);
  }
  void p_Push3(const Array<c_DisplayMode*>& values, int offset) { PushTail(values, offset); }
  Array<c_DisplayMode*> p_ToArray() const { return ToArray(); }
};

// The event codes shared by the host, the delegate and the input device.
class c_QVGameEvent : public Object {
 public:
  static constexpr int KeyDown = 1, KeyUp = 2, KeyChar = 3;
  static constexpr int MouseDown = 4, MouseUp = 5, MouseMove = 6;
  static constexpr int TouchDown = 7, TouchUp = 8, TouchMove = 9, MotionAccel = 10;
  c_QVGameEvent() {}
};

// The application: the game's class derives it and overrides the four virtual hooks.
class c_App : public Object {
 public:
  c_App() {}
  // Makes this the one app and installs the framework's delegate in the host.
  c_App* m_new();

  virtual int p_OnCreate() { return 0; }
  virtual int p_OnResume() { return 0; }
  virtual int p_OnUpdate() { return 0; }
  virtual int p_OnRender() { return 0; }
  int p_OnSuspend() { return 0; }
  int p_OnResize() { return 0; }
  int p_OnLoading() { return 0; }
  // BACK and CLOSE end the program with exit code 0.
  int p_OnBack();
  int p_OnClose();
};

// Creates the devices when the game starts and routes every host event.
class c_GameDelegate : public QVGameDelegate {
 public:
  gxtkGraphics* m_graphics = nullptr;
  gxtkAudio* m_audio = nullptr;
  c_InputDevice* m_input = nullptr;

  c_GameDelegate() {}
  c_GameDelegate* m_new() { return this; }
  void mark() override;

  void StartGame() override;
  void SuspendGame() override;
  void ResumeGame() override;
  void UpdateGame() override;
  void RenderGame() override;
  void KeyEvent(int event, int data) override;
  void MouseEvent(int event, int data, float x, float y) override;
  void TouchEvent(int event, int data, float x, float y) override;
  void MotionEvent(int event, int data, float x, float y, float z) override;
  void DiscardGraphics() override;
};

extern c_App* qv_app__app;
extern c_GameDelegate* qv_app__delegate;
extern QVGame* qv_app__game;
extern int qv_app__devWidth;
extern int qv_app__devHeight;
extern Array<c_DisplayMode*> qv_app__displayModes;
extern c_DisplayMode* qv_app__desktopMode;
extern int qv_app__updateRate;

// Ends the program with exit code 0. Never returns.
[[noreturn]] void qv_app_EndApp();
int qv_app_ValidateDeviceWindow(bool flag);
int qv_app_EnumDisplayModes();
int qv_app_SetUpdateRate(int rate);
int qv_app_Millisecs();
int qv_app_GetDate(Array<int> date);
Array<int> qv_app_GetDate2();
String qv_app_LoadState();
int qv_app_SaveState(const String& state);
int qv_app_DeviceWidth();
int qv_app_DeviceHeight();
c_DisplayMode* qv_app_DesktopMode();
int qv_app_SetDeviceWindow(int width, int height, int flags);

// Gives every framework global its start value and registers the collected ones as
// collector roots. Runs once, in the program's initialisation, after the host object
// exists.
void qv_framework_Init();
