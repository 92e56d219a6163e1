// Bitmap-font text: glyph positions and frames for alignment, scale, rotation, the wave,
// line breaks, icon escapes with their blink, the off-screen box, the monospaced font; and
// the string helpers.
#include "toolkit/text.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/app.h"
#include "support/gc_support.h"
#include "support/scripted_host.h"
#include "toolkit/draw.h"
#include "toolkit/state.h"

namespace {

// A host whose millisecond clock the test sets.
class ClockHost : public ScriptedHost {
 public:
  int now = 0;
  int Millisecs() override { return now; }
};

struct Glyph {
  float x, y;
  int frame;
};

class TextTest : public GcTest {
 protected:
  static constexpr int kFontSlot = 99;

  void SetUp() override {
    GcTest::SetUp();
    qv_framework_Init();
    qv_kesp_InitState();
    qv_kesp_ResetDraw();
    KESP_Font = kFontSlot;
    KESP_ImgD[kFontSlot] = 128;
    KESP_ImgD[kMonospacedFont] = 128;
  }

  // The glyph records appended so far.
  static std::vector<Glyph> Glyphs() {
    std::vector<Glyph> out;
    for (int n = 0; n < Sprtup; ++n) {
      const float* r = KESP_Draw.Data() + n * kDrawRecordFloats;
      EXPECT_EQ(r[9], 1);
      EXPECT_EQ(r[10], static_cast<float>(KESP_Font));
      out.push_back({r[11], r[12], static_cast<int>(r[13])});
    }
    return out;
  }

  static void ExpectGlyphs(const std::vector<Glyph>& expected) {
    const std::vector<Glyph> got = Glyphs();
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(got[i].x, expected[i].x, 1e-3);
      EXPECT_NEAR(got[i].y, expected[i].y, 1e-3);
      EXPECT_EQ(got[i].frame, expected[i].frame);
    }
  }

  static String WithIcon(const char* before, Char letter) {
    const Char escape[2] = {kIconEscape, letter};
    return String(before) + String(escape, 2);
  }

  ClockHost host;
};

TEST_F(TextTest, LayoutByAlignmentAndScale) {
  struct Case {
    const char* text;
    float align_x, align_y, scale;
    int returned;
    std::vector<Glyph> glyphs;  // drawn at y 100 unless aligned otherwise
  };
  // "A" is frame 33 with advance 22; the leading space advances 24.
  const Case cases[] = {
      {"AB", 0, 1, 1, 168, {{124, 100, 33}, {146, 100, 34}}},
      {"AB", 1, 1, 1, 145, {{101, 100, 33}, {123, 100, 34}}},  // measured width 46
      {"AB", 2, 1, 1, 122, {{78, 100, 33}, {100, 100, 34}}},
      {"AB", 0, 0, 1, 168, {{124, 122, 33}, {146, 122, 34}}},  // row top at y
      {"AB", 0, 2, 1, 168, {{124, 78, 33}, {146, 78, 34}}},    // row bottom at y
      {"AB", 0, 1, 2, 236, {{148, 100, 33}, {192, 100, 34}}},
      {"", 0, 1, 1, 124, {}},
      {"", 0, 1, 2, 148, {}},
      {"i.", 0, 1, 1, 144, {{124, 100, 73}, {135, 100, 14}}},   // narrow advances 11, 9
      {"A B", 0, 1, 1, 192, {{124, 100, 33}, {170, 100, 34}}},  // spaces advance, not drawn
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" " << c.align_x << "," << c.align_y
                                    << " scale " << c.scale);
    Sprtup = 0;
    qv_kesp_SetSize(c.scale);
    EXPECT_EQ(qv_kesp_Text(100, 100, String(c.text), c.align_x, c.align_y, 0, 0), c.returned);
    ExpectGlyphs(c.glyphs);
  }
}

TEST_F(TextTest, CodesOutsideTheTableAndZero) {
  const Char text[] = {'A', 0, 'B', 10, 'C', 150, 'D'};
  EXPECT_EQ(qv_kesp_Text(100, 100, String(text, 7), 0, 1, 0, 0), 124 + 22 + 22 + 28 + 22 + 28 + 22);
  // 0 neither draws nor moves; 10 advances 28 without a glyph; 150 has frame 118.
  ExpectGlyphs({{124, 100, 33}, {146, 100, 34}, {196, 100, 35}, {218, 100, 118}, {246, 100, 36}});
}

TEST_F(TextTest, NoFontDrawsNothing) {
  KESP_Font = 0;
  EXPECT_EQ(qv_kesp_Text(100, 100, String("AB"), 0, 0, 0, 0), 0);
  EXPECT_EQ(Sprtup, 0);
}

TEST_F(TextTest, MonospacedFontMeasures64AndAdvances60) {
  KESP_Font = kMonospacedFont;
  EXPECT_EQ(qv_kesp_Text(100, 100, String("AB"), 1, 1, 0, 0), 216);
  ExpectGlyphs({{96, 100, 33}, {156, 100, 34}});  // centred on a width of 128
}

TEST_F(TextTest, LineBreakStartsTheNextRowLowerAndIndented) {
  EXPECT_EQ(qv_kesp_Text(100, 100, String("A\\nB"), 0, 0, 0, 0), 160);
  ExpectGlyphs({{124, 122, 33}, {138, 160, 34}});

  Sprtup = 0;
  qv_kesp_SetSize(2);
  qv_kesp_Text(100, 100, String("A\\nB\\nC"), 0, 1, 0, 0);
  ExpectGlyphs({{148, 100, 33}, {176, 176, 34}, {176, 252, 35}});
}

