// The host game object: the one QVGame of the process, its GLFW desktop form QVGlfwGame
// and this program's QVVelmoGame, the delegate interface through which the ten game
// events reach the framework, and the display mode record.
//
// Everything here runs on the main thread, except the loaders (LoadData, LoadImageData,
// LoadAudioData), which may run on worker threads and touch no collected object.
#pragma once

#include <cstdio>  // FILE for OpenFile

#include "runtime/runtime.h"  // Object, ThrowableObject, String, Array, the collector

struct GLFWwindow;

// ---------------------------------------------------------------------------
// Event and key codes shared by host, framework and toolkit
// ---------------------------------------------------------------------------

// First argument of KeyEvent, MouseEvent, TouchEvent and MotionEvent.
constexpr int kEventKeyDown = 1;
constexpr int kEventKeyUp = 2;
constexpr int kEventKeyChar = 3;
constexpr int kEventMouseDown = 4;
constexpr int kEventMouseUp = 5;
constexpr int kEventMouseMove = 6;
constexpr int kEventTouchDown = 7;
constexpr int kEventTouchUp = 8;
constexpr int kEventTouchMove = 9;
constexpr int kEventMotion = 10;

// Key codes outside the keyboard's Windows virtual-key range (0 to 511 in all).
constexpr int kKeyBack = 416;
constexpr int kKeyClose = 432;

// Flag bits of SetDeviceWindow.
constexpr int kWindowFullscreen = 1;      // bit 0: full screen (and visible at creation)
constexpr int kWindowResizable = 2;       // bit 1
constexpr int kWindowDecorated = 4;       // bit 2
constexpr int kWindowFloating = 8;        // bit 3: always on top
constexpr int kWindowDepthBuffer = 16;    // bit 4
constexpr int kWindowSingleBuffer = 32;   // bit 5
constexpr int kWindowSecondMonitor = 64;  // bit 6

// ---------------------------------------------------------------------------
// Delegate and display mode
// ---------------------------------------------------------------------------

// Receiver of the ten game events; every operation is empty here. The framework's
// c_GameDelegate overrides all ten.
class QVGameDelegate : public Object {
 public:
  QVGameDelegate() {}
  virtual void StartGame() {}
  virtual void SuspendGame() {}
  virtual void ResumeGame() {}
  virtual void UpdateGame() {}
  virtual void RenderGame() {}
  virtual void KeyEvent(int /*event*/, int /*data*/) {}
  virtual void MouseEvent(int /*event*/, int /*data*/, float /*x*/, float /*y*/) {}
  virtual void TouchEvent(int /*event*/, int /*data*/, float /*x*/, float /*y*/) {}
  virtual void MotionEvent(int /*event*/, int /*data*/, float /*x*/, float /*y*/, float /*z*/) {}
  virtual void DiscardGraphics() {}
};

// A display mode as the host reports it. Only width and height are filled; the other
// three fields stay 0 in this host.
class QVDisplayMode : public Object {
 public:
  int width = 0;
  int height = 0;
  int format = 0;
  int hertz = 0;
  int flags = 0;

  QVDisplayMode() {}
};

// Generation of the OpenGL context: raised by 1 after every successful window creation.
// A texture made in an older generation is rebuilt from its kept pixels.
extern int glfwGraphicsSeq;

// ---------------------------------------------------------------------------
// QVGame: the host game object (an ordinary heap object, never collected)
// ---------------------------------------------------------------------------

class QVGame {
 public:
  // The one host object; set by the constructor.
  static QVGame* _game;

  QVGameDelegate* delegate = nullptr;  // receiver of the events; installed by the app
  bool keyboardEnabled = false;        // stored and returned only
  int updateRate = 0;                  // updates per second; 0 = one update per loop pass
  bool started = false;                // StartGame has run
  bool suspended = false;              // window focus lost
  // The state file exists but could not be read in full at load (no permission, not a
  // regular file, too large, a read error): it is never saved over during this run, so
  // the player's progress in it is not lost.
  bool stateFileKept = false;

