// The asset loading screen: one asset per update, driven by the stage counter KESP_Loader
// (1 at start, 2 to 71 while loading, 0 afterwards), behind a plain background, the
// toolkit's logo assembling itself from 1024 falling tiles, and a "Loading" caption.
//
// Stages without an asset give the logo animation time; loading takes 71 updates. A
// missing file leaves its slot empty and loading goes on.

#include "game/my_game.h"     // c_MyGame
#include "toolkit/draw.h"     // qv_kesp_ResetDraw, qv_kesp_SetCol, qv_kesp_Rect, ...
#include "toolkit/loaders.h"  // qv_kesp_LoadImg, qv_kesp_LoadFont
#include "toolkit/sound.h"    // qv_kesp_LoadSFX, qv_kesp_PlaySFX
#include "toolkit/state.h"    // KESP_Loader, KESP_Set, KESP_MenuPos, jscrw, jscrh
#include "toolkit/text.h"     // qv_kesp_Text, qv_kesp_rstr

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

namespace {

// The stage at which loading is over.
constexpr int kLastStage = 71;
// The logo is cut into a 32 by 32 grid of tiles.
constexpr int kLogoTiles = 32;

// ---------------------------------------------------------------------------
// Internal helpers
// ---------------------------------------------------------------------------

// Loads the asset of one stage; stages without a row load nothing.
void RunStage(int stage) {
  switch (stage) {
    case 1:
      KESP_Set[100] = 1;
      qv_kesp_LoadFont(99, String("bandwidth"));
      qv_kesp_LoadSFX(96);
      break;
    case 2:
      qv_kesp_LoadImg(95, String("KESPLogo"), 32, 32, 1024);
      qv_kesp_LoadSFX(96);
      break;
    case 5:
      qv_kesp_PlaySFX(96);
      break;
    case 30:
      qv_kesp_LoadImg(96, String("KESPLogo"), 1024, 1024, 1);
      qv_kesp_LoadSFX(98);
      break;
    case 31:
      qv_kesp_LoadImg(70, String("part-shapefull"), 32, 32, 16);
      qv_kesp_LoadSFX(99);
      break;
    case 32:
      qv_kesp_LoadImg(71, String("parts_shape"), 32, 32, 16);
      qv_kesp_LoadSFX(99);
      break;
    case 33:
      qv_kesp_LoadImg(72, String("parts_smoke"), 32, 32, 16);
      qv_kesp_LoadSFX(99);
      break;
    case 34:
      qv_kesp_LoadImg(73, String("parts_cluster"), 32, 32, 16);
      qv_kesp_LoadSFX(99);
      break;
    case 35:
      qv_kesp_LoadImg(74, String("parts_stars"), 32, 32, 16);
      break;
    case 36:
      qv_kesp_LoadImg(80, String("Buttons"), 64, 64, 16);
      break;
    case 37:
      qv_kesp_LoadImg(90, String("icons"), 128, 128, 16);
      break;
    case 38:
      qv_kesp_LoadImg(91, String("circle"), 256, 256, 4);
      break;
    case 39:
      qv_kesp_LoadImg(69, String("logo"), 1024, 512, 1);
      break;
    case 40:
      qv_kesp_LoadImg(68, String("menu"), 1024, 1024, 4);
      break;
    case 41:
      qv_kesp_LoadImg(81, String("options"), 68, 68, 49);
      break;
    case 42:
      qv_kesp_LoadImg(82, String("scoreboard"), 256, 256, 1);
      break;
    case 43:
      qv_kesp_LoadImg(2, String("bandy"), 36, 36, 49);
      break;
    case 44:
      qv_kesp_LoadImg(3, String("trail"), 32, 512, 16);
      break;
    case 54:
      qv_kesp_LoadImg(20, String("menubar"), 512, 64, 8);
      break;
    case kLastStage:
      KESP_Loader = 0;
      break;
    default:
      if (stage >= 45 && stage <= 53) {
        // The nine tile sets, slots 11 to 19.
        const int k = stage - 45;
        qv_kesp_LoadImg(11 + k, String("gfx") + String(k + 1), 36, 36, 49);
      } else if (stage >= 55 && stage <= 61) {
        qv_kesp_LoadSFX(1 + (stage - 55));
      }
      break;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Public functions
// ---------------------------------------------------------------------------

// One stage of loading and one frame of the loading screen.
int c_MyGame::p_LoadScreen() {
  RunStage(KESP_Loader);
  if (KESP_Loader > 0) {
    KESP_Loader = KESP_Loader + 1;
    // The title screen's intro starts from here.
    KESP_MenuPos[10] = -64;
  }

  qv_kesp_ResetDraw();
  qv_kesp_SetCol(180, 160, 120);
  qv_kesp_Rect(-128, -128, static_cast<float>(jscrw + 256), static_cast<float>(jscrh + 256));
  qv_kesp_ResetDraw();

  if (KESP_Loader > 2) {
    // Each tile falls from above into its place, bottom rows and left columns first;
    // from counter 33 on every tile stands (d is 0).
    qv_kesp_SetSize(0.5f, 0.5f);
    const float cx = static_cast<float>(jscrw / 2) - 239.85f;
    const float cy = static_cast<float>(jscrh / 2) - 239.85f;
    const float counter = static_cast<float>(KESP_Loader);
    for (int j = 0; j < kLogoTiles; ++j) {
      for (int i = 0; i < kLogoTiles; ++i) {
        float d = 30.0f - (static_cast<float>(i) - 0.3f * static_cast<float>(j)) * 0.25f - counter;
        if (d < 0) d = 0;
        const float x = cx + 15.99f * static_cast<float>(j);
        const float y = cy + 15.99f * static_cast<float>(i) - 5.0f * d * d;
        qv_kesp_DrawImg(95, x, y, j + kLogoTiles * i);
      }
    }
  }

  qv_kesp_ResetDraw();
  const int p = KESP_Loader % 4 + 1;
  const String dots = qv_kesp_rstr(String(), p, String("."));
  qv_kesp_Text(static_cast<float>(jscrw / 2), static_cast<float>(jscrh - 64),
               dots + String("Loading") + dots, 1, 1, 0, 0);
  return 0;
}
