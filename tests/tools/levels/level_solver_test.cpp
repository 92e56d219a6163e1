// LevelSolver against the rules: its shortest wins replay through the rule functions, and
// on small rooms its counts equal a plain breadth-first search over every exact state.
#include "levels/level_solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/level_table.h"
#include "levels/random_source.h"

namespace {

LevelBoard LoadLevel(int index, LevelState* state) {
  const String s = qv_levs_GetLevDat(index);
  std::string digits;
  for (int i = 0; i < s.Length(); ++i) digits.push_back(static_cast<char>(s[i]));
  LevelBoard board;
  EXPECT_TRUE(DecodeLevel(digits, &board, state));
  state->player = StartSpotForRound(board, *state, index / 5 + 1).pos;
  return board;
}

// Cells the player can walk to from where it stands.
std::vector<LevelPos> WalkRegion(const LevelBoard& board, LevelState s) {
  std::vector<LevelPos> region{s.player};
  std::vector<bool> seen(kBoardCells, false);
  seen[CellIndex(s.player.x, s.player.y)] = true;
  for (size_t q = 0; q < region.size(); ++q) {
    s.player = region[q];
    for (int d = 1; d <= 4; ++d) {
      if (!CanWalk(board, s, d)) continue;
      const LevelPos n{s.player.x + DirDx(d), s.player.y + DirDy(d)};
      if (!seen[CellIndex(n.x, n.y)]) {
        seen[CellIndex(n.x, n.y)] = true;
        region.push_back(n);
      }
    }
  }
  return region;
}

// Plays a solution with the rule functions alone; true when every walk and shove is
// allowed and the last shove wins.
bool ReplayWins(const LevelBoard& board, LevelState s, const std::vector<SolveStep>& path) {
  for (const SolveStep& step : path) {
    const std::vector<LevelPos> region = WalkRegion(board, s);
    if (std::find(region.begin(), region.end(), step.from) == region.end()) return false;
    s.player = step.from;
    if (!CanShove(board, s, step.direction)) return false;
    ApplyShove(board, &s, step.direction, nullptr);
  }
  return IsWon(board, s);
}

// Fewest shoves by a breadth-first search over exact states (sorted crates and the
// player's own cell), walking steps free; -1 when no win has at most `bound` shoves.
int PlainSearch(const LevelBoard& board, const LevelState& start, int bound) {
  auto key = [](const LevelState& s) {
    int cells[kCrateSlots];
    for (int k = 0; k < kCrateSlots; ++k) cells[k] = CellIndex(s.crates[k].x, s.crates[k].y);
    std::sort(cells, cells + kCrateSlots);
    uint64_t v = CellIndex(s.player.x, s.player.y);
    for (int c : cells) v = v << 9 | static_cast<uint64_t>(c);
    return v;
  };
  std::unordered_map<uint64_t, int> cost{{key(start), 0}};
  std::deque<std::pair<LevelState, int>> queue{{start, 0}};
  while (!queue.empty()) {
    auto [s, g] = queue.front();
    queue.pop_front();
    if (cost[key(s)] < g) continue;
    if (IsWon(board, s)) return g;
    for (int d = 1; d <= 4; ++d) {
      LevelState n = s;
      int ng = g;
      if (CanWalk(board, s, d)) {
        n.player.x += DirDx(d);
        n.player.y += DirDy(d);
      } else if (CanShove(board, s, d) && g < bound) {
        ApplyShove(board, &n, d, nullptr);
        ng = g + 1;
      } else {
        continue;
      }
      const uint64_t k = key(n);
      auto it = cost.find(k);
      if (it != cost.end() && it->second <= ng) continue;
      cost[k] = ng;
      if (ng == g) {
        queue.emplace_front(n, ng);
      } else {
        queue.emplace_back(n, ng);
      }
    }
  }
  return -1;
}

TEST(LevelSolver, GivenLevelsNeedExactlyTheirAllowance) {
  struct Case {
    int index;
    int fewest;
  };
  for (const Case& c : {Case{0, 4}, Case{499, 20}}) {
    SCOPED_TRACE(c.index);
    LevelState start;
    const LevelBoard board = LoadLevel(c.index, &start);
    SolveOptions options;
    options.want_path = true;
    options.max_shoves = c.fewest;
    const SolveResult r = SolveLevel(board, start, options);
    ASSERT_EQ(r.status, SolveResult::kSolved);
    EXPECT_EQ(r.shoves, c.fewest);
    ASSERT_EQ(static_cast<int>(r.path.size()), c.fewest);
    EXPECT_TRUE(ReplayWins(board, start, r.path));

    options.max_shoves = c.fewest - 1;
    EXPECT_EQ(SolveLevel(board, start, options).status, SolveResult::kNoWinWithinBound);
  }
}

TEST(LevelSolver, StickyTileOnTheOnlyWayMakesALevelUnwinnable) {
  // A corridor: player, a cell, the crate, its pad. Three more crates sit walled in on
  // their pads. Through a sticky tile the player can no longer reach the crate.
  struct Case {
    char between;
    SolveResult::Status status;
    int shoves;
  };
  for (const Case& c :
       {Case{'0', SolveResult::kSolved, 1}, Case{'4', SolveResult::kNoWinWithinBound, -1}}) {
    SCOPED_TRACE(c.between);
    std::string digits(kBoardCells, '1');
    const char corridor[] = {'0', c.between, '0', '5', '2'};
    for (int x = 0; x < 5; ++x) digits[CellIndex(2 + x, 5)] = corridor[x];
    for (int y : {2, 8, 12}) digits[CellIndex(15, y)] = '7';
    LevelBoard board;
    LevelState start;
    ASSERT_TRUE(DecodeLevel(digits, &board, &start));
    start.player = LevelPos{2, 5};
    const SolveResult r = SolveLevel(board, start, SolveOptions{});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.shoves, c.shoves);
  }
}

