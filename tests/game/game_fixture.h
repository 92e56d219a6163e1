// A headless game: the real c_MyGame on the framework's delegate over a scripted host (no
// window, no assets), in a fresh working folder so the state file is the test's own.
// Keys go in as host key events and the game advances one fixed update at a time, as the
// main loop would drive it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/app.h"
#include "game/level_rules.h"
#include "game/level_table.h"
#include "game/my_game.h"
#include "net/async_event.h"
#include "levels/level_solver.h"
#include "support/gc_support.h"
#include "support/network_idle.h"
#include "support/scripted_host.h"
#include "support/walk_path.h"
#include "toolkit/state.h"

// Key codes of the keyboard controls.
constexpr int kKeyUp = 38, kKeyDown = 40, kKeyLeft = 37, kKeyRight = 39;
constexpr int kKeyShove = 90;   // Z: action 10 (confirm, shove)
constexpr int kKeyEnter = 13;   // action 10 as well
constexpr int kKeyEscape = 27;  // back / pause

// The arrow key of a direction 1..4.
inline int ArrowKey(int d) {
  static const int keys[] = {0, kKeyUp, kKeyRight, kKeyDown, kKeyLeft};
  return keys[d];
}

class GameFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pellory_game_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    old_folder_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    setenv("ALSOFT_DRIVERS", "null", 0);
    gc_reset_heap();
    // The program's initialisation, as its qvInit runs it.
    qv_random_Seed = 1234;
    qv_framework_Init();
    qv_kesp_InitState();
    qv_asyncevent_Init();
    qv_levs_LevLong = 0;
    game = new c_MyGame();
    game->m_new();
  }

  void TearDown() override {
    EXPECT_TRUE(close_network()) << "a network worker outlived the test";
    qv_app__app = nullptr;
    gc_reset_heap();
    std::filesystem::current_path(old_folder_);
    std::filesystem::remove_all(folder_);
  }

  // The host starts the game: devices, then the create hook.
  void Start() { qv_app__delegate->StartGame(); }

  // n fixed updates, 16 ms of host clock apart.
  void Update(int n = 1) {
    for (int i = 0; i < n; ++i) {
      qv_app__delegate->UpdateGame();
      host.millis += 16;
    }
  }

  void Down(int key) { qv_app__delegate->KeyEvent(1, key); }
  void Up(int key) { qv_app__delegate->KeyEvent(2, key); }

  // Holds the keys for one update, then lets them go for `after` updates.
  void Tap(std::vector<int> keys, int after = 2) {
    for (int k : keys) Down(k);
    Update();
    for (int k : keys) Up(k);
    Update(after);
  }

  // Runs updates until the condition holds; false after `limit` updates.
  template <class F>
  bool UpdateUntil(F condition, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (condition()) return true;
      Update();
    }
    return condition();
  }

  // Runs the loading screen to its end (71 stages).
  void FinishLoading() {
    ASSERT_TRUE(UpdateUntil([] { return KESP_Loader == 0; }, 100));
  }

  // From the title's main page: Start Game, then choose round `round` in the picker.
  void StartRound(int round) {
    ASSERT_EQ(KESP_GameMode, 0);
    KESP_MenuPos[1] = 0;
    Update(2);  // all inputs released: the menu latch clears
    Tap({kKeyEnter});
    ASSERT_EQ(KESP_MenuPos[0], 2);
    KESP_MenuPos[2] = round - 1;
    Tap({kKeyEnter});
    ASSERT_EQ(KESP_GameType, round);
    ASSERT_EQ(KESP_GameMode, 10);
  }

  bool AtRest() {
    if (plr[103] != 0 || plr[104] != 0) return false;
    for (int k = 0; k < 4; ++k) {
      if (plr[10 * k + 4] != 0 || plr[10 * k + 5] != 0) return false;
    }
    return true;
  }

  // The current level as the level rules see it, read from the game's tables.
  void ReadLevel(LevelBoard* board, LevelState* state) {
    for (int x = 0; x < kBoardColumns; ++x) {
      for (int y = 0; y < kBoardRows; ++y) {
        board->tiles[CellIndex(x, y)] = static_cast<uint8_t>(grid[(x + 50 * y) * 10]);
      }
    }
    state->crate_count = 4;
    for (int k = 0; k < 4; ++k) {
      state->crates[k] = {static_cast<int>(plr[10 * k + 1]), static_cast<int>(plr[10 * k + 2])};
    }
    state->player = {static_cast<int>(plr[101]), static_cast<int>(plr[102])};
  }

  // Plays the current level to its win with the solver's fewest shoves, walking with the
  // arrow keys and shoving with Z and an arrow, as a player would. Returns the shoves.
  int SolveCurrentLevel() {
    LevelBoard board;
    LevelState state;
    ReadLevel(&board, &state);
    SolveOptions options;
    options.want_path = true;
    const SolveResult result = SolveLevel(board, state, options);
    EXPECT_EQ(result.status, SolveResult::kSolved);
    for (const SolveStep& step : result.path) {
      std::vector<int> walk;
      EXPECT_TRUE(WalkPath(board, state, step.from, &walk));
      for (int d : walk) {
        Tap({ArrowKey(d)}, 0);
        EXPECT_TRUE(UpdateUntil([this] { return AtRest(); }, 60));
      }
      EXPECT_EQ(plr[101], step.from.x);
      EXPECT_EQ(plr[102], step.from.y);
      state.player = step.from;
      Tap({kKeyShove, ArrowKey(step.direction)}, 0);
      EXPECT_TRUE(UpdateUntil([this] { return AtRest() || plr[57] != 0; }, 60));
      ApplyShove(board, &state, step.direction, nullptr);
    }
    return result.shoves;
  }

  ScriptedHost host;  // constructed first: QVGame::_game is this host
  c_MyGame* game = nullptr;

 private:
  std::filesystem::path folder_;
  std::filesystem::path old_folder_;
};
