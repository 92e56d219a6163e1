// The audio device on real OpenAL Soft. Most cases run on its null backend, which mixes in
// real time and discards the result, so sources really play and end. Cases that need their
// own OpenAL configuration (a low source limit, the wave-file backend) run the audio probe
// as a child process with ALSOFT_CONF pointing at a file written here.
#include "host/audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "host/game.h"
#include "host/sound_fixtures.h"
#include "support/audio_support.h"
#include "support/gc_support.h"
#include "support/process.h"

namespace {

// Polls OpenAL until the source reports stopped; false after two seconds.
bool wait_stopped(ALuint source) {
  for (int i = 0; i < 200; ++i) {
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

ALint al_state(ALuint source) {
  ALint state = 0;
  alGetSourcei(source, AL_SOURCE_STATE, &state);
  return state;
}

// ---------------------------------------------------------------------------
// Fixture: a fresh heap and a fresh device (with its own null-backend context) per case
// ---------------------------------------------------------------------------

class AudioTest : public GcTest {
 protected:
  static inline gxtkAudio* device = nullptr;  // the test's root for the device

  void SetUp() override {
    GcTest::SetUp();
    // Tests run without a sound card; the test script sets this too.
    setenv("ALSOFT_DRIVERS", "null", 0);
    discarded.clear();
    device = new gxtkAudio();
    gc_root(device);
    // The real desktop host reads the sound files; it needs no window for that.
    if (QVGlfwGame::_glfwGame == nullptr) new QVGlfwGame();
  }

  void TearDown() override {
    ALCcontext* context = device->context;
    ALCdevice* al_device = device->device;
    device = nullptr;
    GcTest::TearDown();
    close_audio_device(context, al_device);
  }

  // A sample holding a mono 16-bit 440 Hz tone of the given length.
  static gxtkSample* tone(double seconds) {
    const int rate = 22050;
    const Bytes pcm = pcm_bytes(sine(static_cast<int>(rate * seconds), 1, 440, rate), 16);
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size()), rate);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    return new gxtkSample(buffer);
  }

  // Two full cycles (the first ends the cycle in which the objects were stored), then the
  // destruction of everything found unreachable.
  static void collect() {
    gc_collect_all();
    gc_collect_all();
    gc_flush_free(INT32_MAX);
  }

  gxtkChannel& chan(int i) { return device->channels[i]; }
};

// ---------------------------------------------------------------------------
// Opening
// ---------------------------------------------------------------------------

TEST_F(AudioTest, OpensDeviceAndReservesTheMusicSource) {
  EXPECT_EQ(gxtkAudio::audio, device);
  EXPECT_NE(device->device, nullptr);
  EXPECT_NE(device->context, nullptr);
  EXPECT_EQ(alcGetCurrentContext(), device->context);
  EXPECT_EQ(alGetInteger(AL_DISTANCE_MODEL), AL_NONE);
  EXPECT_NE(chan(kMusicChannel).source, 0u);
  EXPECT_TRUE(alIsSource(chan(kMusicChannel).source));
  for (int i = 0; i < kMusicChannel; ++i) {
    EXPECT_EQ(chan(i).source, 0u);
    EXPECT_EQ(chan(i).sample, nullptr);
    EXPECT_EQ(chan(i).flags, 0);
    EXPECT_EQ(chan(i).state, 0);
  }
}

// ---------------------------------------------------------------------------
// Playing and channel states
// ---------------------------------------------------------------------------

TEST_F(AudioTest, PlayRecordsTheChannelAndAFinishedSoundIsNoticedByQuery) {
  gxtkSample* s = tone(0.05);
  ASSERT_EQ(device->PlaySample(s, 3, 0), 0);
  const ALuint source = chan(3).source;
  ASSERT_NE(source, 0u);
  EXPECT_EQ(chan(3).sample, s);
  EXPECT_EQ(chan(3).state, 1);
  ALint buffer = 0, looping = 1;
  alGetSourcei(source, AL_BUFFER, &buffer);
  alGetSourcei(source, AL_LOOPING, &looping);
  EXPECT_EQ(static_cast<ALuint>(buffer), s->buffer);
  EXPECT_EQ(looping, AL_FALSE);

  ASSERT_TRUE(wait_stopped(source));
  EXPECT_EQ(chan(3).state, 1);  // nothing has asked yet
  EXPECT_EQ(device->ChannelState(3), 0);
  EXPECT_EQ(chan(3).state, 0);
  EXPECT_EQ(chan(3).sample, s);  // kept after the end
  EXPECT_EQ(chan(3).source, source);
}

TEST_F(AudioTest, LoopingPlayNeverEndsByItself) {
  ASSERT_EQ(device->PlaySample(tone(0.02), 4, 1), 0);
  EXPECT_EQ(chan(4).flags, 1);
  ALint looping = 0;
  alGetSourcei(chan(4).source, AL_LOOPING, &looping);
  EXPECT_EQ(looping, AL_TRUE);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(device->ChannelState(4), 1);
  EXPECT_EQ(al_state(chan(4).source), AL_PLAYING);
}

TEST_F(AudioTest, PauseResumeAndStopFollowTheStates) {
  ASSERT_EQ(device->PlaySample(tone(0.05), 5, 1), 0);
  const ALuint source = chan(5).source;

  device->PauseChannel(5);
  EXPECT_EQ(chan(5).state, 2);
  EXPECT_EQ(al_state(source), AL_PAUSED);
  device->ResumeChannel(5);
  EXPECT_EQ(chan(5).state, 1);
  EXPECT_EQ(al_state(source), AL_PLAYING);

  // Resume of a channel in state 1 does nothing: a Suspend pause stays in place.
  alSourcePause(source);
  device->ResumeChannel(5);
  EXPECT_EQ(al_state(source), AL_PAUSED);
  alSourcePlay(source);

  device->StopChannel(5);
  EXPECT_EQ(chan(5).state, 0);
  EXPECT_EQ(al_state(source), AL_STOPPED);
  device->ResumeChannel(5);  // state 0: nothing
  device->PauseChannel(5);
  EXPECT_EQ(chan(5).state, 0);
  EXPECT_EQ(al_state(source), AL_STOPPED);
}

TEST_F(AudioTest, PauseOfAnEndedSoundStopsTheChannelWithoutPausing) {
  ASSERT_EQ(device->PlaySample(tone(0.03), 6, 0), 0);
  ASSERT_TRUE(wait_stopped(chan(6).source));
  device->PauseChannel(6);
  EXPECT_EQ(chan(6).state, 0);
  EXPECT_EQ(al_state(chan(6).source), AL_STOPPED);
}

TEST_F(AudioTest, SuspendAndResumeTouchOnlyPlayingChannels) {
  ASSERT_EQ(device->PlaySample(tone(0.05), 1, 1), 0);  // playing
  ASSERT_EQ(device->PlaySample(tone(0.05), 2, 1), 0);
  device->PauseChannel(2);                             // paused by the program
  ASSERT_EQ(device->PlaySample(tone(0.02), 3, 0), 0);  // will have ended
  ASSERT_EQ(device->PlaySample(tone(0.05), 4, 1), 0);
  device->StopChannel(4);  // stopped
  ASSERT_TRUE(wait_stopped(chan(3).source));

  device->Suspend();
  EXPECT_EQ(al_state(chan(1).source), AL_PAUSED);
  EXPECT_EQ(al_state(chan(2).source), AL_PAUSED);
  EXPECT_EQ(al_state(chan(3).source), AL_STOPPED);
  EXPECT_EQ(al_state(chan(4).source), AL_STOPPED);
  EXPECT_EQ(chan(1).state, 1);
  EXPECT_EQ(chan(2).state, 2);
  EXPECT_EQ(chan(3).state, 1);

  device->Resume();
  EXPECT_EQ(al_state(chan(1).source), AL_PLAYING);
  EXPECT_EQ(al_state(chan(2).source), AL_PAUSED);  // still paused by PauseChannel
  EXPECT_EQ(al_state(chan(3).source), AL_STOPPED);
  EXPECT_EQ(al_state(chan(4).source), AL_STOPPED);
  EXPECT_EQ(chan(1).state, 1);
  EXPECT_EQ(chan(2).state, 2);
}

TEST_F(AudioTest, ChannelsOutsideTheRangeAreRefused) {
  gxtkSample* s = tone(0.05);
  for (int channel : {-1, 33, 1000}) {
    SCOPED_TRACE(channel);
    EXPECT_EQ(device->PlaySample(s, channel, 0), -1);
    EXPECT_EQ(device->ChannelState(channel), 0);
    EXPECT_EQ(device->StopChannel(channel), 0);
    EXPECT_EQ(device->PauseChannel(channel), 0);
    EXPECT_EQ(device->ResumeChannel(channel), 0);
    EXPECT_EQ(device->SetVolume(channel, 0.5f), 0);
    EXPECT_EQ(device->SetPan(channel, 1), 0);
    EXPECT_EQ(device->SetRate(channel, 2), 0);
  }
  for (int i = 0; i < kMusicChannel; ++i) EXPECT_EQ(chan(i).source, 0u);
}

// ---------------------------------------------------------------------------
// Gain, pan and pitch
// ---------------------------------------------------------------------------

TEST_F(AudioTest, PanPlacesTheSourceOnTheUnitCircle) {
  struct Case {
    float pan;
    float x, z;
  };
  const Case cases[] = {{0, 0, -1},
                        {1, 0.841471f, -0.540302f},
                        {static_cast<float>(M_PI / 2), 1, 0},
                        {static_cast<float>(-M_PI / 2), -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pan);
    device->SetPan(7, c.pan);
    ALfloat x = 9, y = 9, z = 9;
    alGetSource3f(chan(7).source, AL_POSITION, &x, &y, &z);
    EXPECT_NEAR(x, c.x, 1e-5);
    EXPECT_EQ(y, 0);
    EXPECT_NEAR(z, c.z, 1e-5);
  }
}

TEST_F(AudioTest, VolumePanAndRateAcquireASourceAndSurviveAPlay) {
  device->SetVolume(8, 0.25f);
  const ALuint source = chan(8).source;
  ASSERT_NE(source, 0u);  // acquired by the setter
  device->SetRate(8, 1.5f);
  device->SetPan(8, 1);
  ASSERT_EQ(device->PlaySample(tone(0.05), 8, 0), 0);
  EXPECT_EQ(chan(8).source, source);
  ALfloat gain = 0, pitch = 0, x = 0, y = 0, z = 0;
  alGetSourcef(source, AL_GAIN, &gain);
  alGetSourcef(source, AL_PITCH, &pitch);
  alGetSource3f(source, AL_POSITION, &x, &y, &z);
  EXPECT_FLOAT_EQ(gain, 0.25f);
  EXPECT_FLOAT_EQ(pitch, 1.5f);
  EXPECT_NEAR(x, 0.841471f, 1e-5);

  device->SetMusicVolume(0.5f);
  alGetSourcef(chan(kMusicChannel).source, AL_GAIN, &gain);
  EXPECT_FLOAT_EQ(gain, 0.5f);
}

// ---------------------------------------------------------------------------
// Loading through the host
// ---------------------------------------------------------------------------

TEST_F(AudioTest, LoadSampleFillsABufferOrFails) {
  TempDir dir;
  struct Case {
    const char* name;
    Bytes file;
    int bits, channels, rate;  // bits 0: the load must fail
  };
  auto wav = [](int channels, int bits, int rate, int frames) {
    WavLayout layout;
    layout.channels = channels;
    layout.bits = bits;
    layout.rate = rate;
    layout.data = Bytes(static_cast<size_t>(frames) * channels * (bits / 8), 0x40);
    return make_wav(layout);
  };
  const Case cases[] = {
      {"a.wav", wav(1, 8, 8000, 100), 8, 1, 8000},
      {"b.WAV", wav(2, 16, 44100, 100), 16, 2, 44100},
      {"c.ogg", encode_ogg(sine(4000, 2, 440, 22050), 2, 22050), 16, 2, 22050},
      // Blocks OpenAL has no format or rate for fail instead of giving an empty buffer.
      {"three.wav", wav(3, 16, 22050, 100), 0, 0, 0},
      {"deep.wav", wav(1, 24, 22050, 100), 0, 0, 0},
      {"rate0.wav", wav(1, 16, 0, 100), 0, 0, 0},
      {"bad.wav", Bytes(10, 0), 0, 0, 0},
      {"tone.mp3", wav(1, 16, 22050, 100), 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.write(c.name, c.file);
    gxtkSample* s = device->LoadSample(String(path.c_str()));
    if (c.bits == 0) {
      EXPECT_EQ(s, nullptr);
      continue;
    }
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(alIsBuffer(s->buffer));
    ALint bits = 0, channels = 0, rate = 0;
    alGetBufferi(s->buffer, AL_BITS, &bits);
    alGetBufferi(s->buffer, AL_CHANNELS, &channels);
    alGetBufferi(s->buffer, AL_FREQUENCY, &rate);
    EXPECT_EQ(bits, c.bits);
    EXPECT_EQ(channels, c.channels);
    EXPECT_EQ(rate, c.rate);
  }
  EXPECT_EQ(device->LoadSample(String((dir.path() + "/missing.wav").c_str())), nullptr);
}

TEST_F(AudioTest, PlayMusicStopsTheOldPieceAndStartsTheNew) {
  TempDir dir;
  const std::string piece = dir.write("m.ogg", encode_ogg(sine(22050, 2, 440, 22050), 2, 22050));
  ASSERT_EQ(device->PlayMusic(String(piece.c_str()), 1), 0);
  const ALuint source = chan(kMusicChannel).source;
  EXPECT_EQ(device->MusicState(), 1);
  EXPECT_EQ(al_state(source), AL_PLAYING);
  EXPECT_EQ(chan(kMusicChannel).flags, 1);

  // A missing piece still stops what played.
  EXPECT_EQ(device->PlayMusic(String((dir.path() + "/gone.ogg").c_str()), 1), -1);
  EXPECT_EQ(device->MusicState(), 0);
  EXPECT_EQ(al_state(source), AL_STOPPED);
  EXPECT_EQ(chan(kMusicChannel).source, source);  // the music channel keeps its source
}

// The buffer of a piece that is replaced is deleted at once: the next piece is decoded
// after it is gone, not beside it until the collector finds the old sample.
TEST_F(AudioTest, PlayMusicDeletesTheReplacedPiecesBuffer) {
  TempDir dir;
  const std::string piece = dir.write("m.ogg", encode_ogg(sine(22050, 2, 440, 22050), 2, 22050));
  ASSERT_EQ(device->PlayMusic(String(piece.c_str()), 1), 0);
  gxtkSample* first = chan(kMusicChannel).sample;
  const ALuint first_buffer = first->buffer;
  ASSERT_TRUE(alIsBuffer(first_buffer));
  ASSERT_EQ(device->PlayMusic(String(piece.c_str()), 1), 0);
  // Deleted, not queued (OpenAL may hand the freed name to the new piece).
  EXPECT_EQ(first->buffer, 0u);
  EXPECT_TRUE(discarded.empty());
  EXPECT_TRUE(first_buffer == chan(kMusicChannel).sample->buffer || !alIsBuffer(first_buffer));
  EXPECT_NE(chan(kMusicChannel).sample, first);
  EXPECT_EQ(al_state(chan(kMusicChannel).source), AL_PLAYING);

  // A stopped piece's sample may be collected before the next piece: nothing is let go
  // twice, and the next piece plays.
  device->StopMusic();
  collect();
  ASSERT_EQ(device->PlayMusic(String(piece.c_str()), 1), 0);
  EXPECT_EQ(al_state(chan(kMusicChannel).source), AL_PLAYING);

  // A sample played on the music channel by other means is not the device's to let go.
  gxtkSample* own = tone(0.05);
  ASSERT_EQ(device->PlaySample(own, kMusicChannel, 0), 0);
  ASSERT_EQ(device->PlayMusic(String(piece.c_str()), 1), 0);
  EXPECT_TRUE(alIsBuffer(own->buffer));
}

// Every music operation goes through the device's own channel slots.
class RecordingAudio : public gxtkAudio {
 public:
  std::vector<std::string> calls;
  gxtkSample* next = nullptr;  // what LoadSample returns

  RecordingAudio() {}
  void log(const std::string& name, int channel) {
    calls.push_back(name + " " + std::to_string(channel));
  }
  gxtkSample* LoadSample(String path) override {
    calls.push_back("LoadSample " + path.ToUtf8());
    return next;
  }
  int PlaySample(gxtkSample* s, int channel, int flags) override {
    log("PlaySample", channel);
    return gxtkAudio::PlaySample(s, channel, flags);
  }
  int StopChannel(int c) override { return log("StopChannel", c), gxtkAudio::StopChannel(c); }
  int PauseChannel(int c) override { return log("PauseChannel", c), gxtkAudio::PauseChannel(c); }
  int ResumeChannel(int c) override { return log("ResumeChannel", c), gxtkAudio::ResumeChannel(c); }
  int ChannelState(int c) override { return log("ChannelState", c), gxtkAudio::ChannelState(c); }
  int SetVolume(int c, float v) override { return log("SetVolume", c), gxtkAudio::SetVolume(c, v); }
};

TEST_F(AudioTest, MusicOperationsGoThroughTheChannelSlots) {
  RecordingAudio* rec = new RecordingAudio();
  gc_assign(device, static_cast<gxtkAudio*>(rec));
  rec->next = tone(0.05);
  EXPECT_EQ(rec->PlayMusic(String("x.ogg"), 1), 0);
  rec->PauseMusic();
  rec->ResumeMusic();
  EXPECT_EQ(rec->MusicState(), 1);
  rec->SetMusicVolume(0.5f);
  rec->StopMusic();
  rec->next = nullptr;
  EXPECT_EQ(rec->PlayMusic(String("y.ogg"), 0), -1);
  const std::vector<std::string> expected = {
      "StopChannel 32",   "LoadSample x.ogg", "PlaySample 32", "PauseChannel 32",
      "ResumeChannel 32", "ChannelState 32",  "SetVolume 32",  "StopChannel 32",
      "StopChannel 32",   "LoadSample y.ogg"};
  EXPECT_EQ(rec->calls, expected);
}

// ---------------------------------------------------------------------------
// Buffer lifetime: deferred deletion and the collector
// ---------------------------------------------------------------------------

TEST_F(AudioTest, DiscardedBufferIsDeletedAtTheNextFlush) {
  gxtkSample* s = tone(0.05);
  const ALuint buffer = s->buffer;
  s->Discard();
  EXPECT_EQ(s->buffer, 0u);
  EXPECT_EQ(discarded, std::vector<ALuint>{buffer});
  s->Discard();  // nothing left to give up
  EXPECT_EQ(discarded.size(), 1u);
  device->PlaySample(tone(0.05), 0, 0);  // plays flush first
  EXPECT_TRUE(discarded.empty());
  EXPECT_FALSE(alIsBuffer(buffer));
}

TEST_F(AudioTest, BufferStaysQueuedWhileASourceHoldsIt) {
  gxtkSample* held = tone(0.05);
  gxtkSample* other = tone(0.05);
  const ALuint buffer = held->buffer;

  // Playing: deletion refused, the name stays queued.
  ASSERT_EQ(device->PlaySample(held, 0, 1), 0);
  held->Discard();
  FlushDiscarded();
  EXPECT_EQ(discarded, std::vector<ALuint>{buffer});
  EXPECT_TRUE(alIsBuffer(buffer));

  // Stopped by the program: the source keeps the buffer until it gets another one.
  device->StopChannel(0);
  FlushDiscarded();
  EXPECT_EQ(discarded, std::vector<ALuint>{buffer});
  ASSERT_EQ(device->PlaySample(other, 0, 0), 0);
  FlushDiscarded();
  EXPECT_TRUE(discarded.empty());
  EXPECT_FALSE(alIsBuffer(buffer));
}

TEST_F(AudioTest, FlushDetachesTheBufferOfAnEndedSound) {
  gxtkSample* s = tone(0.03);
  const ALuint buffer = s->buffer;
  ASSERT_EQ(device->PlaySample(s, 9, 0), 0);
  s->Discard();
  ASSERT_TRUE(wait_stopped(chan(9).source));
  FlushDiscarded();
  EXPECT_TRUE(discarded.empty());
  EXPECT_FALSE(alIsBuffer(buffer));
  EXPECT_EQ(chan(9).state, 1);  // the flush does not change states
}

TEST_F(AudioTest, PlayingSamplesStayAliveAndCollectedOnesQueueTheirBuffers) {
  gxtkSample* looping = tone(0.02);
  gxtkSample* ended = tone(0.02);
  gxtkSample* loose = tone(0.02);
  const ALuint looping_buffer = looping->buffer;
  const ALuint ended_buffer = ended->buffer;
  const ALuint loose_buffer = loose->buffer;
  ASSERT_EQ(device->PlaySample(looping, 10, 1), 0);
  ASSERT_EQ(device->PlaySample(ended, 11, 0), 0);
  ASSERT_TRUE(wait_stopped(chan(11).source));

  collect();
  EXPECT_TRUE(gc_is_live(looping));
  EXPECT_FALSE(gc_is_live(ended));  // state 1, but its source has stopped
  EXPECT_FALSE(gc_is_live(loose));
  EXPECT_EQ(discarded.size(), 2u);
  EXPECT_NE(std::find(discarded.begin(), discarded.end(), ended_buffer), discarded.end());
  EXPECT_NE(std::find(discarded.begin(), discarded.end(), loose_buffer), discarded.end());

  device->StopChannel(10);
  collect();
  EXPECT_FALSE(gc_is_live(looping));
  EXPECT_EQ(discarded.back(), looping_buffer);
  FlushDiscarded();
  EXPECT_FALSE(alIsBuffer(loose_buffer));
  EXPECT_FALSE(alIsBuffer(ended_buffer));   // detached from its ended source
  EXPECT_TRUE(alIsBuffer(looping_buffer));  // channel 10 was stopped while holding it
}

// ---------------------------------------------------------------------------
// Scenarios in a child process with their own OpenAL configuration
// ---------------------------------------------------------------------------

// Runs the probe's cases matching the filter with ALSOFT_CONF set; true when they passed.
void run_probe(const std::string& filter, const std::string& conf) {
  const ProcessResult r =
      run_process({AUDIO_PROBE_PATH, "--gtest_filter=" + filter}, "", {"ALSOFT_CONF=" + conf});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
}

TEST(AudioProbe, StealingRuleUnderARealSourceLimit) {
  TempDir dir;
  // Four sources: the music channel's and three for effects.
  run_probe("SourceLimit.*", dir.write("alsoft.conf", "[general]\ndrivers=null\nsources=4\n"));
}

// A WAV as OpenAL Soft's wave backend writes it: 16-bit PCM, possibly in an extensible
// format chunk.
struct Recording {
  int channels = 0, rate = 0, bits = 0;
  std::vector<int16_t> samples;
};

Recording read_recording(const std::string& path) {
  Recording r;
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) return r;
  Bytes b;
  int ch;
  while ((ch = fgetc(f)) != EOF) b.push_back(static_cast<uint8_t>(ch));
  fclose(f);
  auto u16 = [&b](size_t at) { return b[at] | (b[at + 1] << 8); };
  auto u32 = [&b, &u16](size_t at) { return static_cast<uint32_t>(u16(at) | (u16(at + 2) << 16)); };
  if (b.size() < 12 || memcmp(b.data(), "RIFF", 4) != 0) return r;
  size_t at = 12;
  while (at + 8 <= b.size()) {
    const uint32_t size = u32(at + 4);
    if (memcmp(&b[at], "fmt ", 4) == 0) {
      r.channels = u16(at + 10);
      r.rate = static_cast<int>(u32(at + 12));
      r.bits = u16(at + 22);
    } else if (memcmp(&b[at], "data", 4) == 0) {
      // The size is written when the device closes; read to the end of the file anyway.
      for (size_t i = at + 8; i + 1 < b.size(); i += 2) {
        r.samples.push_back(static_cast<int16_t>(u16(i)));
      }
      break;
    }
    at += 8 + size;
  }
  return r;
}

// Runs of consecutive frames louder than a threshold, with gaps under `bridge` frames
// closed: [first, end) pairs.
std::vector<std::pair<int, int>> loud_runs(const Recording& r, int bridge) {
  std::vector<std::pair<int, int>> runs;
  const int frames = static_cast<int>(r.samples.size()) / r.channels;
  int last_loud = -bridge - 1;
  for (int i = 0; i < frames; ++i) {
    bool loud = false;
    for (int c = 0; c < r.channels; ++c) loud |= std::abs(r.samples[i * r.channels + c]) > 1000;
    if (!loud) continue;
    if (i - last_loud > bridge) runs.push_back({i, i + 1});
    runs.back().second = i + 1;
    last_loud = i;
  }
  return runs;
}

struct RunStats {
  double hz;      // from rising zero crossings of the louder channel
  double rms[2];  // left, right
};

RunStats run_stats(const Recording& r, std::pair<int, int> run) {
  RunStats s{0, {0, 0}};
  for (int c = 0; c < 2; ++c) {
    double sum = 0;
    for (int i = run.first; i < run.second; ++i) {
      const double v = r.samples[i * r.channels + c];
      sum += v * v;
    }
    s.rms[c] = std::sqrt(sum / (run.second - run.first));
  }
  const int c = s.rms[1] > s.rms[0] ? 1 : 0;
  int crossings = 0, first = -1, last = -1;
  for (int i = run.first + 1; i < run.second; ++i) {
    if (r.samples[(i - 1) * r.channels + c] < 0 && r.samples[i * r.channels + c] >= 0) {
      if (first < 0) first = i;
      last = i;
      ++crossings;
    }
  }
  if (crossings > 1) s.hz = static_cast<double>(crossings - 1) * r.rate / (last - first);
  return s;
}

TEST(AudioProbe, TonesReachTheWaveBackendsFile) {
  TempDir dir;
  const std::string out = dir.path() + "/out.wav";
  run_probe("WaveOutput.*", dir.write("alsoft.conf",
                                      "[general]\ndrivers=wave\nfrequency=44100\nchannels=stereo\n"
                                      "sample-type=int16\n[wave]\nfile=" +
                                          out + "\n"));
  const Recording r = read_recording(out);
  ASSERT_EQ(r.channels, 2);
  ASSERT_EQ(r.bits, 16);
  ASSERT_EQ(r.rate, 44100);

  // The probe plays a 0.4 s 440 Hz tone straight ahead, then after a pause the same tone
  // at rate 2 panned hard right: 880 Hz for 0.2 s, nearly all on the right.
  const auto runs = loud_runs(r, 441);
  ASSERT_EQ(runs.size(), 2u);
  const RunStats centre = run_stats(r, runs[0]);
  const RunStats right = run_stats(r, runs[1]);
  EXPECT_NEAR(runs[0].second - runs[0].first, 0.4 * 44100, 0.03 * 44100);
  EXPECT_NEAR(centre.hz, 440, 5);
  EXPECT_NEAR(centre.rms[0], centre.rms[1], 0.1 * centre.rms[1]);
  EXPECT_GT(centre.rms[0], 3000);
  EXPECT_NEAR(runs[1].second - runs[1].first, 0.2 * 44100, 0.03 * 44100);
  EXPECT_NEAR(right.hz, 880, 10);
  EXPECT_GT(right.rms[1], 10 * right.rms[0]);
}

}  // namespace
