// RandomSource: the level tools' own deterministic generator (SplitMix64).
//
// The tools' output must come out the same from the same seed on every machine and
// standard library, so they draw from this rather than from <random>'s distributions.
#pragma once

#include <cstdint>

class RandomSource {
 public:
  explicit RandomSource(uint64_t seed) : state_(seed) {}

  uint64_t Next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // A whole number in 0..n-1 (n >= 1).
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
  // A whole number in lo..hi.
  int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
  // A value in [0, 1).
  double Fraction() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }

 private:
  uint64_t state_;
};

// A seed for item `index` of a run seeded with `seed`.
inline uint64_t MixSeed(uint64_t seed, uint64_t index) {
  RandomSource r(seed ^ (index * 0xd1b54a32d192ed03ull));
  return r.Next();
}
