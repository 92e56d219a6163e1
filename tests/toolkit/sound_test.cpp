// Sound effects and music on the real audio device (OpenAL Soft on its null backend):
// asset names, channel rotation, pitch, volume and pan clamps, the volume settings and the
// music state.
#include "toolkit/sound.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/app.h"
#include "framework/audio.h"
#include "host/audio.h"
#include "host/game.h"
#include "support/audio_support.h"
#include "support/gc_support.h"
#include "toolkit/state.h"

namespace {

// The real device, with the paths it was asked to load and the music calls counted.
class RecordingAudio : public gxtkAudio {
 public:
  std::vector<std::string> loads;
  int pauses = 0, resumes = 0, stops = 0;

  RecordingAudio() {}
  gxtkSample* LoadSample(String path) override {
    loads.push_back(path.ToUtf8());
    return gxtkAudio::LoadSample(path);
  }
  int PauseMusic() override {
    ++pauses;
    return gxtkAudio::PauseMusic();
  }
  int ResumeMusic() override {
    ++resumes;
    return gxtkAudio::ResumeMusic();
  }
  int StopMusic() override {
    ++stops;
    return gxtkAudio::StopMusic();
  }
};

// A mono 16-bit WAV file of a short 440 Hz tone.
std::vector<char> tone_wav() {
  const int rate = 22050, samples = 2205;
  std::vector<char> out;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto u16 = [&](uint32_t v) {
    for (int i = 0; i < 2; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
  tag("RIFF");
  u32(36 + samples * 2);
  tag("WAVE");
  tag("fmt ");
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  tag("data");
  u32(samples * 2);
  for (int i = 0; i < samples; ++i) {
    u16(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 2 * M_PI * 440 / rate))));
  }
  return out;
}

// The folder the host reads "velmo://data/" from: "data" beside the test executable.
std::filesystem::path data_folder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "data";
}

class SoundTest : public GcTest {
 protected:
  static inline RecordingAudio* device = nullptr;  // the test's root for the device

  void SetUp() override {
    GcTest::SetUp();
    setenv("ALSOFT_DRIVERS", "null", 0);
    // Buffer names queued for deletion by an earlier case belong to that case's device; a
    // new device reuses the names, so they must not be deleted here.
    discarded.clear();
    // The desktop host maps data paths and reads sound files; it needs no window for that.
    if (QVGlfwGame::_glfwGame == nullptr) new QVGlfwGame();
    QVGame::_game = QVGlfwGame::_glfwGame;
    qv_framework_Init();
    qv_kesp_InitState();
    device = new RecordingAudio();
    gc_root(device);
    qv_audio_SetAudioDevice(device);
    KESP_GameNum = 516;
    KESP_Set[0] = 7;
    KESP_Set[1] = 7;
  }

  void TearDown() override {
    ALCcontext* context = device->context;
    ALCdevice* al_device = device->device;
    device = nullptr;
    GcTest::TearDown();
    close_audio_device(context, al_device);
  }

  // A sound of a short tone placed straight into a slot.
  static c_Sound* put_tone(int slot) {
    const std::vector<char> wav = tone_wav();
    const int16_t* pcm = reinterpret_cast<const int16_t*>(wav.data() + 44);
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, pcm, static_cast<ALsizei>(wav.size() - 44), 22050);
    c_Sound* sound = (new c_Sound())->m_new(new gxtkSample(buffer));
    gc_assign(KESP_SFX[slot], sound);
    return sound;
  }

  static float source_f(int channel, ALenum param) {
    float v = -99;
    alGetSourcef(device->channels[channel].source, param, &v);
    return v;
  }
};

// ---------------------------------------------------------------------------
// Asset names and loading
// ---------------------------------------------------------------------------

