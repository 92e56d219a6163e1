// Table plan (see allowance_plan.h).
#include "levels/allowance_plan.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "levels/random_source.h"

const AllowanceCount kAllowanceCounts[15] = {
    {4, 16},  {5, 29},  {6, 37},  {7, 28},  {8, 43},  {9, 40},  {10, 29}, {11, 25},
    {12, 35}, {13, 37}, {14, 38}, {15, 10}, {16, 10}, {17, 46}, {20, 77},
};

const int kPositionAllowanceRange[5][2] = {{4, 9}, {5, 13}, {6, 17}, {7, 20}, {8, 20}};

namespace {

constexpr int kLevels = 500;
constexpr int kRoundLength = 5;
// Rounds 1 to 5 teach with one more shove per level, rounds 6 to 12 with two more.
constexpr int kFirstRounds = 5;
constexpr int kSecondRounds = 12;
constexpr int kFreeFrom = kSecondRounds * kRoundLength;  // first planned level, 60
// Fifth levels with the top allowance.
constexpr int kTopAllowance = 20;
constexpr int kTopFifthLevels = 55;
// Allowance sums of the planned levels per block of the table: levels 60 to 99 finish
// the first hundred at an average of 7.8; the last hundred averages 14.0.
struct Block {
  int first, last, sum;
};
constexpr std::array<Block, 5> kBlocks = {
    {{60, 99, 350}, {100, 199, 1150}, {200, 299, 1280}, {300, 399, 1351}, {400, 499, 1400}}};

// Levels given whole, and what they hold.
constexpr int kLastLevel = kLevels - 1;
// Levels without sticky tiles; the one level with the most of them.
constexpr int kPlainLevels[2] = {40, 55};
constexpr int kMostStickyLevel = 463;
constexpr int kMostSticky = 66;
// The smallest and the largest room.
constexpr int kSmallestRoomLevel = 7;
constexpr int kSmallestRoom = 80;
constexpr int kLargestRoomLevel = kMostStickyLevel;
constexpr int kLargestRoom = 269;
// Levels with one crate on a pad at the start (beside level 499), and the level with two.
constexpr int kOneOnPadLevels = 23;
// Levels whose centre cell is blocked (beside level 499).
constexpr int kBlockedCentreLevels = 18;

// Penalty of an assignment of allowances to levels 60..499 (0 when every rule holds).
long Penalty(const std::vector<int>& a) {
  long p = 0;
  int top_fifths = 0;
  bool has_max[3] = {false, false, false};
  for (int i = kFreeFrom; i < kLevels; ++i) {
    const int pos = i % kRoundLength;
    const int v = a[i];
    const int lo = kPositionAllowanceRange[pos][0], hi = kPositionAllowanceRange[pos][1];
    if (v < lo) p += 100L * (lo - v);
    if (v > hi) p += 100L * (v - hi);
    if (pos < 4 && v > a[i + 1]) p += 100L * (v - a[i + 1]);
    if (pos == 4 && v == kTopAllowance) ++top_fifths;
    if (pos < 3 && v == kPositionAllowanceRange[pos][1]) has_max[pos] = true;
  }
  p += 100L * std::abs(top_fifths - kTopFifthLevels);
  for (bool h : has_max) p += h ? 0 : 100;
  for (const Block& b : kBlocks) {
    int sum = 0;
    for (int i = b.first; i <= b.last; ++i) sum += a[i];
    p += 50L * std::abs(sum - b.sum);
  }
  // Fifty-level halves of the table rise.
  int previous = 0;
  for (int b = 100; b < kLevels; b += 50) {
    int sum = 0;
    for (int i = b; i < b + 50; ++i) sum += a[i];
    if (b > 100) p += 5L * std::max(0, previous - sum);
    previous = sum;
  }
  // Softly: a round should not be much easier than the round before it.
  for (int r = kFreeFrom / kRoundLength; r + 1 < kLevels / kRoundLength; ++r) {
    int now = 0, next = 0;
    for (int k = 0; k < kRoundLength; ++k) {
      now += a[r * kRoundLength + k];
      next += a[(r + 1) * kRoundLength + k];
    }
    p += std::max(0, now - next - 8);
  }
  return p;
}

// Picks `count` distinct levels from 1..498 not already taken.
std::vector<int> PickLevels(int count, RandomSource& rng, std::vector<bool>* taken) {
  std::vector<int> out;
  while (static_cast<int>(out.size()) < count) {
    const int i = rng.Between(1, kLastLevel - 1);
    if ((*taken)[i]) continue;
    (*taken)[i] = true;
    out.push_back(i);
  }
  return out;
}

}  // namespace

