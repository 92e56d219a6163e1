// The title screen and its menus: the sliding title art, page 1 with the main buttons
// (with or without the name button), page 2 with the scrolling round picker, the level
// totals and the online score board panel.
//
// Pages live in KESP_MenuPos[0] (1 main buttons, 2 round picker); KESP_MenuPos[5] is the
// page slide in virtual pixels (0..jscrw) and KESP_MenuPos[10] the intro timer (-64..140).
// The latch kdis[0] carries one menu action per press: every action sets all latches,
// and only a full release of the menu's inputs clears it. Sounds: 98 moves a selection,
// 99 chooses or steps back.

#include <cmath>  // sin, cos of the score board's wobble

#include "framework/app.h"     // qv_app_Millisecs
#include "game/my_game.h"      // c_MyGame
#include "runtime/runtime.h"   // qvError
#include "toolkit/controls.h"  // qv_kesp_PlayKey, qv_kesp_MouseIn, qv_kesp_MouseIn_Centered
#include "toolkit/draw.h"      // the pen and the drawing calls
#include "toolkit/settings.h"  // qv_kesp_MyName
#include "toolkit/sound.h"     // qv_kesp_PlaySFX
#include "toolkit/state.h"     // the toolkit's globals
#include "toolkit/text.h"      // qv_kesp_Text, qv_kesp_Right

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

namespace {

// Controls (qv_kesp_PlayKey slots) and devices.
constexpr int kUp = 0;
constexpr int kDown = 8;
constexpr int kConfirm = 10;
constexpr int kCancel = 11;
constexpr int kSkip = 12;
constexpr int kBack = 20;
constexpr int kAllDevices = -2;
constexpr int kKeyboardOnly = -3;

// Sound effects of the menus.
constexpr int kMoveSound = 98;
constexpr int kChooseSound = 99;

// Latches of kdis and mdis.
constexpr int kLatches = 50;

// Degrees to radians, in the single precision of the game's numbers.
constexpr float kDegToRad = 3.14159265f / 180.0f;

// ---------------------------------------------------------------------------
// Internal helpers
// ---------------------------------------------------------------------------

// True while a control of any device is not zero.
bool Held(int control) {
  return qv_kesp_PlayKey(control, kAllDevices) != 0;
}

// Sets all 50 key latches and all 50 pointer latches: one press acts once.
void LatchAll() {
  for (int i = 0; i < kLatches; ++i) {
    kdis[i] = 1;
    mdis[i] = 1;
  }
}

// Latch and the given sound, as every menu action does.
void Act(int sound) {
  LatchAll();
  qv_kesp_PlaySFX(sound);
}

// The larger of 0 and n - t, in pixels of the title's slide (8 per step).
int SlideOffset(int n, int t) {
  const int d = n - t;
  return (d > 0 ? d : 0) * 8;
}

}  // namespace

// ---------------------------------------------------------------------------
// Public functions
// ---------------------------------------------------------------------------

