// Frame cost of one screen of the whole game, to be set beside the SDL2 peer program
// (see README.md): the real host main loop and the real game in a visible 640 x 480
// window with the buffer swap not synchronised, scripted by the shared scripted player
// from the loading screen into the chosen screen, which it then holds for 100 warm-up
// frames and N measured frames. Prints whole-process CPU time and wall time per frame,
// OpenGL draw calls per frame and peak resident set size, in the peer's format.
//
//   DISPLAY=:73 ALSOFT_DRIVERS=null build/default/bin/screen_bench play [frames=2000] [hz=0]
//                                                                  [picture.ppm]
//
// Screens: title, picker, play, pause, options, name. With hz 0 the loop's clock advances
// by each wait instead of sleeping: one update per frame, as fast as the machine allows,
// and the same frames on every run (the random seed and the date are fixed). With hz > 0
// the loop keeps real time, at the game's update rate (60 Hz) as a player sees it. A
// picture path saves the last frame (binary PPM) for pixel comparisons between builds.
//
// The game runs in a fresh folder under /tmp (removed at the end), so its state file
// starts empty; the data folder is found beside the executable.
//
// A screen that stands still is drawn from the renderer's frame-prefix cache; with
// SCREEN_BENCH_FULL_DRAW=1 in the environment the cache is off and every frame is drawn
// in full, as when something on the screen moves every frame.

#include <GL/gl.h>         // glReadPixels
#include <GLFW/glfw3.h>    // glfwInit, glfwGetTime
#include <sys/resource.h>  // getrusage: peak RSS
#include <time.h>          // clock_gettime
#include <unistd.h>        // chdir, mkdtemp

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/graphics.h"   // qv_graphics_device
#include "host/game.h"            // QVGlfwGame
#include "host/graphics.h"        // gxtkGraphics::cacheEnabled
#include "support/game_driver.h"  // GoToScreen
#include "support/host_keys.h"    // HostKeys, StartGameProgram
#include "toolkit/state.h"        // KESP_Loader

extern long long renderer_draw_calls;  // host renderer: draw calls issued so far

namespace {

double Now(clockid_t clock) {
  timespec t;
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The GLFW host with a fixed date, deaf to the display's keyboard and, unless it keeps
// real time, a clock that a wait advances instead of sleeping.
class BenchHost : public QVGlfwGame {
 public:
  bool real_time = false;

  double GetTime() override { return real_time ? QVGlfwGame::GetTime() : clock_; }
  void Sleep(double seconds) override {
    if (real_time) {
      QVGlfwGame::Sleep(seconds);
    } else {
      clock_ += seconds;
    }
  }

  // Scripted keys only: whichever window of the display has the focus, the game neither
  // pauses for its loss nor sees keys typed there.
  bool WindowFocused() override { return true; }

  void GetDate(Array<int> date) override {
    const int fixed[] = {2026, 6, 15, 12, 0, 0, 0};
    for (int i = 0; i < date.Length(); ++i) date[i] = i < 7 ? fixed[i] : 0;
  }

 private:
  double clock_ = 1;
};

BenchHost* host = nullptr;

// The frame rendered once more and read from the back buffer before any swap, as a binary
// PPM with rows top first.
bool SavePicture(const char* path) {
  host->RenderGame();
  int width = 0, height = 0;
  glfwGetFramebufferSize(host->window, &width, &height);
  std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  std::FILE* out = std::fopen(path, "wb");
  if (out == nullptr) return false;
  std::fprintf(out, "P6\n%d %d\n255\n", width, height);
  for (int y = height - 1; y >= 0; --y) {
    std::fwrite(&rgb[static_cast<std::size_t>(y) * width * 3], 1,
                static_cast<std::size_t>(width) * 3, out);
  }
  return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  GameScreen screen = GameScreen::kPlay;
  if (argc < 2 || !ParseGameScreen(argv[1], &screen)) {
    std::fprintf(stderr,
                 "usage: screen_bench title|picker|play|pause|options|name [frames] [hz] "
                 "[picture.ppm]\n");
    return 2;
  }
  const int frames = argc > 2 && std::atoi(argv[2]) > 0 ? std::atoi(argv[2]) : 2000;
  const int hz = argc > 3 ? std::atoi(argv[3]) : 0;
  const char* picture = argc > 4 ? argv[4] : nullptr;
  if (!glfwInit()) {
    std::fprintf(stderr, "screen_bench: needs an X display\n");
    return 1;
  }

  // The data folder is found beside the executable; the state file in the working folder.
  char pattern[] = "/tmp/pellory_screen_bench_XXXXXX";
  if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) return 1;

  host = new BenchHost();
  StartGameProgram();
  host->SetSwapInterval(0);
  host->SetDeviceWindow(640, 480, kWindowResizable | kWindowDecorated);
  glfwSetKeyCallback(host->window, nullptr);
  glfwSetCharCallback(host->window, nullptr);
  host->StartGame();
  const char* full = std::getenv("SCREEN_BENCH_FULL_DRAW");
  if (full != nullptr && std::string(full) == "1" && qv_graphics_device != nullptr) {
    qv_graphics_device->cacheEnabled = false;
  }

  HostKeys keys(host);
  for (int i = 0; i < 600 && KESP_Loader != 0; ++i) host->RunPass();
  keys.Wait(3000);  // the title's entry
  GoToScreen(&keys, screen);

  host->real_time = hz > 0;
  host->nextUpdate = 0;
  if (hz > 0 && hz != host->updateRate) {
    std::fprintf(stderr, "screen_bench: the game keeps %d updates per second, not %d\n",
                 host->updateRate, hz);
  }
  for (int i = 0; i < 100; ++i) host->RunPass();
  const long long calls0 = renderer_draw_calls;
  const double cpu0 = Now(CLOCK_PROCESS_CPUTIME_ID);
  const double wall0 = Now(CLOCK_MONOTONIC);
  int drawn = 0;
  for (; drawn < frames && host->RunPass(); ++drawn) {
  }
  const double cpu = Now(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
  const double wall = Now(CLOCK_MONOTONIC) - wall0;
  const double calls = static_cast<double>(renderer_draw_calls - calls0);
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  if (drawn == 0) drawn = 1;

  std::printf(
      "pellory screen=%s frames=%d cpu_us_per_frame=%.1f wall_us_per_frame=%.1f "
      "draw_calls_per_frame=%.2f rss_kib=%ld\n",
      GameScreenName(screen), drawn, cpu * 1e6 / drawn, wall * 1e6 / drawn, calls / drawn,
      usage.ru_maxrss);
  int status = 0;
  if (picture != nullptr && !SavePicture(picture)) {
    std::fprintf(stderr, "screen_bench: cannot write %s\n", picture);
    status = 1;
  }
  std::filesystem::remove_all(pattern);
  return status;
}
