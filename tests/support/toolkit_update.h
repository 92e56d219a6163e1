// One update of the game around a toolkit screen, as the game shell runs it: the input
// device's update start, the draw list emptied and the pen reset, qv_kesp_UpdateWorld,
// the screen, and the input device's update end. Shared by the screen tests and the
// saved-state fuzz target.
#pragma once

#include <functional>

#include "framework/input.h"  // c_InputDevice
#include "toolkit/draw.h"     // qv_kesp_ResetDraw
#include "toolkit/frame.h"    // qv_kesp_UpdateWorld
#include "toolkit/state.h"    // Sprtup

inline void run_toolkit_update(c_InputDevice* input, const std::function<void()>& screen) {
  input->p_BeginUpdate();
  Sprtup = 0;
  qv_kesp_ResetDraw();
  qv_kesp_UpdateWorld();
  screen();
  input->p_EndUpdate();
}
