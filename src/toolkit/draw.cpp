// Draw records and the pen: the writers that append records to KESP_Draw and the pen
// setters of KESP_DrawStyle.
#include "toolkit/draw.h"

#include <cmath>  // cosf for the hue wheel

#include "toolkit/state.h"  // KESP_Draw, Sprtup, KESP_DrawStyle, KESP_ImgD

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

namespace {

// pi / 180 in single precision, as the graphics context converts its angles.
constexpr float kDegreesToRadians = 0.0174532924f;

// Pen slots.
constexpr int kPenAlpha = 0;
constexpr int kPenRed = 1;
constexpr int kPenScaleX = 4;
constexpr int kPenScaleY = 5;
constexpr int kPenRotation = 6;
constexpr int kPenSkewJx = 7;
constexpr int kPenSkewIy = 8;
constexpr int kPenClearAlpha = 14;
constexpr int kPenClearTarget = 15;

// Pen slots 0..8 are copied into every record.
constexpr int kPenCopied = 9;

// Image slots the writers accept.
constexpr int kFirstDrawSlot = 1;
constexpr int kLastDrawSlot = 99;

// ---------------------------------------------------------------------------
// Internal helpers
// ---------------------------------------------------------------------------

float clamp(float value, float low, float high) {
  return value < low ? low : (value > high ? high : value);
}

// Starts a record of `kind`: the pen copy and the kind. Returns the record's first float,
// or null when the list is full (the call is then dropped).
float* begin_record(int kind) {
  if (Sprtup > kDrawLastAppendAt) return nullptr;
  float* record = KESP_Draw.Data() + Sprtup * kDrawRecordFloats;
  const float* pen = KESP_DrawStyle.Data();
  for (int i = 0; i < kPenCopied; ++i) record[i] = pen[i];
  record[9] = static_cast<float>(kind);
  ++Sprtup;
  return record;
}

// A frame number brought into 0 .. count - 1. A slot whose count was never set (0 or
// less) has one frame; a negative remainder wraps to the end of the strip.
int wrap_frame(int frame, int count) {
  if (count <= 0) count = 1;
  int wrapped = frame % count;
  if (wrapped < 0) wrapped += count;
  return wrapped;
}

}  // namespace

// ---------------------------------------------------------------------------
// Writers
// ---------------------------------------------------------------------------

// Records frame `frame` of image slot `slot` at (x, y).
int qv_kesp_DrawImg(int slot, float x, float y, int frame) {
  if (slot < kFirstDrawSlot || slot > kLastDrawSlot) return 0;
  float* record = begin_record(kDrawKindImage);
  if (record == nullptr) return 0;
  record[10] = static_cast<float>(slot);
  record[11] = x;
  record[12] = y;
  record[13] = static_cast<float>(wrap_frame(frame, KESP_ImgD[slot]));
  return 0;
}

// Records a filled rectangle anchored by its handles.
int qv_kesp_Rect(float x, float y, float width, float height, float handleX, float handleY) {
  float* record = begin_record(kDrawKindRect);
  if (record == nullptr) return 0;
  record[11] = x - handleX * 0.5f * width;
  record[12] = y - handleY * 0.5f * height;
  record[13] = width;
  record[14] = height;
  return 0;
}

// Records a filled triangle.
int qv_kesp_Triangle(float x1, float y1, float x2, float y2, float x3, float y3) {
  float* record = begin_record(kDrawKindTriangle);
  if (record == nullptr) return 0;
  record[11] = x1;
  record[12] = y1;
  record[13] = x2;
  record[14] = y2;
  record[15] = x3;
  record[16] = y3;
  return 0;
}

// Records a line.
int qv_kesp_Line(float x1, float y1, float x2, float y2) {
  float* record = begin_record(kDrawKindLine);
  if (record == nullptr) return 0;
  record[11] = x1;
  record[12] = y1;
  record[13] = x2;
  record[14] = y2;
  return 0;
}

// Sets the skew and records it; the records after it are drawn skewed.
int qv_kesp_SetSkew(float jx, float iy) {
  KESP_DrawStyle[kPenSkewJx] = jx;
  KESP_DrawStyle[kPenSkewIy] = iy;
  begin_record(kDrawKindSkew);
  return 0;
}

// Default pen; a skewed pen over a non-empty list first records the unskew so that the
// records after it are drawn straight.
int qv_kesp_ResetDraw() {
  Array<float>& pen = KESP_DrawStyle;
  if (Sprtup >= 1 && (pen[kPenSkewJx] != 0 || pen[kPenSkewIy] != 0)) {
    pen[kPenSkewJx] = 0;
    pen[kPenSkewIy] = 0;
    begin_record(kDrawKindSkew);
  }
  pen[kPenAlpha] = 1;
  pen[kPenRed] = 255;
  pen[kPenRed + 1] = 255;
  pen[kPenRed + 2] = 255;
  pen[kPenScaleX] = 1;
  pen[kPenScaleY] = 1;
  pen[kPenRotation] = 0;
  pen[kPenSkewJx] = 0;
  pen[kPenSkewIy] = 0;
  return 0;
}

// ---------------------------------------------------------------------------
// Pen setters
// ---------------------------------------------------------------------------

// Pen colour and alpha, clamped.
int qv_kesp_SetCol(float red, float green, float blue, float alpha) {
  KESP_DrawStyle[kPenRed] = clamp(red, 0, 255);
  KESP_DrawStyle[kPenRed + 1] = clamp(green, 0, 255);
  KESP_DrawStyle[kPenRed + 2] = clamp(blue, 0, 255);
  if (alpha != kKeepAlpha) KESP_DrawStyle[kPenAlpha] = clamp(alpha, 0, 1);
  return 0;
}

// Pen alpha, clamped.
int qv_kesp_Alpha(float alpha) {
  KESP_DrawStyle[kPenAlpha] = clamp(alpha, 0, 1);
  return 0;
}

// Pen scale.
int qv_kesp_SetSize(float scaleX, float scaleY) {
  KESP_DrawStyle[kPenScaleX] = scaleX;
  KESP_DrawStyle[kPenScaleY] = scaleY == kSizeSameAsX ? scaleX : scaleY;
  return 0;
}

// Pen rotation.
int qv_kesp_SetRot(float degrees) {
  KESP_DrawStyle[kPenRotation] = degrees;
  return 0;
}

// Three cosines 120 degrees apart around mid-grey: saturation is the swing, brightness
// above 1 lifts every channel.
int qv_kesp_InkRot(float hue, float saturation, float brightness) {
  const float swing = saturation / 2;
  const float lift = brightness - 1;
  for (int channel = 0; channel < 3; ++channel) {
    const float angle = (hue + 120.0f * static_cast<float>(channel)) * kDegreesToRadians;
    const float level = (std::cos(angle) * swing + 0.5f + lift) * 255;
    KESP_DrawStyle[kPenRed + channel] = clamp(level, 0, 255);
  }
  return 0;
}

// Clear colour target and clear alpha, clamped.
int qv_kesp_SetCLSCol(int red, int green, int blue, float alpha) {
  const int colour[3] = {red, green, blue};
  for (int channel = 0; channel < 3; ++channel) {
    const int level = colour[channel] < 0 ? 0 : (colour[channel] > 255 ? 255 : colour[channel]);
    KESP_DrawStyle[kPenClearTarget + channel] = static_cast<float>(level);
  }
  KESP_DrawStyle[kPenClearAlpha] = clamp(alpha, 0, 1);
  return 0;
}
