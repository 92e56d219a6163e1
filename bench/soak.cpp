// Soak of the whole game: the real `pellory` program in the current X display, driven for
// a given time by a random walk of real key events (XTEST, through xdotool) over the
// arrows, both buttons, Return, Escape, F1 and now and then a trip to full screen and
// back, while its resident set size, open descriptors and threads are sampled from
// /proc. Prints the series and, at the end, the growth after the first five minutes: the
// median of the samples in the run's last five minutes against that of minutes five to
// ten (windowed samples only: a full-screen window has larger buffers). Medians of blocks
// compare like with like, where one sample may fall in a trough or on a peak.
//
//   Xvfb :73 & DISPLAY=:73 build/default/bin/soak [minutes=60] [sample seconds=10] [seed]
//
// The walk must not end the program: before each confirming key it reads the window and
// presses Up instead when the title's Quit row is selected (the "> " before "Quit", as
// seen on the title at start), and otherwise presses Up once before it (title rows do
// not wrap, so the last row, Quit, is never the one confirmed). The program runs in a fresh folder
// under /tmp, removed at the end, so its state file starts empty. Exit status 0 when the program
// lived through the whole run and closed with exit code 0 on the close button.

#include <dirent.h>  // opendir: counting /proc/<pid>/fd
#include <unistd.h>  // mkdtemp

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/game_driver.h"
#include "support/x_game.h"
#include "support/x_window.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// One sample of the program.
struct Sample {
  double seconds = 0;  // since the start of the walk
  long rss_kib = 0;
  int descriptors = 0;
  int threads = 0;
  bool full_screen = false;  // a window wider than at start: its buffers are larger, so
                             // such samples are set apart
};

// A field of /proc/<pid>/status ("VmRSS", "Threads"), as its leading number.
long StatusField(pid_t pid, const std::string& name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, name.size() + 1, name + ":") == 0) {
      return std::strtol(line.c_str() + name.size() + 1, nullptr, 10);
    }
  }
  return -1;
}

int CountDescriptors(pid_t pid) {
  DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
  if (dir == nullptr) return -1;
  int count = 0;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(dir);
  return count;
}

// The pixels of the "> " marker that the title's Quit row shows when selected: those
// near white in `selected` and not in `unselected`, in the rows' band.
struct QuitMarker {
  std::vector<std::pair<int, int>> pixels;
  int width = 0;

  static bool White(const Picture& p, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * p.width + x) * 3;
    return static_cast<unsigned char>(p.rgb[i]) > 230 &&
           static_cast<unsigned char>(p.rgb[i + 1]) > 230 &&
           static_cast<unsigned char>(p.rgb[i + 2]) > 230;
  }

  void Learn(const Picture& unselected, const Picture& selected) {
    width = selected.width;
    if (unselected.width != selected.width || unselected.height != selected.height) return;
    // The marker stands left of the captions, which start at a quarter of the width.
    const int x1 = selected.width / 4 + 24;
    for (int y = selected.height * 3 / 4; y < selected.height; ++y) {
      for (int x = selected.width / 4 - 8; x < x1; ++x) {
        if (White(selected, x, y) && !White(unselected, x, y)) pixels.push_back({x, y});
      }
    }
  }

  // True when most of the marker's pixels are near white in `now` (or it is unknown).
  bool Shown(const Picture& now) const {
    if (pixels.empty()) return true;
    if (now.width != width) return false;
    std::size_t white = 0;
    for (const auto& [x, y] : pixels) white += White(now, x, y) ? 1 : 0;
    return white * 10 >= pixels.size() * 7;
  }
};

