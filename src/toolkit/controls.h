// Controls: the keyboard and up to four joypads turned into five control blocks of the
// same shape (directions, six action buttons, back, a smoothed stick), the questions the
// game asks of them, the pointer tests and the release latches.
//
// KESP_Control holds the blocks at 100 floats each: block 0 the keyboard, blocks 1..4
// pads 0..3. Slots: 0 up, 3 left, 5 right, 8 down, 10..15 action buttons 1..6, 20 back,
// 21/22 the smoothed stick (-1..1, negative y is up), 31/32 a pad's right stick.
#pragma once

#include "runtime/runtime.h"

// Fills the five control blocks from the keyboard and the pads; called once per update.
int qv_kesp_DoControls();
// A control slot's value for a device: -1 keyboard (or merged pad 0 while mixing),
// 0..3 a pad, -2 the sum over all blocks, -3 the keyboard alone; control 99 is back.
float qv_kesp_PlayKey(int control, int device);
// The smoothed stick x (stick 0) or right stick x (stick 1) of a device.
float qv_kesp_ControlX(int device, int stick);
// 1 when a finger that is down lies in the box x..x+width, y..y+height (edges included).
int qv_kesp_MouseIn(float x, float y, float width, float height);
// 1 when a finger that is down lies in the box of that size centred on (x, y).
int qv_kesp_MouseIn_Centered(float x, float y, float width, float height);
// 1 when a finger that is down lies within radius of (x, y).
int qv_kesp_MouseIn_Radius(float x, float y, float radius);
// Draws an image frame as a button and returns 1 when a finger is on its square box.
int qv_kesp_Button(int slot, float x, float y, int frame);
// Latches every key and pointer control until it is released.
int qv_kesp_LockKeys();
// Chooses the icon set of text: pad, keyboard when a key button is held, pointer when down.
int qv_kesp_GuessControlMethod();
