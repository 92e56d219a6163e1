// The host game object and the main loop: the event operations that carry every platform
// event into the game (each guarded, each followed by one collector step), window
// creation, and the fixed-rate loop with catch-up and suspend on focus loss.
//
// The collector never scans the machine stack, so its steps run only here, between calls
// into the game's code: after each delivered event, never in the middle of one.

#include "host/game.h"

#include <GLFW/glfw3.h>  // windows, events, the clock, monitors

#include <chrono>   // Sleep's duration
#include <cstdio>   // printf for the GLFW error line
#include <cstdlib>  // exit, abort
#include <ctime>    // GetDate's local time
#include <thread>   // Sleep

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

// The window's title.
constexpr const char* kWindowTitle = "Pellory";

// Most updates one loop pass runs before it drops the backlog.
constexpr int kMaxCatchUpUpdates = 4;

// ---------------------------------------------------------------------------
// Module globals
// ---------------------------------------------------------------------------

QVGame* QVGame::_game = nullptr;
QVGlfwGame* QVGlfwGame::_glfwGame = nullptr;
int glfwGraphicsSeq = 0;

int argc = 0;
const char** argv = nullptr;

// ---------------------------------------------------------------------------
// QVGame
// ---------------------------------------------------------------------------

// Makes this the process's host object.
QVGame::QVGame() {
  _game = this;
}

// The host object lives until the process ends; nothing to release here.
QVGame::~QVGame() {}

// Installs the receiver of the game events.
void QVGame::SetDelegate(QVGameDelegate* value) {
  delegate = value;
}

// The receiver of the game events (null before the app installs one).
QVGameDelegate* QVGame::Delegate() {
  return delegate;
}

// Stores the keyboard flag (nothing reads it).
void QVGame::SetKeyboardEnabled(bool enabled) {
  keyboardEnabled = enabled;
}

// The stored keyboard flag.
bool QVGame::KeyboardEnabled() {
  return keyboardEnabled;
}

// Stores the update rate (updates per second; 0 = one per loop pass).
void QVGame::SetUpdateRate(int rate) {
  updateRate = rate;
}

// The update rate.
int QVGame::UpdateRate() {
  return updateRate;
}

// Whether StartGame has run.
bool QVGame::Started() {
  return started;
}

// Whether the game is suspended.
bool QVGame::Suspended() {
  return suspended;
}

// No clock in the base host.
int QVGame::Millisecs() {
  return 0;
}

// Fills as much of year, month (1-12), day, hour, minute, second, 0 as the array holds.
void QVGame::GetDate(Array<int> date) {
  const int n = date.Length();
  if (n <= 0) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const int fields[7] = {local.tm_year + 1900,
                         local.tm_mon + 1,
                         local.tm_mday,
                         local.tm_hour,
                         local.tm_min,
                         local.tm_sec,
                         0};
  for (int i = 0; i < n && i < 7; ++i) date[i] = fields[i];
}

// No joysticks in the base host.
int QVGame::CountJoysticks(bool) {
  return 0;
}

// No joysticks in the base host.
bool QVGame::PollJoystick(int, Array<float>, Array<float>, Array<float>, Array<bool>) {
  return false;
}

// No shell in the base host.
void QVGame::OpenUrl(String) {}

// No cursor in the base host.
void QVGame::SetMouseVisible(bool) {}

// No device in the base host.
int QVGame::GetDeviceWidth() {
  return 0;
}

// No device in the base host.
int QVGame::GetDeviceHeight() {
  return 0;
}

// No window in the base host.
void QVGame::SetDeviceWindow(int, int, int) {}

// No display modes in the base host.
Array<QVDisplayMode*> QVGame::GetDisplayModes() {
  return Array<QVDisplayMode*>();
}

// No desktop mode in the base host.
QVDisplayMode* QVGame::GetDesktopMode() {
  return nullptr;
}

// No swap control in the base host.
void QVGame::SetSwapInterval(int) {}

// No data folders in the base host: the path is the file path.
String QVGame::PathToFilePath(String path) {
  return path;
}

// No image decoder in the base host.
unsigned char* QVGame::LoadImageData(String, int*, int*, int*) {
  return nullptr;
}

// No sound readers in the base host.
unsigned char* QVGame::LoadAudioData(String, int*, int*, int*, int*) {
  return nullptr;
}

// Fatal end for an exception the game did not catch; exit code -1.
void QVGame::Die(ThrowableObject*) {
  qvPrint(String("Velmo Runtime Error : Uncaught Velmo Exception"));
  std::exit(-1);
}

// One collector step. The delegate is marked at once first, so it and everything it
// reaches survive even if no root leads to it.
void QVGame::gc_collect() {
  gc_mark(delegate);
  ::gc_collect();
}

// Starts the game once; the delegate's start event runs with `started` already set.
void QVGame::StartGame() {
  if (started) return;
  started = true;
  try {
    delegate->StartGame();
  } catch (ThrowableObject* ex) {
    Die(ex);
  }
  gc_collect();
}

