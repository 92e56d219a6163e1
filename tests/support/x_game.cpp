// The real program under X: process, focus, XTEST keys and the window's picture.
#include "support/x_game.h"

#include <X11/Xutil.h>  // XGetPixel, XDestroyImage
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "support/process.h"   // run_process
#include "support/x_window.h"  // FindWindowByTitle

namespace {

void SleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A window may go away between finding and reading it (full screen makes a new one): the
// request then fails, which Xlib's default handler would turn into the end of the process.
int IgnoreXError(Display*, XErrorEvent*) {
  // Returning 0 lets Xlib carry on after the failed request instead of ending the test process.
  return 0;
}

// Installs IgnoreXError for the life of the object.
class LenientXErrors {
 public:
  // The handler is process-wide, not tied to one display, so the previous one is saved here and
  // put back by the destructor; nesting two of these restores in reverse order.
  LenientXErrors() : previous_(XSetErrorHandler(IgnoreXError)) {}
  ~LenientXErrors() { XSetErrorHandler(previous_); }

 private:
  int (*previous_)(Display*, XErrorEvent*);
};

}  // namespace

// SIGKILL cannot be caught, and the blocking waitpid reaps the child so no zombie is left; Wait
// sets pid_ to 0 once it has reaped it, which skips this.
GameProcess::~GameProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void GameProcess::Start(const std::string& exe, const std::filesystem::path& folder,
                        const std::vector<std::pair<std::string, std::string>>& env) {
  pid_ = fork();
  if (pid_ == 0) {
    // The working folder comes first, so game.log below is created there; a failed chdir shows up
    // in Wait as exit code 126, a failed exec as 127.
    if (chdir(folder.c_str()) != 0) _exit(126);
    const int out = open("game.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(out, 2);
    close(out);
    // Set before the caller's entries so that these can replace it.
    setenv("ALSOFT_DRIVERS", "null", 1);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
}

// Checks every 50 ms without blocking; for ms = 120 it checks at 0, 50 and 100 and sleeps about
// 150 ms in all before giving up. A child killed by signal 9 gives -2009.
int GameProcess::Wait(int ms) {
  for (int waited = 0; waited <= ms; waited += 50) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = 0;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -2000 - WTERMSIG(status);
    }
    SleepMs(50);
  }
  return -1000;
}

Window FocusGameWindow(int ms) {
  // FindWindowByTitle reads attributes of windows that may vanish meanwhile.
  const LenientXErrors lenient;
  Window window = 0;
  for (int waited = 0; waited <= ms && window == 0; waited += 50) {
    window = FindWindowByTitle("Pellory");
    if (window == 0) SleepMs(50);
  }
  if (window != 0) {
    // --sync makes xdotool return only once the window has the focus, so keys sent next reach it.
    run_process({"/usr/bin/xdotool", "windowfocus", "--sync", std::to_string(window)}, "");
  }
  return window;
}

void XdotoolKeys::Press(const std::vector<GameKey>& keys, int hold_ms, int after_ms) {
  // All keys go down in one xdotool call and come up in another, so they are held together, as a
  // chord.
  std::vector<std::string> down{"/usr/bin/xdotool", "keydown"};
  std::vector<std::string> up{"/usr/bin/xdotool", "keyup"};
  for (const GameKey& k : keys) {
    down.push_back(k.x_name);
    up.push_back(k.x_name);
  }
  run_process(down, "");
  SleepMs(hold_ms);
  run_process(up, "");
  SleepMs(after_ms);
}

void XdotoolKeys::Wait(int ms) {
  SleepMs(ms);
}

bool Picture::Pixel(int x, int y, int r, int g, int b) const {
  // Three bytes per pixel, rows first: x = 2, y = 1 in a 4-wide picture starts at byte (1 * 4 + 2)
  // * 3 = 18.
  const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
  return static_cast<unsigned char>(rgb[i]) == r && static_cast<unsigned char>(rgb[i + 1]) == g &&
         static_cast<unsigned char>(rgb[i + 2]) == b;
}

Picture CaptureWindow(Window window) {
  const LenientXErrors lenient;
  Picture picture;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return picture;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) != 0) {
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image != nullptr) {
      picture.width = attributes.width;
      picture.height = attributes.height;
      picture.rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
      std::size_t i = 0;
      for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
          const unsigned long p = XGetPixel(image, x, y);
          // Each channel is masked and shifted down by 16, 8 or 0 bits into one byte.
          picture.rgb[i++] = static_cast<char>((p & image->red_mask) >> 16);
          picture.rgb[i++] = static_cast<char>((p & image->green_mask) >> 8);
          picture.rgb[i++] = static_cast<char>(p & image->blue_mask);
        }
      }
      XDestroyImage(image);
    }
  }
  XCloseDisplay(display);
  return picture;
}

long Differing(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1) {
  if (a.width != b.width || a.height != b.height) return -1;
  long count = 0;
  // Only the far edges are clipped to the picture size; x0 and y0 are used as given.
  for (int y = y0; y < std::min(y1, a.height); ++y) {
    for (int x = x0; x < std::min(x1, a.width); ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * a.width + x) * 3;
      if (a.rgb.compare(i, 3, b.rgb, i, 3) != 0) ++count;
    }
  }
  return count;
}
