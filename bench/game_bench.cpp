// Frame benchmark of the whole game: the real host main loop (GLFW window hidden, swap
// interval 0) with the game's own update rate, but with the loop's clock advanced by
// each wait instead of sleeping, so it runs as fast as the machine allows and still
// makes exactly one update per rendered frame. The scripted player goes through the
// loading screen, the title, the round picker and a play of level 0 (the solver's
// shoves, walked and shoved with key events), then the level-complete sequence.
//
// Reports, per phase and overall: CPU time of the update and of the render events
// (median and worst, each including its collector step), OpenGL draw calls per frame,
// and the process's peak resident set size. Needs an X display and the data folder
// beside the executable:
//
//   Xvfb :64 & DISPLAY=:64 ALSOFT_DRIVERS=null build/default/bin/game_bench

#include <GLFW/glfw3.h>    // glfwInit, glfwHideWindow
#include <sys/resource.h>  // getrusage: peak RSS
#include <time.h>          // clock_gettime: thread CPU time

#include <algorithm>  // sort
#include <cstdio>     // printf
#include <string>     // phase names
#include <vector>     // samples

#include "game/level_rules.h"     // LevelBoard, ApplyShove
#include "host/game.h"            // QVGlfwGame
#include "support/game_driver.h"  // PlayLevelWithKeys
#include "support/host_keys.h"    // HostKeys, StartGameProgram
#include "toolkit/state.h"        // KESP_* globals, plr, grid

extern long long renderer_draw_calls;  // host renderer: draw calls issued so far

namespace {

double ThreadCpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Samples of one phase.
struct Phase {
  std::string name;
  std::vector<double> update_ms;
  std::vector<double> render_ms;
  std::vector<long long> draw_calls;
};

// The GLFW host with a clock that a wait advances instead of sleeping, and timers
// around the update and render events.
class BenchHost : public QVGlfwGame {
 public:
  Phase* phase = nullptr;

  double GetTime() override { return clock_; }
  void Sleep(double seconds) override { clock_ += seconds; }

  void UpdateGame() override {
    const double start = ThreadCpuSeconds();
    QVGlfwGame::UpdateGame();
    phase->update_ms.push_back((ThreadCpuSeconds() - start) * 1000);
  }

  void RenderGame() override {
    const long long calls = renderer_draw_calls;
    const double start = ThreadCpuSeconds();
    QVGlfwGame::RenderGame();
    phase->render_ms.push_back((ThreadCpuSeconds() - start) * 1000);
    phase->draw_calls.push_back(renderer_draw_calls - calls);
  }

 private:
  double clock_ = 1;
};

BenchHost* host = nullptr;
std::vector<Phase> phases;

void BeginPhase(const char* name) {
  phases.push_back({name, {}, {}, {}});
  host->phase = &phases.back();
}

// One pass of the main loop (one render, one update).
void Pass(int n = 1) {
  for (int i = 0; i < n; ++i) host->RunPass();
}

// Plays the current level as the player would, with the solver's shoves; false when it
// cannot be solved.
bool PlayLevel() {
  LevelBoard board;
  LevelState state;
  for (int x = 0; x < kBoardColumns; ++x) {
    for (int y = 0; y < kBoardRows; ++y) {
      board.tiles[CellIndex(x, y)] = static_cast<uint8_t>(grid[(x + 50 * y) * 10]);
    }
  }
  state.crate_count = 4;
  for (int k = 0; k < 4; ++k) {
    state.crates[k] = {static_cast<int>(plr[10 * k + 1]), static_cast<int>(plr[10 * k + 2])};
  }
  state.player = {static_cast<int>(plr[101]), static_cast<int>(plr[102])};
  HostKeys keys(host);
  return PlayLevelWithKeys(&keys, board, state) >= 0;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Worst(const std::vector<double>& v) {
  return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

void Report(const Phase& p) {
  double calls = 0;
  long long worst_calls = 0;
  for (long long c : p.draw_calls) {
    calls += static_cast<double>(c);
    worst_calls = std::max(worst_calls, c);
  }
  const double mean_calls = p.draw_calls.empty() ? 0 : calls / p.draw_calls.size();
  std::printf(
      "%-16s %6zu  update %7.3f / %7.3f ms   render %7.3f / %7.3f ms   draw calls %6.1f / %lld\n",
      p.name.c_str(), p.update_ms.size(), Median(p.update_ms), Worst(p.update_ms),
      Median(p.render_ms), Worst(p.render_ms), mean_calls, worst_calls);
}

}  // namespace

int main() {
  if (!glfwInit()) {
    std::fprintf(stderr, "game_bench: needs an X display\n");
    return 1;
  }
  host = new BenchHost();
  phases.reserve(8);
  BeginPhase("start");

  StartGameProgram();

  host->SetDeviceWindow(640, 480, 0);
  glfwHideWindow(host->window);
  host->SetSwapInterval(0);
  host->StartGame();

  BeginPhase("loading");
  for (int i = 0; i < 200 && KESP_Loader != 0; ++i) Pass();
  BeginPhase("title");
  Pass(120);
  HostKeys keys(host);
  BeginPhase("round picker");
  keys.Press({kKeyReturn}, 17, 2000);
  BeginPhase("play level 0");
  keys.Press({kKeyReturn}, 17, 34);
  const bool solved = KESP_GameMode == 10 && PlayLevel();
  BeginPhase("level complete");
  for (int i = 0; i < 200 && plr[67] == 0; ++i) Pass();
  Pass(30);

  std::printf(
      "phase            frames  CPU time median / worst per event        GL draw calls per frame "
      "mean / worst\n");
  Phase all{"all", {}, {}, {}};
  for (std::size_t i = 1; i < phases.size(); ++i) {
    const Phase& p = phases[i];
    Report(p);
    all.update_ms.insert(all.update_ms.end(), p.update_ms.begin(), p.update_ms.end());
    all.render_ms.insert(all.render_ms.end(), p.render_ms.begin(), p.render_ms.end());
    all.draw_calls.insert(all.draw_calls.end(), p.draw_calls.begin(), p.draw_calls.end());
  }
  Report(all);
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak RSS %.1f MiB; level 0 %s\n", static_cast<double>(usage.ru_maxrss) / 1024.0,
              solved ? "solved" : "NOT solved");
  return solved ? 0 : 1;
}
