// Sound effects and music over the framework's sound calls.
#include "toolkit/sound.h"

#include <cmath>   // std::floor
#include <cstdio>  // the line on standard error for a run without sound

#include "framework/audio.h"  // qv_audio_device, qv_audio_LoadSound, channel and music calls
#include "toolkit/loaders.h"  // report_unloaded_asset
#include "toolkit/state.h"    // KESP_SFX, KESP_LChan, KESP_MusicPlaying, KESP_Set

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

namespace {

constexpr int kSlots = 100;          // sound slots 0..99
constexpr int kEffectChannels = 32;  // channels 0..31 carry effects
constexpr int kSharedFirst = 70;     // files 70..99 are the shared sounds

// Effects above this slot are the toolkit's own and always play at their own pitch.
constexpr int kLastPitchedSlot = 90;

constexpr float kMinRate = 0.4f, kMaxRate = 3.0f;
constexpr float kMaxVolume = 0.99f;
// A volume setting of 0..10 is this fraction of full volume per step.
constexpr float kEffectStep = 0.1f;
constexpr float kMusicStep = 0.0999f;

constexpr int kSetMusicVolume = 0;
constexpr int kSetEffectVolume = 1;
constexpr int kMaxSetting = 10;

// ---------------------------------------------------------------------------
// Internal helpers
// ---------------------------------------------------------------------------

float clampf(float v, float low, float high) {
  return v < low ? low : (v > high ? high : v);
}

// Clamps a volume setting slot to 0..10 in place and returns it.
int clamp_setting(int slot) {
  if (KESP_Set[slot] < 0) KESP_Set[slot] = 0;
  if (KESP_Set[slot] > kMaxSetting) KESP_Set[slot] = kMaxSetting;
  return KESP_Set[slot];
}

// The data-relative name of sound file n: the game's files 0..69 (three digits), the
// shared files 70..99; empty for 100 and above.
String sfx_name(int n) {
  const String number(n);
  if (n <= 9) return String(KESP_GameNum) + String("/sfx/00") + number + String(".wav");
  if (n < kSharedFirst) return String(KESP_GameNum) + String("/sfx/0") + number + String(".wav");
  if (n < kSlots) return String("common/0") + number + String(".wav");
  return String();
}

// Says that a sound or music file gave nothing. Without a sound output no file can load
// (OpenAL makes no buffer without a current context), so instead of blaming every file the
// run is told once that it plays without sound; with an output the file itself is named.
void report_unloaded_sound(const char* kind, const String& name) {
  if (qv_audio_device->HasOutput()) {
    report_unloaded_asset(kind, name);
    return;
  }
  static bool told = false;
  if (told) return;
  told = true;
  std::fprintf(stderr, "pellory: playing without sound: no sound device\n");
}

}  // namespace

// ---------------------------------------------------------------------------
// Public functions
// ---------------------------------------------------------------------------

// Slots outside 0..99 are ignored.
int qv_kesp_LoadSFX(int slot, int file) {
  if (slot < 0 || slot >= kSlots) return 0;
  const int n = file == -1 ? slot : file;
  gc_assign(KESP_SFX[slot], static_cast<c_Sound*>(nullptr));
  const String name = sfx_name(n);
  if (name.IsEmpty()) return 0;
  gc_assign(KESP_SFX[slot], qv_audio_LoadSound(name));
  if (KESP_SFX[slot] == nullptr) report_unloaded_sound("sound", name);
  return 0;
}

// The rate draw and the effects-volume write-back happen even for an empty slot; an
// empty (or out-of-range) slot leaves the channels alone.
int qv_kesp_PlaySFX(int slot, float rate, float volume, float pan) {
  if (rate == -1) {
    const float r = qv_random_Rnd();  // one step of the shared generator for every slot
    rate = slot > kLastPitchedSlot ? 1.0f : 0.7f + 0.6f * r;
  }
  rate = clampf(rate, kMinRate, kMaxRate);
  volume = clampf(volume, 0, kMaxVolume);
  pan = clampf(pan, -1, 1);
  const int setting = clamp_setting(kSetEffectVolume);

  if (slot < 0 || slot >= kSlots) return 0;
  c_Sound* sound = KESP_SFX[slot];
  if (sound == nullptr) return 0;

  KESP_LChan = (KESP_LChan + 1) % kEffectChannels;
  qv_audio_StopChannel(KESP_LChan);
  if (sound->m_sample != nullptr) qv_audio_PlaySound(sound, KESP_LChan, 0);
  qv_audio_SetChannelRate(KESP_LChan, rate);
  qv_audio_SetChannelVolume(KESP_LChan, static_cast<float>(setting) * kEffectStep * volume);
  qv_audio_SetChannelPan(KESP_LChan, pan);
  return 0;
}

// A random pitch at full volume, centred.
int qv_kesp_PlaySFX(int slot) {
  return qv_kesp_PlaySFX(slot, -1, 1, 0);
}

// A given rate at volume 0.3, centred.
int qv_kesp_PlaySFX(int slot, float rate) {
  return qv_kesp_PlaySFX(slot, rate, 0.3f, 0);
}

// Stops what plays, then starts the piece and sets the music volume from its setting.
int qv_kesp_PlayTune(const String& name, int flags) {
  String tune = name;
  if (tune == String("-1") && !KESP_LastTune.IsEmpty()) tune = KESP_LastTune;
  if (tune.IsEmpty()) return 0;
  KESP_LastTune = tune;
  if (KESP_MusicPlaying != 0) {
    qv_audio_StopMusic();
    KESP_MusicPlaying = 0;
  }
  // A piece that fails to load still counts as asked for.
  const String file = String(KESP_GameNum) + String("/sfx/") + tune + String(".ogg");
  if (qv_audio_PlayMusic(file, flags) != 0) report_unloaded_sound("music", file);
  KESP_MusicPlaying = 1;
  qv_audio_SetMusicVolume(static_cast<float>(clamp_setting(kSetMusicVolume)) * kMusicStep);
  return 0;
}

// Stops the music whatever its state.
int qv_kesp_StopTune() {
  qv_audio_StopMusic();
  KESP_MusicPlaying = 0;
  return 0;
}

// Playing -> paused; otherwise nothing.
int qv_kesp_PauseTune() {
  if (KESP_MusicPlaying == 1) {
    KESP_MusicPlaying = 2;
    qv_audio_PauseMusic();
  }
  return 0;
}

// Paused -> playing; otherwise nothing.
int qv_kesp_ResumeTune() {
  if (KESP_MusicPlaying == 2) {
    KESP_MusicPlaying = 1;
    qv_audio_ResumeMusic();
  }
  return 0;
}

// Both volume settings back into 0..10; the music volume follows its setting.
int qv_kesp_UpdateVolumes() {
  const int music = clamp_setting(kSetMusicVolume);
  clamp_setting(kSetEffectVolume);
  qv_audio_SetMusicVolume(static_cast<float>(music) * kMusicStep);
  return 0;
}
