// The level model: one level of the round on the toolkit's tables, its wall test, the
// shove and the undo.
//
// Board: `grid` cell (x, y) is the ten floats from (x + 50y) * 10 for columns 0..23 and
// rows 0..15; layer 0 is the tile code (0 floor, 1 wall, 2 pad, 4 sticky), layers 1 and 2
// the cell's drawing offset (0 in the game), layer 7 a pad's latch (see play_screen.cpp).
// Crates and player: `plr`. Crate k (0..3) uses b = 10k + 1: b, b+1 column and row,
// b+2 present, b+3, b+4 slide offset x, y in cells, b+5..b+8 can-move flags up, right,
// down, left. The player: 101, 102 column and row, 103, 104 slide offset, 105 facing
// (direction - 1). 55 moves left, 61/62 highest column and row (23, 15), 66 frames of the
// level-complete sequence, 67 the level in the round (0..4), 200..203 crate moved in the
// current shove. Every value is a float holding a whole number except the offsets.
//
// Undo stack: record r is the 20 ints from 20r of m_undoStack; slots 1..8 the crates'
// columns and rows, 9, 10 the player's column and row, 11 its facing. At most 240 records.
//
// The look of the round and the player's start spot come from the shared generator seeded
// with the round number, through the same functions the level tools use (level_rules.h),
// so the tools' solutions start where the game puts the player.

#include <cassert>  // assert: a level map has a digit for every cell
#include <cmath>    // std::fmod: the wall test's wrap

#include "game/board_layout.h"  // the grid and plr layout
#include "game/level_rules.h"   // LevelBoard, LevelState, DrawLevelLook, FindStartSpot
#include "game/level_table.h"   // qv_levs_GetLevDat, qv_levs_LevLong
#include "game/my_game.h"       // c_MyGame
#include "runtime/numbers.h"    // qv_random_Seed: the shared generator
#include "toolkit/sound.h"      // qv_kesp_PlaySFX, qv_kesp_PlayTune
#include "toolkit/state.h"      // grid, plr, KESP_GameType, qv_kesp_SeedRnd

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

namespace {

using namespace board;

// Rounds play five consecutive levels of the 500-level table.
constexpr int kLevelsPerRound = 5;

// Highest column and row of the board the level table describes.
constexpr int kBoardHighestColumn = 23;
constexpr int kBoardHighestRow = 15;
// The player faces left when a level starts.
constexpr int kStartFacing = 3;

// Undo records: 20 ints each, at most 240 of them.
constexpr int kUndoRecordInts = 20;
constexpr int kUndoMaxRecords = 240;
constexpr int kUndoCrates = 1;  // column and row of crate k at 1 + 2k, 2 + 2k
constexpr int kUndoPlayerColumn = 9;
constexpr int kUndoPlayerRow = 10;
constexpr int kUndoPlayerFacing = 11;

// Sounds: a crate moved, a shove taken back.
constexpr int kSoundCrateMoved = 1;
constexpr int kSoundUndo = 7;

// ---------------------------------------------------------------------------
// Internal helpers
// ---------------------------------------------------------------------------

// The tile codes of the board as the level rules take them: codes 0 to 4 as they stand,
// anything else as code 3 (neither wall, pad, floor nor sticky).
LevelBoard BoardFromGrid() {
  LevelBoard board;
  for (int x = 0; x < kBoardColumns; ++x) {
    for (int y = 0; y < kBoardRows; ++y) {
      const int code = static_cast<int>(grid[GridIndex(x, y, kLayerTile)]);
      board.tiles[CellIndex(x, y)] = static_cast<uint8_t>(code >= 0 && code <= 4 ? code : 3);
    }
  }
  return board;
}

// Writes the current crates, player and facing as undo record m_undoCount and counts it;
// when the stack holds 240 records nothing is written or counted.
void PushUndo(c_MyGame* game) {
  if (game->m_undoCount >= kUndoMaxRecords) return;
  const int base = game->m_undoCount * kUndoRecordInts;
  for (int k = 0; k < kCrates; ++k) {
    game->m_undoStack[base + kUndoCrates + 2 * k] =
        static_cast<int>(plr[CrateIndex(k, kCrateColumn)]);
    game->m_undoStack[base + kUndoCrates + 2 * k + 1] =
        static_cast<int>(plr[CrateIndex(k, kCrateRow)]);
  }
  game->m_undoStack[base + kUndoPlayerColumn] = static_cast<int>(plr[kPlayerColumn]);
  game->m_undoStack[base + kUndoPlayerRow] = static_cast<int>(plr[kPlayerRow]);
  game->m_undoStack[base + kUndoPlayerFacing] = static_cast<int>(plr[kPlayerFacing]);
  game->m_undoCount++;
}

}  // namespace

