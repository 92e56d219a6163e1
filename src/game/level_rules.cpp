// The puzzle's rules over one 24 x 16 board (see level_rules.h).
#include "game/level_rules.h"

#include <cmath>

namespace {

// Highest column and row: the level model wraps cell tests by these, not by the size.
constexpr int kHighestColumn = kBoardColumns - 1;
constexpr int kHighestRow = kBoardRows - 1;

// Attempts of the start search: rings 0 to 12, ten attempts each, the last ring cut short.
constexpr int kStartAttempts = 129;
// Centre of the start search: half the highest column and row.
constexpr float kCentreColumn = 11.5f;
constexpr float kCentreRow = 7.5f;

// The generator's constants (32-bit wrap-around).
constexpr uint32_t kRandomMultiplier = 1664525u;
constexpr uint32_t kRandomIncrement = 1013904223u;
constexpr int kSeedingSteps = 21;

bool OnBoard(int x, int y) {
  return x >= 0 && x < kBoardColumns && y >= 0 && y < kBoardRows;
}

// One candidate coordinate of ring r: trunc(floor(-r + (2r + 0.99) * u) + centre), in
// single precision as the level model computes it.
int RingCoordinate(int r, float u, float centre) {
  const float span = static_cast<float>(2 * r) + 0.99f;
  const float offset = std::floor(static_cast<float>(-r) + span * u);
  return static_cast<int>(offset + centre);
}

}  // namespace

bool DecodeLevel(std::string_view digits, LevelBoard* board, LevelState* state) {
  // The length check comes before any indexing, so the digit reads below stay inside the 384
  // characters. A failure later in the loop leaves the board partly written.
  if (digits.size() != static_cast<size_t>(kBoardCells)) return false;
  *state = LevelState{};
  // Columns outer and rows inner visit CellIndex 0, 1, 2, … in order, so crate slots fill in the
  // order their digits stand in the map.
  for (int x = 0; x < kBoardColumns; ++x) {
    for (int y = 0; y < kBoardRows; ++y) {
      const char c = digits[CellIndex(x, y)];
      if (c < '0' || c > '9') return false;
      const int d = c - '0';
      if (d <= 4) {
        board->tiles[CellIndex(x, y)] = static_cast<uint8_t>(d);
        continue;
      }
      // The slot test comes before the store, so a fifth crate digit fails the decode instead of
      // writing past the four slots.
      if (state->crate_count == kCrateSlots) return false;
      // Example: digit 7 gives tile 2 (a pad under the crate), digit 9 gives tile 4, and digit 5
      // gives floor.
      board->tiles[CellIndex(x, y)] = static_cast<uint8_t>(d - kDigitCrateOnFloor);
      state->crates[state->crate_count++] = LevelPos{x, y};
    }
  }
  return true;
}

void EncodeLevel(const LevelBoard& board, const LevelState& state, char out[kBoardCells]) {
  // Writes exactly 384 characters and no terminator.
  for (int i = 0; i < kBoardCells; ++i) out[i] = static_cast<char>('0' + board.tiles[i]);
  for (int k = 0; k < state.crate_count; ++k) {
    const int i = CellIndex(state.crates[k].x, state.crates[k].y);
    // Adding 5 turns the tile digit into its crate digit, for example pad '2' into '7'.
    out[i] = static_cast<char>(out[i] + kDigitCrateOnFloor);
  }
}

bool IsSolid(const LevelBoard& board, int x, int y) {
  // Example: x = 23 gives 0 and x = -1 gives -1 + 23 = 22, so no tile read leaves the board.
  int wx = x % kHighestColumn;
  if (wx < 0) wx += kHighestColumn;
  int wy = y % kHighestRow;
  if (wy < 0) wy += kHighestRow;
  return board.Tile(wx, wy) == kTileWall;
}

int CrateAt(const LevelState& state, int x, int y) {
  // With two crates on one cell, the lowest slot wins.
  for (int k = 0; k < state.crate_count; ++k) {
    if (state.crates[k].x == x && state.crates[k].y == y) return k;
  }
  return -1;
}

void CrateCanMove(const LevelBoard& board, const LevelState& state, int k, bool flags[4]) {
  const LevelPos c = state.crates[k];
  for (int d = 1; d <= 4; ++d) {
    const int nx = c.x + DirDx(d);
    const int ny = c.y + DirDy(d);
    bool free = !IsSolid(board, nx, ny);
    // A crate slot is only compared by position with the others. The scan stops at the first
    // blocker.
    for (int j = 0; j < state.crate_count && free; ++j) {
      if (j != k && state.crates[j].x == nx && state.crates[j].y == ny) free = false;
    }
    flags[d - 1] = free;
  }
}

bool CanShove(const LevelBoard& board, const LevelState& state, int d) {
  const int k = CrateAt(state, state.player.x + DirDx(d), state.player.y + DirDy(d));
  if (k < 0) return false;
  bool flags[4];
  CrateCanMove(board, state, k, flags);
  return flags[d - 1];
}

