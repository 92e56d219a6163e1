// The play screen, one call at a time: shoving from rest, walking, sticky tiles, the pads'
// sounds and beams, the moves display and its blinks, skip, undo, the level-complete
// sequence, the round's end and the draw order of sliding objects.
#include <algorithm>

#include "model_fixture.h"
#include "runtime/numbers.h"

namespace {

using PlayScreenTest = ModelFixture;

constexpr int kUp = 0, kLeft = 3, kRight = 5, kShove = 10, kSkip = 12, kUndo = 13;
constexpr int kRound1Block = 40;

// A walled room (rows 0 and 15, columns 0 and 23) with the given rows put in, and one
// free pad in the far corner so that the level is not won.
std::vector<std::string> Room(std::vector<std::pair<int, std::string>> rows) {
  std::vector<std::string> out(16, "#......................#");
  out[0] = out[15] = std::string(24, '#');
  out[14] = "#.....................o#";
  for (auto& [y, row] : rows) out[y] = row;
  return out;
}

// The glyphs of the font recorded inside a box, as text, with their scale.
std::string TextIn(const std::vector<ImageRecord>& records, float x_lo, float x_hi, float y,
                   float* scale = nullptr) {
  std::string text;
  for (const ImageRecord& r : records) {
    if (r.slot != kTestFont || r.x < x_lo || r.x > x_hi || r.y < y - 5 || r.y > y + 5) continue;
    text += static_cast<char>(r.frame + 32);
    if (scale != nullptr) *scale = r.scale;
  }
  return text;
}

// Every pad of the current level covered by a resting crate.
void CoverAllPads() {
  int k = 0;
  for (int x = 0; x < 24; ++x) {
    for (int y = 0; y < 16; ++y) {
      if (grid[(x + 50 * y) * 10] != 2) continue;
      plr[10 * k + 1] = static_cast<float>(x);
      plr[10 * k + 2] = static_cast<float>(y);
      ++k;
    }
  }
  ASSERT_EQ(k, 4);
}

TEST_F(PlayScreenTest, HeldShoveActsOnlyFromRestOncePerSlide) {
  LayOut(Room({{5, "#...@c...............#.#"}}), 5);
  Hold(kShove);
  Hold(kRight);
  Frame();
  EXPECT_EQ(plr[55], 4);
  EXPECT_EQ(Crate(0), (LevelPos{6, 5}));
  EXPECT_EQ(Player(), (LevelPos{5, 5}));
  EXPECT_EQ(plr[103], -1);  // the player slides in from the left

  // The crate eases back over 20 frames; no shove is taken until everything rests.
  for (int i = 1; i <= 20; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NE(plr[4], 0);
    Frame();
    EXPECT_EQ(plr[55], 4);
  }
  EXPECT_EQ(plr[4], 0);
  EXPECT_TRUE(AtRest());
  Frame();
  EXPECT_EQ(plr[55], 3);
  EXPECT_EQ(Crate(0), (LevelPos{7, 5}));
  EXPECT_EQ(plr[105], 1);  // facing right
}

TEST_F(PlayScreenTest, ShoveNeedsTheNextCrateFreeAndMovesEveryFreeCrate) {
  // The crate next to the player is held by the one behind it: no shove, no move spent.
  LayOut(Room({{5, "#...@cc................#"}}), 5);
  Hold(kShove);
  Hold(kRight);
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(plr[55], 5);
  EXPECT_EQ(Crate(0), (LevelPos{5, 5}));
  EXPECT_EQ(Crate(1), (LevelPos{6, 5}));
  EXPECT_EQ(Player(), (LevelPos{4, 5}));

  // A free crate next to the player: the shove also moves a touching pair elsewhere.
  LayOut(Room({{5, "#...@c.................#"}, {8, "#........cc............#"}}), 5);
  Frame();
  EXPECT_EQ(plr[55], 4);
  EXPECT_EQ(Crate(0), (LevelPos{6, 5}));
  EXPECT_EQ(Crate(1), (LevelPos{10, 8}));
  EXPECT_EQ(Crate(2), (LevelPos{11, 8}));
}

TEST_F(PlayScreenTest, WalkingStepsOneCellFromRestUnlessBlocked) {
  struct Case {
    const char* name;
    std::string row;
    int control;
    int moves;
    LevelPos after;
  };
  const Case cases[] = {
      {"free floor", "#...@..................#", kRight, 3, {5, 5}},
      {"a wall", "#...@#.................#", kRight, 3, {4, 5}},
      {"a crate without the shove key", "#...@c.................#", kRight, 3, {4, 5}},
      {"off a sticky tile", "#...s..................#", kRight, 3, {4, 5}},
      {"with no moves left", "#...@..................#", kRight, 0, {4, 5}},
      {"onto a sticky tile", "#...@s.................#", kRight, 3, {5, 5}},
      {"up, out of the row", "#...@..................#", kUp, 3, {4, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayOut(Room({{5, c.row}}), c.moves);
    plr[101] = 4;
    plr[102] = 5;
    ReleaseAll();
    Hold(c.control);
    Frame();
    ReleaseAll();
    EXPECT_EQ(Player(), c.after);
    if (c.after == LevelPos{4, 5}) {
      EXPECT_TRUE(AtRest());
      EXPECT_EQ(plr[105], 3);
      continue;
    }
    EXPECT_EQ(plr[105], c.control == kUp ? 0 : 1);
    // Ten frames a step, the first included; walking spends no move.
    for (int i = 1; i < 10; ++i) {
      EXPECT_FALSE(AtRest()) << i;
      Frame();
    }
    EXPECT_TRUE(AtRest());
    EXPECT_EQ(plr[55], c.moves);
  }
}

TEST_F(PlayScreenTest, EachStepSoundsTwoFootsteps) {
  LayOut(Room({{5, "#...@..................#"}}), 3);
  Hold(kRight);
  Frame();
  ReleaseAll();
  std::vector<int> slots = TakeSoundSlots();
  for (int i = 0; i < 12; ++i) {
    Frame();
    for (int s : TakeSoundSlots()) slots.push_back(s);
  }
  EXPECT_EQ(slots, (std::vector<int>{5, 5}));
}

TEST_F(PlayScreenTest, StickyTileHoldsThePlayerSoundsOnceAndAShoveTakesItOff) {
  LayOut(Room({{5, "#...@sc................#"}}), 3);
  Hold(kRight);
  Frame();
  ReleaseAll();
  ASSERT_TRUE(FramesUntilRest(20));
  TakeSounds();

  std::vector<ImageRecord> records = Frame();
  EXPECT_EQ(TakeSoundSlots(), std::vector<int>{4});
  ASSERT_EQ(OfSlot(records, 2).size(), 1u);
  EXPECT_EQ(OfSlot(records, 2)[0].frame, 28);
  for (int i = 0; i < 5; ++i) {
    Hold(kLeft);
    Frame();
  }
  ReleaseAll();
  EXPECT_EQ(Player(), (LevelPos{5, 5}));
  EXPECT_TRUE(TakeSoundSlots().empty());  // the sound plays once while the player stays

  // A shove takes the player off; the latch lets the sound play again later.
  Hold(kShove);
  Hold(kRight);
  Frame();
  ReleaseAll();
  EXPECT_EQ(Player(), (LevelPos{6, 5}));
  ASSERT_TRUE(FramesUntilRest(30));
  Frame();
  EXPECT_EQ(plr[58], 0);
}

TEST_F(PlayScreenTest, PadsSoundWhenCoveredAndOnceWhenReleased) {
  LayOut(Room({{5, "#...@C.................#"}}), 3);
  grid[Cell(5, 5) + 7] = 0;
  // The cover sound plays in the first frame, at a pitch drawn from the shared generator.
  uint32_t seed = qv_random_Seed;
  const float u = NextRandom(&seed);
  std::vector<ImageRecord> records = Frame();
  const std::vector<PlayedSound> sounds = TakeSounds();
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].slot, 3);
  EXPECT_FLOAT_EQ(sounds[0].rate, 0.8f + 0.4f * u);
  // The beam, twice over, above the pad.
  const std::vector<ImageRecord> beam = OfSlot(records, 3);
  ASSERT_EQ(beam.size(), 2u);
  EXPECT_EQ(beam[0].frame, 0);
  EXPECT_FLOAT_EQ(beam[0].alpha, 0.25f);
  EXPECT_EQ(beam[1].frame, 1);
  EXPECT_FLOAT_EQ(beam[1].alpha, 0.8f);
  EXPECT_FLOAT_EQ(beam[0].x, 5 * 32 + 32);
  EXPECT_FLOAT_EQ(beam[0].y, 5 * 24 + 120 - 240);

  Frame();
  EXPECT_TRUE(TakeSoundSlots().empty());

  // Shoved off: the release sound plays once, in the next frame.
  Hold(kShove);
  Hold(kRight);
  Frame();
  ReleaseAll();
  TakeSounds();
  std::vector<int> later;
  for (int i = 0; i < 30; ++i) {
    Frame();
    for (int s : TakeSoundSlots()) later.push_back(s);
  }
  EXPECT_EQ(std::count(later.begin(), later.end(), 2), 1);
  EXPECT_EQ(std::count(later.begin(), later.end(), 3), 0);
}

TEST_F(PlayScreenTest, ANewLevelPlaysNoStaleReleaseSound) {
  Build(1, 0);
  Frame();
  TakeSounds();
  // The last frame of a level left this pad covered; the next level is built.
  grid[Cell(12, 10) + 7] = 2;
  Build(1, 0);
  Frame();
  for (int slot : TakeSoundSlots()) EXPECT_NE(slot, 2);
}

TEST_F(PlayScreenTest, NoMovesLeftBlinksAndStopsWalkingAndShoving) {
  UseFont();
  Build(1, 0);
  plr[55] = 0;
  const float right_x = 800 - 64;
  struct Blink {
    int millis;
    float number, caption, hint;
  };
  for (const Blink& b : {Blink{1200, 1.5f, 1.0f, 1.0f}, Blink{1500, 1.0f, 0.5f, 0.5f}}) {
    SCOPED_TRACE(b.millis);
    host.millis = b.millis;
    float number = 0, caption = 0, hint = 0;
    const std::vector<ImageRecord> records = Frame();
    EXPECT_EQ(TextIn(records, right_x - 100, right_x + 100, 600 - 48, &number), "0");
    EXPECT_EQ(TextIn(records, right_x - 100, right_x + 100, 600 - 24, &caption), "Moves");
    EXPECT_EQ(TextIn(records, 0, 200, 600 - 24, &hint), "<-Undo");
    EXPECT_FLOAT_EQ(number, b.number);
    EXPECT_FLOAT_EQ(caption, b.caption);
    EXPECT_FLOAT_EQ(hint, b.hint);
  }

  // Neither walking nor shoving (the crate at (10, 10) is out of reach anyway).
  Hold(kLeft);
  Frame();
  EXPECT_EQ(Player(), (LevelPos{11, 7}));
  ReleaseAll();
  Frame();
  // An undo gives a move back.
  Hold(kUndo);
  Frame();
  EXPECT_EQ(plr[55], 1);
}

TEST_F(PlayScreenTest, UndoActsOncePerPress) {
  Build(1, 0);
  game->p_Move(2);
  game->p_Move(3);
  ASSERT_TRUE(FramesUntilRest(30));
  ASSERT_EQ(game->m_undoCount, 3);
  Hold(kUndo);
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(game->m_undoCount, 2);
  ReleaseAll();
  Frame();
  Hold(kUndo);
  Frame();
  EXPECT_EQ(game->m_undoCount, 1);
}

TEST_F(PlayScreenTest, LevelCompleteRunsTheCaptionsThenBuildsTheNextLevel) {
  UseFont();
  Build(1, 0);
  CoverAllPads();
  Hold(kRight);
  std::vector<ImageRecord> records = Frame();
  EXPECT_EQ(plr[57], 1);
  EXPECT_EQ(plr[66], 1);
  EXPECT_EQ(plr[50], 1);
  EXPECT_EQ(KESP_Score[kRound1Block], 1);
  EXPECT_EQ(KESP_MusicPlaying, 0);
  EXPECT_EQ(Player(), (LevelPos{11, 7}));  // no walking once won
  // The captions slide in, 16 pixels a frame, from below and from above and meet at
  // frame 30.
  for (int f = 2; f <= 10; ++f) records = Frame();
  EXPECT_EQ(TextIn(records, 0, 500, 300 - 24 + 320), "Level");
  EXPECT_EQ(TextIn(records, 300, 800, 300 + 24 - 320), "Complete");
  for (int f = 11; f <= 30; ++f) records = Frame();
  EXPECT_EQ(TextIn(records, 0, 500, 276), "Level");
  EXPECT_EQ(TextIn(records, 300, 800, 324), "Complete");

  for (int f = 31; f <= 120; ++f) Frame();
  EXPECT_EQ(plr[67], 0);
  records = Frame();  // frame 121
  EXPECT_EQ(TextIn(records, 0, 500, 276), "");
  EXPECT_EQ(plr[67], 1);
  EXPECT_EQ(plr[66], 0);
  EXPECT_EQ(KESP_MusicPlaying, 1);
  EXPECT_EQ(plr[57], 1);  // until the first frame that is not complete
  ReleaseAll();
  Frame();
  EXPECT_EQ(plr[57], 0);
  EXPECT_EQ(KESP_Score[kRound1Block], 1);
}

TEST_F(PlayScreenTest, CompletingALevelNeverLowersTheRoundsBest) {
  struct Case {
    int best_at_start;
    int level;
    int entry;
  };
  for (const Case& c : {Case{0, 0, 1}, Case{3, 0, 3}, Case{3, 3, 4}, Case{5, 4, 5}}) {
    SCOPED_TRACE(testing::Message() << c.best_at_start << " " << c.level);
    KESP_Score[kRound1Block] = c.best_at_start;
    game->m_bestAtStart[0] = c.best_at_start;
    Build(1, c.level);
    CoverAllPads();
    Frame();
    EXPECT_EQ(KESP_Score[kRound1Block], c.entry);
    EXPECT_EQ(plr[50], c.level + 1);
  }
}

TEST_F(PlayScreenTest, TheFifthLevelRaisesTheBannerOnceAndBuildsNoSixth) {
  UseFont();
  Build(1, 4);
  CoverAllPads();
  const int allowance = qv_levs_LevLong;
  std::vector<ImageRecord> records;
  for (int f = 1; f <= 30; ++f) records = Frame();
  EXPECT_EQ(TextIn(records, 0, 500, 276), "Round");
  for (int f = 31; f <= 120; ++f) Frame();
  EXPECT_EQ(KESP_EndofGame, 0);
  Frame();
  EXPECT_EQ(KESP_EndofGame, 1);
  EXPECT_EQ(KESP_EndReason, 5);
  EXPECT_EQ(KESP_Score[kRound1Block], 5);
  // The banner counts on; the play screen keeps running under it and changes nothing.
  KESP_EndofGame = 9;
  for (int f = 0; f < 30; ++f) Frame();
  EXPECT_EQ(KESP_EndofGame, 9);
  EXPECT_EQ(KESP_EndReason, 5);
  EXPECT_EQ(plr[67], 4);
  EXPECT_EQ(qv_levs_LevLong, allowance);
}

TEST_F(PlayScreenTest, SkipAdvancesOneLevelPerPressUpToTheBest) {
  UseFont();
  KESP_Score[kRound1Block] = 2;
  Build(1, 0);
  kdis[kSkip] = 0;
  std::vector<ImageRecord> records = Frame();
  EXPECT_EQ(TextIn(records, 250, 500, 16).substr(0, 4), "Skip");
  Hold(kSkip);
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_EQ(plr[67], 1);
  EXPECT_EQ(plr[55], qv_levs_LevLong);  // no move spent
  ReleaseAll();
  Frame();
  Hold(kSkip);
  Frame();
  EXPECT_EQ(plr[67], 2);
  ReleaseAll();
  // Level 2 is as far as the best goes: no more skip.
  records = Frame();
  EXPECT_EQ(TextIn(records, 250, 500, 16), "");
  Hold(kSkip);
  Frame();
  EXPECT_EQ(plr[67], 2);

  // Never past the fifth level.
  ReleaseAll();
  KESP_Score[kRound1Block] = 5;
  Build(1, 4);
  Frame();
  Hold(kSkip);
  Frame();
  EXPECT_EQ(plr[67], 4);
}

TEST_F(PlayScreenTest, ScreenshotModeHidesTheDisplayButSkipAndUndoWork) {
  UseFont();
  KESP_Score[kRound1Block] = 3;
  Build(1, 0);
  kdis[kSkip] = 0;
  std::vector<ImageRecord> records = Frame();
  ASSERT_EQ(OfSlot(records, 20).size(), 1u);
  EXPECT_EQ(OfSlot(records, 20)[0].frame, 3);
  EXPECT_FALSE(OfSlot(records, kTestFont).empty());

  KESP_ScreenshotMode = 1;
  records = Frame();
  EXPECT_TRUE(OfSlot(records, 20).empty());
  EXPECT_TRUE(OfSlot(records, kTestFont).empty());
  Hold(kSkip);
  Frame();
  EXPECT_EQ(plr[67], 1);
  ReleaseAll();
  game->p_Move(2);
  ASSERT_TRUE(FramesUntilRest(30));
  Hold(kUndo);
  Frame();
  EXPECT_EQ(game->m_undoCount, 1);
}

TEST_F(PlayScreenTest, LevelNumberShowsTheTableIndex) {
  UseFont();
  struct Case {
    int round, level;
    const char* shown;
  };
  for (const Case& c : {Case{1, 0, "000"}, Case{3, 2, "012"}, Case{100, 4, "499"}}) {
    Build(c.round, c.level);
    const std::vector<ImageRecord> records = Frame();
    EXPECT_EQ(TextIn(records, 700, 800, 16), c.shown);
  }
}

TEST_F(PlayScreenTest, ObjectsSlidingUpAreDrawnTwiceAtTheSamePlace) {
  std::vector<std::string> rows = Room({});
  rows[5][8] = 'c';
  rows[6][8] = '@';
  LayOut(rows, 3);
  Hold(kShove);
  Hold(kUp);
  Frame();
  ReleaseAll();
  ASSERT_EQ(Crate(0), (LevelPos{8, 4}));
  const std::vector<ImageRecord> records = Frame();

  std::vector<ImageRecord> crates;
  for (const ImageRecord& r : OfSlot(records, kTestTileSet)) {
    if (r.frame == 5) crates.push_back(r);
  }
  ASSERT_EQ(crates.size(), 2u);
  EXPECT_EQ(crates[0].x, crates[1].x);
  EXPECT_EQ(crates[0].y, crates[1].y);
  EXPECT_FLOAT_EQ(crates[0].y, 5 * 24 + 120);  // row 4 plus one cell of slide
  const std::vector<ImageRecord> player = OfSlot(records, 2);
  ASSERT_EQ(player.size(), 2u);
  EXPECT_EQ(player[0].x, player[1].x);
  EXPECT_EQ(player[0].y, player[1].y);

  // The record order: row 4's tiles, the crate, row 5's tiles, the crate again.
  int tiles_between = 0;
  bool seen_first = false;
  for (const ImageRecord& r : records) {
    if (r.slot == kTestTileSet && r.frame == 5) {
      if (seen_first) break;
      seen_first = true;
    } else if (seen_first && r.slot == kTestTileSet) {
      ++tiles_between;
    }
  }
  EXPECT_EQ(tiles_between, 24);  // row 5's tiles
}

TEST_F(PlayScreenTest, PlayerAtTheFallbackColumnStandsOnFloor) {
  LayOut(Room({}), 3);
  plr[101] = -1;
  plr[102] = 0;
  const std::vector<ImageRecord> records = Frame();
  ASSERT_EQ(OfSlot(records, 2).size(), 1u);
  EXPECT_FLOAT_EQ(OfSlot(records, 2)[0].x, -1 * 32 + 32);
  EXPECT_NE(OfSlot(records, 2)[0].frame, 28);
}

}  // namespace
