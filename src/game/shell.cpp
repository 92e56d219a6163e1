// The game shell: construction of the game object, the start-up work of the create hook,
// the fixed order of work in every update (toolkit frame, loading screen, mode dispatch,
// end-of-game banner, overlays, frame commit), the render and resume hooks, and the start
// of a round.
//
// Modes of KESP_GameMode: 0 title, 11 start a round (one update), 10 in game, 1 back to
// the title after a round (one update). KESP_OptCred names the toolkit overlay that runs
// in place of the mode's screen: 0 none, 1 options, 2 credits, 3 name entry.

#include <cstdio>    // fprintf: a score keyword that is not text
#include <optional>  // the score keyword setting

#include "framework/app.h"          // qv_app_SetUpdateRate
#include "game/my_game.h"           // c_MyGame
#include "toolkit/banner.h"         // qv_kesp_GameOver
#include "toolkit/credits.h"        // qv_kesp_DefaultCredits, qv_kesp_AddCredit, qv_kesp_Credits
#include "toolkit/draw.h"           // qv_kesp_ResetDraw
#include "toolkit/frame.h"          // qv_kesp_UpdateWorld, qv_kesp_Buffer, qv_kesp_RenderWorld
#include "toolkit/name_entry.h"     // qv_kesp_EnterName
#include "toolkit/options.h"        // qv_kesp_Options
#include "toolkit/pause.h"          // qv_kesp_InGame
#include "toolkit/saved_state.h"    // qv_kesp_Load
#include "toolkit/score_payload.h"  // ScoreKeywordSetting
#include "toolkit/scrambler.h"      // qv_kesp_Rescramble, qv_kesp_SetKeyword
#include "toolkit/state.h"          // the toolkit's globals

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

namespace {

// The game number: score-server id, data folder name and checksum base.
constexpr int kGameNumber = 516;
// Fixed updates per second.
constexpr int kUpdatesPerSecond = 60;

// Latches of kdis and mdis, and pad ignore flags.
constexpr int kLatches = 50;
constexpr int kPadFlags = 10;
// Entries of a round block's best five.
constexpr int kBestFive = 5;

// ---------------------------------------------------------------------------
// Internal helpers
// ---------------------------------------------------------------------------

// Clears the level, player, object and particle tables, the stars and the banner, as
// every round starts: the toolkit's flush with all three flags.
void ClearPlayTables() {
  qv_kesp_FlushGame(1, 1, 1);
}

}  // namespace

// ---------------------------------------------------------------------------
// Public functions
// ---------------------------------------------------------------------------

// The undo stack starts as 5000 zeros; nothing else is built here.
c_MyGame::c_MyGame() {
  m_undoStack = Array<int>(5000);
  m_bestAtStart = Array<int>(kBestFive);
}

// Runs the app constructor; returns this.
c_MyGame* c_MyGame::m_new() {
  c_App::m_new();
  return this;
}

// Queues the object's collected references: the undo stack, the round's best five as it
// started and the score request in flight.
void c_MyGame::mark() {
  c_App::mark();
  gc_mark_q(m_undoStack);
  gc_mark_q(m_bestAtStart);
  gc_mark_q(m_httpRequest);
}

