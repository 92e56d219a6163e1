// Level generator: carve a room, place tiles, pads and crates, then climb toward the
// slot's allowance (see level_generator.h).
#include "levels/level_generator.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "levels/level_solver.h"
#include "levels/random_source.h"

namespace {

// The board's centre cell: the player's first start candidate.
constexpr LevelPos kCentre{11, 7};
// Interior of the wall ring.
constexpr int kMinX = 1, kMaxX = kBoardColumns - 2, kMinY = 1, kMaxY = kBoardRows - 2;
// Solver runs on one room before it is dropped for a fresh one.
constexpr int kClimbSteps = 2500;
// The solver looks this far past the allowance, so "a little too hard" can be told
// from "far too hard or unsolvable".
constexpr int kSolveMargin = 3;
constexpr uint64_t kSolveStateCap = 3'000'000;

const char* const kFirstLevelRows[kBoardRows] = {
    "111111111111111111111111", "111111111111111111111111", "111111111111111111111111",
    "111111111111100011111111", "111111111000100052101111", "111111100000150210001111",
    "111111100000000000001111", "111111000000001000011111", "111111000000000000011111",
    "111111100000050002111111", "111111101150210001111111", "111111111110100401111111",
    "111111111111001000111111", "111111111110100000111111", "111111111110000001111111",
    "111111111111111111111111",
};

const char* const kLastLevelRows[kBoardRows] = {
    "111111111111111111111111", "112400000000100100040011", "100104400001000000000001",
    "110042000401001404000011", "140010010144000040000041", "111110470000004401000141",
    "150400000000000000000101", "110000001102044401010001", "104010111140400441011401",
    "101101011110050000011011", "111144010000000001111101", "111101004010001001111111",
    "111100000000000001111111", "111110000000100011111111", "111111401050004001111111",
    "111111111111111111111111",
};

std::string RowsToColumns(const char* const rows[kBoardRows]) {
  std::string digits(kBoardCells, '1');
  for (int x = 0; x < kBoardColumns; ++x) {
    for (int y = 0; y < kBoardRows; ++y) digits[CellIndex(x, y)] = rows[y][x];
  }
  return digits;
}

bool Interior(int x, int y) {
  return x >= kMinX && x <= kMaxX && y >= kMinY && y <= kMaxY;
}

// ---------------------------------------------------------------------------------------
// Room checks.
// ---------------------------------------------------------------------------------------

int CountTiles(const LevelBoard& board, int tile) {
  return static_cast<int>(std::count(board.tiles, board.tiles + kBoardCells, tile));
}

// True when every non-wall cell is reachable from every other by steps through non-wall
// cells.
bool OpenCellsConnected(const LevelBoard& board) {
  int first = -1, total = 0;
  for (int c = 0; c < kBoardCells; ++c) {
    if (board.tiles[c] != kTileWall) {
      ++total;
      if (first < 0) first = c;
    }
  }
  if (first < 0) return false;
  std::vector<int> queue{first};
  std::vector<bool> seen(kBoardCells, false);
  seen[first] = true;
  for (size_t q = 0; q < queue.size(); ++q) {
    const int x = queue[q] / kBoardRows, y = queue[q] % kBoardRows;
    for (int d = 1; d <= 4; ++d) {
      const int nx = x + DirDx(d), ny = y + DirDy(d);
      if (!Interior(nx, ny)) continue;
      const int n = CellIndex(nx, ny);
      if (!seen[n] && board.tiles[n] != kTileWall) {
        seen[n] = true;
        queue.push_back(n);
      }
    }
  }
  return static_cast<int>(queue.size()) == total;
}

bool FreeFloor(const LevelBoard& board, const LevelState& crates, LevelPos p) {
  return board.Tile(p.x, p.y) == kTileFloor && CrateAt(crates, p.x, p.y) < 0;
}

// A random cell with tile code `tile`, no crate, and not one of the `reserved` cells;
// {-1, -1} when none is found.
LevelPos RandomCell(const LevelBoard& board, const LevelState& crates, int tile,
                    const std::vector<LevelPos>& reserved, RandomSource& rng) {
  std::vector<LevelPos> cells;
  for (int x = kMinX; x <= kMaxX; ++x) {
    for (int y = kMinY; y <= kMaxY; ++y) {
      if (board.Tile(x, y) != tile || CrateAt(crates, x, y) >= 0) continue;
      if (std::find(reserved.begin(), reserved.end(), LevelPos{x, y}) != reserved.end()) continue;
      cells.push_back(LevelPos{x, y});
    }
  }
  if (cells.empty()) return LevelPos{-1, -1};
  return cells[rng.Below(static_cast<int>(cells.size()))];
}

// The cells of start attempts 10, 11 and 12 in the round that plays the level: the
// candidates tried once the centre has missed ten times.
std::vector<LevelPos> RingOneCandidates(int round) {
  uint32_t seed = SeededState(round);
  int colour_base = 0, tile_set = 0;
  DrawLevelLook(&seed, &colour_base, &tile_set);
  std::vector<LevelPos> out;
  for (int a = 0; a <= 12; ++a) {
    const LevelPos c = StartCandidate(a, &seed);
    if (a >= 10) out.push_back(c);
  }
  return out;
}

// ---------------------------------------------------------------------------------------
// Building a first room.
// ---------------------------------------------------------------------------------------

// Carves exactly `count` open cells around the centre: the 3 x 3 centre block, random
// rectangles that overlap the room, then single cells on its edge.
void CarveRoom(int count, RandomSource& rng, LevelBoard* board) {
  std::fill(board->tiles, board->tiles + kBoardCells, kTileWall);
  int open = 0;
  auto open_cell = [&](int x, int y) {
    if (board->Tile(x, y) == kTileWall && open < count) {
      board->tiles[CellIndex(x, y)] = kTileFloor;
      ++open;
    }
  };
  for (int x = kCentre.x - 1; x <= kCentre.x + 1; ++x) {
    for (int y = kCentre.y - 1; y <= kCentre.y + 1; ++y) open_cell(x, y);
  }
  for (int tries = 0; tries < 400 && open < count - 6; ++tries) {
    const int w = rng.Between(2, 7), h = rng.Between(2, 5);
    // Anchor on an open cell so the rectangle joins the room.
    int ax, ay;
    do {
      ax = rng.Between(kMinX, kMaxX);
      ay = rng.Between(kMinY, kMaxY);
    } while (board->Tile(ax, ay) == kTileWall);
    const int x0 = std::clamp(ax - rng.Below(w), kMinX, kMaxX);
    const int y0 = std::clamp(ay - rng.Below(h), kMinY, kMaxY);
    int fresh = 0;
    for (int x = x0; x < x0 + w && x <= kMaxX; ++x) {
      for (int y = y0; y < y0 + h && y <= kMaxY; ++y) fresh += board->Tile(x, y) == kTileWall;
    }
    if (open + fresh > count) continue;
    for (int x = x0; x < x0 + w && x <= kMaxX; ++x) {
      for (int y = y0; y < y0 + h && y <= kMaxY; ++y) open_cell(x, y);
    }
  }
  while (open < count) {
    const int x = rng.Between(kMinX, kMaxX), y = rng.Between(kMinY, kMaxY);
    if (board->Tile(x, y) != kTileWall) continue;
    bool touches = false;
    for (int d = 1; d <= 4; ++d) touches |= board->Tile(x + DirDx(d), y + DirDy(d)) != kTileWall;
    if (touches) open_cell(x, y);
  }
}

// Turns up to `pillars` open cells (never the centre block) into wall, each only when the
// room stays connected.
void RaisePillars(int pillars, RandomSource& rng, LevelBoard* board) {
  for (int tries = 0; tries < 200 + pillars * 8 && pillars > 0; ++tries) {
    const int x = rng.Between(kMinX, kMaxX), y = rng.Between(kMinY, kMaxY);
    if (board->Tile(x, y) == kTileWall) continue;
    if (std::abs(x - kCentre.x) <= 1 && std::abs(y - kCentre.y) <= 1) continue;
    board->tiles[CellIndex(x, y)] = kTileWall;
    if (OpenCellsConnected(*board)) {
      --pillars;
    } else {
      board->tiles[CellIndex(x, y)] = kTileFloor;
    }
  }
}

// Plays `length` random shoves from the level's real start, the player walking freely
// between them; false when the player gets stuck first. `end` gets the final crates.
bool RandomPlay(const LevelBoard& board, const LevelState& crates, int round, int length,
                RandomSource& rng, LevelState* end) {
  LevelState s = crates;
  const StartSpot spot = StartSpotForRound(board, crates, round);
  if (!spot.found) return false;
  s.player = spot.pos;
  for (int i = 0; i < length; ++i) {
    // Cells the player can walk to, then every shove from one of them.
    std::vector<LevelPos> region{s.player};
    std::vector<bool> seen(kBoardCells, false);
    seen[CellIndex(s.player.x, s.player.y)] = true;
    std::vector<std::pair<LevelPos, int>> shoves;
    for (size_t q = 0; q < region.size(); ++q) {
      LevelState at = s;
      at.player = region[q];
      for (int d = 1; d <= 4; ++d) {
        if (CanShove(board, at, d)) shoves.emplace_back(region[q], d);
        if (!CanWalk(board, at, d)) continue;
        const LevelPos n{at.player.x + DirDx(d), at.player.y + DirDy(d)};
        if (!seen[CellIndex(n.x, n.y)]) {
          seen[CellIndex(n.x, n.y)] = true;
          region.push_back(n);
        }
      }
    }
    if (shoves.empty()) return false;
    const auto& [from, d] = shoves[rng.Below(static_cast<int>(shoves.size()))];
    s.player = from;
    ApplyShove(board, &s, d, nullptr);
  }
  *end = s;
  return true;
}

// A first level for the slot, or false when this try came out wrong.
bool BuildRoom(const LevelTarget& t, RandomSource& rng, LevelBoard* board, LevelState* crates,
               std::vector<LevelPos>* reserved) {
  const int pillars = std::min(rng.Between(t.open_cells / 20, t.open_cells / 8),
                               (kMaxX - kMinX + 1) * (kMaxY - kMinY + 1) - t.open_cells);
  CarveRoom(t.open_cells + pillars, rng, board);
  RaisePillars(pillars, rng, board);
  // Pillars that would have split the room were not raised: more walls, where they keep
  // the room whole, bring the count down.
  const int missing = kBoardCells - t.open_cells - CountTiles(*board, kTileWall);
  if (missing > 0) RaisePillars(missing, rng, board);
  if (kBoardCells - CountTiles(*board, kTileWall) != t.open_cells) return false;

  *crates = LevelState{};
  reserved->clear();
  if (!t.centre_blocked) {
    reserved->push_back(kCentre);
  } else {
    // Block the centre, then make the start land on one of attempts 10 to 12: the
    // candidates before the chosen one are blocked too (when they are other cells).
    const std::vector<LevelPos> ring = RingOneCandidates(RoundOfLevel(t.index));
    const int chosen = rng.Below(3);
    for (int a = 0; a < chosen; ++a) {
      if (ring[a] == ring[chosen] || ring[a] == kCentre) continue;
      board->tiles[CellIndex(ring[a].x, ring[a].y)] = rng.Below(2) ? kTileWall : kTileSticky;
      reserved->push_back(ring[a]);
    }
    reserved->push_back(ring[chosen]);
    reserved->push_back(kCentre);
    switch (rng.Below(3)) {
      case 0:
        board->tiles[CellIndex(kCentre.x, kCentre.y)] = kTileWall;
        break;
      case 1:
        board->tiles[CellIndex(kCentre.x, kCentre.y)] = kTileSticky;
        break;
      default:
        crates->crates[crates->crate_count++] = kCentre;
        break;
    }
    if (!OpenCellsConnected(*board)) return false;
    // Keep the open-cell count: reopen an edge cell for every wall raised here.
    while (CountTiles(*board, kTileWall) > kBoardCells - t.open_cells) {
      const int x = rng.Between(kMinX, kMaxX), y = rng.Between(kMinY, kMaxY);
      if (board->Tile(x, y) != kTileWall) continue;
      bool touches = false;
      for (int d = 1; d <= 4; ++d) touches |= board->Tile(x + DirDx(d), y + DirDy(d)) != kTileWall;
      if (touches) board->tiles[CellIndex(x, y)] = kTileFloor;
    }
  }

  while (CountTiles(*board, kTileSticky) < t.sticky) {
    const LevelPos p = RandomCell(*board, *crates, kTileFloor, *reserved, rng);
    if (p.x < 0) return false;
    board->tiles[CellIndex(p.x, p.y)] = kTileSticky;
  }
  while (crates->crate_count < kCrateSlots) {
    const LevelPos p = RandomCell(*board, *crates, kTileFloor, *reserved, rng);
    if (p.x < 0) return false;
    crates->crates[crates->crate_count++] = p;
  }
  // Pads where a random play of about `allowance` shoves leaves the crates, so the first
  // room is winnable and its fewest shoves lie near the allowance.
  const int length = t.allowance + rng.Between(0, 2);
  LevelState end;
  bool placed = false;
  for (int tries = 0; tries < 40 && !placed; ++tries) {
    if (!RandomPlay(*board, *crates, RoundOfLevel(t.index), length, rng, &end)) continue;
    placed = true;
    for (int k = 0; k < kCrateSlots && placed; ++k) {
      const LevelPos p = end.crates[k];
      placed = board->Tile(p.x, p.y) == kTileFloor && CrateAt(*crates, p.x, p.y) < 0 &&
               std::find(reserved->begin(), reserved->end(), p) == reserved->end();
    }
  }
  if (!placed) return false;
  for (int k = 0; k < kCrateSlots; ++k) {
    board->tiles[CellIndex(end.crates[k].x, end.crates[k].y)] = kTilePad;
  }
  // Crates that start on a pad step onto pads of their own.
  // The last slots are used, since a crate blocking the centre holds slot 0.
  for (int i = 0; i < t.crates_on_pads; ++i) {
    crates->crates[kCrateSlots - 1 - i] = end.crates[i];
  }
  return MeetsTarget(*board, *crates, t);
}

// ---------------------------------------------------------------------------------------
// Climbing.
// ---------------------------------------------------------------------------------------

// One random change that keeps every count of the slot; false when none was made.
bool Mutate(RandomSource& rng, const std::vector<LevelPos>& reserved, LevelBoard* board,
            LevelState* crates) {
  switch (rng.Below(5)) {
    case 0:
    case 1: {  // a crate to another floor cell
      const int k = rng.Below(crates->crate_count);
      const LevelPos p = RandomCell(*board, *crates, kTileFloor, reserved, rng);
      if (p.x < 0) return false;
      crates->crates[k] = p;
      return true;
    }
    case 2: {  // a pad (with the crate on it) to another floor cell
      const LevelPos from = RandomCell(*board, LevelState{}, kTilePad, reserved, rng);
      const LevelPos to = RandomCell(*board, *crates, kTileFloor, reserved, rng);
      if (from.x < 0 || to.x < 0) return false;
      board->tiles[CellIndex(from.x, from.y)] = kTileFloor;
      board->tiles[CellIndex(to.x, to.y)] = kTilePad;
      const int k = CrateAt(*crates, from.x, from.y);
      if (k >= 0) crates->crates[k] = to;
      return true;
    }
    case 3: {  // a sticky tile to another floor cell
      const LevelPos from = RandomCell(*board, *crates, kTileSticky, reserved, rng);
      const LevelPos to = RandomCell(*board, *crates, kTileFloor, reserved, rng);
      if (from.x < 0 || to.x < 0) return false;
      board->tiles[CellIndex(from.x, from.y)] = kTileFloor;
      board->tiles[CellIndex(to.x, to.y)] = kTileSticky;
      return true;
    }
    default: {  // a wall cell and a floor cell trade places
      const LevelPos floor = RandomCell(*board, *crates, kTileFloor, reserved, rng);
      if (floor.x < 0) return false;
      const int x = rng.Between(kMinX, kMaxX), y = rng.Between(kMinY, kMaxY);
      if (board->Tile(x, y) != kTileWall) return false;
      bool touches = false;
      for (int d = 1; d <= 4; ++d) touches |= board->Tile(x + DirDx(d), y + DirDy(d)) != kTileWall;
      if (!touches) return false;
      board->tiles[CellIndex(x, y)] = kTileFloor;
      board->tiles[CellIndex(floor.x, floor.y)] = kTileWall;
      return true;
    }
  }
}

struct Evaluation {
  int distance = 1 << 20;  // |fewest shoves - allowance|, large when unknown
  int shoves = -1;
  uint64_t expanded = 0;
};

Evaluation Evaluate(const LevelBoard& board, const LevelState& crates, const LevelTarget& t) {
  LevelState start = crates;
  start.player = StartSpotForRound(board, crates, RoundOfLevel(t.index)).pos;
  SolveOptions options;
  options.max_shoves = t.allowance + kSolveMargin;
  options.max_states = kSolveStateCap;
  const SolveResult r = SolveLevel(board, start, options);
  Evaluation e;
  e.expanded = r.expanded;
  if (r.status == SolveResult::kSolved) {
    e.shoves = r.shoves;
    e.distance = std::abs(r.shoves - t.allowance);
  } else if (r.status == SolveResult::kNoWinWithinBound) {
    e.distance = kSolveMargin + 1;
  }
  return e;
}

}  // namespace

