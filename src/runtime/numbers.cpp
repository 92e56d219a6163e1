// Math helpers and the shared random-number generator.
#include "runtime/numbers.h"

uint32_t qv_random_Seed = 1234;

namespace {

// One generator step: the new state, then r = (state >> 8) * 2^-24, exact in a float.
float next_fraction() {
  qv_random_Seed = qv_random_Seed * 1664525u + 1013904223u;
  return static_cast<float>(qv_random_Seed >> 8) * (1.0f / 16777216.0f);
}

}  // namespace

float qv_random_Rnd() {
  return next_fraction();
}

float qv_random_Rnd2(float low, float high) {
  const float r = next_fraction();
  return low + r * (high - low);
}

float qv_random_Rnd3(float range) {
  return next_fraction() * range;
}

// Two's complement: the smallest int maps to itself.
int qv_math_Abs(int x) {
  return x >= 0 ? x : static_cast<int>(0u - static_cast<uint32_t>(x));
}

// -0.0 stays -0.0.
float qv_math_Abs2(float x) {
  return x >= 0 ? x : -x;
}

int qv_math_Max(int a, int b) {
  return a < b ? b : a;
}

// A NaN in a gives b.
float qv_math_Max2(float a, float b) {
  return a > b ? a : b;
}
