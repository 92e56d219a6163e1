// Draw records and the pen: what each writer records, the record limit, the pen setters'
// clamps and sentinels, the unskew rule of qv_kesp_ResetDraw and the hue wheel.
#include "toolkit/draw.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/gc_support.h"
#include "toolkit/state.h"

namespace {

// Each test starts with fresh state and an empty draw list (Sprtup 0).
class DrawTest : public GcTest {
 protected:
  void SetUp() override {
    GcTest::SetUp();
    qv_kesp_InitState();
    qv_kesp_ResetDraw();
  }

  // Record n starts kDrawRecordFloats floats into KESP_Draw.
  static const float* Record(int n) { return KESP_Draw.Data() + n * kDrawRecordFloats; }

  // Floats first..last of record n.
  static std::vector<float> Floats(int n, int first, int last) {
    // Both first and last are included.
    return std::vector<float>(Record(n) + first, Record(n) + last + 1);
  }
};

TEST_F(DrawTest, EveryRecordCarriesThePenCopyKindAndOperands) {
  KESP_ImgD[7] = 10;
  qv_kesp_SetCol(10, 20, 30, 0.5f);
  qv_kesp_SetSize(2, 3);
  qv_kesp_SetRot(45);

  qv_kesp_DrawImg(7, 11, 12, 3);
  qv_kesp_Rect(100, 100, 40, 20, 1, 1);
  qv_kesp_Rect(100, 100, 40, 20, 2, 0);
  qv_kesp_Rect(100, 100, 40, 20);
  qv_kesp_Triangle(1, 2, 3, 4, 5, 6);
  qv_kesp_Line(7, 8, 9, 10);
  ASSERT_EQ(Sprtup, 6);

  struct Case {
    int record;
    float kind;
    int last_operand;
    std::vector<float> operands;  // floats 10 .. last_operand (unwritten ones stay 0)
  };
  // Rectangle handles shift the corner by handle * size / 2. With handles (1, 1), 100 - 40 / 2 =
  // 80 and 100 - 20 / 2 = 90. With (2, 0), 100 - 40 = 60 and y stays 100. With no handles, the
  // corner is used as given.
  const Case cases[] = {
      {0, 1, 13, {7, 11, 12, 3}},        {1, 2, 14, {0, 80, 90, 40, 20}},
      {2, 2, 14, {0, 60, 100, 40, 20}},  {3, 2, 14, {0, 100, 100, 40, 20}},
      {4, 4, 16, {0, 1, 2, 3, 4, 5, 6}}, {5, 5, 14, {0, 7, 8, 9, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    // Floats 0 to 8 copy the pen: alpha, red, green, blue, scale x, scale y, rotation, skew x and
    // skew y.
    EXPECT_EQ(Floats(c.record, 0, 8), (std::vector<float>{0.5f, 10, 20, 30, 2, 3, 45, 0, 0}));
    // Float 9 holds the kind: 1 image, 2 rectangle, 4 triangle, 5 line; an unskew is 101.
    EXPECT_EQ(Record(c.record)[9], c.kind);
    EXPECT_EQ(Floats(c.record, 10, c.last_operand), c.operands);
  }
}

TEST_F(DrawTest, AppendsUpTo5001RecordsThenDropsSilently) {
  KESP_ImgD[1] = 1;
  // Records go up to index 5000. Setting the count to 5000 leaves room for exactly one more
  // record.
  Sprtup = 5000;
  qv_kesp_Line(1, 2, 3, 4);
  EXPECT_EQ(Sprtup, 5001);
  EXPECT_EQ(Record(5000)[9], 5);

  qv_kesp_DrawImg(1, 0, 0, 0);
  qv_kesp_Rect(0, 0, 1, 1);
  qv_kesp_Triangle(0, 0, 1, 1, 2, 2);
  qv_kesp_Line(0, 0, 1, 1);
  qv_kesp_SetSkew(0.5f, 0.25f);
  EXPECT_EQ(Sprtup, 5001);
  EXPECT_EQ(Record(5001)[9], 0) << "nothing written past the limit";
  // At the limit, a skew change records nothing, unlike below the limit, but the pen still
  // changes.
  EXPECT_EQ(KESP_DrawStyle[7], 0.5f) << "the skew setter still sets the pen";

  qv_kesp_ResetDraw();
  // Reset at the limit clears the pen without adding an unskew record.
  EXPECT_EQ(Sprtup, 5001);
  EXPECT_EQ(KESP_DrawStyle[7], 0);
}

TEST_F(DrawTest, ImageSlotsAndFramesAreBroughtIntoRange) {
  KESP_ImgD[5] = 5;
  KESP_ImgD[0] = KESP_ImgD[100] = 5;
  qv_kesp_DrawImg(0, 0, 0, 1);
  qv_kesp_DrawImg(100, 0, 0, 1);
  qv_kesp_DrawImg(-3, 0, 0, 1);
  EXPECT_EQ(Sprtup, 0) << "only slots 1..99 draw";

  struct Case {
    int slot, count, frame;
    float stored;
  };
  // The frame is taken modulo the count, and negative frames count back from the end. For example,
  // 7 % 5 = 2, -1 becomes 4, -6 becomes 4, -10 becomes 0, and 300 % 128 = 44. A count of 0 or less
  // acts as one frame.
  const Case cases[] = {
      {5, 5, 7, 2},       {5, 5, 4, 4},  {5, 5, 5, 0},
      {5, 5, -1, 4},      {5, 5, -6, 4}, {5, 5, -10, 0},  // negative frames wrap to the end
      {9, 0, 3, 0},       {9, -2, 7, 0},                  // a count never set is one frame
      {99, 128, 300, 44},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.slot << " count " << c.count << " frame " << c.frame);
    KESP_ImgD[c.slot] = c.count;
    Sprtup = 0;
    qv_kesp_DrawImg(c.slot, 1, 2, c.frame);
    ASSERT_EQ(Sprtup, 1);
    EXPECT_EQ(Record(0)[10], static_cast<float>(c.slot));
    EXPECT_EQ(Record(0)[13], c.stored);
  }
}

TEST_F(DrawTest, PenSettersClampAndKeepSentinels) {
  qv_kesp_Alpha(0.4f);
  // Colour channels are clamped to 0 to 255. An alpha of -100 leaves the alpha unchanged.
  qv_kesp_SetCol(300, -5, 128, -100);
  EXPECT_EQ(std::vector<float>(KESP_DrawStyle.Data(), KESP_DrawStyle.Data() + 4),
            (std::vector<float>{0.4f, 255, 0, 128}))
      << "alpha -100 keeps the alpha";
  qv_kesp_SetCol(1, 2, 3);
  EXPECT_EQ(KESP_DrawStyle[0], 0.4f) << "the short form keeps the alpha";

  struct AlphaCase {
    float given, stored;
  };
  for (const AlphaCase& c : {AlphaCase{2, 1}, AlphaCase{-0.5f, 0}, AlphaCase{0.25f, 0.25f}}) {
    SCOPED_TRACE(c.given);
    qv_kesp_SetCol(0, 0, 0, c.given);
    EXPECT_EQ(KESP_DrawStyle[0], c.stored);
    qv_kesp_Alpha(c.given);
    EXPECT_EQ(KESP_DrawStyle[0], c.stored);
  }

  // -37171 as scale y copies scale x. Any other value, -1 included, is stored as given.
  qv_kesp_SetSize(2, -37171);
  EXPECT_EQ(KESP_DrawStyle[4], 2);
  EXPECT_EQ(KESP_DrawStyle[5], 2);
  qv_kesp_SetSize(2, -1);
  EXPECT_EQ(KESP_DrawStyle[5], -1) << "only the sentinel repeats scale x";
  qv_kesp_SetSize(3);
  EXPECT_EQ(KESP_DrawStyle[5], 3);

  KESP_DrawStyle[11] = 7;
  // Floats 14 to 17 receive the target alpha, clamped to 0 to 1, and the target colour, clamped to
  // 0 to 255. Floats 11 to 13 are left untouched.
  qv_kesp_SetCLSCol(300, -1, 40, 3);
  EXPECT_EQ(std::vector<float>(KESP_DrawStyle.Data() + 11, KESP_DrawStyle.Data() + 18),
            (std::vector<float>{7, 0, 0, 1, 255, 0, 40}))
      << "the target and its alpha are clamped; the colour in use is not touched";
  EXPECT_EQ(Sprtup, 0) << "pen setters record nothing";
}

TEST_F(DrawTest, ResetDrawRecordsAnUnskewOnlyAfterRecords) {
  // A skewed pen over an empty list: reset without a record.
  qv_kesp_SetSkew(0.5f, 0.25f);
  // Below the limit, SetSkew itself records a kind-101 record that carries the new skew in floats
  // 7 and 8.
  ASSERT_EQ(Sprtup, 1);
  EXPECT_EQ(Record(0)[9], 101);
  EXPECT_EQ(Floats(0, 7, 8), (std::vector<float>{0.5f, 0.25f}));
  Sprtup = 0;
  qv_kesp_SetCol(1, 2, 3, 0.5f);
  qv_kesp_SetSize(4);
  qv_kesp_SetRot(30);
  // Reset restores a white, opaque pen at scale 1 with no rotation or skew, and adds no record
  // while the list is empty.
  qv_kesp_ResetDraw();
  EXPECT_EQ(Sprtup, 0);
  EXPECT_EQ(std::vector<float>(KESP_DrawStyle.Data(), KESP_DrawStyle.Data() + 9),
            (std::vector<float>{1, 255, 255, 255, 1, 1, 0, 0, 0}));

  // After records: one unskew record whose pen copy is no longer skewed.
  qv_kesp_SetSkew(0.5f, 0);
  qv_kesp_Line(0, 0, 1, 1);
  qv_kesp_ResetDraw();
  ASSERT_EQ(Sprtup, 3);
  // The unskew record added by the reset already carries the cleared skew, 0 and 0.
  EXPECT_EQ(Record(2)[9], 101);
  EXPECT_EQ(Floats(2, 7, 8), (std::vector<float>{0, 0}));

  // An unskewed pen never records on reset.
  qv_kesp_ResetDraw();
  EXPECT_EQ(Sprtup, 3);
}

TEST_F(DrawTest, InkRotTurnsAHueIntoAColour) {
  struct Case {
    float hue, saturation, brightness;
    float red, green, blue;
  };
  // With full saturation and brightness, the hue's channel is 255 and the others are 63.75. Hue
  // 120 peaks in blue and 240 in green. Saturation 0 gives grey at 127.5.
  const Case cases[] = {
      {0, 1, 1, 255, 63.75f, 63.75f},   {120, 1, 1, 63.75f, 63.75f, 255},
      {240, 1, 1, 63.75f, 255, 63.75f}, {0, 0, 1, 127.5f, 127.5f, 127.5f},
      {0, 1, 2, 255, 255, 255},         {0, 1, 0, 0, 0, 0},  // clamped both ways
      {180, 2, 1, 0, 255, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hue << " " << c.saturation << " " << c.brightness);
    qv_kesp_InkRot(c.hue, c.saturation, c.brightness);
    EXPECT_NEAR(KESP_DrawStyle[1], c.red, 0.01f);
    EXPECT_NEAR(KESP_DrawStyle[2], c.green, 0.01f);
    EXPECT_NEAR(KESP_DrawStyle[3], c.blue, 0.01f);
  }
  EXPECT_EQ(Sprtup, 0);
}

}  // namespace
