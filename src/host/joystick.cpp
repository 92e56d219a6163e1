// Joysticks and display modes: counting the joysticks GLFW reports, applying the two pad
// maps, and the primary monitor's video modes.

#include "host/joystick.h"

#include <GLFW/glfw3.h>  // joysticks, monitors and video modes

#include "host/game.h"

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

// Map 1: joysticks with exactly 5 axes and 14 buttons.
const int kJoystickAxisMap1[kPadAxes + 1] = {0x00, 0x41, 0x02, 0x04, 0x43, 0x42, kMapEnd};
const int kJoystickButtonMap1[15] = {0, 1, 2, 3, 4, 5, 6, 7, 13, 10, 11, 12, 8, 9, kMapEnd};
// Map 2: every other joystick.
const int kJoystickAxisMap2[kPadAxes + 1] = {0x00, 0x01, 0x86, 0x02, 0x43, 0x87, kMapEnd};
const int kJoystickButtonMap2[15] = {1, 2, 0, 3, 4, 5, 8, 9, 15, 12, 13, 14, 10, 11, kMapEnd};

// Axis and button counts that select map 1.
constexpr int kMap1Axes = 5;
constexpr int kMap1Buttons = 14;

// Display modes at these refresh rates are listed (0: the monitor does not say).
constexpr int kListedRefreshRate = 60;

// ---------------------------------------------------------------------------
// Internal helpers
// ---------------------------------------------------------------------------

// Whether button n exists and reports the press state.
static bool ButtonPressed(const unsigned char* states, int count, int n) {
  return n >= 0 && n < count && states[n] == GLFW_PRESS;
}

// The GLFW presence test used by CountJoysticks.
static bool GlfwJoystickPresent(int glfwJoystick) {
  return glfwJoystickPresent(glfwJoystick) != 0;
}

// ---------------------------------------------------------------------------
// Pure map functions
// ---------------------------------------------------------------------------

// Scans GLFW joystick numbers 0 to 15, keeping at most 4.
int ScanJoysticks(bool (*present)(int), int ids[kMaxJoystickUnits]) {
  int count = 0;
  for (int j = 0; j < kGlfwJoystickSlots && count < kMaxJoystickUnits; ++j) {
    if (present(j)) ids[count++] = j;
  }
  return count;
}

// Applies one axis map and one button map to one joystick's state.
void ApplyJoystickMap(const int* axisMap, const int* buttonMap, const float* axisValues,
                      int axisCount, const unsigned char* buttonStates, int buttonCount,
                      float axes[kPadAxes], bool buttons[kPadButtons]) {
  for (int i = 0; i < kPadAxes; ++i) axes[i] = 0;
  for (int i = 0; i < kPadAxes && axisMap[i] != kMapEnd; ++i) {
    const int source = axisMap[i] & 15;
    const int kind = axisMap[i] & ~15;
    if (kind == 0x80) {
      axes[i] = ButtonPressed(buttonStates, buttonCount, source) ? 1.0f : 0.0f;
      continue;
    }
    // An axis the joystick does not have reads 0 whatever the kind.
    if (source >= axisCount) continue;
    const float value = axisValues[source];
    switch (kind) {
      case 0x10:
        axes[i] = (1 + value) * 0.5f;
        break;
      case 0x20:
        axes[i] = (1 - value) * 0.5f;
        break;
      case 0x40:
        axes[i] = -value;
        break;
      default:
        axes[i] = value;
        break;
    }
  }

  for (int b = 0; b < kPadButtons; ++b) buttons[b] = false;
  for (int b = 0; b < kPadButtons && buttonMap[b] != kMapEnd; ++b) {
    // A negative entry counts from the end of the joystick's button list.
    const int source = buttonMap[b] < 0 ? buttonCount + buttonMap[b] : buttonMap[b];
    buttons[b] = ButtonPressed(buttonStates, buttonCount, source);
  }
}

// Applies map 1 or map 2 to one joystick's state.
void MapJoystick(const float* axisValues, int axisCount, const unsigned char* buttonStates,
                 int buttonCount, float axes[kPadAxes], bool buttons[kPadButtons]) {
  const bool first = axisCount == kMap1Axes && buttonCount == kMap1Buttons;
  ApplyJoystickMap(first ? kJoystickAxisMap1 : kJoystickAxisMap2,
                   first ? kJoystickButtonMap1 : kJoystickButtonMap2, axisValues, axisCount,
                   buttonStates, buttonCount, axes, buttons);
}

// Keeps the modes at 60 Hz or with no stated rate.
Array<QVDisplayMode*> ListDisplayModes(const GLFWvidmode* modes, int count) {
  int listed = 0;
  for (int i = 0; i < count; ++i) {
    if (modes[i].refreshRate == 0 || modes[i].refreshRate == kListedRefreshRate) ++listed;
  }
  Array<QVDisplayMode*> result(listed);
  int n = 0;
  for (int i = 0; i < count; ++i) {
    if (modes[i].refreshRate != 0 && modes[i].refreshRate != kListedRefreshRate) continue;
    QVDisplayMode* mode = new QVDisplayMode();
    mode->width = modes[i].width;
    mode->height = modes[i].height;
    gc_assign(result[n++], mode);
  }
  return result;
}

// ---------------------------------------------------------------------------
// Host operations
// ---------------------------------------------------------------------------

// Counts the joysticks once (or again when update is set); returns the count.
int QVGlfwGame::CountJoysticks(bool update) {
  if (!update && joysticksCounted) return joystickCount;
  joysticksCounted = true;
  joystickCount = ScanJoysticks(GlfwJoystickPresent, joystickIds);
  return joystickCount;
}

// Reads unit `port` through the pad maps into the caller's arrays (2, 2, 2 and 32 long).
bool QVGlfwGame::PollJoystick(int port, Array<float> joyx, Array<float> joyy, Array<float> joyz,
                              Array<bool> buttons) {
  const int count = CountJoysticks(false);
  if (port < 0 || port >= count) return false;
  int axisCount = 0, buttonCount = 0;
  const float* axisValues = glfwGetJoystickAxes(joystickIds[port], &axisCount);
  if (!axisValues) return false;
  const unsigned char* buttonStates = glfwGetJoystickButtons(joystickIds[port], &buttonCount);
  if (!buttonStates) return false;

  float axes[kPadAxes];
  bool pressed[kPadButtons];
  MapJoystick(axisValues, axisCount, buttonStates, buttonCount, axes, pressed);
  joyx[0] = axes[0];
  joyy[0] = axes[1];
  joyz[0] = axes[2];
  joyx[1] = axes[3];
  joyy[1] = axes[4];
  joyz[1] = axes[5];
  for (int b = 0; b < kPadButtons; ++b) buttons[b] = pressed[b];
  return true;
}

// The primary monitor's modes at 60 Hz or unstated rate, in GLFW's order.
Array<QVDisplayMode*> QVGlfwGame::GetDisplayModes() {
  GLFWmonitor* monitor = glfwGetPrimaryMonitor();
  if (!monitor) return Array<QVDisplayMode*>();
  int count = 0;
  const GLFWvidmode* modes = glfwGetVideoModes(monitor, &count);
  if (!modes) return Array<QVDisplayMode*>();
  return ListDisplayModes(modes, count);
}

// The desktop mode read at start-up, as a new record.
QVDisplayMode* QVGlfwGame::GetDesktopMode() {
  QVDisplayMode* mode = new QVDisplayMode();
  mode->width = desktopMode[0];
  mode->height = desktopMode[1];
  return mode;
}
