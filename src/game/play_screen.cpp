// The play screen: one call per update while in game. It draws the board, the pads with
// their beams, the player and the crates; tests for the win; lets the player walk, shove
// and undo; eases the slides; draws the moves, the level number, the round's progress,
// the skip and undo hints; and runs the level-complete sequence, which builds the next
// level of the round or, after the fifth, raises the end-of-game banner.
//
// The model's state (board in `grid`, crates and player in `plr`) is laid out in
// level_model.cpp. Entries only this screen uses: plr[50] levels completed in this play,
// 57 level complete, 58 sticky-tile sound latch, 106 push pose, 107 walk phase (frames 0
// to 2 of a facing row), 113 footstep latch, 300..303 can-shove flags up, right, down,
// left. A pad's latch (grid layer 7) is 2 while a resting crate covers it and counts
// down by one per frame otherwise, so 1 means "covered in the last frame, no longer".
//
// Slides: a moved object's offset starts at minus its step (±1 cell) and eases back to 0,
// 0.05 cell per frame for crates (20 frames a cell) and 0.1 for the walking player
// (10 frames), 0.05 while the push pose is on. Shoves and walking start only from rest.

#include <cmath>  // std::floor, std::sin, std::fabs

#include "framework/app.h"      // qv_app_Millisecs
#include "framework/audio.h"    // qv_audio_StopMusic
#include "game/board_layout.h"  // the grid and plr layout
#include "game/level_rules.h"   // DirDx, DirDy, kTile* codes
#include "game/my_game.h"       // c_MyGame
#include "runtime/numbers.h"    // qv_random_Rnd: pitch of the pad sounds
#include "toolkit/controls.h"   // qv_kesp_PlayKey
#include "toolkit/draw.h"       // qv_kesp_DrawImg, qv_kesp_ResetDraw, pen setters
#include "toolkit/sound.h"      // qv_kesp_PlaySFX
#include "toolkit/state.h"      // grid, plr, kdis, KESP_* globals, jscrw, jscrh
#include "toolkit/text.h"       // qv_kesp_Text, qv_kesp_Right

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

