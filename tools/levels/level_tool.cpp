// level_tool: makes, proves and prints the game's level table.
//
// Usage (from the build's bin folder):
//   level_tool dump                  the compiled table on standard output, one line per
//                                    level: index, space, allowance, space, 384 digits
//   level_tool check [--jobs N]      solves all 500 levels from their real start spots
//                                    and prints, per level, the fewest shoves, the states
//                                    expanded and the time, then the difficulty per round
//   level_tool solve INDEX           solves one compiled level and prints a shortest win
//   level_tool generate [--seed S] [--jobs N] [--out FILE]
//                                    plans and generates a new table (levels 0 and 499
//                                    as given) and writes its source, by default to
//                                    src/game/level_table.cpp of the source tree
// The same seed always gives the same table; the committed table is made with the
// default seed. Progress and summaries go to standard error.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "game/level_table.h"
#include "levels/allowance_plan.h"
#include "levels/level_generator.h"
#include "levels/random_source.h"
#include "levels/table_check.h"

namespace {

// The seed of the committed table.
constexpr const char* kDefaultSeedText = "20240607";

#ifndef PELLORY_SOURCE_DIR
#define PELLORY_SOURCE_DIR "."
#endif

int Jobs(int argc, char** argv) {
  for (int i = 2; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--jobs") == 0) return std::max(1, std::atoi(argv[i + 1]));
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 4 : static_cast<int>(n);
}

const char* Option(int argc, char** argv, const char* name, const char* fallback) {
  for (int i = 2; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
  }
  return fallback;
}

int Dump() {
  const std::vector<TableLevel> levels = ReadCompiledTable();
  for (size_t i = 0; i < levels.size(); ++i) {
    std::printf("%zu %d %s\n", i, levels[i].allowance, levels[i].digits.c_str());
  }
  return 0;
}

const char* StatusName(SolveResult::Status s) {
  switch (s) {
    case SolveResult::kSolved:
      return "solved";
    case SolveResult::kNoWinWithinBound:
      return "no-win-within-allowance";
    case SolveResult::kLimit:
      return "state-limit";
    default:
      return "invalid";
  }
}

int Check(int argc, char** argv) {
  const std::vector<TableLevel> levels = ReadCompiledTable();
  const auto t0 = std::chrono::steady_clock::now();
  const std::vector<LevelProof> proofs = ProveLevels(levels, 0, Jobs(argc, argv));
  const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  int failures = 0, exact = 0;
  std::printf("index allowance status fewest expanded stored seconds start\n");
  for (const LevelProof& p : proofs) {
    const bool ok = p.result.status == SolveResult::kSolved;
    failures += !ok;
    exact += ok && p.result.shoves == levels[p.index].allowance;
    std::printf("%d %d %s %d %llu %llu %.3f (%d,%d)@%d\n", p.index, levels[p.index].allowance,
                StatusName(p.result.status), p.result.shoves,
                static_cast<unsigned long long>(p.result.expanded),
                static_cast<unsigned long long>(p.result.stored), p.seconds, p.start.pos.x,
                p.start.pos.y, p.start.attempt);
  }
  std::printf("\nround-block mean-allowance mean-expanded\n");
  for (int b = 0; b < kLevelCount; b += 50) {
    double allowance = 0, expanded = 0;
    for (int i = b; i < b + 50; ++i) {
      allowance += levels[i].allowance;
      expanded += static_cast<double>(proofs[i].result.expanded);
    }
    std::printf("rounds %d-%d %.2f %.0f\n", b / 5 + 1, b / 5 + 10, allowance / 50, expanded / 50);
  }
  std::printf("\nsolved within allowance: %d of %d; fewest shoves equal to allowance: %d; %.1f s\n",
              kLevelCount - failures, kLevelCount, exact, total);
  return failures == 0 ? 0 : 1;
}

int Solve(int argc, char** argv) {
  if (argc < 3) return 2;
  const int index = std::atoi(argv[2]);
  LevelBoard board;
  LevelState state;
  const String s = qv_levs_GetLevDat(index);
  std::string digits;
  for (int k = 0; k < s.Length(); ++k) digits.push_back(static_cast<char>(s[k]));
  if (!DecodeLevel(digits, &board, &state)) {
    std::fprintf(stderr, "level_tool: no level %d\n", index);
    return 2;
  }
  const StartSpot start = StartSpotForRound(board, state, index / 5 + 1);
  state.player = start.pos;
  SolveOptions options;
  options.max_shoves = std::atoi(Option(argc, argv, "--bound", "40"));
  options.want_path = true;
  const auto t0 = std::chrono::steady_clock::now();
  const SolveResult r = SolveLevel(board, state, options);
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf(
      "level %d allowance %d start (%d,%d) attempt %d: %s, fewest %d, expanded %llu, "
      "stored %llu, %.3f s\n",
      index, qv_levs_LevLong, start.pos.x, start.pos.y, start.attempt, StatusName(r.status),
      r.shoves, static_cast<unsigned long long>(r.expanded),
      static_cast<unsigned long long>(r.stored), secs);
  static const char* const kNames[5] = {"", "up", "right", "down", "left"};
  for (const SolveStep& step : r.path) {
    std::printf("  from (%d,%d) shove %s\n", step.from.x, step.from.y, kNames[step.direction]);
  }
  return r.status == SolveResult::kSolved ? 0 : 1;
}

// Candidates made per level; of these, early levels take the easiest (fewest states
// for the solver to expand) and late levels the hardest, so difficulty rises through the
// table beyond what the allowances alone give.
constexpr int kCandidates = 4;

GeneratedLevel PickByDifficulty(const LevelTarget& target) {
  std::vector<GeneratedLevel> candidates;
  for (int c = 0; c < kCandidates; ++c) {
    LevelTarget t = target;
    t.seed = MixSeed(target.seed, 100 + c);
    candidates.push_back(GenerateLevel(t));
  }
  std::stable_sort(
      candidates.begin(), candidates.end(),
      [](const GeneratedLevel& a, const GeneratedLevel& b) { return a.expanded < b.expanded; });
  return candidates[target.index * kCandidates / kLevelCount];
}

int Generate(int argc, char** argv) {
  const uint64_t seed = std::strtoull(Option(argc, argv, "--seed", kDefaultSeedText), nullptr, 10);
  const std::string out =
      Option(argc, argv, "--out", PELLORY_SOURCE_DIR "/src/game/level_table.cpp");
  const int jobs = Jobs(argc, argv);
  const std::vector<LevelTarget> plan = PlanTable(seed);
  std::vector<TableLevel> levels(kLevelCount);
  levels.front() = TableLevel{FirstLevelMap(), plan.front().allowance};
  levels.back() = TableLevel{LastLevelMap(), plan.back().allowance};

  std::vector<GeneratedLevel> made(kLevelCount);
  std::vector<int> todo;
  for (int i = 1; i + 1 < kLevelCount; ++i) todo.push_back(i);
  std::set<std::string> seen{levels.front().digits, levels.back().digits};
  for (int round = 0; !todo.empty(); ++round) {
    std::atomic<size_t> next{0};
    auto work = [&] {
      for (size_t k = next++; k < todo.size(); k = next++) {
        LevelTarget t = plan[todo[k]];
        if (round > 0) t.seed = MixSeed(t.seed, round);  // a repeated map: try again
        made[t.index] = PickByDifficulty(t);
        std::fprintf(stderr, "level %d: allowance %d, fewest %d, expanded %llu, %d solver runs\n",
                     t.index, made[t.index].allowance, made[t.index].min_shoves,
                     static_cast<unsigned long long>(made[t.index].expanded), made[t.index].tries);
      }
    };
    std::vector<std::thread> threads;
    for (int j = 0; j < jobs; ++j) threads.emplace_back(work);
    for (std::thread& t : threads) t.join();
    // Keep each map once, in index order; repeats are made again with a new seed.
    std::vector<int> again;
    for (int i : todo) {
      if (seen.insert(made[i].digits).second) {
        levels[i] = TableLevel{made[i].digits, made[i].allowance};
      } else {
        again.push_back(i);
      }
    }
    todo = again;
  }
  char how[96];
  std::snprintf(how, sizeof how, "level_tool generate --seed %llu",
                static_cast<unsigned long long>(seed));
  if (!WriteTableSource(out, levels, how)) {
    std::fprintf(stderr, "level_tool: cannot write %s\n", out.c_str());
    return 1;
  }
  std::fprintf(stderr, "level_tool: wrote %s\n", out.c_str());
  return 0;
}

void Usage() {
  std::fprintf(stderr,
               "usage: level_tool dump | check [--jobs N] | solve INDEX [--bound N] |\n"
               "       generate [--seed S] [--jobs N] [--out FILE]\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    Usage();
    return 2;
  }
  const std::string command = argv[1];
  if (command == "dump") return Dump();
  if (command == "check") return Check(argc, argv);
  if (command == "solve") return Solve(argc, argv);
  if (command == "generate") return Generate(argc, argv);
  Usage();
  return 2;
}
