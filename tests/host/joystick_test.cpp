// Joystick counting, the two pad maps and the display-mode filter, as pure functions
// over what GLFW would report: no device needed.

#include "host/joystick.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "support/gc_support.h"

// ---------------------------------------------------------------------------
// Counting
// ---------------------------------------------------------------------------

static std::set<int> g_present;
static std::vector<int> g_asked;

static bool Present(int j) {
  g_asked.push_back(j);
  return g_present.count(j) != 0;
}

TEST(JoystickCount, KeepsThePresentNumbersInOrderUpToFour) {
  struct Case {
    std::set<int> present;
    std::vector<int> ids;
  };
  const Case cases[] = {
      {{}, {}},
      {{3, 7}, {3, 7}},
      {{0, 1, 2, 4, 9, 15}, {0, 1, 2, 4}},  // the fifth and sixth are never counted
      {{15}, {15}},
  };
  for (const Case& c : cases) {
    g_present = c.present;
    g_asked.clear();
    int ids[4] = {-1, -1, -1, -1};
    const int n = ScanJoysticks(Present, ids);
    ASSERT_EQ(n, static_cast<int>(c.ids.size()));
    for (int i = 0; i < n; ++i) EXPECT_EQ(ids[i], c.ids[i]);
    for (int i = n; i < 4; ++i) EXPECT_EQ(ids[i], -1) << "written beyond the count";
    for (int j : g_asked) EXPECT_LT(j, 16);
  }
}

// ---------------------------------------------------------------------------
// Maps
// ---------------------------------------------------------------------------

struct Pad {
  float axes[kPadAxes];
  bool buttons[kPadButtons];
};

static Pad Map(const std::vector<float>& axes, const std::vector<unsigned char>& buttons) {
  Pad pad;
  for (float& a : pad.axes) a = 99;
  for (bool& b : pad.buttons) b = true;
  MapJoystick(axes.data(), static_cast<int>(axes.size()), buttons.data(),
              static_cast<int>(buttons.size()), pad.axes, pad.buttons);
  return pad;
}

TEST(JoystickMap, MapOneForFiveAxesAndFourteenButtons) {
  std::vector<unsigned char> buttons(14, 0);
  buttons[13] = 1;  // becomes output 8
  buttons[8] = 1;   // becomes output 12
  const Pad pad = Map({0.1f, 0.2f, 0.3f, 0.4f, 0.5f}, buttons);
  // stick 0 = (a0, -a1), trigger 0 = a2, stick 1 = (a4, -a3), trigger 1 = -a2
  const float expected[6] = {0.1f, -0.2f, 0.3f, 0.5f, -0.4f, -0.3f};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(pad.axes[i], expected[i]) << i;
  for (int b = 0; b < kPadButtons; ++b) EXPECT_EQ(pad.buttons[b], b == 8 || b == 12) << b;
}

TEST(JoystickMap, MapTwoForAnyOtherJoystick) {
  std::vector<unsigned char> buttons(16, 0);
  buttons[6] = 1;   // trigger 0
  buttons[1] = 1;   // output 0
  buttons[15] = 1;  // output 8
  buttons[10] = 1;  // output 12
  const Pad pad = Map({0.1f, 0.2f, 0.3f, 0.4f}, buttons);
  // stick 0 = (a0, a1), trigger 0 = b6, stick 1 = (a2, -a3), trigger 1 = b7
  const float expected[6] = {0.1f, 0.2f, 1.0f, 0.3f, -0.4f, 0.0f};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(pad.axes[i], expected[i]) << i;
  for (int b = 0; b < kPadButtons; ++b) EXPECT_EQ(pad.buttons[b], b == 0 || b == 8 || b == 12) << b;
}

TEST(JoystickMap, ButtonOrderOfBothMaps) {
  // Press one GLFW button at a time and see which output it lands on.
  struct Case {
    int axes, buttons;
    std::vector<int> order;  // GLFW button of outputs 0, 1, ...
  };
  const Case cases[] = {
      {5, 14, {0, 1, 2, 3, 4, 5, 6, 7, 13, 10, 11, 12, 8, 9}},
      {4, 16, {1, 2, 0, 3, 4, 5, 8, 9, 15, 12, 13, 14, 10, 11}},
  };
  for (const Case& c : cases) {
    for (int out = 0; out < static_cast<int>(c.order.size()); ++out) {
      std::vector<unsigned char> buttons(c.buttons, 0);
      buttons[c.order[out]] = 1;
      const Pad pad = Map(std::vector<float>(c.axes, 0.0f), buttons);
      for (int b = 0; b < kPadButtons; ++b) {
        EXPECT_EQ(pad.buttons[b], b == out) << "map for " << c.buttons << " buttons, output " << b;
      }
    }
  }
}

