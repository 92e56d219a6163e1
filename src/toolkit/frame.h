// The frame pipeline and the virtual screen.
//
// Each update of the game starts with qv_kesp_UpdateWorld (rate counters, hot keys, clear
// colour easing, pointer sampling, the virtual stick, controls and volumes) and ends with
// qv_kesp_Buffer (particles, the frame-rate line, and the commit of the draw list); the
// game's whole render event is qv_kesp_RenderWorld, which sizes the virtual screen, clears
// it and replays the last committed list.
//
// Game code works in virtual pixels: the longer side of the device is always
// KESP_TargetSize (800) virtual pixels, so a 640 x 480 window is an 800 x 600 virtual
// screen at KESP_Scale 0.8 device pixels per virtual pixel.
//
// KESP_Data slots: 1 updates and 2 renders counted in the last full second, 3 records
// replayed by the last render, 6 and 7 the clock (ms) when 1 and 2 were last taken, 8 and
// 9 the updates and renders since then, 48 and 49 updates and renders since start.
// KESP_Touch: finger i (0..9) at 10i (down 1/0, x, y), the combined pointer at 100..102,
// all in virtual pixels.
#pragma once

#include "runtime/runtime.h"

// A commit needs at least this many records; a thinner update keeps the last picture.
constexpr int kMinCommitRecords = 16;
// A render replays at most this many records.
constexpr int kMaxReplayRecords = 4999;

// Starts an update: counters, hot keys, clear colour, pointer, stick, controls, volumes.
int qv_kesp_UpdateWorld();
// Ends an update: particles, the frame-rate line, and the commit of the draw list.
int qv_kesp_Buffer();
// Renders: virtual screen size, clear, overscan matrix, replay, camera easing.
int qv_kesp_RenderWorld();