TEST_F(SoundTest, EffectFileNames) {
  struct Case {
    int slot, file;
    const char* path;  // "" = nothing is loaded
  };
  const Case cases[] = {
      {3, -1, "velmo://data/516/sfx/003.wav"},
      {0, -1, "velmo://data/516/sfx/000.wav"},
      {9, -1, "velmo://data/516/sfx/009.wav"},
      {10, -1, "velmo://data/516/sfx/010.wav"},
      {42, -1, "velmo://data/516/sfx/042.wav"},
      {69, -1, "velmo://data/516/sfx/069.wav"},
      {70, -1, "velmo://data/common/070.wav"},
      {98, -1, "velmo://data/common/098.wav"},
      {99, -1, "velmo://data/common/099.wav"},
      {5, 70, "velmo://data/common/070.wav"},
      {5, 120, ""},
      {5, 100, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.slot << ", " << c.file);
    device->loads.clear();
    EXPECT_EQ(qv_kesp_LoadSFX(c.slot, c.file), 0);
    if (*c.path) {
      ASSERT_EQ(device->loads.size(), 1u);
      EXPECT_EQ(device->loads[0], c.path);
    } else {
      EXPECT_TRUE(device->loads.empty());
    }
    // The slot holds a sound exactly when the data folder has the file.
    const std::string prefix = "velmo://data/";
    const bool exists = *c.path && std::filesystem::exists(
                                       data_folder() / std::string(c.path).substr(prefix.size()));
    EXPECT_EQ(KESP_SFX[c.slot] != nullptr, exists);
  }
}

TEST_F(SoundTest, LoadingEmptiesTheSlotFirstAndFillsItFromAFile) {
  KESP_GameNum = 8516;  // a folder of this test's own
  const std::filesystem::path folder = data_folder() / "8516" / "sfx";
  std::filesystem::create_directories(folder);
  const std::vector<char> wav = tone_wav();
  std::ofstream(folder / "004.wav", std::ios::binary).write(wav.data(), wav.size());

  put_tone(5);
  qv_kesp_LoadSFX(5, 120);
  EXPECT_EQ(KESP_SFX[5], nullptr) << "file 120 empties the slot";

  qv_kesp_LoadSFX(5, 4);
  ASSERT_NE(KESP_SFX[5], nullptr);
  ASSERT_NE(KESP_SFX[5]->m_sample, nullptr);
  EXPECT_NE(KESP_SFX[5]->m_sample->buffer, 0u);
  qv_kesp_PlaySFX(5, 1, 1, 0);
  EXPECT_EQ(device->channels[1].sample, KESP_SFX[5]->m_sample);

  std::filesystem::remove_all(data_folder() / "8516");
}

TEST_F(SoundTest, SlotsOutsideTheTableAreIgnored) {
  device->loads.clear();
  qv_kesp_LoadSFX(-1, 5);
  qv_kesp_LoadSFX(100, 5);
  EXPECT_TRUE(device->loads.empty());
  qv_kesp_PlaySFX(100, 1, 1, 0);
  qv_kesp_PlaySFX(-5, 1, 1, 0);
  EXPECT_EQ(KESP_LChan, 0);
}

// ---------------------------------------------------------------------------
// Effects: channel rotation, pitch, volume, pan
// ---------------------------------------------------------------------------

TEST_F(SoundTest, EffectsRotateFromChannelOneAndTheThirtyThirdReusesIt) {
  c_Sound* sound = put_tone(10);
  for (int n = 1; n <= 32; ++n) {
    qv_kesp_PlaySFX(10, 1, 1, 0);
    const int channel = n % 32;
    ASSERT_EQ(KESP_LChan, channel) << "effect " << n;
    EXPECT_EQ(device->channels[channel].sample, sound->m_sample);
    EXPECT_EQ(device->channels[channel].state, kChannelPlaying);
  }
  EXPECT_EQ(device->channels[kMusicChannel].sample, nullptr) << "never the music channel";

  // The 33rd stops what plays on channel 1 and starts again there, at its own rate.
  ASSERT_EQ(device->channels[1].state, kChannelPlaying);
  qv_kesp_PlaySFX(10, 1.5f, 1, 0);
  EXPECT_EQ(KESP_LChan, 1);
  EXPECT_EQ(device->channels[1].state, kChannelPlaying);
  EXPECT_FLOAT_EQ(source_f(1, AL_PITCH), 1.5f);
  EXPECT_FLOAT_EQ(source_f(2, AL_PITCH), 1.0f) << "channel 2 is left alone";
  ALint state = 0;
  alGetSourcei(device->channels[1].source, AL_SOURCE_STATE, &state);
  EXPECT_EQ(state, AL_PLAYING);
}

TEST_F(SoundTest, AnEmptySlotTouchesNoChannelButStillDrawsAndClamps) {
  const uint32_t seed = qv_random_Seed;
  KESP_Set[1] = 12;
  qv_kesp_PlaySFX(20);  // slot 20 holds nothing
  EXPECT_EQ(KESP_LChan, 0);
  EXPECT_EQ(qv_random_Seed, seed * 1664525u + 1013904223u) << "one step of the generator";
  EXPECT_EQ(KESP_Set[1], 10) << "the setting is stored back clamped";
  for (int c = 0; c < 32; ++c) EXPECT_EQ(device->channels[c].sample, nullptr);
}