// ---------------------------------------------------------------------------
// Public functions
// ---------------------------------------------------------------------------

// Builds level plr[67] of round KESP_GameType: look, board, crates, start spot, moves,
// the first undo record and the music. The argument is not read.
int c_MyGame::p_GetLev(int /*level*/) {
  plr[kCompleteFrames] = 0;

  // Round g plays table levels 5g - 5 to 5g - 1.
  int index = static_cast<int>(
      static_cast<float>(KESP_GameType * kLevelsPerRound - kLevelsPerRound) + plr[kLevelInRound]);
  index %= kLevelCount;
  if (index < 0) index += kLevelCount;

  // The look and the start spot depend only on the round and the map.
  qv_kesp_SeedRnd(KESP_GameType);
  uint32_t seed = qv_random_Seed;
  DrawLevelLook(&seed, &m_colourBase, &m_tileSet);
  qv_random_Seed = seed;

  m_undoCount = 0;
  const String map = qv_levs_GetLevDat(index);
  plr[kHighestColumn] = kBoardHighestColumn;
  plr[kHighestRow] = kBoardHighestRow;

  // The map runs column by column. Crate digits fill the four crate slots in decoding
  // order; every table map has exactly four, and any further crate digit keeps its tile
  // code but gets no slot, so it can never overwrite the entries after the crate slots.
  // Pad latches are cleared so that a pad of the last level cannot sound in this one.
  LevelState crates;
  int next_char = 0;
  for (int x = 0; x <= kBoardHighestColumn; ++x) {
    for (int y = 0; y <= kBoardHighestRow; ++y) {
      assert(next_char < map.Length());
      const int d = map[next_char++] - '0';
      grid[GridIndex(x, y, kLayerOffsetX)] = 0;
      grid[GridIndex(x, y, kLayerPadLatch)] = 0;
      if (d <= 4) {
        grid[GridIndex(x, y, kLayerTile)] = static_cast<float>(d);
        continue;
      }
      grid[GridIndex(x, y, kLayerTile)] = static_cast<float>(d - kDigitCrateOnFloor);
      if (crates.crate_count == kCrates) continue;
      const int k = crates.crate_count++;
      crates.crates[k] = LevelPos{x, y};
      plr[CrateIndex(k, kCrateColumn)] = static_cast<float>(x);
      plr[CrateIndex(k, kCrateRow)] = static_cast<float>(y);
      plr[CrateIndex(k, kCratePresent)] = 1;
    }
  }

  // The start spot continues the round's sequence after the look. Candidates off the
  // board are misses; when all 129 miss the player stands at column -1 on a board row.
  const StartSpot spot = FindStartSpot(BoardFromGrid(), crates, &seed);
  qv_random_Seed = seed;
  plr[kPlayerColumn] = static_cast<float>(spot.pos.x);
  plr[kPlayerRow] = static_cast<float>(spot.pos.y);
  plr[kPlayerFacing] = kStartFacing;

  plr[kMovesLeft] = static_cast<float>(qv_levs_LevLong);
  PushUndo(this);
  qv_kesp_PlayTune(String("Notified"), 1);
  return 0;
}

// Wall test with the wrap by the highest column and row (not the board size): column 23
// answers for column 0, column -1 for column 22, row 15 for row 0, row -1 for row 14.
bool c_MyGame::p_isSolid(int x, int y) {
  int wx = static_cast<int>(std::fmod(static_cast<float>(x), plr[kHighestColumn]));
  if (wx < 0) wx = static_cast<int>(static_cast<float>(wx) + plr[kHighestColumn]);
  int wy = static_cast<int>(std::fmod(static_cast<float>(y), plr[kHighestRow]));
  if (wy < 0) wy = static_cast<int>(static_cast<float>(wy) + plr[kHighestRow]);
  return static_cast<int>(grid[GridIndex(wx, wy, kLayerTile)]) == kTileWall;
}

