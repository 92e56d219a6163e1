// LevelSolver: A* over crate sets and player regions (see level_solver.h).
#include "levels/level_solver.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>

namespace {

// ---------------------------------------------------------------------------------------
// Cell sets: one bit per cell index x * 16 + y. A step up or down is one bit, left or
// right sixteen. The board's wall ring keeps shifted bits from wrapping into another
// column: border cells are never passable.
// ---------------------------------------------------------------------------------------

constexpr int kWords = kBoardCells / 64;

struct Cells {
  uint64_t w[kWords] = {};

  void Set(int c) { w[c >> 6] |= uint64_t{1} << (c & 63); }
  bool Has(int c) const { return (w[c >> 6] >> (c & 63)) & 1; }
  bool operator==(const Cells&) const = default;
};

Cells And(const Cells& a, const Cells& b) {
  Cells r;
  for (int i = 0; i < kWords; ++i) r.w[i] = a.w[i] & b.w[i];
  return r;
}

// Bits moved n places toward higher cell indexes (0 < n < 64).
Cells ShiftUp(const Cells& a, int n) {
  Cells r;
  for (int i = kWords - 1; i > 0; --i) r.w[i] = (a.w[i] << n) | (a.w[i - 1] >> (64 - n));
  r.w[0] = a.w[0] << n;
  return r;
}

// Bits moved n places toward lower cell indexes (0 < n < 64).
Cells ShiftDown(const Cells& a, int n) {
  Cells r;
  for (int i = 0; i < kWords - 1; ++i) r.w[i] = (a.w[i] >> n) | (a.w[i + 1] << (64 - n));
  r.w[kWords - 1] = a.w[kWords - 1] >> n;
  return r;
}

int LowestCell(const Cells& a) {
  for (int i = 0; i < kWords; ++i) {
    if (a.w[i] != 0) return i * 64 + std::countr_zero(a.w[i]);
  }
  return -1;
}

// ---------------------------------------------------------------------------------------
// States: four sorted crate cells and the player's representative cell, nine bits each.
// ---------------------------------------------------------------------------------------

using Crates = std::array<int, kCrateSlots>;

constexpr int kCellBits = 9;
constexpr int kKeyBits = kCellBits * (kCrateSlots + 1);  // 45
constexpr uint64_t kKeyMask = (uint64_t{1} << kKeyBits) - 1;
constexpr int kCostShift = kKeyBits;  // g in bits 45..51
constexpr uint64_t kCostMask = 0x7f;
constexpr uint64_t kClosedBit = uint64_t{1} << 63;
constexpr int kInfinity = INT_MAX / 4;

uint64_t PackKey(const Crates& crates, int rep) {
  uint64_t key = 0;
  for (int k = 0; k < kCrateSlots; ++k) key |= static_cast<uint64_t>(crates[k]) << (kCellBits * k);
  return key | static_cast<uint64_t>(rep) << (kCellBits * kCrateSlots);
}

void UnpackKey(uint64_t key, Crates* crates, int* rep) {
  for (int k = 0; k < kCrateSlots; ++k) (*crates)[k] = (key >> (kCellBits * k)) & 0x1ff;
  *rep = (key >> (kCellBits * kCrateSlots)) & 0x1ff;
}

// Open-addressing set of states with their best cost so far (and, on request, the state
// each was reached from). Keys are never 0: cell 0 is a wall, so no crate stands there.
class StateTable {
 public:
  explicit StateTable(bool with_parents) : with_parents_(with_parents) { Resize(1 << 16); }

  size_t size() const { return count_; }

  // The slot of `key`, or of the empty slot where it would go.
  size_t Find(uint64_t key) const {
    size_t i = Hash(key) & mask_;
    while (slots_[i] != 0 && (slots_[i] & kKeyMask) != key) i = (i + 1) & mask_;
    return i;
  }
  bool Occupied(size_t i) const { return slots_[i] != 0; }
  int Cost(size_t i) const { return static_cast<int>((slots_[i] >> kCostShift) & kCostMask); }
  bool Closed(size_t i) const { return (slots_[i] & kClosedBit) != 0; }
  void Close(size_t i) { slots_[i] |= kClosedBit; }
  uint64_t Parent(size_t i) const { return parents_[i]; }