TEST(LevelSolver, RejectsBoardsItCannotModel) {
  LevelState start;
  LevelBoard board = LoadLevel(0, &start);
  LevelBoard holed = board;
  holed.tiles[CellIndex(0, 3)] = kTileFloor;  // a gap in the wall ring
  EXPECT_EQ(SolveLevel(holed, start).status, SolveResult::kInvalid);
  LevelState on_crate = start;
  on_crate.player = start.crates[0];
  EXPECT_EQ(SolveLevel(board, on_crate).status, SolveResult::kInvalid);
  LevelBoard extra_pad = board;
  extra_pad.tiles[CellIndex(11, 8)] = kTilePad;
  EXPECT_EQ(SolveLevel(extra_pad, start).status, SolveResult::kInvalid);
}

// Small random rooms with walls and sticky tiles: the solver's count (or its proof that
// none fits the bound) equals the plain search's.
TEST(LevelSolver, MatchesPlainSearchOnSmallRooms) {
  constexpr int kBound = 9;
  RandomSource rng(99);
  int solved = 0, unsolved = 0;
  for (int n = 0; n < 80; ++n) {
    SCOPED_TRACE(n);
    LevelBoard board;
    std::fill(board.tiles, board.tiles + kBoardCells, kTileWall);
    std::vector<LevelPos> floor;
    for (int x = 2; x <= 8; ++x) {
      for (int y = 2; y <= 7; ++y) {
        const int roll = rng.Below(100);
        const int tile = roll < 12 ? kTileWall : (roll < 22 ? kTileSticky : kTileFloor);
        board.tiles[CellIndex(x, y)] = static_cast<uint8_t>(tile);
        if (tile == kTileFloor) floor.push_back({x, y});
      }
    }
    // Shuffle the floor cells; crates and the player come from the front.
    for (size_t i = floor.size(); i > 1; --i) {
      std::swap(floor[i - 1], floor[rng.Below(static_cast<int>(i))]);
    }
    ASSERT_GE(floor.size(), 9u);
    LevelState start;
    for (int k = 0; k < 4; ++k) start.crates[k] = floor[k];
    start.crate_count = 4;
    start.player = floor[4];
    // Pads: mostly where a few random shoves leave the crates (so many rooms have a
    // win), otherwise on random floor cells.
    LevelState end = start;
    if (rng.Below(4) != 0) {
      const int shoves = rng.Between(2, 8);
      for (int s = 0; s < shoves; ++s) {
        std::vector<std::pair<LevelPos, int>> options;
        for (const LevelPos& p : WalkRegion(board, end)) {
          LevelState at = end;
          at.player = p;
          for (int d = 1; d <= 4; ++d) {
            if (CanShove(board, at, d)) options.emplace_back(p, d);
          }
        }
        if (options.empty()) break;
        const auto& [from, d] = options[rng.Below(static_cast<int>(options.size()))];
        end.player = from;
        ApplyShove(board, &end, d, nullptr);
      }
    } else {
      for (int k = 0; k < 4; ++k) end.crates[k] = floor[5 + k];
    }
    bool pads_on_floor = true;
    for (int k = 0; k < 4; ++k) {
      pads_on_floor &= board.Tile(end.crates[k].x, end.crates[k].y) == kTileFloor;
    }
    if (!pads_on_floor) continue;  // a pad cannot lie on a sticky tile
    for (int k = 0; k < 4; ++k) board.tiles[CellIndex(end.crates[k].x, end.crates[k].y)] = kTilePad;

    const int expected = PlainSearch(board, start, kBound);
    SolveOptions options;
    options.max_shoves = kBound;
    options.want_path = true;
    const SolveResult r = SolveLevel(board, start, options);
    if (expected < 0) {
      EXPECT_EQ(r.status, SolveResult::kNoWinWithinBound);
      ++unsolved;
      continue;
    }
    ++solved;
    ASSERT_EQ(r.status, SolveResult::kSolved);
    EXPECT_EQ(r.shoves, expected);
    EXPECT_TRUE(ReplayWins(board, start, r.path));
  }
  // The sample must exercise both wins and proofs that none fits the bound.
  EXPECT_GE(solved, 20);
  EXPECT_GE(unsolved, 5);
}

}  // namespace
