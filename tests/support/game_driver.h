// The scripted player of the whole game, shared by the end-to-end test, the screen bench
// and the soak: the keys a player presses, the key scripts that lead from the title to
// each screen, and a level played with the level solver's shoves. A KeyDriver delivers
// the presses: as real key events (XTEST, through xdotool) to a running `pellory`, or as
// host key events between main-loop passes of a game running in the same process, where
// milliseconds become updates at the game's rate.
#pragma once

#include <string>
#include <vector>

#include "game/level_rules.h"  // LevelBoard, LevelState

// One keyboard key as both kinds of driver name it.
struct GameKey {
  const char* x_name;  // X keysym name, as xdotool takes it
  int code;            // the host's key code (Windows virtual-key numbering)
};

inline constexpr GameKey kKeyUp{"Up", 38};
inline constexpr GameKey kKeyRight{"Right", 39};
inline constexpr GameKey kKeyDown{"Down", 40};
inline constexpr GameKey kKeyLeft{"Left", 37};
inline constexpr GameKey kKeyShove{"z", 90};        // the first button: confirm and shove
inline constexpr GameKey kKeySecond{"x", 88};       // the second button
inline constexpr GameKey kKeyReturn{"Return", 13};  // also the first button
inline constexpr GameKey kKeyEscape{"Escape", 27};  // back
inline constexpr GameKey kKeyFullScreen{"F11", 122};
inline constexpr GameKey kKeyQuit{"F4", 115};

// The arrow of each direction of the level rules (1 up, 2 right, 3 down, 4 left).
inline constexpr GameKey kArrowKeys[] = {{"", 0}, kKeyUp, kKeyRight, kKeyDown, kKeyLeft};

// Delivers key presses to the game.
class KeyDriver {
 public:
  virtual ~KeyDriver() = default;
  // Holds `keys` down together for `hold_ms`, releases them and lets `after_ms` pass.
  virtual void Press(const std::vector<GameKey>& keys, int hold_ms, int after_ms) = 0;
  // Lets `ms` pass with no key held.
  virtual void Wait(int ms) = 0;
};

// The screens the scripts reach.
enum class GameScreen { kTitle, kRoundPicker, kPlay, kPause, kOptions, kNameEntry };

// The screen of a name as the bench takes it on its command line ("title", "picker",
// "play", "pause", "options", "name"); false when there is none of that name.
bool ParseGameScreen(const std::string& name, GameScreen* screen);
const char* GameScreenName(GameScreen screen);

// From the title at rest on a fresh state (its first row selected) to `screen`, waiting
// for each screen's entry to end.
void GoToScreen(KeyDriver* keys, GameScreen screen);

// Plays a level from `state` (the player on its start cell) with the solver's shoves: a
// shortest walk to each shove's cell with the arrows, then Z with the shove's arrow.
// Returns the number of shoves, or -1 when the level has no solution, a walk fails or the
// shoves do not win it.
int PlayLevelWithKeys(KeyDriver* keys, const LevelBoard& board, LevelState state);
