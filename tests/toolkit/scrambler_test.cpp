// The score scrambler: the table from keyword and game number, and the running shift.
#include "toolkit/scrambler.h"

#include <gtest/gtest.h>

#include "support/gc_support.h"
#include "toolkit/state.h"

namespace {

class ScramblerTest : public GcTest {
 protected:
  void SetUp() override {
    GcTest::SetUp();
    qv_kesp_InitState();
  }
};

TEST_F(ScramblerTest, TableComesFromKeywordAndGameNumber) {
  qv_kesp_SetGameNumber(-516);
  EXPECT_EQ(KESP_GameNum, 516);
  qv_kesp_SetKeyword(String("Ab"));
  // ('A' + 0 + 516) % 92 = 581 % 92 = 29; ('b' + 1 + 516) % 92 = 615 % 92 = 63;
  // the keyword repeats: ('A' + 2 + 516) % 92 = 31.
  EXPECT_EQ(KESP_Scramble[0], 29);
  EXPECT_EQ(KESP_Scramble[1], 63);
  EXPECT_EQ(KESP_Scramble[2], 31);
  EXPECT_EQ(KESP_Scramble[63], ('b' + 63 + 516) % 92);

  qv_kesp_SetKeyword(String());  // an empty keyword leaves the table as it was
  EXPECT_EQ(KESP_Scramble[0], 29);
}

TEST_F(ScramblerTest, ZeroTableIsTheIdentityOnPrintables) {
  const String text("Hello {World] 0123!");  // "{" is 123, the last unit kept
  EXPECT_EQ(qv_kesp_Scramble(text), text);
  EXPECT_EQ(qv_kesp_Scramble(String()).Length(), 0);
  const Char outside[] = {u'\t', 0x00E9, u'|'};
  EXPECT_EQ(qv_kesp_Scramble(String(outside, 3)), String("   ")) << "sent as spaces";
}

TEST_F(ScramblerTest, RunningShiftDependsOnPosition) {
  qv_kesp_SetGameNumber(516);
  qv_kesp_SetKeyword(String("Pellory"));
  std::string spaces(65, ' ');
  const String out = qv_kesp_Scramble(String(spaces.c_str()));
  ASSERT_EQ(out.Length(), 65);
  int acc = 0;
  for (int i = 0; i < 65; ++i) {
    acc = (acc + KESP_Scramble[i % 64]) % 92;
    ASSERT_EQ(out[i], acc + 32) << i;  // entry 0 again for the 65th unit, acc carried on
  }
  const String twice = qv_kesp_Scramble(String("AA"));
  EXPECT_NE(twice[0], twice[1]);
  for (int i = 0; i < out.Length(); ++i) {
    ASSERT_GE(out[i], 32);
    ASSERT_LE(out[i], 123);
  }
}

}  // namespace