// The title screen, once per update in mode 0 with no overlay open.
int c_MyGame::p_MainMenu() {
  KESP_DrawStyle[15] = 0;
  KESP_DrawStyle[16] = 0;
  KESP_DrawStyle[17] = 0;
  KESP_DrawStyle[14] = 1;
  if (mdAll == 0) kdis[9] = 0;

  const int t = KESP_MenuPos[10];
  if (t <= 139) {
    const int next = t + 4;
    KESP_MenuPos[10] = next > 140 ? 140 : next;
  }

  // Title art: three parts slide in from above, the left and below.
  qv_kesp_ResetDraw();
  qv_kesp_SetSize(0.85f);
  const float cx = static_cast<float>(jscrw / 2);
  const float cy = static_cast<float>(jscrh / 2);
  qv_kesp_DrawImg(68, cx, cy - static_cast<float>(SlideOffset(140, t)), 0);
  qv_kesp_DrawImg(68, cx - static_cast<float>(SlideOffset(120, t)), cy, 2);
  qv_kesp_DrawImg(68, cx, cy + static_cast<float>(SlideOffset(100, t)), 1);

  qv_kesp_ResetDraw();
  if (KESP_MenuPos[0] == 2) {
    const int r = p_Menu_TooMany(100);
    if (r >= 0) {
      KESP_GameType = r;
      KESP_GameMode = 11;
      KeyPadMouse = 1;
      for (int k = 10; k <= 13; ++k) {
        if (qv_kesp_PlayKey(k, kKeyboardOnly) != 0) KeyPadMouse = 0;
      }
      if (mdAll > 0) KeyPadMouse = 2;
    }
  }

  // Two triangles split the screen along its diagonal and part sideways with the slide.
  qv_kesp_ResetDraw();
  const int o = static_cast<int>(-2.0f * static_cast<float>(KESP_MenuPos[5]));
  const float w = static_cast<float>(jscrw);
  const float h = static_cast<float>(jscrh);
  const float of = static_cast<float>(o);
  qv_kesp_SetCol(100, 100, 0, 0.75f);
  qv_kesp_Triangle(of - 124, -128, w + of + 132, h + 128, of - 124, h + 128);
  qv_kesp_SetCol(100, 50, 0);
  qv_kesp_Triangle(-128 - of, -128, w + 132 - of, -128, w + 132 - of, h + 128);

  qv_kesp_ResetDraw();
  if (KESP_MenuPos[0] == 1) {
    if (KESP_AllowName == 0) {
      p_Menu_A();
    } else if (KESP_AllowName == 1) {
      p_Menu_A_Plus();
    }
    KESP_MenuPos[5] = static_cast<int>(static_cast<float>(KESP_MenuPos[5]) - 32);
  }
  if (KESP_MenuPos[5] < 0) KESP_MenuPos[5] = 0;
  if (KESP_MenuPos[5] > jscrw) KESP_MenuPos[5] = jscrw;

  // Logo.
  qv_kesp_ResetDraw();
  const int d = 100 - t > 0 ? 100 - t : 0;
  if (KESP_Orientation == 0) {
    qv_kesp_SetSize(0.4f);
    qv_kesp_DrawImg(69, cx, static_cast<float>((16 - d) * 8), 0);
  } else {
    qv_kesp_SetSize(0.35f);
    qv_kesp_DrawImg(69, cx, static_cast<float>((20 - d) * 8), 0);
  }

  qv_kesp_SetSize(1);
  qv_kesp_DrawImg(90, w - 64, 48, 10);

  // Level totals.
  const float ty = h * 0.65f;
  qv_kesp_SetSize(0.5f);
  qv_kesp_Text(w - 64, ty - 32, String("Levels"), 1, 1, 0, 0);
  qv_kesp_Text(w - 64, ty + 32, String("Complete"), 1, 1, 0, 0);
  qv_kesp_SetSize(0.75f);
  qv_kesp_Text(w - 64, ty, String(KESP_Score[20]), 1, 1, 0, 0);

  m_Draw_Scoreboardb(static_cast<float>(3 * jscrw + o + 64), static_cast<float>(jscrh - 190), 0);
  return 0;
}

// Draws one menu button; true when a pointer is down inside its caption's box.
bool c_MyGame::p_TBut(float x, float y, String caption, int selected, int h) {
  int e = 0;
  if (selected == 0) {
    e = qv_kesp_Text(x, y, caption, 0, 1, 0, 0);
  } else if (selected == 1) {
    e = qv_kesp_Text(x, y, String("> ") + caption, 0, 1, 0, 0);
  }
  return qv_kesp_MouseIn(x, y - static_cast<float>((h - 8) / 2), static_cast<float>(e) - x,
                         static_cast<float>(h - 8)) != 0;
}