// Suspends a running game.
void QVGame::SuspendGame() {
  if (!started || suspended) return;
  suspended = true;
  try {
    delegate->SuspendGame();
  } catch (ThrowableObject* ex) {
    Die(ex);
  }
  gc_collect();
}

// Resumes a suspended game.
void QVGame::ResumeGame() {
  if (!started || !suspended) return;
  suspended = false;
  try {
    delegate->ResumeGame();
  } catch (ThrowableObject* ex) {
    Die(ex);
  }
  gc_collect();
}

// One update of a started, running game.
void QVGame::UpdateGame() {
  if (!started || suspended) return;
  try {
    delegate->UpdateGame();
  } catch (ThrowableObject* ex) {
    Die(ex);
  }
  gc_collect();
}

// One render of a started game (also while suspended).
void QVGame::RenderGame() {
  if (!started) return;
  try {
    delegate->RenderGame();
  } catch (ThrowableObject* ex) {
    Die(ex);
  }
  gc_collect();
}

// A key event (down, up or char) of a started game.
void QVGame::KeyEvent(int event, int data) {
  if (!started) return;
  try {
    delegate->KeyEvent(event, data);
  } catch (ThrowableObject* ex) {
    Die(ex);
  }
  gc_collect();
}

// A mouse event of a started game.
void QVGame::MouseEvent(int event, int data, float x, float y) {
  if (!started) return;
  try {
    delegate->MouseEvent(event, data, x, y);
  } catch (ThrowableObject* ex) {
    Die(ex);
  }
  gc_collect();
}

// A touch event of a started game (the desktop host raises none).
void QVGame::TouchEvent(int event, int data, float x, float y) {
  if (!started) return;
  try {
    delegate->TouchEvent(event, data, x, y);
  } catch (ThrowableObject* ex) {
    Die(ex);
  }
  gc_collect();
}

// A motion event of a started game (the desktop host raises none).
void QVGame::MotionEvent(int event, int data, float x, float y, float z) {
  if (!started) return;
  try {
    delegate->MotionEvent(event, data, x, y, z);
  } catch (ThrowableObject* ex) {
    Die(ex);
  }
  gc_collect();
}

// Tells a started game that its graphics are gone (the desktop host never does).
void QVGame::DiscardGraphics() {
  if (!started) return;
  try {
    delegate->DiscardGraphics();
  } catch (ThrowableObject* ex) {
    Die(ex);
  }
  gc_collect();
}

// A key event without the collector step: the caller is inside the game's own code,
// whose locals may hold objects that no root reaches yet.
void QVGame::KeyEventWithoutCollect(int event, int data) {
  if (!started) return;
  try {
    delegate->KeyEvent(event, data);
  } catch (ThrowableObject* ex) {
    Die(ex);
  }
}

// ---------------------------------------------------------------------------
// QVGlfwGame
// ---------------------------------------------------------------------------

// Makes this the callbacks' host object and reads the desktop mode (GLFW is initialised).
QVGlfwGame::QVGlfwGame() {
  _glfwGame = this;
  if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) {
    if (const GLFWvidmode* mode = glfwGetVideoMode(monitor)) {
      desktopMode[0] = mode->width;
      desktopMode[1] = mode->height;
      desktopMode[2] = mode->redBits;
      desktopMode[3] = mode->greenBits;
      desktopMode[4] = mode->blueBits;
      desktopMode[5] = mode->refreshRate;
    }
  }
}

// The path strings release themselves; the window lives until GLFW is terminated.
QVGlfwGame::~QVGlfwGame() {}

// Stores the rate, derives the period (kept for rate 0) and restarts the update clock.
void QVGlfwGame::SetUpdateRate(int rate) {
  QVGame::SetUpdateRate(rate);
  if (rate != 0) updatePeriod = 1.0 / rate;
  nextUpdate = 0;
}

// Window width in screen coordinates.
int QVGlfwGame::GetDeviceWidth() {
  return width;
}

// Window height in screen coordinates.
int QVGlfwGame::GetDeviceHeight() {
  return height;
}

