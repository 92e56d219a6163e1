// Where the level model and the play screen keep a level in the toolkit's tables.
//
// `grid` holds ten float layers per cell at (x + 50y) * 10; `plr` holds the crates, the
// player and the play state. Every value is a float holding a whole number where it is a
// count, a cell or a flag.
#pragma once

namespace board {

// `grid` addressing: ten layers per cell, 50 cells per row.
constexpr int kGridLayers = 10;
constexpr int kGridRowCells = 50;
constexpr int kLayerTile = 0;
constexpr int kLayerOffsetX = 1;  // drawing offset of the cell, in cells
constexpr int kLayerOffsetY = 2;
constexpr int kLayerPadLatch = 7;

// `plr`: crate k uses the ten entries from kCrateBase + kCrateStride * k.
constexpr int kCrates = 4;
constexpr int kCrateStride = 10;
constexpr int kCrateBase = 1;
constexpr int kCrateColumn = 0;
constexpr int kCrateRow = 1;
constexpr int kCratePresent = 2;
constexpr int kCrateOffsetX = 3;  // slide offset, minus the last step, eased back to 0
constexpr int kCrateOffsetY = 4;
constexpr int kCrateCanMove = 5;  // four flags, up, right, down, left

// `plr`: the play state.
constexpr int kLevelsDone = 50;
constexpr int kMovesLeft = 55;
constexpr int kComplete = 57;
constexpr int kStickyLatch = 58;
constexpr int kHighestColumn = 61;
constexpr int kHighestRow = 62;
constexpr int kCompleteFrames = 66;
constexpr int kLevelInRound = 67;
constexpr int kPlayerColumn = 101;
constexpr int kPlayerRow = 102;
constexpr int kPlayerOffsetX = 103;
constexpr int kPlayerOffsetY = 104;
constexpr int kPlayerFacing = 105;
constexpr int kPushPose = 106;
constexpr int kWalkPhase = 107;
constexpr int kFootstepLatch = 113;
constexpr int kCrateMoved = 200;  // four flags, crates 0..3
constexpr int kCanShove = 300;    // four flags, up, right, down, left

// Index of layer `layer` of cell (x, y) in `grid`.
inline int GridIndex(int x, int y, int layer) {
  return (x + kGridRowCells * y) * kGridLayers + layer;
}

// Index of entry `field` of crate k in `plr`.
inline int CrateIndex(int k, int field) {
  return kCrateBase + kCrateStride * k + field;
}

}  // namespace board
