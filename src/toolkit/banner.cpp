// The end-of-game banner.
#include "toolkit/banner.h"

#include <algorithm>  // std::min

#include "framework/audio.h"  // qv_audio_StopMusic
#include "toolkit/draw.h"     // triangles and the pen
#include "toolkit/sound.h"    // qv_kesp_PlaySFX for the jingle
#include "toolkit/state.h"    // KESP_EndofGame, KESP_EndReason, KESP_GameMode, screen size
#include "toolkit/text.h"     // qv_kesp_Text for the caption

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

namespace {

// The banner runs forward to this update and then backwards, so it closes and opens
// along the same path; above kLastUpdate it is over.
constexpr int kTurnUpdate = 90;
constexpr int kLastUpdate = 160;

// Slide positions (0..90): the caption stands from kCaptionStands on; before that it is
// kCaptionSpeed pixels per position away from its place. The triangles move twice as fast
// and stand kTriangleLead pixels earlier (from position 35).
constexpr int kCaptionStands = 40;
constexpr int kCaptionSpeed = 32;
constexpr int kTriangleLead = 320;

// Triangle overhang beyond the screen's edges, in virtual pixels.
constexpr float kOverhang = 128;
constexpr float kOverhangLeft = 124;
constexpr float kOverhangRight = 132;
constexpr float kTriangleAlpha = 0.75f;

// The caption: scale, and the lines' distance from the screen's middle row and their
// positions across the screen as fractions of its width.
constexpr float kCaptionScale = 2;
constexpr float kLineGap = 36;
constexpr float kFirstLineAcross = 0.35f;
constexpr float kSecondLineAcross = 0.65f;

// Schedule, by update: music stops, jingle, back to the menu (game mode 1).
constexpr int kMusicStopAt = 60;
constexpr int kJingleAt = 70;
constexpr int kMenuAt = 90;
constexpr int kJingleSound = 96;
constexpr int kModeGoToMenu = 1;

// ---------------------------------------------------------------------------
// Internal helpers
// ---------------------------------------------------------------------------

// The two caption lines of a reason.
void caption_of(int reason, const char*& first, const char*& second) {
  switch (reason) {
    case 1:
      first = "Level", second = "Complete";
      break;
    case 2:
      first = "Quit", second = "Game";
      break;
    case 3:
      first = "You Got", second = "Cuddled";
      break;
    case 4:
      first = "Out Of", second = "Time";
      break;
    case 5:
      first = "!Well", second = "Done!";
      break;
    default:
      first = "Game", second = "Over";
      break;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Public functions
// ---------------------------------------------------------------------------

// One frame of the banner; the schedule acts on exact counter values, so each event
// happens once per banner.
int qv_kesp_GameOver() {
  const float w = static_cast<float>(jscrw);
  const float h = static_cast<float>(jscrh);

  qv_kesp_ResetDraw();
  const int e = KESP_EndofGame + 1;
  KESP_EndofGame = e;
  const int m = e <= kTurnUpdate ? e - 1 : kLastUpdate - e;

  // s: the caption's distance from its place (negative while it flies in, 0 when it
  // stands); k: the triangles' distance from closed (-2240 at position 0, 0 from 35 on).
  int s = (m - kCaptionStands) * kCaptionSpeed;
  int k = 0;
  if (s > 0) {
    s = 0;
  } else {
    k = std::min(0, 2 * s + kTriangleLead);
  }

  // Two triangles split along the diagonal; the first comes in from the left, the
  // second from the right.
  const float kf = static_cast<float>(k);
  qv_kesp_Alpha(kTriangleAlpha);
  qv_kesp_SetCol(50, 50, 0);
  qv_kesp_Triangle(kf - kOverhangLeft, -kOverhang, w + kOverhangRight + kf, h + kOverhang,
                   kf - kOverhangLeft, h + kOverhang);
  qv_kesp_SetCol(50, 25, 0);
  qv_kesp_Triangle(-kOverhang - kf, -kOverhang, w + kOverhangRight - kf, -kOverhang,
                   w + kOverhangRight - kf, h + kOverhang);

  // The caption: the first line rises from below, the second drops from above.
  qv_kesp_ResetDraw();
  qv_kesp_SetCol(255, 255, 255, 1);
  qv_kesp_SetSize(kCaptionScale, kCaptionScale);
  if (KESP_Font != 0) {
    const char* first = nullptr;
    const char* second = nullptr;
    caption_of(KESP_EndReason, first, second);
    const float middle = static_cast<float>(jscrh / 2);
    const float sf = static_cast<float>(s);
    qv_kesp_Text(w * kFirstLineAcross, middle - sf - kLineGap, String(first), 1, 1, 0, 0);
    qv_kesp_Text(w * kSecondLineAcross, middle + sf + kLineGap, String(second), 1, 1, 0, 0);
  }

  if (e == kMusicStopAt) {
    qv_audio_StopMusic();
    KESP_MusicPlaying = 0;
  }
  if (e == kJingleAt) qv_kesp_PlaySFX(kJingleSound, 1, 1, 0);
  if (e == kMenuAt) KESP_GameMode = kModeGoToMenu;
  if (e > kLastUpdate) {
    KESP_EndofGame = 0;
    KESP_EndReason = 0;
  }
  return 0;
}
