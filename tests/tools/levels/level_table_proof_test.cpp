// The whole level table: its structural promises, its statistics, and a solver proof that
// every level can be won within its allowance from the start spot the game gives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "game/level_rules.h"
#include "game/level_table.h"
#include "levels/table_check.h"

namespace {

// One level from the compiled table, decoded once: the raw digit string is kept beside the decoded
// board and state so tests can compare maps for repeats and hand the level back to the prover
// unchanged.
struct Decoded {
  LevelBoard board;
  LevelState state;
  int allowance = 0;
  std::string digits;
};

// Built on the first call through a function-local static, so all three tests share one decode. A
// level that fails to decode is reported with its index but still pushed, which keeps Table()[i]
// aligned with entry i of ReadCompiledTable.
const std::vector<Decoded>& Table() {
  static const std::vector<Decoded> table = [] {
    std::vector<Decoded> out;
    for (const TableLevel& l : ReadCompiledTable()) {
      Decoded d;
      d.digits = l.digits;
      d.allowance = l.allowance;
      EXPECT_TRUE(DecodeLevel(l.digits, &d.board, &d.state)) << out.size();
      out.push_back(d);
    }
    return out;
  }();
  return table;
}

// Scans all kBoardCells entries of the flat tile array, so the result covers the whole board,
// border included.
int Count(const LevelBoard& board, int tile) {
  return static_cast<int>(std::count(board.tiles, board.tiles + kBoardCells, tile));
}

TEST(LevelTableProof, EveryLevelKeepsTheStructuralPromises) {
  std::set<std::string> maps;
  int centre_free = 0;
  for (int i = 0; i < kLevelCount; ++i) {
    SCOPED_TRACE(i);
    const Decoded& l = Table()[i];
    // ASSERT returns from the whole test, so one level of the wrong length stops the check of
    // every later level.
    ASSERT_EQ(l.digits.size(), 384u);
    EXPECT_EQ(l.digits.find_first_of("3689"), std::string::npos);
    EXPECT_EQ(l.state.crate_count, 4);
    EXPECT_EQ(Count(l.board, kTilePad), 4);
    for (int x = 0; x < kBoardColumns; ++x) {
      for (int y = 0; y < kBoardRows; ++y) {
        // Only the outer ring is checked: columns 0 and 23 and rows 0 and 15 must all be wall.
        if (x == 0 || y == 0 || x == 23 || y == 15) {
          EXPECT_EQ(l.board.Tile(x, y), kTileWall);
        }
      }
    }
    bool some_free = false;
    // The 3x3 block around (11, 7) must hold at least one floor cell that has no crate on it.
    for (int x = 10; x <= 12; ++x) {
      for (int y = 6; y <= 8; ++y) {
        some_free |= l.board.Tile(x, y) == kTileFloor && CrateAt(l.state, x, y) < 0;
      }
    }
    EXPECT_TRUE(some_free);
    // The bool adds 0 or 1; exactly 481 levels have the very centre cell open.
    centre_free += l.board.Tile(11, 7) == kTileFloor && CrateAt(l.state, 11, 7) < 0;
    // The start search ends at once or within ring 1.
    const StartSpot start = StartSpotForRound(l.board, l.state, i / 5 + 1);
    EXPECT_TRUE(start.found);
    EXPECT_TRUE(start.attempt == 0 || (start.attempt >= 10 && start.attempt <= 12));
    EXPECT_TRUE(maps.insert(l.digits).second) << "map repeats an earlier level";
    // Within each round of five levels the allowance never drops. The first level of a round is
    // skipped because its predecessor belongs to the previous round.
    if (i % 5 != 0) {
      EXPECT_GE(l.allowance, Table()[i - 1].allowance);
    }
  }
  EXPECT_EQ(centre_free, 481);
}

TEST(LevelTableProof, StatisticsMatchTheTable) {
  // A histogram of allowance to number of levels; its counts add up to 500.
  const std::map<int, int> expected_counts = {{4, 16},  {5, 29},  {6, 37},  {7, 28},  {8, 43},
                                              {9, 40},  {10, 29}, {11, 25}, {12, 35}, {13, 37},
                                              {14, 38}, {15, 10}, {16, 10}, {17, 46}, {20, 77}};
  std::map<int, int> counts;
  // Lows start at 99 so the first level at each position replaces them.
  int position_low[5] = {99, 99, 99, 99, 99}, position_high[5] = {};
  int top_fifths = 0, most_sticky = 0, with_sticky = 0;
  int on_pads[5] = {};
  int open_low = 999, open_high = 0;
  double allowance_sum[5] = {}, sticky_sum[5] = {};
  for (int i = 0; i < kLevelCount; ++i) {
    const Decoded& l = Table()[i];
    const int pos = i % 5;
    ++counts[l.allowance];
    position_low[pos] = std::min(position_low[pos], l.allowance);
    position_high[pos] = std::max(position_high[pos], l.allowance);
    top_fifths += pos == 4 && l.allowance == 20;
    const int sticky = Count(l.board, kTileSticky);
    most_sticky = std::max(most_sticky, sticky);
    with_sticky += sticky > 0;
    // i / 100 groups the levels into blocks of 100 for the per-block averages below.
    allowance_sum[i / 100] += l.allowance;
    sticky_sum[i / 100] += sticky;
    int covered = 0;
    for (int k = 0; k < l.state.crate_count; ++k) {
      covered += l.board.Tile(l.state.crates[k].x, l.state.crates[k].y) == kTilePad;
    }
    // covered runs from 0 to crate_count, and crate_count is checked to be 4, so five slots are
    // enough.
    ++on_pads[covered];
    // Open cells are all non-wall cells, whatever their kind.
    const int open = kBoardCells - Count(l.board, kTileWall);
    open_low = std::min(open_low, open);
    open_high = std::max(open_high, open);
  }
  EXPECT_EQ(counts, expected_counts);
  const int low[5] = {4, 5, 6, 7, 8}, high[5] = {9, 13, 17, 20, 20};
  for (int p = 0; p < 5; ++p) {
    EXPECT_EQ(position_low[p], low[p]) << "position " << p;
    EXPECT_EQ(position_high[p], high[p]) << "position " << p;
  }
  EXPECT_EQ(top_fifths, 55);
  // In the first 25 levels the allowances step by one (4, 5, 6, 7, 8). In levels 25 to 59 they
  // step by two (4, 6, 8, 10, 12).
  for (int i = 0; i < 60; ++i) {
    const int pos = i % 5;
    EXPECT_EQ(Table()[i].allowance, i < 25 ? 4 + pos : 4 + 2 * pos) << i;
  }
  EXPECT_DOUBLE_EQ(allowance_sum[0] / 100, 7.8);
  EXPECT_DOUBLE_EQ(allowance_sum[4] / 100, 14.0);

  EXPECT_EQ(with_sticky, 498);
  EXPECT_EQ(Count(Table()[40].board, kTileSticky), 0);
  EXPECT_EQ(Count(Table()[55].board, kTileSticky), 0);
  EXPECT_GT(Count(Table()[498].board, kTileSticky), 0);
  EXPECT_EQ(most_sticky, 66);
  EXPECT_NEAR(sticky_sum[0] / 100, 13, 1.0);
  EXPECT_NEAR((sticky_sum[3] + sticky_sum[4]) / 200, 24, 1.0);
  // Each later block of 100 levels has more sticky tiles in total than the first block.
  for (int b = 1; b < 5; ++b) EXPECT_GT(sticky_sum[b], sticky_sum[0]) << "block " << b;

  EXPECT_EQ(on_pads[0], 475);
  EXPECT_EQ(on_pads[1], 24);
  EXPECT_EQ(on_pads[2], 1);
  EXPECT_EQ(open_low, 80);
  EXPECT_EQ(open_high, 269);
}

// The proof: every level is won within its allowance from its real start, and the
// allowance is the fewest shoves for at least 90% of the levels (never fewer).
TEST(LevelTableProof, EveryLevelIsWinnableWithinItsAllowance) {
  std::vector<TableLevel> levels;
  for (const Decoded& l : Table()) levels.push_back(TableLevel{l.digits, l.allowance});
  // hardware_concurrency may return 0 when the count is unknown, so the prover falls back to 4
  // workers.
  const unsigned cores = std::thread::hardware_concurrency();
  const std::vector<LevelProof> proofs =
      ProveLevels(levels, 0, cores == 0 ? 4 : static_cast<int>(cores));
  int exact = 0;
  // Expanded-state totals are kept in ten buckets of 50 levels each, indexed by p.index / 50.
  double expanded[10] = {};
  for (const LevelProof& p : proofs) {
    SCOPED_TRACE(p.index);
    // ASSERT ends the test at the first level the solver does not solve.
    ASSERT_EQ(p.result.status, SolveResult::kSolved);
    EXPECT_LE(p.result.shoves, levels[p.index].allowance);
    // Because shoves is also checked against the allowance, this counts only levels where the
    // allowance is met exactly.
    exact += p.result.shoves == levels[p.index].allowance;
    expanded[p.index / 50] += static_cast<double>(p.result.expanded);
  }
  EXPECT_GE(exact, 450);
  EXPECT_EQ(proofs[0].result.shoves, 4);
  EXPECT_EQ(proofs[499].result.shoves, 20);
  // Difficulty, as states the solver expands, rises from the first rounds to the last.
  EXPECT_LT(expanded[0] * 10, expanded[9]);
  // A milder check than the line above: the first two buckets together must still expand fewer
  // states than the last two.
  EXPECT_LT(expanded[0] + expanded[1], expanded[8] + expanded[9]);
}

}  // namespace