  // Stores key with cost g (replacing an open entry's cost); returns the new slot.
  size_t Put(size_t i, uint64_t key, int g, uint64_t parent) {
    if (slots_[i] == 0) {
      ++count_;
      if (count_ * 2 > slots_.size()) {
        Resize(slots_.size() * 2);
        i = Find(key);
      }
    }
    slots_[i] = key | static_cast<uint64_t>(g) << kCostShift;
    if (with_parents_) parents_[i] = parent;
    return i;
  }

 private:
  static uint64_t Hash(uint64_t key) {
    key ^= key >> 29;
    key *= 0xbf58476d1ce4e5b9ull;
    key ^= key >> 32;
    return key;
  }

  void Resize(size_t capacity) {
    std::vector<uint64_t> old = std::move(slots_);
    std::vector<uint64_t> old_parents = std::move(parents_);
    slots_.assign(capacity, 0);
    if (with_parents_) parents_.assign(capacity, 0);
    mask_ = capacity - 1;
    for (size_t j = 0; j < old.size(); ++j) {
      if (old[j] == 0) continue;
      size_t i = Hash(old[j] & kKeyMask) & mask_;
      while (slots_[i] != 0) i = (i + 1) & mask_;
      slots_[i] = old[j];
      if (with_parents_) parents_[i] = old_parents[j];
    }
  }

  bool with_parents_;
  std::vector<uint64_t> slots_;
  std::vector<uint64_t> parents_;
  size_t mask_ = 0;
  size_t count_ = 0;
};

// ---------------------------------------------------------------------------------------
// The search.
// ---------------------------------------------------------------------------------------

constexpr int kStep[5] = {0, -1, kBoardRows, 1, -kBoardRows};  // cell step per direction

class Search {
 public:
  Search(const LevelBoard& board, const SolveOptions& options)
      : board_(board), options_(options), table_(options.want_path) {}

  bool Prepare(const LevelState& start);
  SolveResult Run();

 private:
  struct Successor {
    uint64_t key;
    LevelPos from;
    int direction;
  };

  int Heuristic(const Crates& crates) const;
  Cells Region(const Cells& crate_cells, int player) const;
  int Representative(const Cells& region, int player) const;
  void Expand(uint64_t key, std::vector<Successor>* out) const;
  void TracePath(uint64_t goal, SolveResult* result) const;

