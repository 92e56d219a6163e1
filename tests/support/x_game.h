// The real `pellory` program under X as the end-to-end test and the soak drive it: the
// process in its own working folder, real key events into the focused window (XTEST,
// through xdotool) and the window's picture read back with Xlib.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/game_driver.h"

// The program, started in its own working folder with OpenAL on its null backend; its
// standard output and error go to game.log in that folder. Killed when destroyed.
// Environment entries (name, value) given to Start are set after the defaults, so they
// may replace them (ALSOFT_DRIVERS naming no usable driver gives a machine without sound).
class GameProcess {
 public:
  GameProcess() = default;
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;
  ~GameProcess();

  void Start(const std::string& exe, const std::filesystem::path& folder,
             const std::vector<std::pair<std::string, std::string>>& env = {});
  // The exit code once the program ends within `ms`; -1000 when it is still running,
  // -2000 - signal when a signal ended it.
  int Wait(int ms);
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = 0;
};

// The program's top-level window titled "Pellory", given the focus as a window manager
// would (so that XTEST keys reach it), waiting up to `ms` for it; 0 when none showed.
Window FocusGameWindow(int ms);

// Key presses as real key events to whichever window has the focus, in real time.
class XdotoolKeys : public KeyDriver {
 public:
  void Press(const std::vector<GameKey>& keys, int hold_ms, int after_ms) override;
  void Wait(int ms) override;
};

// An RGB picture of a window.
struct Picture {
  int width = 0;
  int height = 0;
  std::string rgb;  // width * height * 3 bytes, rows top first

  bool Pixel(int x, int y, int r, int g, int b) const;
};

// The window's picture as the X server holds it; empty (0 by 0) when it cannot be read.
Picture CaptureWindow(Window window);

// Pixels that differ between two pictures of one size inside the box x0..x1, y0..y1
// (exclusive ends); -1 when the sizes differ.
long Differing(const Picture& a, const Picture& b, int x0 = 0, int y0 = 0, int x1 = 1 << 20,
               int y1 = 1 << 20);