bool MeetsTarget(const LevelBoard& board, const LevelState& crates, const LevelTarget& t) {
  for (int x = 0; x < kBoardColumns; ++x) {
    for (int y = 0; y < kBoardRows; ++y) {
      if (!Interior(x, y) && board.Tile(x, y) != kTileWall) return false;
    }
  }
  if (kBoardCells - CountTiles(board, kTileWall) != t.open_cells) return false;
  if (CountTiles(board, kTileSticky) != t.sticky) return false;
  if (CountTiles(board, kTilePad) != kCrateSlots || crates.crate_count != kCrateSlots) return false;
  int on_pads = 0;
  for (int k = 0; k < crates.crate_count; ++k) {
    const LevelPos p = crates.crates[k];
    const int tile = board.Tile(p.x, p.y);
    if (tile != kTileFloor && tile != kTilePad) return false;
    if (CrateAt(crates, p.x, p.y) != k) return false;
    on_pads += tile == kTilePad;
  }
  if (on_pads != t.crates_on_pads) return false;
  if (FreeFloor(board, crates, kCentre) == t.centre_blocked) return false;
  if (t.centre_blocked) {
    const StartSpot spot = StartSpotForRound(board, crates, RoundOfLevel(t.index));
    if (!spot.found || spot.attempt < 10 || spot.attempt > 12) return false;
  }
  return OpenCellsConnected(board);
}