// Creates (or re-creates) the window. Flags: see kWindow*.
void QVGlfwGame::SetDeviceWindow(int newWidth, int newHeight, int flags) {
  focus = false;

  if (window) {
    // Keys held on the old window would never see their release: send it now. This runs
    // inside the game's code (a full-screen toggle during an update), so the key-ups go
    // to the delegate without the collector step an ordinary key event gets.
    for (int key = 0; key <= GLFW_KEY_LAST; ++key) {
      const int code = TransKey(key);
      if (code != 0 && GlfwKeyPressed(key)) KeyEventWithoutCollect(kEventKeyUp, code);
    }
    glfwDestroyWindow(window);
    window = nullptr;
  }

  glfwWindowHint(GLFW_RED_BITS, 8);
  glfwWindowHint(GLFW_GREEN_BITS, 8);
  glfwWindowHint(GLFW_BLUE_BITS, 8);
  glfwWindowHint(GLFW_ALPHA_BITS, 0);
  glfwWindowHint(GLFW_DEPTH_BITS, (flags & kWindowDepthBuffer) ? 32 : 0);
  glfwWindowHint(GLFW_STENCIL_BITS, 0);
  glfwWindowHint(GLFW_RESIZABLE, (flags & kWindowResizable) ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_DECORATED, (flags & kWindowDecorated) ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_FLOATING, (flags & kWindowFloating) ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_VISIBLE, (flags & kWindowFullscreen) ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_DOUBLEBUFFER, (flags & kWindowSingleBuffer) ? GLFW_FALSE : GLFW_TRUE);
  glfwWindowHint(GLFW_SAMPLES, 0);
  glfwWindowHint(GLFW_REFRESH_RATE, 60);

  GLFWmonitor* monitor = nullptr;
  if (flags & kWindowFullscreen) {
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    const int wanted = (flags & kWindowSecondMonitor) ? 1 : 0;
    const int index = count > wanted ? wanted : count - 1;
    // With no monitor listed at all (index -1) the request falls back to a window.
    if (index >= 0) monitor = monitors[index];
  }

  window = glfwCreateWindow(newWidth, newHeight, kWindowTitle, monitor, nullptr);
  if (!window) {
    qvPrint(String("glfwCreateWindow FAILED!"));
    std::abort();
  }
  if (!monitor) {
    glfwSetWindowPos(window, (desktopMode[0] - newWidth) / 2, (desktopMode[1] - newHeight) / 2);
    glfwShowWindow(window);
  }

  ++glfwGraphicsSeq;
  width = newWidth;
  height = newHeight;
  glfwMakeContextCurrent(window);
  if (swapInterval >= 0) glfwSwapInterval(swapInterval);
  glfwSetKeyCallback(window, OnKey);
  glfwSetCharCallback(window, OnChar);
  glfwSetMouseButtonCallback(window, OnMouseButton);
  glfwSetCursorPosCallback(window, OnCursorPos);
  glfwSetWindowCloseCallback(window, OnWindowClose);
  glfwSetWindowSizeCallback(window, OnWindowSize);
}

// The GLFW clock in seconds.
double QVGlfwGame::GetTime() {
  return glfwGetTime();
}

// Blocks for seconds x 1000 milliseconds, truncated; signals do not cut it short.
void QVGlfwGame::Sleep(double seconds) {
  const int ms = static_cast<int>(seconds * 1000);
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Polls pending events, or blocks until one arrives.
void QVGlfwGame::PumpEvents(bool wait) {
  if (wait) {
    glfwWaitEvents();
  } else {
    glfwPollEvents();
  }
}

// Whether the window has the input focus.
bool QVGlfwGame::WindowFocused() {
  return window && glfwGetWindowAttrib(window, GLFW_FOCUSED) != 0;
}

// Whether the GLFW key is held on the current window.
bool QVGlfwGame::GlfwKeyPressed(int glfwKey) {
  return window && glfwGetKey(window, glfwKey) == GLFW_PRESS;
}

// Pumps events, then suspends on focus loss (only once the window has been seen
// focused) and resumes on focus gain; both restart the update clock.
void QVGlfwGame::UpdateEvents() {
  PumpEvents(suspended);
  if (WindowFocused()) {
    focus = true;
    if (suspended) {
      ResumeGame();
      nextUpdate = 0;
    }
  } else if (focus && !suspended) {
    SuspendGame();
    nextUpdate = 0;
  }
}

// One pass: close test, render, swap, sleep until the next update, events, focus, and
// 0 to 4 updates.
bool QVGlfwGame::RunPass() {
  if (glfwWindowShouldClose(window)) return false;

  RenderGame();
  glfwSwapBuffers(window);

  if (nextUpdate != 0) {
    const double wait = nextUpdate - GetTime();
    if (wait > 0) Sleep(wait);
  }

  UpdateEvents();
  if (suspended) return true;

  if (updateRate == 0) {
    UpdateGame();
    return true;
  }

  if (nextUpdate == 0) nextUpdate = GetTime();
  for (int i = 0; i < kMaxCatchUpUpdates; ++i) {
    UpdateGame();
    // The update changed the rate (or otherwise restarted the clock): stop here.
    if (nextUpdate == 0) return true;
    nextUpdate += updatePeriod;
    if (nextUpdate > GetTime()) return true;
  }
  // Still behind after the last catch-up update: drop the backlog.
  nextUpdate = 0;
  return true;
}

// Opens the 640 x 480 window, starts the game and loops until the window should close.
void QVGlfwGame::Run() {
  SetDeviceWindow(640, 480, kWindowResizable | kWindowDecorated);
  StartGame();
  while (RunPass()) {
  }
}

// ---------------------------------------------------------------------------
// Errors of the window library
// ---------------------------------------------------------------------------

// One line on standard output; the program goes on.
void onGlfwError(int code, const char* text) {
  std::printf("GLFW Error: err=%i, msg=%s\n", code, text);
  std::fflush(stdout);
}