// A crate may move one way when the neighbour cell that way is not a wall and no other
// crate slot (present or not) stands there. Positions are compared exactly.
int c_MyGame::SetCanMoveFlags() {
  for (int k = 0; k < kCrates; ++k) {
    const float cx = plr[CrateIndex(k, kCrateColumn)];
    const float cy = plr[CrateIndex(k, kCrateRow)];
    const int x = static_cast<int>(cx);
    const int y = static_cast<int>(cy);
    for (int d = kDirUp; d <= kDirLeft; ++d) {
      bool free = !p_isSolid(x + DirDx(d), y + DirDy(d));
      for (int j = 0; j < kCrates && free; ++j) {
        if (j == k) continue;
        if (plr[CrateIndex(j, kCrateColumn)] == cx + static_cast<float>(DirDx(d)) &&
            plr[CrateIndex(j, kCrateRow)] == cy + static_cast<float>(DirDy(d))) {
          free = false;
        }
      }
      plr[CrateIndex(k, kCrateCanMove + d - 1)] = free ? 1.0f : 0.0f;
    }
  }
  return 0;
}

// One shove in direction d: every crate free to move that way moves one cell (a row of
// touching crates moves as one, front first, over the four passes; a crate held by a wall
// holds the row behind it), then the player steps, its target untested. Moved objects
// get a slide offset of minus the step, which the play screen eases back to 0.
int c_MyGame::p_Move(int d) {
  PushUndo(this);
  for (int k = 0; k < kCrates; ++k) plr[kCrateMoved + k] = 0;

  const int dx = DirDx(d);
  const int dy = DirDy(d);
  bool any_moved = false;
  for (int pass = 0; pass < kCrates; ++pass) {
    // Every flag of a pass comes from the positions before any crate of the pass moves.
    SetCanMoveFlags();
    for (int k = 0; k < kCrates; ++k) {
      if (plr[kCrateMoved + k] != 0 || plr[CrateIndex(k, kCrateCanMove + d - 1)] != 1) continue;
      plr[CrateIndex(k, kCrateColumn)] += static_cast<float>(dx);
      plr[CrateIndex(k, kCrateRow)] += static_cast<float>(dy);
      if (dx != 0) plr[CrateIndex(k, kCrateOffsetX)] = static_cast<float>(-dx);
      if (dy != 0) plr[CrateIndex(k, kCrateOffsetY)] = static_cast<float>(-dy);
      plr[kCrateMoved + k] = 1;
      any_moved = true;
    }
  }
  if (any_moved) qv_kesp_PlaySFX(kSoundCrateMoved);

  plr[kPlayerColumn] += static_cast<float>(dx);
  plr[kPlayerRow] += static_cast<float>(dy);
  if (dx != 0) plr[kPlayerOffsetX] = static_cast<float>(-dx);
  if (dy != 0) plr[kPlayerOffsetY] = static_cast<float>(-dy);
  return 0;
}

// Takes back one shove: restores the record below the top, at rest. Record 0 (the
// level's start) is never popped, so further undos restore it again, silently; a move is
// given back each time, up to the level's allowance.
int c_MyGame::p_Undo() {
  m_undoCount--;
  if (m_undoCount > 0) qv_kesp_PlaySFX(kSoundUndo);
  if (m_undoCount < 0) m_undoCount = 0;

  const int base = m_undoCount * kUndoRecordInts;
  for (int k = 0; k < kCrates; ++k) {
    plr[CrateIndex(k, kCrateColumn)] = static_cast<float>(m_undoStack[base + kUndoCrates + 2 * k]);
    plr[CrateIndex(k, kCrateRow)] = static_cast<float>(m_undoStack[base + kUndoCrates + 2 * k + 1]);
    plr[CrateIndex(k, kCrateOffsetX)] = 0;
    plr[CrateIndex(k, kCrateOffsetY)] = 0;
  }
  plr[kPlayerColumn] = static_cast<float>(m_undoStack[base + kUndoPlayerColumn]);
  plr[kPlayerRow] = static_cast<float>(m_undoStack[base + kUndoPlayerRow]);
  plr[kPlayerFacing] = static_cast<float>(m_undoStack[base + kUndoPlayerFacing]);
  plr[kPlayerOffsetX] = 0;
  plr[kPlayerOffsetY] = 0;

  const float moves = plr[kMovesLeft] + 1;
  const float allowance = static_cast<float>(qv_levs_LevLong);
  plr[kMovesLeft] = moves < allowance ? moves : allowance;
  return 0;
}