TEST(JoystickMap, MissingAxesAndButtonsReadZeroAndUnpressed) {
  // Map 2 reads axes 0 to 3 and buttons up to 15; this joystick has 1 axis, 2 buttons.
  const Pad pad = Map({-0.5f}, {1, 1});
  const float expected[6] = {-0.5f, 0, 0, 0, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(pad.axes[i], expected[i]) << i;
  // Outputs 0 and 2 read GLFW buttons 1 and 0; output 1 reads the missing button 2.
  for (int b = 0; b < kPadButtons; ++b) EXPECT_EQ(pad.buttons[b], b == 0 || b == 2) << b;

  const Pad none = Map({}, {});
  for (float a : none.axes) EXPECT_EQ(a, 0);
  for (bool b : none.buttons) EXPECT_FALSE(b);
}

TEST(JoystickMap, AxisKindsAndNegativeButtonEntries) {
  struct Case {
    int entry;
    float axis;
    float expected;
  };
  const Case cases[] = {
      {0x00, -1, -1},      {0x10, -1, 0},         {0x20, -1, 1},      {0x10, 1, 1},
      {0x20, 0.5f, 0.25f}, {0x40, 0.75f, -0.75f}, {0x30, 0.6f, 0.6f},  // other kinds: as reported
      {0x10 | 7, 0.3f, 0},  // source beyond the joystick's axes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    const int axisMap[] = {c.entry, kMapEnd};
    const int buttonMap[] = {-1, -2, -3, 0, kMapEnd};
    const float axes[1] = {c.axis};
    const unsigned char buttons[2] = {0, 1};
    Pad pad;
    ApplyJoystickMap(axisMap, buttonMap, axes, 1, buttons, 2, pad.axes, pad.buttons);
    EXPECT_FLOAT_EQ(pad.axes[0], c.expected);
    for (int i = 1; i < 6; ++i) EXPECT_EQ(pad.axes[i], 0);
    // -1 is the last button (pressed), -2 the first, -3 lies before the list.
    EXPECT_TRUE(pad.buttons[0]);
    EXPECT_FALSE(pad.buttons[1]);
    EXPECT_FALSE(pad.buttons[2]);
    EXPECT_FALSE(pad.buttons[3]);
  }
}

TEST(JoystickMap, SixAxisEntriesWithoutTerminatorStop) {
  // A map of exactly six entries ends there; the seventh value is never read as an entry.
  const int axisMap[] = {0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x00};
  int buttonMap[33];
  for (int b = 0; b < 32; ++b) buttonMap[b] = b % 2;
  buttonMap[32] = 0;
  const float axes[1] = {0.25f};
  const unsigned char buttons[2] = {0, 1};
  Pad pad;
  ApplyJoystickMap(axisMap, buttonMap, axes, 1, buttons, 2, pad.axes, pad.buttons);
  for (float a : pad.axes) EXPECT_FLOAT_EQ(a, -0.25f);
  for (int b = 0; b < 32; ++b) EXPECT_EQ(pad.buttons[b], b % 2 == 1);
}

// ---------------------------------------------------------------------------
// Display modes
// ---------------------------------------------------------------------------

class DisplayModes : public GcTest {};

TEST_F(DisplayModes, OnlySixtyHertzOrUnstatedRatesAreListed) {
  const GLFWvidmode modes[] = {
      {640, 480, 8, 8, 8, 60},
      {640, 480, 8, 8, 8, 75},
      {800, 600, 8, 8, 8, 0},
      {1024, 768, 8, 8, 8, 59},
  };
  const Array<QVDisplayMode*> listed = ListDisplayModes(modes, 4);
  ASSERT_EQ(listed.Length(), 2);
  EXPECT_EQ(listed[0]->width, 640);
  EXPECT_EQ(listed[0]->height, 480);
  EXPECT_EQ(listed[1]->width, 800);
  EXPECT_EQ(listed[1]->height, 600);
  EXPECT_EQ(listed[1]->format + listed[1]->hertz + listed[1]->flags, 0);
  EXPECT_EQ(ListDisplayModes(modes + 1, 1), Array<QVDisplayMode*>());  // the shared empty body
}
