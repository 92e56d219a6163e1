// Bitmap-font text: measuring, alignment, rotation, the wave, line breaks and icon
// escapes; the string helpers rstr, Left and Right.
#include "toolkit/text.h"

#include <cmath>  // sinf, cosf of the layout angles

#include "framework/app.h"  // qv_app_Millisecs for the icon blink
#include "toolkit/draw.h"   // qv_kesp_DrawImg records the glyphs
#include "toolkit/state.h"  // KESP_Font, KESP_FontKern, KESP_DrawStyle, KeyPadMouse, jscrw

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

namespace {

constexpr float kDegreesToRadians = 0.0174532924f;

// Character codes whose advance the table gives; others measure 0 and advance 28.
constexpr int kFirstTableCode = 32;
constexpr int kLastTableCode = 141;
// Advances are stored relative to this half cell.
constexpr int kHalfCell = 28;
// Height of a glyph row in pixels of the cell.
constexpr int kRowHeight = 44;
// Measured and drawn advances of an icon and of the monospaced font's glyphs.
constexpr int kIconMeasure = 30;
constexpr int kIconDrawnK = 28;
constexpr int kMonospacedMeasure = 64;
constexpr int kMonospacedDrawnK = 32;
// Glyph records are made only inside the virtual screen widened by this margin.
constexpr float kOffscreenMargin = 128;
// Icons of the keyboard set are 16 frames after the pad set.
constexpr int kKeyboardIconOffset = 16;
// A pad icon shows its blink frame for the first 200 of every 500 milliseconds.
constexpr int kBlinkPeriod = 500;
constexpr int kBlinkShown = 200;

// The input device whose icons are shown (KeyPadMouse).
constexpr int kShowKeyboard = 0;
constexpr int kShowPad = 1;

struct Icon {
  Char letter;
  int frame;  // pad (and pointer) frame
  int blink;  // frame shown while blinking with a pad; 0 = no blink
};

// Action buttons J K L I U O, menu keys Q E F, directions W S A D.
constexpr Icon kIcons[] = {
    {'J', 96, 109},  {'K', 97, 109},  {'L', 98, 109},  {'I', 99, 109}, {'U', 100, 110},
    {'O', 101, 110}, {'Q', 102, 0},   {'E', 103, 0},   {'F', 104, 0},  {'W', 105, 104},
    {'S', 106, 104}, {'A', 107, 104}, {'D', 108, 104},
};

// ---------------------------------------------------------------------------
// Internal helpers
// ---------------------------------------------------------------------------

float sin_deg(float degrees) {
  return std::sin(degrees * kDegreesToRadians);
}

float cos_deg(float degrees) {
  return std::cos(degrees * kDegreesToRadians);
}

bool in_table(int code) {
  return code >= kFirstTableCode && code <= kLastTableCode;
}

// The glyph frame of icon `letter` for the device now shown; an unknown letter shows its
// own code's frame.
int icon_frame(Char letter) {
  int frame = letter;
  int blink = 0;
  for (const Icon& icon : kIcons) {
    if (icon.letter == letter) {
      frame = icon.frame;
      blink = icon.blink;
      break;
    }
  }
  if (KeyPadMouse == kShowKeyboard) return frame + kKeyboardIconOffset;
  if (KeyPadMouse == kShowPad && blink != 0 && qv_app_Millisecs() % kBlinkPeriod < kBlinkShown) {
    return blink;
  }
  return frame;
}

// Width W of the laid-out text t: the measured advances of every character but the last,
// truncated to a whole number after each.
int measure(const String& t, bool monospaced, float scaleX) {
  int width = 0;
  const int last = t.Length() - 1;
  for (int i = 0; i < last; ++i) {
    const int c = t[i];
    int advance = 0;
    if (c == kIconEscape) {
      advance = kIconMeasure;
      ++i;  // the icon letter
    } else if (monospaced) {
      advance = kMonospacedMeasure;
    } else if (in_table(c)) {
      advance = KESP_FontKern[c - kFirstTableCode];
    }
    width = static_cast<int>(static_cast<float>(width) + static_cast<float>(advance) * scaleX);
  }
  return width;
}

}  // namespace