GeneratedLevel GenerateLevel(const LevelTarget& t) {
  RandomSource rng(t.seed);
  GeneratedLevel out;
  out.allowance = t.allowance;
  std::vector<LevelPos> reserved;
  for (;;) {
    LevelBoard board;
    LevelState crates;
    if (!BuildRoom(t, rng, &board, &crates, &reserved)) continue;
    Evaluation best = Evaluate(board, crates, t);
    ++out.tries;
    for (int step = 0; step < kClimbSteps && best.distance != 0; ++step) {
      LevelBoard next_board = board;
      LevelState next_crates = crates;
      if (!Mutate(rng, reserved, &next_board, &next_crates)) continue;
      if (!MeetsTarget(next_board, next_crates, t)) continue;
      const Evaluation e = Evaluate(next_board, next_crates, t);
      ++out.tries;
      if (e.distance <= best.distance) {
        best = e;
        board = next_board;
        crates = next_crates;
      }
    }
    if (best.distance != 0) continue;
    char digits[kBoardCells];
    EncodeLevel(board, crates, digits);
    out.digits.assign(digits, kBoardCells);
    out.min_shoves = best.shoves;
    out.expanded = best.expanded;
    return out;
  }
}

std::string FirstLevelMap() {
  return RowsToColumns(kFirstLevelRows);
}
std::string LastLevelMap() {
  return RowsToColumns(kLastLevelRows);
}