namespace {

// What a main-page row does.
enum class MenuAction { kStart, kName, kOptions, kCredits, kQuit };

// One main-page row.
struct MenuRow {
  String caption;
  MenuAction action;
};

// The shared scheme of both main pages: rows drawn from y0 by step, selection by pointer
// and up/down, confirm, release, then at most one action per update.
void RunMainPage(c_MyGame* game, const MenuRow* rows, int count, int y0, int step) {
  bool hits[8] = {};
  const float x = static_cast<float>(jscrw) * 0.25f;
  for (int k = 0; k < count; ++k) {
    hits[k] = game->p_TBut(x, static_cast<float>(y0 + k * step), rows[k].caption,
                           KESP_MenuPos[1] == k ? 1 : 0, step);
  }

  // A pointer on a row that is not selected selects it (first hit in row order); a
  // pointer on the selected row keeps its hit as an activation.
  for (int k = 0; k < count; ++k) {
    if (hits[k] && KESP_MenuPos[1] != k) {
      if (kdis[0] == 0) {
        KESP_MenuPos[1] = k;
        Act(kMoveSound);
      }
      break;
    }
  }

  const int last = count - 1;
  if (Held(kUp) && KESP_MenuPos[1] >= 1 && kdis[0] == 0) {
    KESP_MenuPos[1] = KESP_MenuPos[1] - 1;
    Act(kMoveSound);
  }
  if (Held(kDown) && KESP_MenuPos[1] < last && kdis[0] == 0) {
    KESP_MenuPos[1] = KESP_MenuPos[1] + 1;
    Act(kMoveSound);
  }

  if (Held(kConfirm) && KESP_MenuPos[1] >= 0 && KESP_MenuPos[1] < count) {
    hits[KESP_MenuPos[1]] = true;
  }

  if (mdAll == 0 && !Held(kUp) && !Held(kDown) && !Held(kConfirm) && !Held(kCancel)) {
    kdis[0] = 0;
  }

  for (int k = 0; k < count; ++k) {
    if (!hits[k] || kdis[0] != 0) continue;
    Act(kChooseSound);
    switch (rows[k].action) {
      case MenuAction::kStart:
        KESP_MenuPos[0] = 2;
        KESP_MenuPos[3] = 1;
        break;
      case MenuAction::kName:
        KESP_OptCred = 3;
        KESP_MenuPos[47] = 0;
        break;
      case MenuAction::kOptions:
        KESP_OptCred = 1;
        KESP_MenuPos[47] = 128;
        break;
      case MenuAction::kCredits:
        KESP_OptCred = 2;
        break;
      case MenuAction::kQuit:
        qvError(String());
        break;
    }
  }
}

}  // namespace

// Main buttons without the name button: scale 1, rows 48 apart.
int c_MyGame::p_Menu_A() {
  const MenuRow rows[] = {{String("Start Game"), MenuAction::kStart},
                          {String("Options"), MenuAction::kOptions},
                          {String("Credits"), MenuAction::kCredits},
                          {String("Quit"), MenuAction::kQuit}};
  const int count = HasQuit == 1 ? 4 : 3;
  RunMainPage(this, rows, count, HasQuit == 1 ? jscrh - 192 : jscrh - 144, 48);
  return 0;
}

// Main buttons with the name button: scale 0.75, rows 40 apart.
int c_MyGame::p_Menu_A_Plus() {
  qv_kesp_SetSize(0.75f);
  const MenuRow rows[] = {{String("Start Game"), MenuAction::kStart},
                          {String("Name - ") + qv_kesp_MyName(), MenuAction::kName},
                          {String("Options"), MenuAction::kOptions},
                          {String("Credits"), MenuAction::kCredits},
                          {String("Quit"), MenuAction::kQuit}};
  const int count = HasQuit == 1 ? 5 : 4;
  RunMainPage(this, rows, count, HasQuit == 1 ? jscrh - 200 : jscrh - 160, 40);
  return 0;
}