// ---------------------------------------------------------------------------
// Public functions
// ---------------------------------------------------------------------------

// Lays the text out from a leading space and records one glyph per visible character.
int qv_kesp_Text(float x, float y, const String& text, float alignX, float alignY, float wavePhase,
                 float waveAmplitude) {
  if (KESP_Font == 0) return 0;
  const String t = String(" ") + text;
  const bool monospaced = KESP_Font == kMonospacedFont;
  const float r = static_cast<float>(static_cast<int>(KESP_DrawStyle[6]));
  const float sx = KESP_DrawStyle[4];
  const float sy = KESP_DrawStyle[5];

  const float width = static_cast<float>(measure(t, monospaced, sx));
  const float rowOffset = alignY - 1;
  const float x0 =
      x + sin_deg(-90 - r) * width * alignX / 2 + sin_deg(-r) * kRowHeight * sx * rowOffset / 2;
  const float y0 =
      y - cos_deg(-90 - r) * width * alignX / 2 - cos_deg(-r) * kRowHeight * sy * rowOffset / 2;

  const float low = -kOffscreenMargin - static_cast<float>(overscan);
  const float right = static_cast<float>(jscrw + overscan) + kOffscreenMargin;
  const float bottom = static_cast<float>(jscrh + overscan) + kOffscreenMargin;

  float px = x0;
  float py = y0;
  int line = 0;
  const int length = t.Length();
  for (int i = 0; i < length; ++i) {
    const int c = t[i];
    // The next character, or 0 past the end (an escape at the very end has no letter).
    const Char next = i + 1 < length ? t[i + 1] : Char(0);
    int k = monospaced ? kMonospacedDrawnK
                       : (in_table(c) ? KESP_FontKern[c - kFirstTableCode] - kHalfCell : 0);
    int frame = c - kFirstTableCode;
    if (c == kIconEscape) {
      // An escape that ends the text has no letter: it takes an icon's room but shows none.
      frame = i + 1 < length ? icon_frame(next) : 0;
      k = kIconDrawnK;
      ++i;
    }
    if (c == '\\' && next == 'n') {
      ++i;
      ++line;
      const float n = static_cast<float>(line);
      px = x0 + sin_deg(180 - r) * static_cast<float>(k + kHalfCell) * sy * n +
           sin_deg(90 - r) * static_cast<float>(k + kRowHeight) * sx;
      py = y0 - cos_deg(180 - r) * static_cast<float>(k + kRowHeight) * sy * n;
    } else if (c != 0) {
      if (frame >= 1 && frame <= 127 && px > low && px < right && py > low && py < bottom) {
        const float glyphY =
            waveAmplitude > 0 ? py + sin_deg(px * 0.5f + wavePhase) * waveAmplitude : py;
        qv_kesp_DrawImg(KESP_Font, px, glyphY, frame);
      }
      px += sin_deg(90 - r) * static_cast<float>(k + kHalfCell) * sx;
      py -= cos_deg(90 - r) * static_cast<float>(k + 21) * sx;
    }
  }
  return static_cast<int>(px);
}

// Right-justifies text in `width` characters with at most 24 copies of pad.
String qv_kesp_rstr(const String& text, int width, const String& pad) {
  if (width <= 0) return String();
  String padded;
  for (int i = 0; i < 24; ++i) padded += pad;
  padded += text;
  const int from = padded.Length() - width;
  return padded.Slice(from < 0 ? 0 : from);
}

// The first n characters, or the text without its last -n.
String qv_kesp_Left(const String& text, int n) {
  const int length = text.Length();
  if (n >= length) return text;
  const int keep = n >= 0 ? n : length + n;
  return keep <= 0 ? String() : text.Slice(0, keep);
}

// The last n characters, or the text without its first -n.
String qv_kesp_Right(const String& text, int n) {
  const int length = text.Length();
  if (n >= length || n == 0) return text;
  if (n > 0) return text.Slice(length - n);
  const int drop = -n;
  return drop >= length ? String() : text.Slice(drop);
}