TEST_F(SoundTest, RateVolumeAndPanClamps) {
  put_tone(10);
  put_tone(95);
  struct Case {
    int slot;
    float rate, volume, pan;
    int setting;
    float pitch, gain, pan_applied;
    int setting_after;
  };
  const Case cases[] = {
      {10, 5.0f, 1, 0, 7, 3.0f, 0.7f * 0.99f, 0, 7},
      {10, 0.1f, 0.5f, 0, 7, 0.4f, 0.35f, 0, 7},
      {10, 1.2f, -1, 2, 7, 1.2f, 0, 1, 7},
      {10, 1.0f, 0.5f, -3, 12, 1.0f, 0.5f, -1, 10},
      {10, 1.0f, 0.5f, 0.5f, -2, 1.0f, 0, 0.5f, 0},
      {95, -1, 1, 0, 7, 1.0f, 0.7f * 0.99f, 0, 7},  // toolkit sounds keep their pitch
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "slot " << c.slot << " rate " << c.rate << " volume "
                                    << c.volume << " pan " << c.pan << " setting " << c.setting);
    KESP_Set[1] = c.setting;
    qv_kesp_PlaySFX(c.slot, c.rate, c.volume, c.pan);
    const int ch = KESP_LChan;
    EXPECT_FLOAT_EQ(source_f(ch, AL_PITCH), c.pitch);
    EXPECT_NEAR(source_f(ch, AL_GAIN), c.gain, 1e-6);
    float pos[3] = {0, 0, 0};
    alGetSource3f(device->channels[ch].source, AL_POSITION, &pos[0], &pos[1], &pos[2]);
    EXPECT_NEAR(pos[0], std::sin(c.pan_applied), 1e-6) << "pan reaches the device raw";
    EXPECT_EQ(KESP_Set[1], c.setting_after);
  }
}

TEST_F(SoundTest, RandomPitchComesFromTheSharedGenerator) {
  put_tone(10);
  for (uint32_t seed : {1u, 1234u, 0xdeadbeefu, 0xffffffffu}) {
    qv_random_Seed = seed;
    const uint32_t next = seed * 1664525u + 1013904223u;
    const float want = 0.7f + 0.6f * static_cast<float>(next >> 8) / 16777216.0f;
    qv_kesp_PlaySFX(10);
    EXPECT_EQ(qv_random_Seed, next);
    EXPECT_NEAR(source_f(KESP_LChan, AL_PITCH), want, 1e-6) << seed;
    EXPECT_NEAR(source_f(KESP_LChan, AL_GAIN), 0.7f * 0.99f, 1e-6) << "full volume";
  }
  qv_kesp_PlaySFX(10, 2.0f);  // the short form with a rate plays at volume 0.3
  EXPECT_FLOAT_EQ(source_f(KESP_LChan, AL_PITCH), 2.0f);
  EXPECT_NEAR(source_f(KESP_LChan, AL_GAIN), 0.7f * 0.3f, 1e-6);
}

// ---------------------------------------------------------------------------
// Music
// ---------------------------------------------------------------------------

TEST_F(SoundTest, TunesByNameAndTheLastTune) {
  device->loads.clear();
  qv_kesp_PlayTune(String("-1"), 1);  // nothing played yet: "-1" is a name like any other
  qv_kesp_PlayTune(String("Notified"), 1);
  qv_kesp_PlayTune(String("-1"), 0);
  const std::vector<std::string> want = {"velmo://data/516/sfx/-1.ogg",
                                         "velmo://data/516/sfx/Notified.ogg",
                                         "velmo://data/516/sfx/Notified.ogg"};
  EXPECT_EQ(device->loads, want);
  EXPECT_EQ(KESP_LastTune, String("Notified"));
  EXPECT_EQ(KESP_MusicPlaying, 1) << "a missing piece still counts as asked for";

  device->loads.clear();
  const int stops = device->stops;
  qv_kesp_PlayTune(String(), 1);
  EXPECT_TRUE(device->loads.empty());
  EXPECT_EQ(device->stops, stops) << "an empty name changes nothing";
  EXPECT_EQ(KESP_LastTune, String("Notified"));
}

