// The framework's sound calls: data-folder paths, null sounds, forwarding to the device.
#include <AL/al.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/audio.h"
#include "support/gc_support.h"
#include "support/scripted_host.h"

namespace {

// The real device (OpenAL, null backend in tests) with the calls of interest recorded.
class RecordingAudio : public gxtkAudio {
 public:
  std::vector<std::string> loads;
  std::vector<std::string> music;
  std::vector<int> plays;
  gxtkSample* LoadSample(String path) override {
    loads.push_back(path.ToUtf8());
    return gxtkAudio::LoadSample(path);
  }
  int PlayMusic(String path, int flags) override {
    music.push_back(path.ToUtf8());
    return gxtkAudio::PlayMusic(path, flags);
  }
  int PlaySample(gxtkSample* sample, int channel, int flags) override {
    plays.push_back(channel);
    return gxtkAudio::PlaySample(sample, channel, flags);
  }
};

class SoundCallsTest : public GcTest {
 protected:
  void SetUp() override {
    GcTest::SetUp();
    discarded.clear();  // buffer names of an earlier device mean nothing to this one
    device = new RecordingAudio();
    qv_audio_device = nullptr;
    gc_root(qv_audio_device);
    qv_audio_SetAudioDevice(device);
  }
  ScriptedHost host;  // the host object the device asks for sound data (none here)
  RecordingAudio* device = nullptr;
};

TEST_F(SoundCallsTest, BareNamesAreReadFromTheDataFolder) {
  EXPECT_EQ(qv_audio_LoadSound(String("x.wav")), nullptr) << "no such file";
  EXPECT_EQ(qv_audio_PlayMusic(String("no-tune.ogg"), 1), -1);
  ASSERT_FALSE(device->loads.empty());
  EXPECT_EQ(device->loads[0], "velmo://data/x.wav");
  EXPECT_EQ(device->music, (std::vector<std::string>{"velmo://data/no-tune.ogg"}));
  qv_audio_LoadSound(String("/tmp/absent.wav"));
  EXPECT_EQ(device->loads.back(), "/tmp/absent.wav");
}

TEST_F(SoundCallsTest, SoundsWithoutASampleAreSilentlyNotPlayed) {
  EXPECT_EQ(qv_audio_PlaySound(nullptr, 3, 0), 0);
  EXPECT_EQ(qv_audio_PlaySound((new c_Sound())->m_new2(), 3, 0), 0);
  EXPECT_TRUE(device->plays.empty());
  EXPECT_EQ(device->ChannelState(3), 0);
}

TEST_F(SoundCallsTest, ChannelCallsReachTheDevice) {
  qv_audio_SetChannelVolume(2, 0.5f);
  qv_audio_SetChannelRate(2, 1.5f);
  qv_audio_SetChannelPan(2, 0.25f);
  qv_audio_SetMusicVolume(0.75f);
  qv_audio_StopChannel(2);
  auto source_value = [&](int channel, ALenum param) {
    float v = -1;
    alGetSourcef(device->channels[channel].source, param, &v);
    return v;
  };
  ASSERT_NE(device->channels[2].source, 0u);
  EXPECT_EQ(source_value(2, AL_GAIN), 0.5f);
  EXPECT_EQ(source_value(2, AL_PITCH), 1.5f);
  EXPECT_EQ(source_value(32, AL_GAIN), 0.75f);
}

}  // namespace
