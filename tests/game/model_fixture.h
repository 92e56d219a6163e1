// The level model and the play screen driven directly: the real game object, started on
// the scripted host with its real audio device (OpenAL's null backend), with boards drawn
// as pictures, controls written into the keyboard's control block, the draw list read
// back as records and the sound effects told apart by the sample each channel was given.
#pragma once

#include <AL/al.h>

#include <map>
#include <string>
#include <vector>

#include "framework/audio.h"
#include "game_fixture.h"
#include "host/audio.h"
#include "toolkit/draw.h"

// Image slots the play screen draws, given frame counts large enough that no frame wraps.
constexpr int kTestFont = 99;
constexpr int kTestTileSet = 11;

// One image record of the draw list.
struct ImageRecord {
  int slot;
  float x, y;
  int frame;
  float alpha;
  float scale;
};

// One sound effect played: its slot and the rate its channel was given.
struct PlayedSound {
  int slot;
  float rate;
};

class ModelFixture : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    Start();
    KESP_Loader = 0;
    last_channel_ = KESP_LChan;
    for (int slot = 1; slot < 100; ++slot) KESP_ImgD[slot] = 1000;
    // Sound slots 1..7 (the game's) get a short silent buffer each, one sample per slot.
    for (int slot = 1; slot <= 7; ++slot) {
      ALuint buffer = 0;
      alGenBuffers(1, &buffer);
      const short silence[64] = {};
      alBufferData(buffer, AL_FORMAT_MONO16, silence, sizeof(silence), 22050);
      gxtkSample* sample = new gxtkSample(buffer);
      gc_assign(KESP_SFX[slot], (new c_Sound())->m_new(sample));
      slot_of_[sample] = slot;
    }
    KESP_GameType = 1;
    game->p_GotoGame();
    TakeSounds();
  }

  // Sound effects played since the last call, in order (at most 31 between calls).
  std::vector<PlayedSound> TakeSounds() {
    std::vector<PlayedSound> out;
    gxtkAudio* device = gxtkAudio::audio;
    for (int c = (last_channel_ + 1) % 32; last_channel_ != KESP_LChan; c = (c + 1) % 32) {
      const gxtkChannel& chan = device->channels[c];
      float rate = 0;
      alGetSourcef(chan.source, AL_PITCH, &rate);
      out.push_back({slot_of_.count(chan.sample) ? slot_of_[chan.sample] : -1, rate});
      last_channel_ = c;
    }
    return out;
  }

  // Slots of the sounds played since the last call.
  std::vector<int> TakeSoundSlots() {
    std::vector<int> slots;
    for (const PlayedSound& s : TakeSounds()) slots.push_back(s.slot);
    return slots;
  }

  // Lays out a board from 16 rows of 24 characters: '#' wall, '.' floor, 'o' pad,
  // 's' sticky, '3' tile code 3, 'c' crate on floor, 'C' crate on pad, '@' the player
  // on floor. Crate slots are filled column by column, as a level map is decoded. The
  // undo stack is emptied, moves left set, everything at rest.
  void LayOut(const std::vector<std::string>& rows, int moves = 10) {
    ASSERT_EQ(rows.size(), 16u);
    for (int i = 0; i < 1024; ++i) plr[i] = 0;
    plr[61] = 23;
    plr[62] = 15;
    plr[55] = static_cast<float>(moves);
    plr[105] = 3;
    int k = 0;
    for (int x = 0; x < 24; ++x) {
      for (int y = 0; y < 16; ++y) {
        ASSERT_EQ(rows[y].size(), 24u) << y;
        const char c = rows[y][x];
        int code = 0;
        if (c == '#') code = 1;
        if (c == 'o' || c == 'C') code = 2;
        if (c == 's') code = 4;
        if (c == '3') code = 3;
        for (int layer = 0; layer < 10; ++layer) grid[Cell(x, y) + layer] = 0;
        grid[Cell(x, y)] = static_cast<float>(code);
        if (c == 'c' || c == 'C') {
          ASSERT_LT(k, 4);
          plr[10 * k + 1] = static_cast<float>(x);
          plr[10 * k + 2] = static_cast<float>(y);
          plr[10 * k + 3] = 1;
          ++k;
        }
        if (c == '@') {
          plr[101] = static_cast<float>(x);
          plr[102] = static_cast<float>(y);
        }
      }
    }
    game->m_undoCount = 0;
    game->m_tileSet = kTestTileSet;
    game->m_colourBase = 0;
  }

  static int Cell(int x, int y) { return (x + 50 * y) * 10; }

  static LevelPos Crate(int k) {
    return {static_cast<int>(plr[10 * k + 1]), static_cast<int>(plr[10 * k + 2])};
  }
  static LevelPos Player() { return {static_cast<int>(plr[101]), static_cast<int>(plr[102])}; }

  // Builds level `level` (0..4) of round `round` as the play screen does.
  void Build(int round, int level) {
    KESP_GameType = round;
    plr[67] = static_cast<float>(level);
    game->p_GetLev(level);
  }

  // Holds (true) or releases a keyboard control slot; p_Game reads them as they stand.
  static void Hold(int control, bool held = true) { KESP_Control[control] = held ? 1.0f : 0.0f; }
  static void ReleaseAll() {
    for (int i = 0; i < 100; ++i) KESP_Control[i] = 0;
  }

  // One call of the play screen on an empty draw list; returns its image records.
  std::vector<ImageRecord> Frame() {
    Sprtup = 0;
    game->p_Game();
    host.millis += 16;
    std::vector<ImageRecord> out;
    for (int n = 0; n < Sprtup; ++n) {
      const float* r = KESP_Draw.Data() + 20 * n;
      if (r[9] != kDrawKindImage) continue;
      out.push_back({static_cast<int>(r[10]), r[11], r[12], static_cast<int>(r[13]), r[0], r[4]});
    }
    return out;
  }

  // Runs frames until everything rests; false after `limit` frames.
  bool FramesUntilRest(int limit) {
    for (int i = 0; i < limit; ++i) {
      if (AtRest()) return true;
      Frame();
    }
    return AtRest();
  }

  // The records of one image slot.
  static std::vector<ImageRecord> OfSlot(const std::vector<ImageRecord>& records, int slot) {
    std::vector<ImageRecord> out;
    for (const ImageRecord& r : records) {
      if (r.slot == slot) out.push_back(r);
    }
    return out;
  }

  // Loads the font slot so that text is recorded (the advance table is the toolkit's).
  static void UseFont() { KESP_Font = kTestFont; }

 private:
  std::map<gxtkSample*, int> slot_of_;
  int last_channel_ = 0;
};
