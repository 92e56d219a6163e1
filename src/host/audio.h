// The host's audio device on OpenAL: 33 channels (0 to 31 sound effects, 32 music), each
// lazily given one OpenAL source and keeping it, and samples that each own one OpenAL
// buffer.
//
// The device and its context are opened once and live until the process ends, when they
// are closed. Buffers of discarded or collected samples are deleted later, in batches
// (FlushDiscarded), once no source holds them any more: never from inside the collector's
// sweep. Main thread only, except LoadSample__UNSAFE__, which touches no collected object.
#pragma once

#include <AL/al.h>   // ALuint source and buffer names
#include <AL/alc.h>  // ALCdevice, ALCcontext

#include <vector>  // the queue of buffers waiting for deletion

#include "runtime/runtime.h"  // Object, String, the collector's write barrier

class gxtkSample;

// Channel numbers: 0 to 31 play sound effects, 32 plays the music.
constexpr int kAudioChannels = 33;
constexpr int kMusicChannel = 32;

// Channel states, the program's own bookkeeping of what it started.
constexpr int kChannelStopped = 0;
constexpr int kChannelPlaying = 1;  // started; no query has yet found its source stopped
constexpr int kChannelPaused = 2;   // paused by PauseChannel

// One channel of the device: a plain record inside it, not a collected object.
class gxtkChannel {
 public:
  ALuint source = 0;             // 0: no source yet
  gxtkSample* sample = nullptr;  // last sample started here; kept after it ends
  int flags = 0;                 // flags of the last play; non-zero loops
  int state = kChannelStopped;   // kChannelStopped, kChannelPlaying or kChannelPaused

  // The channel's source, generated on first use or taken from the lowest effect channel
  // that is stopped or has finished; 0 when neither is possible.
  ALuint AL_Source();
};

// A loaded sound: one OpenAL buffer (0 = none).
class gxtkSample : public Object {
 public:
  ALuint buffer = 0;

  gxtkSample() {}
  explicit gxtkSample(ALuint buffer);
  // Queues the buffer for deletion (OpenAL refuses while a source holds it).
  ~gxtkSample() override;

  void SetBuffer(ALuint buffer);
  // Gives the buffer up for deletion at the next flush; the sample is left empty.
  virtual int Discard();
};

// The one audio device.
class gxtkAudio : public Object {
 public:
  // The device of the process; set by the constructor before it opens anything.
  static gxtkAudio* audio;

  ALCdevice* device = nullptr;    // null when no output device could be opened
  ALCcontext* context = nullptr;  // null when none could be created
  gxtkChannel channels[kAudioChannels];

  gxtkAudio();
  // Forgets the object as the process's device (it no longer closes at exit); the OpenAL
  // device itself is left to whoever destroys the object.
  ~gxtkAudio() override;

  // Keeps alive the samples that a channel still plays or holds.
  void mark() override;

  // Whether sound can be heard: a context was created and is current. Without one OpenAL
  // makes no buffer, so every sample load fails whatever the file holds.
  bool HasOutput() const;

  virtual int Suspend();
  virtual int Resume();
  virtual gxtkSample* LoadSample(String path);
  virtual bool LoadSample__UNSAFE__(gxtkSample* sample, String path);
  virtual int PlaySample(gxtkSample* sample, int channel, int flags);
  virtual int StopChannel(int channel);
  virtual int PauseChannel(int channel);
  virtual int ResumeChannel(int channel);
  virtual int ChannelState(int channel);
  virtual int SetVolume(int channel, float volume);
  virtual int SetPan(int channel, float pan);
  virtual int SetRate(int channel, float rate);
  virtual int PlayMusic(String path, int flags);
  virtual int StopMusic();
  virtual int PauseMusic();
  virtual int ResumeMusic();
  virtual int MusicState();
  virtual int SetMusicVolume(float volume);
};

// Buffer names waiting for deletion, oldest first.
extern std::vector<ALuint> discarded;

// Deletes the queued buffers that no source holds any more; the others stay queued.
void FlushDiscarded();
