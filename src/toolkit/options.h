// The options screen and the colour helpers of the toolkit's full-screen pages.
//
// The screen is a vertically scrolling list of rows, each a coloured bar with an icon, a
// caption and, by row, a value changed with left and right, a confirm button or the
// pointer. Rows edit KESP_Set: 1 effects volume and 0 music volume (0..10), 11 and 12 the
// sticks' y inversion, 23 screenshot mode, 22 the frame-rate line, and on the console
// build 21 the overscan margin (0..10); the Back and Fullscreen rows are buttons over the
// scratch slot 99. The screen is open while KESP_OptCred is 1; leaving it saves the state.
//
// KESP_MenuPos slots: 46 scroll velocity, 47 scroll target, 48 eased scroll offset, 49
// selected row. Latches: kdis 30 confirm, 31 left/right, 32 up/down, 33 pointer press
// used, 34 pointer state (0 free, 1 selected or toggled, -1 dragging, -2 on a volume
// digit), 38 back, 47 edge-follow off.
#pragma once

#include "runtime/runtime.h"

// One update of the options screen.
int qv_kesp_Options();
// Draws and edits one row at centre y; returns 1 when the row is activated. Rows of 0..1
// show the inversion wording for kind 2, else off/on.
int qv_kesp_Option(int y, int slot, int index, int icon, const String& caption, int min, int max,
                   int kind);
// Target clear colour cycling with the angle (degrees) around base; clear alpha 1.
int qv_kesp_BGRot(float angle, float amplitude, float base);
// Pen colour from the nine-colour palette (1..9; others grey) at a brightness.
int qv_kesp_Ink(int n, float brightness);
// The pages' scrolling background: frame 48 of the options strip, white at alpha 0.2,
// in columns first..last and rows 0..14 of 64 pixels, shifted by offset (0..64).
void draw_page_tiles(int firstColumn, int lastColumn, float offset);