// The middle value (the mean of the two middle ones for an even count); values not empty.
double Median(std::vector<long> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1
             ? static_cast<double>(values[n / 2])
             : (static_cast<double>(values[n / 2 - 1]) + static_cast<double>(values[n / 2])) / 2;
}

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  const double minutes = argc > 1 ? std::atof(argv[1]) : 60;
  const double sample_seconds = argc > 2 ? std::atof(argv[2]) : 10;
  const unsigned seed = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 1;
  if (std::getenv("DISPLAY") == nullptr || minutes <= 0 || sample_seconds <= 0) {
    std::fprintf(stderr, "usage: DISPLAY=:N soak [minutes] [sample seconds] [seed]\n");
    return 2;
  }

  // A window that went away between finding and using it is no reason to stop.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  if (FindWindowByTitle("Pellory") != 0) {
    std::fprintf(stderr, "soak: a window titled Pellory is already on this display\n");
    return 2;
  }
  char pattern[] = "/tmp/pellory_soak_XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 2;
  const fs::path folder = pattern;
  int status = 1;
  {
    GameProcess game;
    game.Start(PELLORY_EXE, folder);
    Window window = FocusGameWindow(30000);  // a loaded machine may take a while
    if (window == 0) {
      std::fprintf(stderr, "soak: no window titled Pellory\n");
      game.Wait(0);
      fs::remove_all(folder);
      return 1;
    }
    XdotoolKeys keys;
    keys.Wait(4000);  // loading and the title's entry

    // The Quit row selected and not, as the title shows them.
    QuitMarker quit;
    const Picture top_row = CaptureWindow(window);
    for (int i = 0; i < 4; ++i) keys.Press({kKeyDown}, 100, 250);
    quit.Learn(top_row, CaptureWindow(window));
    for (int i = 0; i < 4; ++i) keys.Press({kKeyUp}, 100, 250);
    std::printf("soak: %zu marker pixels learnt; pid %d; %.0f minutes, a sample every %.0f s\n",
                quit.pixels.size(), static_cast<int>(game.pid()), minutes, sample_seconds);
    std::printf("%8s %10s %6s %8s %6s\n", "seconds", "RSS MiB", "fds", "threads", "full");

    std::mt19937 random(seed);
    auto uniform = [&](int lo, int hi) {
      return std::uniform_int_distribution<int>(lo, hi)(random);
    };
    // The keys of the walk with their weights: mostly arrows, as a player's.
    const std::vector<std::pair<GameKey, int>> pool = {
        {kKeyUp, 14},    {kKeyDown, 14},  {kKeyLeft, 14},  {kKeyRight, 14},  {kKeyShove, 12},
        {kKeyReturn, 6}, {kKeySecond, 6}, {kKeyEscape, 6}, {{"F1", 112}, 1}, {kKeyFullScreen, 1},
    };
    int total_weight = 0;
    for (const auto& entry : pool) total_weight += entry.second;

    std::vector<Sample> samples;
    const Clock::time_point start = Clock::now();
    double next_sample = 0;
    bool full_screen = false;
    double full_screen_until = 0;
    long presses = 0, guarded = 0;
    bool alive = true;
    std::string ended;  // how the program ended, when it ended during the walk
    while (Seconds(start) < minutes * 60) {
      const double now = Seconds(start);
      if (now >= next_sample) {
        // The options screen also switches to full screen and back, making a new window,
        // and another program may take the focus: the game's window as it stands now gets
        // the focus again and says which it is.
        const Window current = FocusGameWindow(1000);
        if (current != 0) window = current;
        const Picture shown = CaptureWindow(window);
        Sample s{now, StatusField(game.pid(), "VmRSS"), CountDescriptors(game.pid()),
                 static_cast<int>(StatusField(game.pid(), "Threads")), shown.width > quit.width};
        samples.push_back(s);
        std::printf("%8.0f %10.1f %6d %8d %6s\n", s.seconds, s.rss_kib / 1024.0, s.descriptors,
                    s.threads, s.full_screen ? "yes" : "");
        std::fflush(stdout);
        next_sample += sample_seconds;
      }
      const int code = game.Wait(0);
      if (code != -1000) {
        alive = false;
        ended = code <= -2000 ? "signal " + std::to_string(-2000 - code)
                              : "exit code " + std::to_string(code);
        break;
      }

      int pick = uniform(0, total_weight - 1);
      std::size_t k = 0;
      while (pick >= pool[k].second) pick -= pool[k++].second;
      GameKey key = pool[k].first;
      if (key.code == kKeyFullScreen.code) {
        // Full screen for a few seconds at most; the confirm guard reads the windowed title.
        if (full_screen) continue;
        full_screen = true;
        full_screen_until = now + uniform(3, 10);
      } else if (full_screen && now >= full_screen_until) {
        key = kKeyFullScreen;
        full_screen = false;
      } else if (key.code == kKeyShove.code || key.code == kKeyReturn.code) {
        if (full_screen) continue;
        if (quit.Shown(CaptureWindow(window))) {
          key = kKeyUp;
          ++guarded;
        } else {
          // Up first, alone and released: on the title the selection then stands above
          // the last row (Quit) whatever the picture showed, since rows do not wrap.
          keys.Press({kKeyUp}, 100, 100);
        }
      }
      keys.Press({key}, uniform(40, 400), uniform(0, 300));
      ++presses;
      if (key.code == kKeyFullScreen.code) {
        // The window is made anew: find it and give it the focus again.
        keys.Wait(1500);
        const Window again = FocusGameWindow(5000);
        if (again != 0) window = again;
      }
    }
    if (full_screen) {
      keys.Press({kKeyFullScreen}, 100, 1000);
      window = FocusGameWindow(5000);
    }

    int exit_code = -1000;
    if (alive) {
      window = FocusGameWindow(5000);
      SendDeleteWindow(window);
      exit_code = game.Wait(10000);
    }
    std::printf("soak: %ld key presses (%ld confirms turned into Up on the Quit row)\n", presses,
                guarded);

    // Growth after minute five, over the windowed samples (a full-screen window has
    // larger buffers): the median of the last five minutes' samples against that of
    // minutes five to ten. The last block starts at minute ten at the earliest, so the two
    // never share a sample.
    std::vector<Sample> windowed;
    for (const Sample& sample : samples) {
      if (!sample.full_screen) windowed.push_back(sample);
    }
    const double end = windowed.empty() ? 0 : windowed.back().seconds;
    const double last_from = std::max(600.0, end - 300);
    std::vector<long> early_rss, late_rss;
    long max_rss = 0;
    int min_fd = 1 << 30, max_fd = -1, min_threads = 1 << 30, max_threads = -1;
    for (const Sample& sample : windowed) {
      if (sample.seconds < 300) continue;
      if (sample.seconds < 600) early_rss.push_back(sample.rss_kib);
      if (sample.seconds >= last_from) late_rss.push_back(sample.rss_kib);
      max_rss = std::max(max_rss, sample.rss_kib);
      min_fd = std::min(min_fd, sample.descriptors);
      max_fd = std::max(max_fd, sample.descriptors);
      min_threads = std::min(min_threads, sample.threads);
      max_threads = std::max(max_threads, sample.threads);
    }
    if (!early_rss.empty() && !late_rss.empty()) {
      const double early = Median(early_rss), late = Median(late_rss);
      std::printf(
          "soak: windowed RSS median 300-600 s %.1f MiB (%zu samples), %.0f-%.0f s %.1f MiB (%zu "
          "samples): %+.1f%%; highest after 300 s %.1f MiB; descriptors %d..%d, threads %d..%d\n",
          early / 1024, early_rss.size(), last_from, end, late / 1024, late_rss.size(),
          100.0 * (late - early) / early, max_rss / 1024.0, min_fd, max_fd, min_threads,
          max_threads);
    } else {
      std::printf(
          "soak: no windowed samples both in minutes five to ten and after them, no growth "
          "figure\n");
    }
    if (!alive) {
      std::printf("soak: the program ended during the walk (%s)\n", ended.c_str());
    } else {
      std::printf("soak: the close button ended the program with exit code %d\n", exit_code);
    }
    std::ifstream log(folder / "game.log");
    std::stringstream text;
    text << log.rdbuf();
    if (!text.str().empty()) std::printf("soak: the program's output:\n%s", text.str().c_str());
    status = alive && exit_code == 0 ? 0 : 1;
  }
  fs::remove_all(folder);
  return status;
}
