// Bitmap-font text and the string helpers of number formatting.
//
// The font is an image slot (KESP_Font, 0 = none) holding 128 glyph frames of 64 x 64
// pixels with the handle at the centre; frame f shows character code f + 32. Text is laid
// out with the advance table KESP_FontKern (pixels of the 64-pixel cell), follows the
// pen's rotation and scale, and appends one image record per visible glyph. Character
// 172 followed by a letter draws a control icon that follows KeyPadMouse; a backslash
// followed by n starts a new line.
#pragma once

#include "runtime/runtime.h"

// The character that starts an icon escape (the letter after it names the icon).
constexpr Char kIconEscape = 172;
// The monospaced font's slot: its glyphs advance 60 pixels and the table is not used.
constexpr int kMonospacedFont = 65;

// Records `text` at (x, y) aligned by alignX (0 start, 1 centre, 2 end at x) and alignY
// (0 top, 1 middle, 2 bottom of the 44-pixel row), waving when amplitude is above 0.
// Returns the pen's x after the last character, truncated; 0 when no font is loaded.
int qv_kesp_Text(float x, float y, const String& text, float alignX = 0, float alignY = 0,
                 float wavePhase = 0, float waveAmplitude = 0);
// The last `width` characters of 24 copies of pad followed by text.
String qv_kesp_rstr(const String& text, int width, const String& pad);
// The first n characters; n below 0 drops the last -n.
String qv_kesp_Left(const String& text, int n);
// The last n characters (the whole text for n 0); n below 0 drops the first -n.
String qv_kesp_Right(const String& text, int n);
