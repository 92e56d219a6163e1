// The whole game run in the benchmark's own process: its start as the host's start-up
// makes it, and key presses as host key events between passes of the host's main loop.
// With a loop whose clock a wait advances (one update per pass), milliseconds become
// updates at the game's rate, so a script runs the same every time.
#pragma once

#include <vector>

#include "framework/app.h"        // qv_framework_Init
#include "game/level_table.h"     // qv_levs_LevLong
#include "game/my_game.h"         // c_MyGame
#include "host/game.h"            // QVGlfwGame, kEventKeyDown, kEventKeyUp
#include "net/async_event.h"      // qv_asyncevent_Init
#include "support/game_driver.h"  // KeyDriver, GameKey
#include "toolkit/state.h"        // qv_kesp_InitState

// The program's initialisation and main, as the host's start-up runs them, with a fixed
// random seed; the host object must exist, and the caller makes the window.
inline void StartGameProgram() {
  gc_init1();
  qv_random_Seed = 1234;
  qv_framework_Init();
  qv_kesp_InitState();
  qv_asyncevent_Init();
  qv_levs_LevLong = 0;
  gc_mark();
  (new c_MyGame())->c_App::m_new();
}

class HostKeys : public KeyDriver {
 public:
  explicit HostKeys(QVGlfwGame* host) : host_(host) {}

  void Press(const std::vector<GameKey>& keys, int hold_ms, int after_ms) override {
    for (const GameKey& k : keys) host_->KeyEvent(kEventKeyDown, k.code);
    Passes(hold_ms);
    for (const GameKey& k : keys) host_->KeyEvent(kEventKeyUp, k.code);
    Passes(after_ms);
  }
  void Wait(int ms) override { Passes(ms); }

 private:
  void Passes(int ms) {
    const int rate = host_->updateRate > 0 ? host_->updateRate : 60;
    const int n = (ms * rate + 999) / 1000;
    for (int i = 0; i < n; ++i) host_->RunPass();
  }

  QVGlfwGame* host_;
};
