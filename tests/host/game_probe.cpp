// A whole program on the host's real start-up path (_main, QVVelmoGame::Main,
// qv_std_main, Run), driven by PELLORY_PROBE:
//   nodelegate  qvMain installs no delegate: the loop is skipped, exit code 0
//   throw       qvMain throws: the uncaught-exception report, exit code -1
//   run         a delegate that prints its events and throws in its third update
//   paths       prints the data folder's mapping and a data file's text
//   nowindow    asks for a window GLFW cannot make (0 x 0): report and abort

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/game.h"

static std::string Mode() {
  const char* mode = std::getenv("PELLORY_PROBE");
  return mode ? mode : "";
}

// Prints each event on its own line.
class ProbeDelegate : public QVGameDelegate {
 public:
  int updates = 0;

  ProbeDelegate() {}
  void StartGame() override {
    std::printf("start\n");
    QVGame::_game->SetUpdateRate(60);
  }
  void RenderGame() override { std::printf("render\n"); }
  void UpdateGame() override {
    std::printf("update\n");
    std::fflush(stdout);
    if (++updates == 3) throw new ThrowableObject();
  }
};

static ProbeDelegate* g_delegate = nullptr;

int qvInit() {
  g_delegate = nullptr;
  gc_root(g_delegate);
  return 0;
}

int qvMain() {
  const std::string mode = Mode();
  if (mode == "throw") throw new ThrowableObject();
  if (mode == "run") {
    gc_assign(g_delegate, new ProbeDelegate());
    QVGame::_game->SetDelegate(g_delegate);
  }
  if (mode == "nowindow") QVGame::_game->SetDeviceWindow(0, 0, 6);
  if (mode == "paths") {
    std::printf("%s\n", QVGame::_game->PathToFilePath(String("velmo://data/x")).ToUtf8().c_str());
    std::printf("%s\n",
                QVGame::_game->LoadString(String("velmo://data/hello.txt")).ToUtf8().c_str());
    std::printf("argc=%d\n", argc);
  }
  return 0;
}

int main(int count, char** args) {
  return _main(count, const_cast<const char**>(args));
}