  QVGame();
  virtual ~QVGame();

  virtual void SetDelegate(QVGameDelegate* delegate);                        // 1
  virtual QVGameDelegate* Delegate();                                        // 2
  virtual void SetKeyboardEnabled(bool enabled);                             // 3
  virtual bool KeyboardEnabled();                                            // 4
  virtual void SetUpdateRate(int updateRate);                                // 5
  virtual int UpdateRate();                                                  // 6
  virtual bool Started();                                                    // 7
  virtual bool Suspended();                                                  // 8
  virtual int Millisecs();                                                   // 9
  virtual void GetDate(Array<int> date);                                     // 10
  virtual int SaveState(String state);                                       // 11
  virtual String LoadState();                                                // 12
  virtual String LoadString(String path);                                    // 13
  virtual int CountJoysticks(bool update);                                   // 14
  virtual bool PollJoystick(int port, Array<float> joyx, Array<float> joyy,  // 15
                            Array<float> joyz, Array<bool> buttons);
  virtual void OpenUrl(String url);                                           // 16
  virtual void SetMouseVisible(bool visible);                                 // 17
  virtual int GetDeviceWidth();                                               // 18
  virtual int GetDeviceHeight();                                              // 19
  virtual void SetDeviceWindow(int width, int height, int flags);             // 20
  virtual Array<QVDisplayMode*> GetDisplayModes();                            // 21
  virtual QVDisplayMode* GetDesktopMode();                                    // 22
  virtual void SetSwapInterval(int interval);                                 // 23
  virtual String PathToFilePath(String path);                                 // 24
  virtual FILE* OpenFile(String path, String mode);                           // 25
  virtual unsigned char* LoadData(String path, int* plength);                 // 26
  virtual unsigned char* LoadImageData(String path, int* width, int* height,  // 27
                                       int* depth);
  virtual unsigned char* LoadAudioData(String path, int* length, int* channels,  // 28
                                       int* format, int* rate);
  virtual void Die(ThrowableObject* ex);                                     // 29
  virtual void gc_collect();                                                 // 30
  virtual void StartGame();                                                  // 31
  virtual void SuspendGame();                                                // 32
  virtual void ResumeGame();                                                 // 33
  virtual void UpdateGame();                                                 // 34
  virtual void RenderGame();                                                 // 35
  virtual void KeyEvent(int event, int data);                                // 36
  virtual void MouseEvent(int event, int data, float x, float y);            // 37
  virtual void TouchEvent(int event, int data, float x, float y);            // 38
  virtual void MotionEvent(int event, int data, float x, float y, float z);  // 39
  virtual void DiscardGraphics();                                            // 40

 protected:
  // A key event handed to the delegate under the exception guard but with no collector
  // step: for events raised while the game's own code is running (see SetDeviceWindow).
  void KeyEventWithoutCollect(int event, int data);
};

// ---------------------------------------------------------------------------
// QVGlfwGame: the GLFW desktop host
// ---------------------------------------------------------------------------

class QVGlfwGame : public QVGame {
 public:
  // The one host object as the GLFW callbacks see it; set by the constructor.
  static QVGlfwGame* _glfwGame;

  // Desktop video mode read once at construction: width, height, red, green and blue
  // bits, refresh rate (Hz). All 0 when GLFW reports no primary monitor mode.
  int desktopMode[6] = {0, 0, 0, 0, 0, 0};
  GLFWwindow* window = nullptr;
  // Window size in screen coordinates: the device size the framework sees. (The renderer
  // sets the OpenGL viewport and scissor from the framebuffer size, which differs on
  // high-density displays.)
  int width = 0;
  int height = 0;
  int swapInterval = 1;               // applied to each new window; negative = the driver's setting
  bool focus = true;                  // the current window has been seen focused since its creation
  double updatePeriod = 0;            // seconds, 1 / updateRate
  double nextUpdate = 0;              // GLFW clock time of the next update; 0 = not scheduled
  String baseDir;                     // executable's folder, forward slashes, no trailing slash
  String internalDir;                 // baseDir + "/internal"
  int joystickIds[4] = {0, 0, 0, 0};  // GLFW joystick numbers of units 0 to 3
  int joystickCount = 0;
  bool joysticksCounted = false;

