// Results: the way back from a finished round to the title screen, which enters the play
// into the round's best five, keeps the round's last five results, recomputes the totals
// over all rounds, counts the play and saves the state.
//
// Round g (1..100) keeps a block of 20 ints in KESP_Score from index 20g + 20:
//   0..4    best five levels completed, best first (0 = empty)
//   5..9    levels completed in the last five plays, newest at 5
//   10..14  paired values; entry 10 + r belongs to best-five rank r and moves with it
// KESP_Score[20] is the sum of entry 0 over all rounds, KESP_Score[21] the number of
// rounds whose entry 0 is 5.
//
// The play screen raises entry 0 while the round is played (so the skip offers a level
// reached in this play). The play is ranked against the best five as they stood when the
// round started (c_MyGame::m_bestAtStart), so it is entered exactly once and a replay
// that ends early never lowers the round's best result.

#include <cstdint>  // uint32_t: the totals and the play counter wrap at 32 bits

#include "framework/audio.h"      // qv_audio_StopMusic
#include "game/my_game.h"         // c_MyGame
#include "toolkit/saved_state.h"  // qv_kesp_Save
#include "toolkit/state.h"        // the toolkit's globals

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

namespace {

// Rounds offered, and the layout of their blocks in KESP_Score.
constexpr int kRounds = 100;
constexpr int kBlockSize = 20;
constexpr int kFirstBlock = 40;
constexpr int kBestFive = 5;
constexpr int kLastFive = 5;
constexpr int kPaired = 10;
// Totals.
constexpr int kLevelsTotal = 20;
constexpr int kFullRounds = 21;
// Levels in a round.
constexpr int kLevelsPerRound = 5;
// Latches of kdis and mdis.
constexpr int kLatches = 50;

}  // namespace

// ---------------------------------------------------------------------------
// Public functions
// ---------------------------------------------------------------------------

// End of a round: ranking, last five, totals, play counter and save; back to the title.
int c_MyGame::p_GotoMenu() {
  KESP_GameMode = 0;
  qv_audio_StopMusic();
  KESP_MusicPlaying = 0;
  // Keys and pointer held at the end of the round must be released before they act.
  for (int i = 0; i < kLatches; ++i) {
    kdis[i] = 1;
    mdis[i] = 1;
  }

  const int g = KESP_GameType;
  KESP_LastPlay = g;
  const int block = kBlockSize * g + 20;
  const float p = plr[50];

  // Rank against the best five as the round started; among equal results the older
  // stays higher.
  int r = -1;
  for (int k = 0; k < kBestFive; ++k) {
    if (static_cast<float>(m_bestAtStart[k]) < p) {
      r = k;
      break;
    }
  }
  KESP_LastRank = r;

  // The best five as they stood, undoing the play screen's interim raise of entry 0,
  // then the play inserted at its rank.
  for (int k = 0; k < kBestFive; ++k) KESP_Score[block + k] = m_bestAtStart[k];
  if (r >= 0) {
    for (int k = kBestFive - 1; k > r; --k) {
      KESP_Score[block + k] = KESP_Score[block + k - 1];
      KESP_Score[block + kPaired + k] = KESP_Score[block + kPaired + k - 1];
    }
    KESP_Score[block + r] = static_cast<int>(p);
    KESP_Score[block + kPaired + r] = static_cast<int>(plr[52]);
  }

  // The last five, also for a play that did not rank.
  for (int k = kLastFive + kBestFive - 1; k > kBestFive; --k) {
    KESP_Score[block + k] = KESP_Score[block + k - 1];
  }
  KESP_Score[block + kBestFive] = static_cast<int>(p);

  const int oldTotal = KESP_Score[kLevelsTotal];
  int total = 0;
  int full = 0;
  for (int round = 1; round <= kRounds; ++round) {
    const int best = KESP_Score[kFirstBlock + kBlockSize * (round - 1)];
    // A saved state may hold any int in a block: the sum wraps at 32 bits instead of
    // overflowing.
    total = static_cast<int>(static_cast<uint32_t>(total) + static_cast<uint32_t>(best));
    if (best == kLevelsPerRound) ++full;
  }
  KESP_Score[kFullRounds] = full;
  KESP_Score[kLevelsTotal] = total;

  // Wraps at 32 bits, like the totals, when a saved state holds the largest int.
  KESP_Set[5] = static_cast<int>(static_cast<uint32_t>(KESP_Set[5]) + 1u);

  // An upload is due on the 1st, 6th, 11th ... play, on a new best for the round and when
  // the levels total rose.
  const bool uploadDue = KESP_Set[5] % 5 == 1 || r == 0 || total > oldTotal;
  if (uploadDue) p_SendScores(0);

  qv_kesp_Save();
  return 0;
}