namespace {

using namespace board;

// A cell on the virtual screen, in pixels.
constexpr float kCellWidth = 32;
constexpr float kCellHeight = 24;

// Controls (qv_kesp_PlayKey slots), asked of all devices together.
constexpr int kAllDevices = -2;
constexpr int kControlShove = 10;
constexpr int kControlSkip = 12;
constexpr int kControlUndo = 13;
// The control of each direction, indexed by direction - 1 (up, right, down, left).
constexpr int kDirectionControl[4] = {0, 5, 8, 3};

// Image slots: the player (7 frames per facing row), the pad beam, the progress bar.
constexpr int kImagePlayer = 2;
constexpr int kImageBeam = 3;
constexpr int kImageProgress = 20;
constexpr int kFramesPerFacing = 7;
constexpr int kPushFrames = 3;    // added to the walk frame in the push pose
constexpr int kStickyFrame = 28;  // the player held by a sticky tile
constexpr int kCheerFrame = 6;    // the player's frame in each row while a level ends
constexpr int kCrateFrame = 5;    // after the colour base of the tile set
constexpr float kBeamRise = 240;  // the beam's frame is centred this far above the pad
constexpr float kPlayerRise = 8;  // the player stands this far above its cell's centre

// Sounds.
constexpr int kSoundPadReleased = 2;
constexpr int kSoundPadCovered = 3;
constexpr int kSoundSticky = 4;
constexpr int kSoundFootstep = 5;

// Pad latch values: covered this frame; covered in the last frame and no longer.
constexpr float kLatchCovered = 2;
constexpr float kLatchJustReleased = 1;

// Hint state: normal, held by a sticky tile, out of moves.
constexpr int kHintNone = 0;
constexpr int kHintSticky = 1;
constexpr int kHintNoMoves = 2;

// Slides, in cells per frame.
constexpr float kEaseStep = 0.05f;
constexpr float kWalkPhaseStep = 0.2f;

// Blinks show their large form in the first half of every period, in milliseconds.
constexpr int kBlinkPeriod = 600;
constexpr int kBlinkOn = 300;

// The level-complete sequence: captions meet at frame 30 and leave after frame 120.
constexpr int kCaptionMeetFrame = 30;
constexpr int kCaptionSlideSpeed = 16;
constexpr int kCaptionLastFrame = 120;
constexpr int kLastLevelInRound = 4;
constexpr int kEndReasonRoundDone = 5;

constexpr float kDegreesToRadians = 0.017453292f;

// ---------------------------------------------------------------------------
// Internal helpers
// ---------------------------------------------------------------------------

// Tile code of the cell under the player. A player off the board (the start search's
// fallback column -1) stands on floor, so no read falls outside the board's cells.
int TileUnderPlayer() {
  const float px = plr[kPlayerColumn];
  const float py = plr[kPlayerRow];
  if (px < 0 || px > plr[kHighestColumn] || py < 0 || py > plr[kHighestRow]) return kTileFloor;
  return static_cast<int>(grid[GridIndex(static_cast<int>(px), static_cast<int>(py), kLayerTile)]);
}

// True when a crate slot stands at (x, y), compared exactly.
bool CrateStandsAt(float x, float y) {
  for (int k = 0; k < kCrates; ++k) {
    if (plr[CrateIndex(k, kCrateColumn)] == x && plr[CrateIndex(k, kCrateRow)] == y) return true;
  }
  return false;
}

// Eases plr[i] one step toward 0 without overshooting; true when it was not 0.
bool EaseTowardZero(int i, float step) {
  const float v = plr[i];
  if (v > 0) {
    plr[i] = v - step < 0 ? 0 : v - step;
  } else if (v < 0) {
    plr[i] = v + step > 0 ? 0 : v + step;
  }
  return v != 0;
}

// Plays one of the pad sounds at a pitch drawn from the shared generator.
void PlayPadSound(int slot) {
  const float u = qv_random_Rnd();
  qv_kesp_PlaySFX(slot, 0.8f + 0.4f * u);
}

// True when a control of any device is held.
bool Held(int control) {
  return qv_kesp_PlayKey(control, kAllDevices) != 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Public functions
// ---------------------------------------------------------------------------

// One update of the play screen.
int c_MyGame::p_Game() {
  KESP_DrawStyle[15] = 0;
  KESP_DrawStyle[16] = 0;
  KESP_DrawStyle[17] = 0;
  KESP_DrawStyle[14] = 1;
  qv_kesp_ResetDraw();

  const int millis = qv_app_Millisecs();
  const bool blink_on = millis % kBlinkPeriod < kBlinkOn;
  const float x0 = static_cast<float>(jscrw / 2) - 16 * plr[kHighestColumn];
  const float y0 = static_cast<float>(jscrh / 2) - 12 * plr[kHighestRow];
  const bool tiles_drawn = m_tileSet >= 1 && m_tileSet <= 99;
  bool won = true;
  int hint = kHintNone;

  // Board pass, top row first. Objects are drawn after their row's tiles; one sliding up
  // out of the row below is drawn again after that row, so the lower row's tiles do not
  // cover it.
  const int rows = static_cast<int>(plr[kHighestRow]);
  const int columns = static_cast<int>(plr[kHighestColumn]);
  for (int y = 0; y <= rows; ++y) {
    for (int x = 0; x <= columns; ++x) {
      const float px =
          (static_cast<float>(x) + grid[GridIndex(x, y, kLayerOffsetX)]) * kCellWidth + x0;
      const float py =
          (static_cast<float>(y) + grid[GridIndex(x, y, kLayerOffsetY)]) * kCellHeight + y0;
      const int tile = static_cast<int>(grid[GridIndex(x, y, kLayerTile)]);
      if (tiles_drawn) qv_kesp_DrawImg(m_tileSet, px, py, m_colourBase + tile);
      if (tile != kTilePad) continue;

      float& latch = grid[GridIndex(x, y, kLayerPadLatch)];
      latch -= 1;
      bool covered = false;
      for (int k = 0; k < kCrates; ++k) {
        if (plr[CrateIndex(k, kCrateColumn)] != static_cast<float>(x) ||
            plr[CrateIndex(k, kCrateRow)] != static_cast<float>(y) ||
            plr[CrateIndex(k, kCrateOffsetX)] != 0 || plr[CrateIndex(k, kCrateOffsetY)] != 0) {
          continue;
        }
        covered = true;
        if (latch < 1) {
          latch = kLatchCovered;
          PlayPadSound(kSoundPadCovered);
        }
        latch = kLatchCovered;
        qv_kesp_Alpha(0.25f);
        qv_kesp_DrawImg(kImageBeam, px, py - kBeamRise, 0);
        qv_kesp_Alpha(0.8f);
        qv_kesp_DrawImg(kImageBeam, px, py - kBeamRise, 1);
        qv_kesp_Alpha(1);
      }
      if (latch == kLatchJustReleased) {
        latch = 0;
        PlayPadSound(kSoundPadReleased);
      }
      if (!covered) won = false;
    }

    const float fy = static_cast<float>(y);
    if (plr[kPlayerRow] == fy || (plr[kPlayerRow] == fy - 1 && plr[kPlayerOffsetY] > 0)) {
      int frame = static_cast<int>(std::floor(plr[kWalkPhase]) +
                                   static_cast<float>(kFramesPerFacing) * plr[kPlayerFacing]);
      if (plr[kPushPose] == 1 || qv_kesp_PlayKey(kControlShove, kAllDevices) > 0) {
        frame += kPushFrames;
      }
      if (TileUnderPlayer() == kTileSticky && plr[kPlayerOffsetX] == 0 &&
          plr[kPlayerOffsetY] == 0) {
        if (plr[kStickyLatch] == 0) {
          plr[kStickyLatch] = 1;
          qv_kesp_PlaySFX(kSoundSticky);
        }
        hint = kHintSticky;
        frame = kStickyFrame;
      }
      float sy = (plr[kPlayerRow] + plr[kPlayerOffsetY]) * kCellHeight + y0;
      if (plr[kComplete] != 0) {
        // The player hops and cheers while the level-complete captions run.
        sy -= std::fabs(6 * std::sin(static_cast<float>(millis) * 0.5f * kDegreesToRadians));
        frame = ((millis / 80) % 4) * kFramesPerFacing + kCheerFrame;
      }
      qv_kesp_DrawImg(kImagePlayer, (plr[kPlayerColumn] + plr[kPlayerOffsetX]) * kCellWidth + x0,
                      sy - kPlayerRise, frame);
    }

    for (int k = 0; k < kCrates; ++k) {
      if (plr[CrateIndex(k, kCratePresent)] != 1) continue;
      const float row = plr[CrateIndex(k, kCrateRow)];
      if (row != fy && !(row == fy - 1 && plr[CrateIndex(k, kCrateOffsetY)] > 0)) continue;
      if (!tiles_drawn) continue;
      qv_kesp_DrawImg(
          m_tileSet,
          (plr[CrateIndex(k, kCrateColumn)] + plr[CrateIndex(k, kCrateOffsetX)]) * kCellWidth + x0,
          (row + plr[CrateIndex(k, kCrateOffsetY)]) * kCellHeight + y0, m_colourBase + kCrateFrame);
    }
  }

  // Walking, from rest only: one step a frame, in the order up, right, down, left. A
  // sticky tile holds the player; walking spends no move but needs one left.
  if (plr[kPlayerOffsetX] == 0 && plr[kPlayerOffsetY] == 0) {
    bool free[4];
    for (int d = kDirUp; d <= kDirLeft; ++d) {
      const float nx = plr[kPlayerColumn] + static_cast<float>(DirDx(d));
      const float ny = plr[kPlayerRow] + static_cast<float>(DirDy(d));
      free[d - 1] =
          !p_isSolid(static_cast<int>(nx), static_cast<int>(ny)) && !CrateStandsAt(nx, ny);
    }
    if (!won && TileUnderPlayer() != kTileSticky && plr[kMovesLeft] > 0) {
      for (int d = kDirUp; d <= kDirLeft; ++d) {
        if (!Held(kDirectionControl[d - 1]) || !free[d - 1]) continue;
        if (plr[kPlayerOffsetX] != 0 || plr[kPlayerOffsetY] != 0) continue;
        plr[kPlayerColumn] += static_cast<float>(DirDx(d));
        plr[kPlayerRow] += static_cast<float>(DirDy(d));
        if (DirDx(d) != 0) plr[kPlayerOffsetX] = static_cast<float>(-DirDx(d));
        if (DirDy(d) != 0) plr[kPlayerOffsetY] = static_cast<float>(-DirDy(d));
        plr[kPlayerFacing] = static_cast<float>(d - 1);
        plr[kPushPose] = 0;
      }
    }
  }
  if (plr[kPlayerOffsetX] == 0 && plr[kPlayerOffsetY] == 0) {
    plr[kWalkPhase] = 0;
    plr[kPushPose] = 0;
  } else {
    // A moving player shows frames 1 and 2 of its row in turn.
    plr[kWalkPhase] += kWalkPhaseStep;
    if (plr[kPushPose] == 0) plr[kWalkPhase] += kWalkPhaseStep;
    if (plr[kWalkPhase] >= 3) plr[kWalkPhase] -= 2;
  }

  // Easing. The walking player slides twice as fast as a pushed crate; a crate still
  // sliding puts the player in the push pose, so it keeps pace with the crates.
  bool moving = false;
  for (int i : {kPlayerOffsetX, kPlayerOffsetY}) {
    if (EaseTowardZero(i, kEaseStep)) moving = true;
    if (plr[kPushPose] == 0) EaseTowardZero(i, kEaseStep);
  }
  for (int k = 0; k < kCrates; ++k) {
    for (int field : {kCrateOffsetX, kCrateOffsetY}) {
      if (EaseTowardZero(CrateIndex(k, field), kEaseStep)) {
        moving = true;
        plr[kPushPose] = 1;
      }
    }
  }

  // Shove, only when everything rests: at most one per frame, so a held shove repeats
  // once the slides have ended.
  if (!moving) {
    SetCanMoveFlags();
    for (int d = kDirUp; d <= kDirLeft; ++d) plr[kCanShove + d - 1] = 0;
    for (int k = 0; k < kCrates; ++k) {
      for (int d = kDirUp; d <= kDirLeft; ++d) {
        if (plr[CrateIndex(k, kCrateColumn)] == plr[kPlayerColumn] + static_cast<float>(DirDx(d)) &&
            plr[CrateIndex(k, kCrateRow)] == plr[kPlayerRow] + static_cast<float>(DirDy(d)) &&
            plr[CrateIndex(k, kCrateCanMove + d - 1)] == 1) {
          plr[kCanShove + d - 1] = 1;
        }
      }
    }
    if (!won && Held(kControlShove) && plr[kMovesLeft] > 0) {
      for (int d = kDirUp; d <= kDirLeft; ++d) {
        if (!Held(kDirectionControl[d - 1]) || plr[kCanShove + d - 1] != 1) continue;
        plr[kMovesLeft] -= 1;
        p_Move(d);
        plr[kPlayerFacing] = static_cast<float>(d - 1);
        break;
      }
    }
  }

  // Moves left, and the level's table index.
  const int moves = static_cast<int>(plr[kMovesLeft]);
  qv_kesp_ResetDraw();
  int shown = moves;
  if (moves <= 0) {
    hint = kHintNoMoves;
    shown = 0;
  }
  if (KESP_ScreenshotMode == 0) {
    qv_kesp_SetCol(180, 255, 180);
    qv_kesp_Alpha(0.6f);
    qv_kesp_SetSize(moves <= 0 && blink_on && !won ? 1.5f : 1.0f);
    qv_kesp_Text(static_cast<float>(jscrw - 64), static_cast<float>(jscrh - 48), String(shown), 1,
                 1, 0, 0);
    qv_kesp_SetCol(255, 180, 180);
    qv_kesp_Alpha(0.6f);
    qv_kesp_SetSize(hint == kHintNoMoves && blink_on && !won ? 1.0f : 0.5f);
    qv_kesp_Text(static_cast<float>(jscrw - 64), static_cast<float>(jscrh - 24), String("Moves"), 1,
                 1, 0, 0);
    const int index =
        static_cast<int>(plr[kLevelInRound] + static_cast<float>(5 * KESP_GameType - 5));
    qv_kesp_SetCol(100, 180, 255);
    qv_kesp_Alpha(0.6f);
    qv_kesp_SetSize(0.3f);
    qv_kesp_Text(static_cast<float>(jscrw - 32), 16,
                 qv_kesp_Right(String("000") + String(index), 3), 1, 1, 0, 0);
  }

  if (!Held(kControlSkip)) kdis[kControlSkip] = 0;

  const int block = 20 * KESP_GameType + 20;
  if (won) {
    // Level complete. Entry [0] of the round block holds the levels reached; a replay
    // never lowers it below the round's best as it stood when the round started.
    plr[kLevelsDone] = plr[kLevelInRound] + 1;
    const int reached = static_cast<int>(plr[kLevelsDone]);
    KESP_Score[block] = reached > m_bestAtStart[0] ? reached : m_bestAtStart[0];

    plr[kComplete] = 1;
    plr[kCompleteFrames] += 1;
    const int f = static_cast<int>(plr[kCompleteFrames]);
    const int slide = (f - kCaptionMeetFrame) * kCaptionSlideSpeed < 0
                          ? (f - kCaptionMeetFrame) * kCaptionSlideSpeed
                          : 0;
    qv_kesp_SetSize(1.5f);
    qv_audio_StopMusic();
    KESP_MusicPlaying = 0;
    if (f <= kCaptionLastFrame) {
      const bool last = plr[kLevelInRound] == kLastLevelInRound;
      qv_kesp_Text(static_cast<float>(jscrw / 2 - 120), static_cast<float>(jscrh / 2 - 24 - slide),
                   String(last ? "Round" : "Level"), 1, 1, 0, 0);
      qv_kesp_Text(static_cast<float>(jscrw / 2 + 120), static_cast<float>(jscrh / 2 + 24 + slide),
                   String("Complete"), 1, 1, 0, 0);
    } else if (plr[kLevelInRound] < kLastLevelInRound) {
      plr[kLevelInRound] += 1;
      p_GetLev(static_cast<int>(plr[kLevelInRound]));
    } else if (KESP_EndofGame == 0) {
      KESP_EndofGame = 1;
      KESP_EndReason = kEndReasonRoundDone;
    }
  } else {
    qv_kesp_ResetDraw();
    qv_kesp_SetSize(0.5f);
    const int best = KESP_Score[block];
    if (KESP_ScreenshotMode == 0) {
      qv_kesp_DrawImg(kImageProgress, static_cast<float>(jscrw / 2), 16, best);
    }

    // Skip to a level this round has already reached (never past the fifth); no move is
    // spent.
    if (static_cast<float>(best) > plr[kLevelInRound] && plr[kLevelInRound] < kLastLevelInRound) {
      if (KESP_ScreenshotMode == 0) {
        qv_kesp_SetSize(0.4f);
        qv_kesp_Text(static_cast<float>(jscrw / 2 - 115), 16, String(u"Skip \u00acL"), 0, 1, 0, 0);
      }
      if (kdis[kControlSkip] == 0 && Held(kControlSkip)) {
        kdis[kControlSkip] = 1;
        plr[kLevelInRound] += 1;
        p_GetLev(static_cast<int>(plr[kLevelInRound]));
      }
    }

    if (KESP_ScreenshotMode == 0) {
      const bool big = hint != kHintNone && blink_on;
      qv_kesp_SetCol(180, 255, 180);
      qv_kesp_Alpha(0.6f);
      qv_kesp_SetSize(big ? 1.5f : 1.0f);
      qv_kesp_Text(64, static_cast<float>(jscrh - 48), String(u"\u00acI"), 1, 1, 0, 0);
      qv_kesp_SetCol(255, 180, 180);
      qv_kesp_Alpha(0.6f);
      qv_kesp_SetSize(big ? 1.0f : 0.5f);
      qv_kesp_Text(64, static_cast<float>(jscrh - 24), String("<-Undo"), 1, 1, 0, 0);
    }

    // Undo acts once per press.
    if (Held(kControlUndo)) {
      if (kdis[kControlUndo] == 0) {
        kdis[kControlUndo] = 1;
        p_Undo();
      }
    } else {
      kdis[kControlUndo] = 0;
    }
    plr[kComplete] = 0;
  }

  // Footsteps: a sound as a step passes half way and another as it settles.
  const float ox = std::fabs(plr[kPlayerOffsetX]);
  const float oy = std::fabs(plr[kPlayerOffsetY]);
  if ((ox > 0.5f || oy > 0.5f) && plr[kFootstepLatch] == 0) {
    plr[kFootstepLatch] = 1;
    qv_kesp_PlaySFX(kSoundFootstep);
  } else if (ox < 0.5f && oy < 0.5f && plr[kFootstepLatch] != 0) {
    plr[kFootstepLatch] = 0;
    qv_kesp_PlaySFX(kSoundFootstep);
  }

  if (hint == kHintNone) plr[kStickyLatch] = 0;
  return 0;
}
