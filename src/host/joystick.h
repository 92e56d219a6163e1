// Joystick counting and the fixed pad maps, as pure functions over what GLFW reports, so
// that every map rule can be checked without a device. QVGlfwGame's CountJoysticks and
// PollJoystick feed them from GLFW.
#pragma once

#include "host/game.h"  // QVDisplayMode, Array

struct GLFWvidmode;

// Most joystick units the host reports.
constexpr int kMaxJoystickUnits = 4;
// GLFW joystick numbers scanned when counting.
constexpr int kGlfwJoystickSlots = 16;
// Outputs of one poll: x, y and trigger of two sticks, and 32 buttons.
constexpr int kPadAxes = 6;
constexpr int kPadButtons = 32;
// Ends a map.
constexpr int kMapEnd = 999;

// Axis map entries: kind | source, source = entry & 15. Kinds: 0x00 the axis as reported,
// 0x10 (1 + axis) / 2, 0x20 (1 - axis) / 2, 0x40 -axis, 0x80 1 or 0 from a button; any
// other kind as 0x00.
extern const int kJoystickAxisMap1[kPadAxes + 1];
extern const int kJoystickButtonMap1[15];
extern const int kJoystickAxisMap2[kPadAxes + 1];
extern const int kJoystickButtonMap2[15];

// Scans GLFW joystick numbers 0 to 15 in order with `present`, writing the numbers of the
// present ones to ids until 4 are found. Returns how many were found.
int ScanJoysticks(bool (*present)(int glfwJoystick), int ids[kMaxJoystickUnits]);

// Applies one axis map (up to 6 entries, ended by 999) and one button map (up to 32
// entries, ended by 999; a negative entry counts from the end of the button list) to a
// joystick's state. Sources the joystick does not have read as 0 and unpressed.
void ApplyJoystickMap(const int* axisMap, const int* buttonMap, const float* axisValues,
                      int axisCount, const unsigned char* buttonStates, int buttonCount,
                      float axes[kPadAxes], bool buttons[kPadButtons]);

// Maps one joystick's state onto the pad layout. axisValues/axisCount and
// buttonStates/buttonCount are what GLFW reported (a button is pressed when its state is
// 1). Map 1 is used for exactly 5 axes and 14 buttons, map 2 otherwise. Outputs: axes in
// the order x0, y0, z0, x1, y1, z1; buttons 0 to 31. Axes or buttons a map names that the
// joystick does not have read as 0 and unpressed; nothing outside the counts is read.
void MapJoystick(const float* axisValues, int axisCount, const unsigned char* buttonStates,
                 int buttonCount, float axes[kPadAxes], bool buttons[kPadButtons]);

// The modes worth listing from a monitor's video modes, in their order: those at 60 Hz or
// with no stated refresh rate (0), as new records of width and height.
Array<QVDisplayMode*> ListDisplayModes(const GLFWvidmode* modes, int count);