TEST_F(TextTest, IconsFollowTheDeviceAndBlinkOnPads) {
  const String skip = WithIcon("Skip ", 'L');
  struct Case {
    int device, clock, frame;
  };
  const Case cases[] = {
      {0, 100, 114}, {0, 300, 114},                // keyboard: pad frame + 16, no blink
      {1, 100, 109}, {1, 199, 109}, {1, 200, 98},  // pad: blink frame for 200 of 500 ms
      {1, 499, 98},  {1, 600, 109}, {2, 100, 98},  // pointer: pad frames, no blink
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "device " << c.device << " clock " << c.clock);
    Sprtup = 0;
    KeyPadMouse = c.device;
    host.now = c.clock;
    const int end = qv_kesp_Text(0, 100, skip, 0, 1, 0, 0);
    const std::vector<Glyph> glyphs = Glyphs();
    ASSERT_EQ(glyphs.size(), 5u);
    EXPECT_EQ(glyphs[4].frame, c.frame);
    // "Skip " measures 24 + 22 + 22 + 11 + 22 + 24; the icon advances 56.
    EXPECT_NEAR(glyphs[4].x, 125, 1e-3);
    EXPECT_EQ(end, 125 + 56);
  }

  // Letters without a blink frame, an unlisted letter, and the icon's measured width 30.
  struct LetterCase {
    Char letter;
    int pad_frame;
  };
  KeyPadMouse = 1;
  host.now = 100;
  for (const LetterCase& c : {LetterCase{'Q', 102}, LetterCase{'F', 104}, LetterCase{'Z', 90}}) {
    SCOPED_TRACE(static_cast<char>(c.letter));
    Sprtup = 0;
    qv_kesp_Text(100, 100, WithIcon("", c.letter), 1, 1, 0, 0);
    ExpectGlyphs({{100 - 27 + 24, 100, c.pad_frame}});  // width 24 + 30
  }
  Sprtup = 0;
  qv_kesp_Text(100, 100, WithIcon("", 'Q') + String("A"), 1, 1, 0, 0);
  ExpectGlyphs({{100 - 27 + 24, 100, 102}, {100 - 27 + 80, 100, 33}});
}

TEST_F(TextTest, EscapeAtTheEndHasNoLetter) {
  const Char text[] = {'A', kIconEscape};
  EXPECT_EQ(qv_kesp_Text(100, 100, String(text, 2), 0, 1, 0, 0), 124 + 22 + 56);
  ExpectGlyphs({{124, 100, 33}});
}

TEST_F(TextTest, GlyphsOutsideTheScreenBoxAreNotRecorded) {
  // A at -150 and B at exactly -128 lie outside; C at -106 is inside.
  EXPECT_EQ(qv_kesp_Text(-174, 100, String("ABC"), 0, 1, 0, 0), -84);
  ExpectGlyphs({{-106, 100, 35}});

  Sprtup = 0;
  overscan = 30;
  qv_kesp_Text(-174, 100, String("ABC"), 0, 1, 0, 0);
  EXPECT_EQ(Glyphs().size(), 3u) << "the overscan margin widens the box";

  Sprtup = 0;
  overscan = 0;
  jscrh = 450;
  qv_kesp_Text(100, 578, String("A"), 0, 1, 0, 0);
  qv_kesp_Text(100, 577, String("A"), 0, 1, 0, 0);
  ExpectGlyphs({{124, 577, 33}});
}

TEST_F(TextTest, RotationTurnsTheLineAndTheGlyphs) {
  qv_kesp_SetRot(90);
  qv_kesp_Text(100, 100, String("AB"), 0, 0, 0, 0);
  // The row's top sits 22 to the right; x steps are 0 and y steps use k + 21.
  ExpectGlyphs({{122, 83, 33}, {122, 68, 34}});
  EXPECT_EQ(KESP_Draw[6], 90) << "each glyph carries the pen's rotation";

  Sprtup = 0;
  qv_kesp_SetRot(90.7f);  // truncated to whole degrees for the layout
  qv_kesp_Text(100, 100, String("AB"), 0, 0, 0, 0);
  ExpectGlyphs({{122, 83, 33}, {122, 68, 34}});
}

TEST_F(TextTest, WaveMovesGlyphsByTheirX) {
  qv_kesp_Text(100, 100, String("AB"), 0, 1, 90, 10);
  // y' = y + sin(x / 2 + phase) * amplitude, in degrees: sin(152) and sin(163).
  ExpectGlyphs({{124, 100 + 4.6947f, 33}, {146, 100 + 2.9237f, 34}});

  Sprtup = 0;
  qv_kesp_Text(100, 100, String("AB"), 0, 1, 90, -10);
  ExpectGlyphs({{124, 100, 33}, {146, 100, 34}});
}

TEST(TextHelpers, RstrLeftRight) {
  struct Case {
    String got;
    const char* expected;
  };
  const Case cases[] = {
      {qv_kesp_rstr("7", 3, "0"), "007"},
      {qv_kesp_rstr("12345", 3, "0"), "345"},
      {qv_kesp_rstr("", 3, "."), "..."},
      {qv_kesp_rstr("", 0, "."), ""},
      {qv_kesp_rstr("x", 30, "ab"), "bababababababababababababababx"},
      {qv_kesp_Left("Hello", 2), "He"},
      {qv_kesp_Left("Hello", 9), "Hello"},
      {qv_kesp_Left("Hello", 0), ""},
      {qv_kesp_Left("Hello", -2), "Hel"},
      {qv_kesp_Left("Hello", -9), ""},
      {qv_kesp_Right("Hello", 2), "lo"},
      {qv_kesp_Right("Hello", 0), "Hello"},
      {qv_kesp_Right("Hello", 5), "Hello"},
      {qv_kesp_Right("Hello", -2), "llo"},
      {qv_kesp_Right("Hello", -9), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.got.ToNarrow(), c.expected);
  }
}

}  // namespace