// The round picker over n entries (n at least 5): a window of five rows around the
// selection, key repeat on up and down, wrap at both ends, taps, and a back button.
// Returns the chosen entry 1..n, or -1.
int c_MyGame::p_Menu_TooMany(int n) {
  KESP_Levels = n;
  KESP_Set[3] = KESP_MenuPos[2];
  KESP_MenuPos[5] = static_cast<int>(static_cast<float>(KESP_MenuPos[5]) + 32);
  qv_kesp_ResetDraw();
  int r = -1;

  int first = KESP_MenuPos[2] - 2;
  if (first > n - 5) first = n - 5;
  if (first < 0) first = 0;
  const int top = static_cast<int>(static_cast<float>(jscrh) - 239.2f);
  const float left = static_cast<float>(jscrw) * 0.25f;
  const int leftInt = static_cast<int>(left);
  for (int k = 0; k < 5; ++k) {
    const int i = first + k;
    const int y = top + 52 * k;
    const float fy = static_cast<float>(y);
    qv_kesp_DrawImg(20, left + 240, fy, KESP_Score[20 * (i + 1) + 20]);

    const String label = qv_kesp_Right(String("00") + String(i), 2);
    const bool selected = i == KESP_MenuPos[2];
    const int e = qv_kesp_Text(static_cast<float>(leftInt), fy,
                               selected ? String("> ") + label : label, 0, 1, 0, 0);

    bool touched = false;
    for (int f = 0; f < 10; ++f) {
      const float tx = KESP_Touch[10 * f + 1];
      const float ty = KESP_Touch[10 * f + 2];
      if (KESP_Touch[10 * f] == 1 && tx >= static_cast<float>(leftInt) &&
          tx <= static_cast<float>(e) && ty >= fy - 22 && ty <= fy + 22) {
        touched = true;
      }
    }

    if (selected) {
      if ((Held(kConfirm) && kdis[0] == 0) || touched) {
        if (kdis[0] == 0) {
          r = i + 1;
          Act(kChooseSound);
        }
      }
    } else if (touched && kdis[0] == 0) {
      // A first tap selects, a second tap on the selected entry chooses.
      KESP_MenuPos[2] = i;
      Act(kMoveSound);
    }
  }

  // Key repeat: the first step on the press, then after 30, 20 and 10 updates, then
  // every 4 updates while the key stays held.
  float& countdown = plr[8];
  float& delay = plr[9];
  countdown = static_cast<float>(static_cast<int>(countdown - 1));
  const bool up = Held(kUp);
  const bool down = Held(kDown);
  bool step = false;
  if (!up && !down) {
    delay = 30;
    countdown = 0;
  } else if (countdown < 0) {
    countdown = 0;
    step = true;
  } else if (countdown == 0) {
    step = true;
  }
  if (step) {
    // Widened: a selection restored from a saved state may be the largest int, and its
    // step past n must wrap to 0 below, not overflow.
    const long long next = static_cast<long long>(KESP_MenuPos[2]) + (up ? -1 : 1);
    KESP_MenuPos[2] = next >= n ? n : static_cast<int>(next);
    countdown = delay;
    delay = delay - 10;
    qv_kesp_PlaySFX(kMoveSound);
  }
  if (delay < 4) delay = 4;

  if (KESP_MenuPos[2] < 0) KESP_MenuPos[2] = n - 1;
  if (KESP_MenuPos[2] >= n) KESP_MenuPos[2] = 0;

  // Back to the main page.
  qv_kesp_ResetDraw();
  qv_kesp_Alpha(0.75f);
  qv_kesp_DrawImg(90, 64, 64, 11);
  const float bw = KESP_ImgW[90];
  const bool back =
      qv_kesp_MouseIn_Centered(64, 64, bw * KESP_DrawStyle[4], bw * KESP_DrawStyle[5]) != 0 ||
      Held(kCancel) || Held(kSkip) || Held(kBack);
  if (back && kdis[0] == 0) {
    LatchAll();
    KESP_MenuPos[0] = 1;
    qv_kesp_PlaySFX(kChooseSound);
  }

  if (mdAll == 0 && !Held(kUp) && !Held(kDown) && !Held(kConfirm) && !Held(kCancel) &&
      !Held(kSkip) && !Held(kBack)) {
    kdis[0] = 0;
  }
  return r;
}

// Draws the online score board panel; only in mode 0 and while the board holds a reply.
int c_MyGame::m_Draw_Scoreboardb(float x, float y, int mode) {
  if (KESP_OnlineBoard != 1 || mode != 0) return 0;
  qv_kesp_ResetDraw();
  const float b = static_cast<float>(jscrw) - x;
  qv_kesp_SetSize(-1, 1);
  qv_kesp_DrawImg(82, b, y, 0);

  const int ms = qv_app_Millisecs();
  const bool fives = (ms / 5000) % 2 != 0;
  const int base = fives ? 40 : 20;
  const int mine = fives ? KESP_Score[21] : KESP_Score[20];
  const int top = static_cast<int>(y - 104);
  qv_kesp_SetSize(0.45f);
  qv_kesp_Text(b + 48, static_cast<float>(top), String(fives ? "5's Complete" : "Most Levels"), 1,
               1, 0, 0);

  for (int k = 0; k < 5; ++k) {
    const int e = base + k;
    const float row = static_cast<float>(top + 30 + 38 * k);
    float rx = b + 56;
    float offset = 0;
    if (KESP_OnScore[e] == mine) {
      // The player's own rows wobble.
      rx = b + 56 + 3 * std::sin(static_cast<float>(ms) / 3 * kDegToRad);
      offset = -std::cos(static_cast<float>(ms) / 4.5f * kDegToRad);
    }
    qv_kesp_Text(rx - 50, row + offset, KESP_OnName[e], 0, 1, 0, 0);
    const String score = qv_kesp_Right(String("            ") + String(KESP_OnScore[e]), 8);
    qv_kesp_Text(rx, row + 16 + offset, score, 1, 1, 0, 0);
  }
  return 0;
}