// Start-up, once, when the host starts the game.
int c_MyGame::p_OnCreate() {
  KESP_GameNum = kGameNumber;
  // The table rebuilt from the keyword is the one that stands.
  qv_kesp_Rescramble();
  const std::optional<String> keyword = ScoreKeywordSetting();
  m_uploadsOff = !keyword;
  if (keyword) {
    qv_kesp_SetKeyword(*keyword);
  } else {
    // A keyword that is not text cannot match the score server's: every upload would be
    // refused with nobody told. Say so once and send none.
    std::fprintf(stderr, "pellory: %s is not UTF-8 text; no scores are sent in this run\n",
                 kScoreKeywordVariable);
  }
  m_scoreHost = ScoreHost();

  KESP_AllowName = 1;
  isOuya = 0;
  KESP_AllowMouseControl = 1;
  KESP_MixControls = 1;
  HasQuit = 1;

  qv_app_SetUpdateRate(kUpdatesPerSecond);

  // Clear to opaque black.
  KESP_DrawStyle[15] = 0;
  KESP_DrawStyle[16] = 0;
  KESP_DrawStyle[17] = 0;
  KESP_DrawStyle[14] = 1.0f;
  qv_kesp_ResetDraw();

  KESP_Loader = 1;
  KESP_GameMode = 0;

  qv_kesp_Load();

  // Keys and pointer held at start act only after a release.
  for (int i = 0; i < kLatches; ++i) {
    kdis[i] = 1;
    mdis[i] = 1;
  }

  KESP_OptCred = 0;
  KESP_MenuPos[0] = 1;
  KESP_MenuPos[2] = KESP_Set[3] >= 0 ? KESP_Set[3] : 0;
  KESP_MenuPos[5] = jscrw - 32;

  ClearPlayTables();

  // The toolkit's standard credits and one blank entry after them.
  qv_kesp_DefaultCredits();
  qv_kesp_AddCredit(String(), String(), String(), String(), String());

  for (int i = 0; i < kPadFlags; ++i) Joy_Disable[i] = 0;

  // The first upload; it goes only when a name is set.
  p_SendScores(0);
  KESP_ForceSend = 0;
  return 0;
}

// One fixed-rate update.
int c_MyGame::p_OnUpdate() {
  Sprtup = 0;
  qv_kesp_ResetDraw();
  qv_kesp_UpdateWorld();

  if (KESP_Loader > 0) p_LoadScreen();

  // The update in which loading ends already runs the dispatch.
  if (KESP_Loader == 0) {
    bool screens = true;
    if (KESP_GameMode == 0) {
      if (KESP_OptCred == 0) {
        p_MainMenu();
      } else {
        screens = false;
      }
    } else {
      // So that the title's intro plays again on return.
      KESP_MenuPos[10] = -64;
      if (KESP_OptCred != 0) {
        screens = false;
      } else if (KESP_GameMode == 1) {
        p_GotoMenu();
      } else if (KESP_GameMode == 10) {
        if (KESP_EndofGame > 0) {
          KESP_Paused = 0;
          p_Game();
        } else if (KESP_Paused == 0) {
          p_Game();
        }
        qv_kesp_InGame();
      } else if (KESP_GameMode == 11) {
        p_GotoGame();
      }
    }
    if (screens && KESP_EndofGame > 0) qv_kesp_GameOver();

    // Each overlay is tested on the current value, so a screen that closes itself or
    // opens the next one acts in the same update.
    if (KESP_OptCred == 1) qv_kesp_Options();
    if (KESP_OptCred == 2) qv_kesp_Credits();
    if (KESP_OptCred == 3) qv_kesp_EnterName();
  }

  qv_kesp_Buffer();

  if (KESP_ForceSend == 1) {
    // The forced upload goes even while an earlier upload is unanswered.
    KESP_CanSend = 1;
    p_SendScores(0);
    KESP_ForceSend = 0;
  }
  // Completed network operations, unless a poll is already running.
  if (qv_asyncevent__current == nullptr) qv_asyncevent_UpdateAsyncEvents();
  return 0;
}

// One frame: replays the committed draw list.
int c_MyGame::p_OnRender() {
  qv_kesp_RenderWorld();
  return 0;
}

// Back from suspension: a score upload may go again.
int c_MyGame::p_OnResume() {
  KESP_CanSend = 1;
  return 0;
}

// Starts the round KESP_GameType at its level 0.
int c_MyGame::p_GotoGame() {
  ClearPlayTables();
  // The best five as the round starts: the play screen never lowers entry [0] below
  // its value here, and the end of the round ranks the play against these five.
  const int block = 20 * KESP_GameType + 20;
  for (int i = 0; i < kBestFive; ++i) m_bestAtStart[i] = KESP_Score[block + i];
  p_GetLev(0);
  KESP_GameMode = 10;
  plr[67] = 0;
  return 0;
}