void ApplyShove(const LevelBoard& board, LevelState* state, int d, bool moved[kCrateSlots]) {
  // done[] keeps a crate from moving again in a later pass. Without it, the front crate would keep
  // sliding once per pass.
  bool done[kCrateSlots] = {};
  // One pass per crate slot: the front crate of a touching row moves in the first pass,
  // the one behind it in the second, and so on.
  for (int pass = 0; pass < kCrateSlots; ++pass) {
    bool free[kCrateSlots] = {};
    // Flags are taken before any crate of this pass moves. Example, shoving right with crates at
    // columns 5 and 6 and floor at 7: pass 0 moves only the crate at 6 to 7, and pass 1 then frees
    // the crate at 5 and moves it to 6.
    for (int k = 0; k < state->crate_count; ++k) {
      bool flags[4];
      CrateCanMove(board, *state, k, flags);
      free[k] = flags[d - 1];
    }
    for (int k = 0; k < state->crate_count; ++k) {
      if (done[k] || !free[k]) continue;
      state->crates[k].x += DirDx(d);
      state->crates[k].y += DirDy(d);
      done[k] = true;
    }
  }
  state->player.x += DirDx(d);
  state->player.y += DirDy(d);
  if (moved != nullptr) {
    for (int k = 0; k < kCrateSlots; ++k) moved[k] = done[k];
  }
}

bool CanWalk(const LevelBoard& board, const LevelState& state, int d) {
  const LevelPos p = state.player;
  // The OnBoard guard matters because a failed start search leaves the player at column -1, where
  // Tile would index outside tiles.
  if (OnBoard(p.x, p.y) && board.Tile(p.x, p.y) == kTileSticky) return false;
  const int nx = p.x + DirDx(d);
  const int ny = p.y + DirDy(d);
  return !IsSolid(board, nx, ny) && CrateAt(state, nx, ny) < 0;
}

bool IsWon(const LevelBoard& board, const LevelState& state) {
  for (int x = 0; x < kBoardColumns; ++x) {
    for (int y = 0; y < kBoardRows; ++y) {
      // A board without any pad tile counts as won at once.
      if (board.Tile(x, y) == kTilePad && CrateAt(state, x, y) < 0) return false;
    }
  }
  return true;
}

float NextRandom(uint32_t* seed) {
  *seed = *seed * kRandomMultiplier + kRandomIncrement;
  // The top 24 bits fit a float exactly, so the largest value is (2^24 - 1) / 2^24, just below 1.
  return static_cast<float>(*seed >> 8) * (1.0f / 16777216.0f);
}

uint32_t SeededState(int32_t seed) {
  uint32_t x = static_cast<uint32_t>(seed);
  for (int i = 0; i < kSeedingSteps; ++i) x = x * kRandomMultiplier + kRandomIncrement;
  return x;
}

void DrawLevelLook(uint32_t* seed, int* colour_base, int* tile_set) {
  const float u = NextRandom(seed);
  *colour_base = 7 * static_cast<int>(std::floor(u * 6.99f));
  const float v = NextRandom(seed);
  *tile_set = static_cast<int>(std::floor(v * 8.99f + 11.0f));
}

LevelPos StartCandidate(int attempt, uint32_t* seed) {
  const int r = attempt / 10;
  const float u = NextRandom(seed);
  const float v = NextRandom(seed);
  // Ring 0 always gives (11, 7), since floor(0.99 u) is 0. Ring 12 reaches rows -4 (trunc of -4.5)
  // to 19, so candidates can fall off the board.
  return LevelPos{RingCoordinate(r, u, kCentreColumn), RingCoordinate(r, v, kCentreRow)};
}

StartSpot FindStartSpot(const LevelBoard& board, const LevelState& state, uint32_t* seed) {
  StartSpot spot;
  int last_row = 0;
  for (int a = 0; a < kStartAttempts; ++a) {
    const LevelPos c = StartCandidate(a, seed);
    const int x = c.x, y = c.y;
    // The row is kept before the board test, so the fallback row comes from the last candidate
    // even when it lay off the board.
    last_row = y;
    if (!OnBoard(x, y)) continue;
    if (board.Tile(x, y) != kTileFloor || CrateAt(state, x, y) >= 0) continue;
    spot.pos = LevelPos{x, y};
    spot.attempt = a;
    spot.found = true;
    return spot;
  }
  // No spot: the model's fallback column -1, the row kept on the board.
  spot.pos = LevelPos{-1, last_row < 0 ? 0 : (last_row > kHighestRow ? kHighestRow : last_row)};
  // 129 here marks that no attempt succeeded, one past the last attempt index 128.
  spot.attempt = kStartAttempts;
  return spot;
}

StartSpot StartSpotForRound(const LevelBoard& board, const LevelState& state, int round) {
  uint32_t seed = SeededState(round);
  int colour_base = 0;
  int tile_set = 0;
  // The look values are thrown away, but the draws must still happen so the search starts from the
  // same generator state as the level model's.
  DrawLevelLook(&seed, &colour_base, &tile_set);
  return FindStartSpot(board, state, &seed);
}