  const LevelBoard& board_;
  SolveOptions options_;
  Cells open_;      // non-wall cells
  Cells walkable_;  // non-wall, non-sticky cells: the player may step on from these
  Crates pads_{};
  std::vector<std::array<int, kBoardCells>> pad_distance_;  // walled path length per pad
  std::vector<Crates> assignments_;                         // the 24 crate-to-pad orders
  uint64_t start_key_ = 0;
  uint64_t goal_crates_ = 0;
  StateTable table_;
};

bool Search::Prepare(const LevelState& start) {
  int pads = 0;
  for (int c = 0; c < kBoardCells; ++c) {
    const int x = c / kBoardRows, y = c % kBoardRows;
    const bool border = x == 0 || y == 0 || x == kBoardColumns - 1 || y == kBoardRows - 1;
    const int tile = board_.tiles[c];
    if (border && tile != kTileWall) return false;
    if (tile == kTileWall) continue;
    open_.Set(c);
    if (tile != kTileSticky) walkable_.Set(c);
    if (tile == kTilePad) {
      if (pads == kCrateSlots) return false;
      pads_[pads++] = c;
    }
  }
  if (pads != kCrateSlots || start.crate_count != kCrateSlots) return false;
  Crates crates;
  Cells crate_cells;
  for (int k = 0; k < kCrateSlots; ++k) {
    const LevelPos p = start.crates[k];
    if (p.x < 0 || p.x >= kBoardColumns || p.y < 0 || p.y >= kBoardRows) return false;
    crates[k] = CellIndex(p.x, p.y);
    if (!open_.Has(crates[k]) || crate_cells.Has(crates[k])) return false;
    crate_cells.Set(crates[k]);
  }
  const LevelPos p = start.player;
  if (p.x < 0 || p.x >= kBoardColumns || p.y < 0 || p.y >= kBoardRows) return false;
  const int player = CellIndex(p.x, p.y);
  if (!open_.Has(player) || crate_cells.Has(player)) return false;

  // Walled path lengths from every pad, ignoring crates and the player.
  pad_distance_.resize(kCrateSlots);
  for (int i = 0; i < kCrateSlots; ++i) {
    auto& dist = pad_distance_[i];
    dist.fill(kInfinity);
    std::vector<int> queue{pads_[i]};
    dist[pads_[i]] = 0;
    for (size_t q = 0; q < queue.size(); ++q) {
      const int c = queue[q];
      for (int d = 1; d <= 4; ++d) {
        const int n = c + kStep[d];
        if (open_.Has(n) && dist[n] == kInfinity) {
          dist[n] = dist[c] + 1;
          queue.push_back(n);
        }
      }
    }
  }
  Crates order = {0, 1, 2, 3};
  do {
    assignments_.push_back(order);
  } while (std::next_permutation(order.begin(), order.end()));

  std::sort(crates.begin(), crates.end());
  start_key_ = PackKey(crates, Representative(Region(crate_cells, player), player));
  Crates goal = pads_;
  std::sort(goal.begin(), goal.end());
  goal_crates_ = PackKey(goal, 0);
  return true;
}

// Lower bound on the shoves still needed (kInfinity when a crate can reach no pad).
int Search::Heuristic(const Crates& crates) const {
  int best = kInfinity;
  for (const Crates& to : assignments_) {
    int right = 0, left = 0, down = 0, up = 0, farthest = 0;
    for (int k = 0; k < kCrateSlots; ++k) {
      const int c = crates[k], p = pads_[to[k]];
      const int dx = p / kBoardRows - c / kBoardRows;
      const int dy = p % kBoardRows - c % kBoardRows;
      right = std::max(right, dx);
      left = std::max(left, -dx);
      down = std::max(down, dy);
      up = std::max(up, -dy);
      farthest = std::max(farthest, pad_distance_[to[k]][c]);
    }
    best = std::min(best, std::max(right + left + down + up, farthest));
  }
  return best;
}

// Cells the player reaches by walking from `player`: it never steps onto a wall or a
// crate, and never steps off a sticky tile (so a sticky start cell is its own region).
Cells Search::Region(const Cells& crate_cells, int player) const {
  Cells passable;
  for (int i = 0; i < kWords; ++i) passable.w[i] = open_.w[i] & ~crate_cells.w[i];
  Cells region;
  region.Set(player);
  for (;;) {
    const Cells from = And(region, walkable_);
    const Cells up = ShiftDown(from, 1), down = ShiftUp(from, 1);
    const Cells left = ShiftDown(from, kBoardRows), right = ShiftUp(from, kBoardRows);
    Cells next;
    for (int i = 0; i < kWords; ++i) {
      next.w[i] = region.w[i] | ((up.w[i] | down.w[i] | left.w[i] | right.w[i]) & passable.w[i]);
    }
    if (next == region) return region;
    region = next;
  }
}

int Search::Representative(const Cells& region, int player) const {
  if (!walkable_.Has(player)) return player;  // held by a sticky tile
  return LowestCell(And(region, walkable_));
}

// Every state one shove away from `key`, each with a shove that reaches it.
void Search::Expand(uint64_t key, std::vector<Successor>* out) const {
  out->clear();
  Crates crates;
  int rep;
  UnpackKey(key, &crates, &rep);
  Cells crate_cells;
  for (int c : crates) crate_cells.Set(c);
  const Cells region = Region(crate_cells, rep);

  LevelState state;
  state.crate_count = kCrateSlots;
  for (int k = 0; k < kCrateSlots; ++k) {
    state.crates[k] = LevelPos{crates[k] / kBoardRows, crates[k] % kBoardRows};
  }
  for (int d = 1; d <= 4; ++d) {
    // Shove spots: region cells next to a crate that can move this way.
    int spots[kCrateSlots];
    int spot_count = 0;
    for (int k = 0; k < kCrateSlots; ++k) {
      const int from = crates[k] - kStep[d];
      if (!region.Has(from)) continue;
      bool flags[4];
      CrateCanMove(board_, state, k, flags);
      if (flags[d - 1]) spots[spot_count++] = from;
    }
    if (spot_count == 0) continue;

    // The crates' result does not depend on where the player stands.
    LevelState after = state;
    after.player = LevelPos{spots[0] / kBoardRows, spots[0] % kBoardRows};
    ApplyShove(board_, &after, d, nullptr);
    Crates moved;
    Cells moved_cells;
    for (int k = 0; k < kCrateSlots; ++k) {
      moved[k] = CellIndex(after.crates[k].x, after.crates[k].y);
      moved_cells.Set(moved[k]);
    }
    std::sort(moved.begin(), moved.end());

    Cells seen[kCrateSlots];
    int seen_count = 0;
    for (int s = 0; s < spot_count; ++s) {
      const int player = spots[s] + kStep[d];
      int next_rep = -1;
      if (walkable_.Has(player)) {
        for (int i = 0; i < seen_count && next_rep < 0; ++i) {
          if (seen[i].Has(player)) next_rep = -2;  // same region as an earlier spot
        }
        if (next_rep == -2) continue;
        seen[seen_count] = Region(moved_cells, player);
        next_rep = Representative(seen[seen_count++], player);
      } else {
        next_rep = player;
      }
      out->push_back(Successor{PackKey(moved, next_rep),
                               LevelPos{spots[s] / kBoardRows, spots[s] % kBoardRows}, d});
    }
  }
}

SolveResult Search::Run() {
  SolveResult result;
  result.status = SolveResult::kNoWinWithinBound;
  const int bound = std::min<int>(options_.max_shoves, static_cast<int>(kCostMask));
  if ((start_key_ & ((uint64_t{1} << (kCellBits * kCrateSlots)) - 1)) == goal_crates_) {
    result.status = SolveResult::kSolved;
    result.shoves = 0;
    result.stored = 1;
    return result;
  }
  Crates crates;
  int rep;
  UnpackKey(start_key_, &crates, &rep);
  const int h0 = Heuristic(crates);
  if (h0 > bound) return result;

  // Open list: one stack per f = g + h; the newest entry of the lowest f goes first,
  // which favours deeper states among equals. Entries carry their g.
  std::vector<std::vector<uint64_t>> open(bound + 1);
  table_.Put(table_.Find(start_key_), start_key_, 0, 0);
  open[h0].push_back(start_key_);
  const uint64_t crate_mask = (uint64_t{1} << (kCellBits * kCrateSlots)) - 1;
  std::vector<Successor> successors;
  for (int f = h0; f <= bound; ++f) {
    while (!open[f].empty()) {
      const uint64_t entry = open[f].back();
      open[f].pop_back();
      const uint64_t key = entry & kKeyMask;
      const int g = static_cast<int>((entry >> kCostShift) & kCostMask);
      const size_t slot = table_.Find(key);
      if (table_.Closed(slot) || table_.Cost(slot) != g) continue;  // stale entry
      table_.Close(slot);
      ++result.expanded;
      Expand(key, &successors);
      for (const Successor& s : successors) {
        const int g2 = g + 1;
        size_t i = table_.Find(s.key);
        if (table_.Occupied(i) && table_.Cost(i) <= g2) continue;
        if ((s.key & crate_mask) == goal_crates_) {
          // With a consistent bound every open f is at least g + 1 here, so no shorter
          // win remains.
          table_.Put(i, s.key, g2, key);
          result.status = SolveResult::kSolved;
          result.shoves = g2;
          result.stored = table_.size();
          if (options_.want_path) TracePath(s.key, &result);
          return result;
        }
        UnpackKey(s.key, &crates, &rep);
        const int h = Heuristic(crates);
        if (g2 + h > bound) continue;
        table_.Put(i, s.key, g2, key);
        open[g2 + h].push_back(s.key | static_cast<uint64_t>(g2) << kCostShift);
      }
      if (table_.size() > options_.max_states) {
        result.status = SolveResult::kLimit;
        result.stored = table_.size();
        return result;
      }
    }
  }
  result.stored = table_.size();
  return result;
}

// Walks the parent links back from the goal and names, for each link, a shove that
// makes it.
void Search::TracePath(uint64_t goal, SolveResult* result) const {
  std::vector<uint64_t> keys{goal};
  while (keys.back() != start_key_) keys.push_back(table_.Parent(table_.Find(keys.back())));
  std::reverse(keys.begin(), keys.end());
  std::vector<Successor> successors;
  for (size_t i = 0; i + 1 < keys.size(); ++i) {
    Expand(keys[i], &successors);
    for (const Successor& s : successors) {
      if (s.key == keys[i + 1]) {
        result->path.push_back(SolveStep{s.from, s.direction});
        break;
      }
    }
  }
}

}  // namespace

SolveResult SolveLevel(const LevelBoard& board, const LevelState& start,
                       const SolveOptions& options) {
  Search search(board, options);
  if (!search.Prepare(start)) return SolveResult{};
  return search.Run();
}
