// The scripted player: key scripts to each screen and a level played with the solver.
#include "support/game_driver.h"

#include "levels/level_solver.h"  // SolveLevel
#include "support/walk_path.h"    // WalkPath

namespace {

struct ScreenName {
  GameScreen screen;
  const char* name;
};

constexpr ScreenName kScreenNames[] = {
    {GameScreen::kTitle, "title"},     {GameScreen::kRoundPicker, "picker"},
    {GameScreen::kPlay, "play"},       {GameScreen::kPause, "pause"},
    {GameScreen::kOptions, "options"}, {GameScreen::kNameEntry, "name"},
};

// A tap as the menus read it: held for a few updates, then the screen's move or entry
// animation is given time to end.
void Tap(KeyDriver* keys, const GameKey& key, int after_ms) {
  keys->Press({key}, 100, after_ms);
}

}  // namespace

bool ParseGameScreen(const std::string& name, GameScreen* screen) {
  for (const ScreenName& s : kScreenNames) {
    if (name == s.name) {
      *screen = s.screen;
      return true;
    }
  }
  return false;
}

const char* GameScreenName(GameScreen screen) {
  for (const ScreenName& s : kScreenNames) {
    if (s.screen == screen) return s.name;
  }
  return "";
}

// The title of a fresh state has five rows: Start Game, Name, Options, Credits, Quit.
void GoToScreen(KeyDriver* keys, GameScreen screen) {
  switch (screen) {
    case GameScreen::kTitle:
      break;
    case GameScreen::kRoundPicker:
      Tap(keys, kKeyReturn, 600);
      break;
    case GameScreen::kPlay:
      Tap(keys, kKeyReturn, 600);
      Tap(keys, kKeyReturn, 800);  // round 1, the picker's first entry on a fresh state
      break;
    case GameScreen::kPause:
      GoToScreen(keys, GameScreen::kPlay);
      Tap(keys, kKeyEscape, 500);
      break;
    case GameScreen::kOptions:
      Tap(keys, kKeyDown, 300);
      Tap(keys, kKeyDown, 300);
      Tap(keys, kKeyReturn, 800);
      break;
    case GameScreen::kNameEntry:
      Tap(keys, kKeyDown, 300);
      Tap(keys, kKeyReturn, 800);
      break;
  }
}

int PlayLevelWithKeys(KeyDriver* keys, const LevelBoard& board, LevelState state) {
  SolveOptions options;
  options.want_path = true;
  const SolveResult result = SolveLevel(board, state, options);
  if (result.status != SolveResult::kSolved) return -1;
  for (const SolveStep& step : result.path) {
    std::vector<int> walk;
    if (!WalkPath(board, state, step.from, &walk)) return -1;
    // A walking step takes 10 updates: a 100 ms hold gives exactly one.
    for (int d : walk) keys->Press({kArrowKeys[d]}, 100, 200);
    state.player = step.from;
    // A shove slides for 20 updates: released before the slide ends, it shoves once.
    keys->Press({kKeyShove, kArrowKeys[step.direction]}, 120, 450);
    ApplyShove(board, &state, step.direction, nullptr);
  }
  return IsWon(board, state) ? result.shoves : -1;
}
