// Draw records and the pen.
//
// Nothing drawn during an update touches the graphics device: every drawing call appends
// a record of 20 floats to KESP_Draw, which qv_kesp_Buffer commits at the end of the
// update and qv_kesp_RenderWorld replays on the virtual screen.
//
// Record n occupies floats 20n .. 20n + 19: a copy of pen slots 0..8 (alpha, red, green,
// blue, scale x, scale y, rotation, skew jx, skew iy) taken when it is appended, the kind
// at float 9 and the kind's operands from float 10. A record never changes afterwards.
// At most 5001 records are appended per list; further calls are dropped silently.
//
// The pen is KESP_DrawStyle: 0 alpha (0..1), 1..3 colour (0..255), 4..5 scale, 6 rotation
// in degrees, 7..8 skew, 11..13 the clear colour in use, 14 clear alpha, 15..17 the clear
// colour target.
#pragma once

#include "runtime/runtime.h"

// Floats per record and the kinds a record can carry.
constexpr int kDrawRecordFloats = 20;
constexpr int kDrawKindImage = 1;
constexpr int kDrawKindRect = 2;
constexpr int kDrawKindOval = 3;
constexpr int kDrawKindTriangle = 4;
constexpr int kDrawKindLine = 5;
constexpr int kDrawKindSkew = 101;
constexpr int kDrawKindBlend = 102;

// A writer appends only while the list holds this many records or fewer (5001 in all).
constexpr int kDrawLastAppendAt = 5000;

// The scale-y argument of qv_kesp_SetSize that means "the same as scale x".
constexpr float kSizeSameAsX = -37171;
// The alpha argument of qv_kesp_SetCol that keeps the pen's alpha.
constexpr float kKeepAlpha = -100;

// Records frame `frame` of image slot `slot` (1..99) centred at (x, y); the frame is
// wrapped into the slot's frame count.
int qv_kesp_DrawImg(int slot, float x, float y, int frame);
// Records a filled rectangle; the handles (0 edge, 1 centre, 2 far edge) anchor (x, y).
int qv_kesp_Rect(float x, float y, float width, float height, float handleX = 0, float handleY = 0);
// Records a filled triangle of three corners.
int qv_kesp_Triangle(float x1, float y1, float x2, float y2, float x3, float y3);
// Records a line.
int qv_kesp_Line(float x1, float y1, float x2, float y2);
// Sets the pen's skew and records a skew-matrix record carrying it.
int qv_kesp_SetSkew(float jx, float iy);
// Restores the default pen, first recording an unskew when the pen was skewed.
int qv_kesp_ResetDraw();

// Pen colour (each clamped to 0..255) and alpha (0..1; kKeepAlpha keeps it).
int qv_kesp_SetCol(float red, float green, float blue, float alpha = kKeepAlpha);
// Pen alpha, clamped to 0..1.
int qv_kesp_Alpha(float alpha);
// Pen scale; scale y kSizeSameAsX repeats scale x.
int qv_kesp_SetSize(float scaleX, float scaleY = kSizeSameAsX);
// Pen rotation in degrees.
int qv_kesp_SetRot(float degrees);
// Pen colour from a hue angle (degrees), saturation and brightness.
int qv_kesp_InkRot(float hue, float saturation, float brightness);
// Clear colour target (each clamped to 0..255) and clear alpha (0..1).
int qv_kesp_SetCLSCol(int red, int green, int blue, float alpha);