// A sound or a piece of music that does not load is named on standard error, once per
// file however often it is asked for, with the file's path as the host maps it.
TEST_F(SoundTest, AnAssetThatDoesNotLoadIsNamedOnce) {
  KESP_GameNum = 8517;  // a folder that does not exist
  const std::string folder = (data_folder() / "8517").string();
  testing::internal::CaptureStderr();
  qv_kesp_LoadSFX(4, -1);
  qv_kesp_LoadSFX(5, 4);  // the same file again
  qv_kesp_PlayTune(String("Gone"), 1);
  qv_kesp_PlayTune(String("-1"), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "pellory: cannot load sound " + folder + "/sfx/004.wav (missing or damaged)\n" +
                "pellory: cannot load music " + folder + "/sfx/Gone.ogg (missing or damaged)\n");

  KESP_GameNum = 516;  // the generated data folder: everything loads, nothing is said
  testing::internal::CaptureStderr();
  qv_kesp_LoadSFX(98, -1);
  qv_kesp_PlayTune(String("Notified"), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_NE(KESP_SFX[98], nullptr);
}

// A device whose context is not current makes no buffer, so nothing loads: the run is
// told once that it plays without sound, and neither the good files nor a missing one is
// named.
TEST_F(SoundTest, WithoutASoundOutputTheRunSaysSoOnceAndNamesNoFile) {
  alcMakeContextCurrent(nullptr);
  ASSERT_FALSE(device->HasOutput());
  testing::internal::CaptureStderr();
  qv_kesp_LoadSFX(3, -1);
  qv_kesp_LoadSFX(98, -1);
  qv_kesp_PlayTune(String("Notified"), 1);
  KESP_GameNum = 8517;  // a folder that does not exist
  qv_kesp_LoadSFX(4, -1);
  qv_kesp_PlayTune(String("Gone"), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "pellory: playing without sound: no sound device\n");
  EXPECT_EQ(KESP_SFX[3], nullptr);

  alcMakeContextCurrent(device->context);
  EXPECT_TRUE(device->HasOutput());
}

TEST_F(SoundTest, MusicVolumeFromItsSetting) {
  struct Case {
    int setting;
    float gain;
    int stored;
  };
  for (const Case& c : {Case{12, 0.999f, 10}, Case{-1, 0, 0}, Case{5, 0.4995f, 5}}) {
    KESP_Set[0] = c.setting;
    qv_kesp_PlayTune(String("Notified"), 1);
    EXPECT_NEAR(source_f(kMusicChannel, AL_GAIN), c.gain, 1e-6) << c.setting;
    EXPECT_EQ(KESP_Set[0], c.stored);
  }
}

TEST_F(SoundTest, UpdateVolumesClampsBothSettingsAndSetsTheMusicVolume) {
  KESP_Set[0] = 14;
  KESP_Set[1] = -4;
  qv_kesp_UpdateVolumes();
  EXPECT_EQ(KESP_Set[0], 10);
  EXPECT_EQ(KESP_Set[1], 0);
  EXPECT_NEAR(source_f(kMusicChannel, AL_GAIN), 0.999f, 1e-6);
  KESP_Set[0] = 3;
  qv_kesp_UpdateVolumes();
  EXPECT_NEAR(source_f(kMusicChannel, AL_GAIN), 0.2997f, 1e-6);
}

TEST_F(SoundTest, MusicStateMachine) {
  qv_kesp_PauseTune();
  qv_kesp_ResumeTune();
  EXPECT_EQ(KESP_MusicPlaying, 0);
  EXPECT_EQ(device->pauses, 0) << "pausing while stopped does nothing";
  EXPECT_EQ(device->resumes, 0);

  qv_kesp_PlayTune(String("Notified"), 1);
  qv_kesp_ResumeTune();
  EXPECT_EQ(device->resumes, 0) << "resuming while playing does nothing";
  qv_kesp_PauseTune();
  EXPECT_EQ(KESP_MusicPlaying, 2);
  EXPECT_EQ(device->pauses, 1);
  qv_kesp_PauseTune();
  EXPECT_EQ(device->pauses, 1);
  qv_kesp_ResumeTune();
  EXPECT_EQ(KESP_MusicPlaying, 1);
  EXPECT_EQ(device->resumes, 1);

  // A new tune stops the one playing first; StopTune stops in any state.
  const int stops = device->stops;
  qv_kesp_PlayTune(String("Other"), 1);
  EXPECT_GE(device->stops, stops + 1);
  qv_kesp_StopTune();
  EXPECT_EQ(KESP_MusicPlaying, 0);
  qv_kesp_StopTune();
  EXPECT_EQ(KESP_MusicPlaying, 0);
}

}  // namespace
