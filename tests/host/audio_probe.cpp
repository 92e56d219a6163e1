// Audio scenarios that need an OpenAL configuration of their own. OpenAL Soft reads its
// configuration once per process, when the first device opens, so host_audio_tests runs
// this program as a child with ALSOFT_CONF pointing at a file it wrote, and a gtest filter
// picking the scenario that file is for:
//   SourceLimit.*  sources=4 on the null backend: OpenAL really refuses a fifth source
//   WaveOutput.*   the wave-file backend: what is played lands in a WAV file, which the
//                  parent then analyses
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "host/audio.h"
#include "host/sound_fixtures.h"

namespace {

// A sample holding a mono 16-bit 440 Hz tone at 22050 Hz.
gxtkSample* tone(double seconds) {
  const int rate = 22050;
  const Bytes pcm = pcm_bytes(sine(static_cast<int>(rate * seconds), 1, 440, rate), 16);
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size()), rate);
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
  return new gxtkSample(buffer);
}

// Waits (up to five seconds) until the channel's sound has ended and the device noticed.
bool wait_ended(gxtkAudio* audio, int channel) {
  for (int i = 0; i < 500; ++i) {
    if (audio->ChannelState(channel) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(SourceLimit, EffectChannelsStealOnlyFromStoppedOrEndedChannels) {
  gxtkAudio* audio = new gxtkAudio();
  gxtkChannel* ch = audio->channels;
  gxtkSample* loop = tone(0.05);
  ASSERT_NE(ch[kMusicChannel].source, 0u);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(audio->PlaySample(loop, i, 1), 0);
  const ALuint source0 = ch[0].source, source2 = ch[2].source;

  // The refusal is OpenAL's own.
  ALuint extra = 0;
  alGetError();
  alGenSources(1, &extra);
  ASSERT_NE(alGetError(), AL_NO_ERROR);

  // Playing and paused channels are never robbed, nor the idle music channel.
  audio->PauseChannel(1);
  ASSERT_EQ(audio->MusicState(), 0);
  EXPECT_EQ(audio->PlaySample(loop, 5, 1), -1);
  EXPECT_EQ(ch[5].source, 0u);
  EXPECT_EQ(ch[5].state, 0);
  EXPECT_EQ(ch[5].sample, nullptr);

  // Channel 0's sound ends by itself (its state stays 1 until a query notices);
  // channel 2 is stopped by the program.
  alSourcei(source0, AL_LOOPING, AL_FALSE);
  ALint al_state = 0;
  for (int i = 0; i < 200 && al_state != AL_STOPPED; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    alGetSourcei(source0, AL_SOURCE_STATE, &al_state);
  }
  ASSERT_EQ(al_state, AL_STOPPED);
  ASSERT_EQ(ch[0].state, 1);
  audio->StopChannel(2);

  // Two qualify (0 ended by itself, 2 stopped): the lowest goes first.
  ASSERT_EQ(audio->PlaySample(loop, 5, 1), 0);
  EXPECT_EQ(ch[5].source, source0);
  EXPECT_EQ(ch[0].source, 0u);
  EXPECT_EQ(ch[0].state, 0);
  ASSERT_EQ(audio->PlaySample(loop, 6, 1), 0);
  EXPECT_EQ(ch[6].source, source2);
  EXPECT_EQ(ch[2].source, 0u);

  // Nothing left: -1 and no change.
  EXPECT_EQ(audio->PlaySample(loop, 7, 1), -1);
  EXPECT_EQ(ch[7].source, 0u);
  EXPECT_EQ(ch[1].state, 2);
  EXPECT_EQ(ch[5].state, 1);
  EXPECT_EQ(ch[6].state, 1);
  EXPECT_EQ(ch[kMusicChannel].state, 0);

  // The setters acquire the same way; without a source they reach OpenAL harmlessly.
  audio->SetVolume(8, 0.5f);
  EXPECT_EQ(ch[8].source, 0u);
  audio->StopChannel(6);
  audio->SetVolume(8, 0.5f);
  EXPECT_EQ(ch[8].source, source2);
  ALfloat gain = 0;
  alGetSourcef(source2, AL_GAIN, &gain);
  EXPECT_FLOAT_EQ(gain, 0.5f);
  // A channel keeps a source it holds: a second acquisition takes nothing more.
  audio->SetRate(8, 1.0f);
  EXPECT_EQ(ch[8].source, source2);
  EXPECT_EQ(ch[5].source, source0);
}

TEST(WaveOutput, PlaysTonesCentredThenFastAndRight) {
  gxtkAudio* audio = new gxtkAudio();
  ASSERT_NE(audio->device, nullptr);
  gxtkSample* s = tone(0.4);

  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(audio->PlaySample(s, 0, 0), 0);
  ASSERT_TRUE(wait_ended(audio, 0));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  audio->SetPan(0, static_cast<float>(M_PI / 2));
  audio->SetRate(0, 2.0f);
  ASSERT_EQ(audio->PlaySample(s, 0, 0), 0);
  ASSERT_TRUE(wait_ended(audio, 0));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  // Closing the device makes the backend write the final chunk sizes.
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(audio->context);
  EXPECT_TRUE(alcCloseDevice(audio->device));
  gxtkAudio::audio = nullptr;  // closed here: nothing left for the close at exit
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (getenv("ALSOFT_CONF") == nullptr) {
    fprintf(stderr, "audio_probe: run by host_audio_tests, with ALSOFT_CONF set\n");
    return 2;
  }
  // The configuration file chooses the backend; an inherited choice would override it.
  unsetenv("ALSOFT_DRIVERS");
  return RUN_ALL_TESTS();
}
