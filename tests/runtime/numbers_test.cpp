// Math helpers and the shared generator.
#include "runtime/numbers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

// The seed advances as seed * 1664525 + 1013904223 mod 2^32, and the result is the top 24 bits
// over 2^24. From 1234 the seed becomes 3067928073, whose top 24 bits are 11984094.
TEST(RandomTest, SequenceFromTheStartSeed) {
  qv_random_Seed = 1234;
  const float r = qv_random_Rnd();
  EXPECT_EQ(qv_random_Seed, 3067928073u);
  EXPECT_EQ(r, 11984094.0f / 16777216.0f);
  EXPECT_NEAR(r, 0.714308, 1e-6);
}

// Rnd3(n) scales one draw by n, and Rnd2(lo, hi) gives lo + draw * (hi - lo). An empty range still
// uses up a draw.
TEST(RandomTest, RangeForms) {
  qv_random_Seed = 1234;
  const float r = 11984094.0f / 16777216.0f;
  EXPECT_EQ(qv_random_Rnd3(10.0f), r * 10.0f);
  const uint32_t after_one = qv_random_Seed;
  EXPECT_EQ(qv_random_Rnd2(5.0f, 5.0f), 5.0f);
  EXPECT_NE(qv_random_Seed, after_one) << "a draw always advances the state";
  qv_random_Seed = 1234;
  EXPECT_EQ(qv_random_Rnd2(2.0f, 4.0f), 2.0f + r * 2.0f);
}

TEST(RandomTest, NeverReachesOne) {
  // The state whose top 24 bits are all ones gives the largest value.
  qv_random_Seed = (0xFFFFFF00u - 1013904223u) * 0xFEE058C5u;  // 0xFEE058C5 = 1664525^-1 mod 2^32
  const float r = qv_random_Rnd();
  EXPECT_EQ(qv_random_Seed >> 8, 0xFFFFFFu);
  EXPECT_EQ(r, 16777215.0f / 16777216.0f);
  EXPECT_LT(r, 1.0f);
}

TEST(MathTest, EdgeValues) {
  EXPECT_EQ(qv_math_Abs(-5), 5);
  // Negating INT_MIN wraps back to INT_MIN.
  EXPECT_EQ(qv_math_Abs(INT_MIN), INT_MIN);
  // Negative zero keeps its sign bit, so zero is returned unchanged.
  EXPECT_TRUE(std::signbit(qv_math_Abs2(-0.0f)));
  EXPECT_EQ(qv_math_Abs2(-2.5f), 2.5f);
  EXPECT_EQ(qv_math_Max(3, 9), 9);
  EXPECT_EQ(qv_math_Max(-1, -4), -1);
  // A NaN first argument loses because it compares false, so the second value is returned.
  EXPECT_EQ(qv_math_Max2(NAN, 1.0f), 1.0f);
  EXPECT_EQ(qv_math_Max2(2.0f, 1.0f), 2.0f);
}

}  // namespace
