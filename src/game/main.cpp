// The program Pellory: the start values of every module's globals (qvInit), the program's
// main that creates the game object (qvMain), and the process entry.
//
// Run it from the folder that should keep the state file (./.velmostate); the data folder
// is read from beside the executable.

#include "framework/app.h"     // qv_framework_Init
#include "game/level_table.h"  // qv_levs_LevLong
#include "game/my_game.h"      // c_MyGame
#include "host/game.h"         // _main, the host's start-up
#include "net/async_event.h"   // qv_asyncevent_Init
#include "runtime/runtime.h"   // qv_random_Seed, c_Stack2
#include "toolkit/state.h"     // qv_kesp_InitState

// ---------------------------------------------------------------------------
// Public functions
// ---------------------------------------------------------------------------

// Start values of every module's globals, lowest layer first, and their collector roots.
int qvInit() {
  qv_random_Seed = 1234;
  c_Stack2::m_NIL = String();
  qv_framework_Init();
  qv_kesp_InitState();
  qv_asyncevent_Init();
  qv_levs_LevLong = 0;
  return 0;
}

// Creates the game object and installs it as the app; the host then runs the main loop.
int qvMain() {
  c_MyGame* game = new c_MyGame();
  game->c_App::m_new();
  return 0;
}

// The process entry: the host's start-up, main loop and shutdown.
int main(int argc, char** argv) {
  return _main(argc, const_cast<const char**>(argv));
}