std::vector<int> PlanAllowances(uint64_t seed) {
  std::vector<int> a(kLevels, 0);
  for (int i = 0; i < kFreeFrom; ++i) {
    const int pos = i % kRoundLength;
    a[i] = i < kFirstRounds * kRoundLength ? 4 + pos : 4 + 2 * pos;
  }
  // What is left of each allowance after the first twelve rounds and level 499.
  std::vector<int> pool;
  for (const AllowanceCount& c : kAllowanceCounts) {
    int left = c.levels;
    for (int i = 0; i < kFreeFrom; ++i) left -= a[i] == c.allowance;
    if (c.allowance == kTopAllowance) --left;
    for (int k = 0; k < left; ++k) pool.push_back(c.allowance);
  }
  a[kLastLevel] = kTopAllowance;

  // Anneal: start from the pool spread by value over the table, then swap pairs.
  RandomSource rng(MixSeed(seed, 1));
  std::sort(pool.begin(), pool.end());
  std::vector<int> slots;
  for (int i = kFreeFrom; i < kLastLevel; ++i) slots.push_back(i);
  // Initial order: by a rank mixing the level's place in the table and in its round.
  std::vector<std::pair<double, int>> rank;
  for (int i : slots) {
    rank.emplace_back(0.45 * i / kLevels + 0.55 * (i % kRoundLength) / 4.0 + 0.3 * rng.Fraction(),
                      i);
  }
  std::sort(rank.begin(), rank.end());
  for (size_t k = 0; k < rank.size(); ++k) a[rank[k].second] = pool[k];

  long current = Penalty(a);
  std::vector<int> best = a;
  long best_penalty = current;
  const int steps = 3'000'000;
  for (int s = 0; s < steps && best_penalty > 0; ++s) {
    const double temperature = 30.0 * std::pow(0.001 / 30.0, static_cast<double>(s) / steps);
    const int i = slots[rng.Below(static_cast<int>(slots.size()))];
    const int j = slots[rng.Below(static_cast<int>(slots.size()))];
    if (a[i] == a[j]) continue;
    std::swap(a[i], a[j]);
    const long next = Penalty(a);
    if (next <= current || rng.Fraction() < std::exp((current - next) / temperature)) {
      current = next;
      if (current < best_penalty) {
        best_penalty = current;
        best = a;
      }
    } else {
      std::swap(a[i], a[j]);
    }
  }
  return best;
}

std::vector<LevelTarget> PlanTable(uint64_t seed) {
  const std::vector<int> allowances = PlanAllowances(seed);
  RandomSource rng(MixSeed(seed, 2));
  std::vector<LevelTarget> plan(kLevels);
  for (int i = 0; i < kLevels; ++i) {
    LevelTarget& t = plan[i];
    t.index = i;
    t.allowance = allowances[i];
    t.seed = MixSeed(seed, 1000 + i);
    // Sticky tiles: about 13 a level in the first hundred, rising to about 24 from
    // level 300 on, spread from 0.6 to 1.4 times the mean.
    const double mean = 11.0 + 13.0 * std::min(1.0, i / 300.0);
    t.sticky = std::max(1, static_cast<int>(std::lround(mean * (0.6 + 0.8 * rng.Fraction()))));
    // Rooms grow through the table, with room to spare for the sticky tiles.
    const int room = 95 + (110 * i) / kLevels + rng.Between(-35, 35);
    t.open_cells = std::clamp(std::max(room, 2 * t.sticky + 24), 85, 265);
  }
  for (int i : kPlainLevels) plan[i].sticky = 0;
  plan[kMostStickyLevel].sticky = kMostSticky;
  plan[kLargestRoomLevel].open_cells = kLargestRoom;
  plan[kSmallestRoomLevel].open_cells = kSmallestRoom;
  plan[kSmallestRoomLevel].sticky = std::min(plan[kSmallestRoomLevel].sticky, 12);

  std::vector<bool> taken(kLevels, false);
  for (int i : PickLevels(kOneOnPadLevels, rng, &taken)) plan[i].crates_on_pads = 1;
  for (int i : PickLevels(1, rng, &taken)) plan[i].crates_on_pads = 2;
  std::fill(taken.begin(), taken.end(), false);
  for (int i : PickLevels(kBlockedCentreLevels, rng, &taken)) plan[i].centre_blocked = true;

  // The given levels, as they are.
  plan[0].sticky = 1;
  plan[0].open_cells = 101;
  plan[0].crates_on_pads = 0;
  plan[0].centre_blocked = false;
  plan[kLastLevel].sticky = 32;
  plan[kLastLevel].open_cells = 211;
  plan[kLastLevel].crates_on_pads = 1;
  plan[kLastLevel].centre_blocked = true;
  return plan;
}