  QVGlfwGame();
  ~QVGlfwGame() override;

  void SetUpdateRate(int updateRate) override;
  int Millisecs() override;
  int CountJoysticks(bool update) override;
  bool PollJoystick(int port, Array<float> joyx, Array<float> joyy, Array<float> joyz,
                    Array<bool> buttons) override;
  void OpenUrl(String url) override;
  void SetMouseVisible(bool visible) override;
  int GetDeviceWidth() override;
  int GetDeviceHeight() override;
  void SetDeviceWindow(int width, int height, int flags) override;
  Array<QVDisplayMode*> GetDisplayModes() override;
  QVDisplayMode* GetDesktopMode() override;
  void SetSwapInterval(int interval) override;
  String PathToFilePath(String path) override;
  unsigned char* LoadImageData(String path, int* width, int* height, int* depth) override;
  unsigned char* LoadAudioData(String path, int* length, int* channels, int* format,
                               int* rate) override;

  // The main loop: returns only when GLFW reports that the window should close.
  void Run();
  // One pass of the main loop; false when the window should close (nothing else ran).
  bool RunPass();
  // One event pump (wait while suspended, else poll) followed by the focus rule.
  void UpdateEvents();

  // The clock (GLFW, seconds) and the sleep of the main loop. Virtual so that the loop
  // can be driven by a scripted clock.
  virtual double GetTime();
  virtual void Sleep(double seconds);

  // Window callbacks; each reaches the host object through _glfwGame.
  static void OnKey(GLFWwindow* window, int key, int scancode, int action, int mods);
  static void OnChar(GLFWwindow* window, unsigned int codepoint);
  static void OnMouseButton(GLFWwindow* window, int button, int action, int mods);
  static void OnCursorPos(GLFWwindow* window, double x, double y);
  static void OnWindowSize(GLFWwindow* window, int width, int height);
  static void OnWindowClose(GLFWwindow* window);

  // GLFW key code -> key code (0: the key has no code).
  static int TransKey(int glfwKey);
  // Char an editing key produces (0: none).
  static int KeyToChar(int key);

 protected:
  // Platform steps of the loop, virtual so a test can script them: the event pump
  // (blocking when wait is set) and whether the window has the input focus.
  virtual void PumpEvents(bool wait);
  virtual bool WindowFocused();
  // Whether GLFW reports a GLFW key pressed on the current window.
  virtual bool GlfwKeyPressed(int glfwKey);
};

// ---------------------------------------------------------------------------
// QVVelmoGame: this program's host
// ---------------------------------------------------------------------------

class QVVelmoGame : public QVGlfwGame {
 public:
  QVVelmoGame() {}
  // Start-up, the main loop and shutdown of the whole program.
  static void Main(int argc, const char** argv);
};

// ---------------------------------------------------------------------------
// Entry points
// ---------------------------------------------------------------------------

// The command line as the process received it (kept by qv_std_main).
extern int argc;
extern const char** argv;

// The GLFW error callback: one line on standard output, then the program goes on.
void onGlfwError(int code, const char* text);

// The runtime main: runtime start-up, then the program's qvInit and qvMain. Returns 0.
int qv_std_main(int argc, const char** argv);

// The process entry after the C runtime's start-up; returns 0.
int _main(int argc, const char** argv);

// Defined by the program: start values of every module's globals, and its main.
int qvInit();
int qvMain();
