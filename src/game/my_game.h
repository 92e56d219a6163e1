// The game's application class: the one app object of the program. Its methods are
// spread over the game's modules:
//   shell.cpp        create, update, render and resume hooks, p_GotoGame
//   loading.cpp      p_LoadScreen, the asset loading screen
//   level_model.cpp  p_GetLev, p_isSolid, p_Move, p_Undo (board, crates, undo stack)
//   play_screen.cpp  p_Game, the play screen
//   menus.cpp        title screen, main buttons, round picker, online board panel
//   results.cpp      p_GotoMenu, best-of tables and totals at the end of a round
//   online.cpp       p_SendScores, p_GetURL, p_OnHttpRequestComplete, p_ManageOnline
// All game state apart from the fields below lives in the toolkit's globals
// (toolkit/state.h): plr and grid hold the level, KESP_Score the round blocks.
#pragma once

#include "framework/app.h"    // c_App, the base class and its four hooks
#include "net/http.h"         // c_HttpRequest, c_IOnHttpRequestComplete
#include "runtime/runtime.h"  // Object, Array, String, collector

class c_MyGame : public c_App, public virtual c_IOnHttpRequestComplete {
 public:
  // The score request in flight; null while none. Set and compared by the online scores
  // module.
  c_HttpRequest* m_httpRequest = nullptr;
  // The score server, as a host with an optional ":port"; read at start-up.
  String m_scoreHost;
  // No score is sent in this run: the deployment's score keyword is not UTF-8 text, so
  // no upload could match the server's keyword. Set at start-up.
  bool m_uploadsOff = false;
  // Image slot of the round's tile set, 11 to 19 (set when a level is built).
  int m_tileSet = 11;
  // First frame of the round's colour row in the tile set: 0, 7, ..., 42.
  int m_colourBase = 0;
  // Undo records in use, 0 to 240.
  int m_undoCount = 0;
  // The undo stack: 5000 ints, 20 per record (crate columns and rows at 1..8, player
  // column, row and facing at 9..11).
  Array<int> m_undoStack;
  // The round's best five (block entries 0 to 4 of KESP_Score) as they stood when the
  // round started, written by p_GotoGame. The play screen never lowers entry [0] below
  // m_bestAtStart[0], and p_GotoMenu ranks the finished play against these five, so a
  // replay that ends early neither erases the round's best result nor is entered twice.
  Array<int> m_bestAtStart;

  c_MyGame();
  // Runs the app constructor (installs the framework delegate); returns this.
  c_MyGame* m_new();
  void mark() override;

  // --- shell.cpp -------------------------------------------------------------------
  // Start-up, once, when the host starts the game.
  int p_OnCreate() override;
  // One fixed-rate update: toolkit frame, loading or mode dispatch, banner, overlays.
  int p_OnUpdate() override;
  // One frame: replays the committed draw list.
  int p_OnRender() override;
  // Back from suspension: a score upload may go again.
  int p_OnResume() override;
  // Starts the round KESP_GameType at its level 0 (mode 11 of the dispatch).
  int p_GotoGame();

  // --- loading.cpp -----------------------------------------------------------------
  // One stage of the asset loading screen per update while KESP_Loader > 0.
  int p_LoadScreen();

  // --- level_model.cpp -------------------------------------------------------------
  // Builds level plr[67] of the round KESP_GameType; the argument is not read.
  int p_GetLev(int level);
  // True when cell (x, y), wrapped by the highest column and row, is a wall.
  bool p_isSolid(int x, int y);
  // One shove in direction d (1 up, 2 right, 3 down, 4 left).
  int p_Move(int d);
  // Takes back one shove.
  int p_Undo();
  // Sets the can-move flags of crates 0 to 3 from their current positions; a shove's
  // passes and the play screen's shove test share it.
  int SetCanMoveFlags();

  // --- play_screen.cpp -------------------------------------------------------------
  // The play screen, once per update while in game.
  int p_Game();

  // --- menus.cpp -------------------------------------------------------------------
  // The title screen: title art, main page or round picker, totals, online board.
  int p_MainMenu();
  // Main buttons without the name button.
  int p_Menu_A();
  // Main buttons with the name button.
  int p_Menu_A_Plus();
  // Draws one menu button; true when a pointer is down inside it.
  bool p_TBut(float x, float y, String caption, int selected, int h);
  // The round picker over n entries; the chosen entry 1..n, or -1.
  int p_Menu_TooMany(int n);
  // Draws the online score board panel (mode 0 only).
  static int m_Draw_Scoreboardb(float x, float y, int mode);

  // --- results.cpp -----------------------------------------------------------------
  // End of a round: ranking, last five, totals, play counter, save; back to the title.
  int p_GotoMenu();

  // --- online.cpp ------------------------------------------------------------------
  // The deployment's score server (PELLORY_SCORE_HOST), else the local default.
  static String ScoreHost();
  // Builds and sends one score upload (mode 0) unless one is in flight, nobody is named
  // or uploads are off for this run.
  int p_SendScores(int mode);
  // Sends a GET of url followed by the payload, escaped first when escape is 1.
  int p_GetURL(String url, String payload, int escape);
  // The end of a score request, whatever its outcome.
  void p_OnHttpRequestComplete(c_HttpRequest* request) override;
  // Parses an "OnlineScores" reply into the online board; missing fields read as empty.
  int p_ManageOnline(String reply);
};
