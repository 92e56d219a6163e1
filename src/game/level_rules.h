// The puzzle's rules over one 24 x 16 board, free of the toolkit's tables.
//
// The game's level model keeps its board in `grid` and its crates and player in `plr`;
// the level tools (solver, generator, checks) keep them in the plain structs below. Both
// go through these functions, so a shove, a walking step, the start spot and the win test
// have one definition.
//
// Cells are addressed by column x (0..23, left to right) and row y (0..15, top to bottom).
// Directions are 1 up (row - 1), 2 right (column + 1), 3 down (row + 1), 4 left
// (column - 1). A level map is 384 digits stored column by column: digit x * 16 + y is
// the cell (x, y).
#pragma once

#include <cstdint>
#include <string_view>

constexpr int kBoardColumns = 24;
constexpr int kBoardRows = 16;
constexpr int kBoardCells = kBoardColumns * kBoardRows;  // 384, the digits of a map
// Every map of the level table holds exactly this many crates; the model has four slots.
constexpr int kCrateSlots = 4;

// Tile codes (layer 0 of a `grid` cell). Only kTileWall blocks crates and the player.
constexpr int kTileFloor = 0;
constexpr int kTileWall = 1;
constexpr int kTilePad = 2;
constexpr int kTileSticky = 4;  // the player cannot walk off it; a shove takes it off

// Map digits that carry a crate: digit d >= 5 is a crate on tile code d - 5.
constexpr int kDigitCrateOnFloor = 5;
constexpr int kDigitCrateOnPad = 7;

// Direction numbers and their steps.
constexpr int kDirUp = 1;
constexpr int kDirRight = 2;
constexpr int kDirDown = 3;
constexpr int kDirLeft = 4;
inline int DirDx(int d) {
  return d == kDirRight ? 1 : (d == kDirLeft ? -1 : 0);
}
inline int DirDy(int d) {
  return d == kDirDown ? 1 : (d == kDirUp ? -1 : 0);
}

// Index of a cell in a map string and in LevelBoard::tiles.
inline int CellIndex(int x, int y) {
  return x * kBoardRows + y;
}

// The tile codes of one level, column by column.
struct LevelBoard {
  uint8_t tiles[kBoardCells] = {};

  int Tile(int x, int y) const { return tiles[CellIndex(x, y)]; }
};

struct LevelPos {
  int x = 0;
  int y = 0;
  bool operator==(const LevelPos&) const = default;
};

// Crates and player of one level. Positions are whole cells; animation offsets are the
// play screen's business and are not kept here.
struct LevelState {
  LevelPos crates[kCrateSlots];
  int crate_count = 0;  // slots in use, in decoding order
  LevelPos player;
};

// Decodes a 384-digit map: tile codes into `board`, crates into `state` in the order
// their digits appear (column by column, top to bottom). Returns false, leaving the
// outputs unspecified, when the text is not 384 decimal digits or holds more than
// kCrateSlots crate digits. The player is not placed (see FindStartSpot).
bool DecodeLevel(std::string_view digits, LevelBoard* board, LevelState* state);

// The inverse of DecodeLevel for the board and crates: 384 digits into `out`.
void EncodeLevel(const LevelBoard& board, const LevelState& state, char out[kBoardCells]);

// Wall test of the level model: the cell is wrapped by the highest column and row (23 and
// 15), not by the board size, so column 23 answers for column 0 and row -1 for row 14.
bool IsSolid(const LevelBoard& board, int x, int y);

// Index of the crate standing at (x, y), or -1.
int CrateAt(const LevelState& state, int x, int y);

// Can-move flags of crate k, indexed by direction - 1 (up, right, down, left): 1 when the
// neighbour that way is not a wall (IsSolid) and no other crate slot stands there.
void CrateCanMove(const LevelBoard& board, const LevelState& state, int k, bool flags[4]);

// True when the player, at rest, may shove in direction d: the crate next to it that way
// exists and can move that way.
bool CanShove(const LevelBoard& board, const LevelState& state, int d);

// One shove in direction d: four passes, each computing every crate's can-move flags
// from the current positions and then stepping, in slot order, each crate that has not
// moved yet in this shove and is free that way; then the player steps one cell. A row of
// touching crates thus moves as one, and a crate held by a wall holds the row behind it.
// `moved[k]` (optional) tells which crates moved. The player's target is not tested.
void ApplyShove(const LevelBoard& board, LevelState* state, int d, bool moved[kCrateSlots]);

// True when the player at rest may walk one cell in direction d: it does not stand on a
// sticky tile, and the neighbour that way is not a wall and holds no crate. (The play
// screen also requires moves left above 0.)
bool CanWalk(const LevelBoard& board, const LevelState& state, int d);

// True when every pad cell holds a crate.
bool IsWon(const LevelBoard& board, const LevelState& state);

// The shared generator, advanced on an explicit state: one step, then the value
// (state >> 8) * 2^-24 in single precision, 0 <= value < 1.
float NextRandom(uint32_t* seed);

// The state that seeding with `seed` leaves: the seed advanced 21 steps.
uint32_t SeededState(int32_t seed);

// The two look draws that open a level build, in order: the colour base (0, 7, ..., 42)
// and the tile set's image slot (11 to 19). They advance `seed` by two steps.
void DrawLevelLook(uint32_t* seed, int* colour_base, int* tile_set);

// Result of the player's start-spot search.
struct StartSpot {
  LevelPos pos;     // the spot; column -1 when the search failed
  int attempt = 0;  // the attempt that found it (0 to 128), or 129 when none did
  bool found = false;
};

// The candidate of start attempt `attempt` (ring r = attempt div 10): draws u, then v,
// and gives column trunc(floor(-r + (2r + 0.99) u) + 11.5) and row
// trunc(floor(-r + (2r + 0.99) v) + 7.5), in single precision. It may lie off the board.
LevelPos StartCandidate(int attempt, uint32_t* seed);

// The player's start search, continuing from `seed` (after the look draws): attempt a
// takes StartCandidate(a); the first candidate on floor (tile code 0) with no crate is
// taken. Candidates off the board count as misses. After 129 misses the player
// goes to column -1 with the row of the last candidate (clamped onto the board).
StartSpot FindStartSpot(const LevelBoard& board, const LevelState& state, uint32_t* seed);

// The start spot of a level played in round `round` (1..100): seeding with the round,
// the two look draws, then the search.
StartSpot StartSpotForRound(const LevelBoard& board, const LevelState& state, int round);
