// The host's audio device on OpenAL: channels, sources, samples and deferred buffer
// deletion.
//
// Channel state is the program's own bookkeeping. State 1 means "started and no query has
// yet found the source stopped": a sound that ends by itself keeps state 1 until a query
// (ChannelState, PauseChannel, the stealing rule) notices and turns it to 0. Sources are
// generated one per channel on first use and kept; when OpenAL refuses another source, an
// effect channel that is stopped or finished gives up its own. The music channel takes its
// source at start-up and never gives it up.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "host/audio.h"

#include <cmath>    // sin and cos of the pan angle
#include <cstdlib>  // free: sample blocks come from the C heap; atexit

#include "host/game.h"  // QVGame::_game->LoadAudioData reads the sound files

// ---------------------------------------------------------------------------
// Module globals
// ---------------------------------------------------------------------------

gxtkAudio* gxtkAudio::audio = nullptr;

std::vector<ALuint> discarded;

// The sample PlayMusic made for the piece last started on the music channel; null when
// none. Nothing else refers to it: once the channel stops, the collector may destroy it,
// and its destructor then clears this pointer.
gxtkSample* music_sample = nullptr;

// ---------------------------------------------------------------------------
// Internal helpers
// ---------------------------------------------------------------------------

namespace {

// Effect channels are 0 to 31; only these may give up their source.
constexpr int kEffectChannels = 32;

// Channel numbers outside 0 to 32 are refused: every operation on one does nothing.
bool valid_channel(int channel) {
  return channel >= 0 && channel < kAudioChannels;
}

// The state OpenAL reports for a source. A failed query (no such source, no context)
// reports AL_INITIAL, which no caller reads as "stopped": a sample is then kept alive and
// its buffer kept attached rather than released too early.
ALint source_state(ALuint source) {
  ALint state = AL_INITIAL;
  alGetSourcei(source, AL_SOURCE_STATE, &state);
  return state;
}

// OpenAL's format for a block of `channels` interleaved samples of `bytes` bytes each, or
// 0 when OpenAL has none (more than two channels, 24-bit samples).
ALenum buffer_format(int channels, int bytes) {
  if (bytes == 1 && channels == 1) return AL_FORMAT_MONO8;
  if (bytes == 1 && channels == 2) return AL_FORMAT_STEREO8;
  if (bytes == 2 && channels == 1) return AL_FORMAT_MONO16;
  if (bytes == 2 && channels == 2) return AL_FORMAT_STEREO16;
  return 0;
}

// Destroys the context and closes the device of the process's audio device when the
// program ends (by returning from main or by exit), so that OpenAL is left with nothing
// open. The device object itself is collected memory and is never destroyed at exit.
void close_audio_at_exit() {
  gxtkAudio* audio = gxtkAudio::audio;
  if (audio == nullptr) return;
  alcMakeContextCurrent(nullptr);
  if (audio->context != nullptr) alcDestroyContext(audio->context);
  if (audio->device != nullptr) alcCloseDevice(audio->device);
  audio->context = nullptr;
  audio->device = nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// gxtkChannel
// ---------------------------------------------------------------------------

// The channel's source: kept, newly generated, or stolen from a stopped effect channel.
ALuint gxtkChannel::AL_Source() {
  if (source != 0) return source;
  alGetError();
  alGenSources(1, &source);
  if (alGetError() == AL_NO_ERROR) return source;

  // OpenAL refused: take the source of the lowest effect channel that is stopped or whose
  // sound has ended. ChannelState turns a finished channel from 1 to 0 on the way; playing
  // and paused channels keep theirs, and the music channel is never searched.
  source = 0;
  gxtkAudio* device = gxtkAudio::audio;
  for (int i = 0; i < kEffectChannels; ++i) {
    gxtkChannel& other = device->channels[i];
    if (other.source == 0) continue;
    if (device->ChannelState(i) == kChannelStopped) {
      source = other.source;
      other.source = 0;
      break;
    }
  }
  return source;
}

// ---------------------------------------------------------------------------
// gxtkSample
// ---------------------------------------------------------------------------

// A sample owning an existing OpenAL buffer.
gxtkSample::gxtkSample(ALuint buffer) : buffer(buffer) {}

// Runs inside a later allocation, after the collector found the sample unreachable; a
// source may still hold the buffer, so it is only queued.
gxtkSample::~gxtkSample() {
  if (this == music_sample) music_sample = nullptr;
  if (buffer != 0) discarded.push_back(buffer);
}

// Adopts a buffer name (the previous one, if any, is the caller's concern).
void gxtkSample::SetBuffer(ALuint buffer) {
  this->buffer = buffer;
}

// Queues the buffer for deletion and leaves the sample empty.
int gxtkSample::Discard() {
  if (buffer != 0) {
    discarded.push_back(buffer);
    buffer = 0;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// gxtkAudio
// ---------------------------------------------------------------------------

// Opens the default output device and a context on it; a failure prints one line and the
// device goes on without sound.
gxtkAudio::gxtkAudio() {
  gc_assign(audio, this);
  static const bool closes_at_exit = std::atexit(close_audio_at_exit) == 0;
  (void)closes_at_exit;

  device = alcOpenDevice(nullptr);
  if (device == nullptr) device = alcOpenDevice("Generic Hardware");
  if (device == nullptr) device = alcOpenDevice("Generic Software");
  if (device == nullptr) {
    qvPrint(String("OpenAl error: alcOpenDevice failed"));
  } else {
    context = alcCreateContext(device, nullptr);
    if (context == nullptr) {
      qvPrint(String("OpenAl error: alcCreateContext failed"));
    } else if (!alcMakeContextCurrent(context)) {
      qvPrint(String("OpenAl error: alcMakeContextCurrent failed"));
    }
  }

  // Positions only pan: distance never attenuates.
  alDistanceModel(AL_NONE);

  // The channels start cleared (their member initialisers); the music channel holds its
  // source from the start so that effects can never use up every source before it.
  channels[kMusicChannel].AL_Source();
}

// Only a test's heap reset destroys the device: the program's device stays reachable.
gxtkAudio::~gxtkAudio() {
  if (audio == this) audio = nullptr;
}

// Asks OpenAL rather than keeping a flag: a context that failed to become current, or
// that another was made current over, gives no output either.
bool gxtkAudio::HasOutput() const {
  return context != nullptr && alcGetCurrentContext() == context;
}

// Marks the sample of every channel that is started and whose source is not stopped.
void gxtkAudio::mark() {
  for (gxtkChannel& chan : channels) {
    if (chan.state != kChannelStopped && source_state(chan.source) != AL_STOPPED) {
      gc_mark_q(chan.sample);
    }
  }
}

// Pauses in OpenAL every playing channel of state 1; the states do not change.
int gxtkAudio::Suspend() {
  for (gxtkChannel& chan : channels) {
    if (chan.state == kChannelPlaying && source_state(chan.source) == AL_PLAYING) {
      alSourcePause(chan.source);
    }
  }
  return 0;
}

// Plays again what Suspend paused; channels paused by PauseChannel (state 2) stay paused.
int gxtkAudio::Resume() {
  for (gxtkChannel& chan : channels) {
    if (chan.state == kChannelPlaying && source_state(chan.source) == AL_PAUSED) {
      alSourcePlay(chan.source);
    }
  }
  return 0;
}

// A new sample loaded from a sound file, or null when the file cannot be read or decoded.
gxtkSample* gxtkAudio::LoadSample(String path) {
  FlushDiscarded();
  gxtkSample* sample = new gxtkSample();
  if (LoadSample__UNSAFE__(sample, path)) return sample;
  return nullptr;
}

// Fills the sample's buffer from a sound file; false leaves the sample with buffer 0.
bool gxtkAudio::LoadSample__UNSAFE__(gxtkSample* sample, String path) {
  int length = 0, chans = 0, format = 0, rate = 0;
  unsigned char* data = QVGame::_game->LoadAudioData(path, &length, &chans, &format, &rate);
  if (data == nullptr) return false;

  // A block OpenAL has no format for would give an empty buffer that plays silence:
  // report the load as failed instead.
  const ALenum al_format = buffer_format(chans, format);
  if (al_format == 0) {
    free(data);
    return false;
  }
  const int size = chans * length * format;

  ALuint buffer = 0;
  alGetError();
  alGenBuffers(1, &buffer);
  if (alGetError() != AL_NO_ERROR) {
    free(data);
    return false;
  }
  alBufferData(buffer, al_format, data, size, rate);
  free(data);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &buffer);
    return false;
  }
  sample->SetBuffer(buffer);
  return true;
}

// Starts a sample on a channel (looping when flags is not 0); -1 when no source is free.
int gxtkAudio::PlaySample(gxtkSample* sample, int channel, int flags) {
  if (!valid_channel(channel)) return -1;
  FlushDiscarded();
  gxtkChannel& chan = channels[channel];
  const ALuint source = chan.AL_Source();
  if (source == 0) return -1;

  // Gain, pitch and position stay as last set on this source.
  alSourceStop(source);
  alSourcei(source, AL_BUFFER, static_cast<ALint>(sample->buffer));
  alSourcei(source, AL_LOOPING, flags != 0 ? AL_TRUE : AL_FALSE);
  alSourcePlay(source);

  gc_assign(chan.sample, sample);
  chan.state = kChannelPlaying;
  chan.flags = flags;
  return 0;
}

// Stops a started or paused channel.
int gxtkAudio::StopChannel(int channel) {
  if (!valid_channel(channel)) return 0;
  gxtkChannel& chan = channels[channel];
  if (chan.state != kChannelStopped) {
    alSourceStop(chan.source);
    chan.state = kChannelStopped;
  }
  return 0;
}

// Pauses a playing channel; one whose sound has already ended becomes stopped instead.
int gxtkAudio::PauseChannel(int channel) {
  if (!valid_channel(channel)) return 0;
  gxtkChannel& chan = channels[channel];
  if (chan.state == kChannelPlaying) {
    if (source_state(chan.source) == AL_STOPPED) {
      chan.state = kChannelStopped;
    } else {
      alSourcePause(chan.source);
      chan.state = kChannelPaused;
    }
  }
  return 0;
}

// Plays again a channel paused by PauseChannel.
int gxtkAudio::ResumeChannel(int channel) {
  if (!valid_channel(channel)) return 0;
  gxtkChannel& chan = channels[channel];
  if (chan.state == kChannelPaused) {
    alSourcePlay(chan.source);
    chan.state = kChannelPlaying;
  }
  return 0;
}

// The channel's state, after noticing a sound that ended by itself (1 becomes 0).
int gxtkAudio::ChannelState(int channel) {
  if (!valid_channel(channel)) return kChannelStopped;
  gxtkChannel& chan = channels[channel];
  if (chan.state == kChannelPlaying && source_state(chan.source) == AL_STOPPED) {
    chan.state = kChannelStopped;
  }
  return chan.state;
}

// Sets the gain of the channel's source (1 is the sample's own level).
int gxtkAudio::SetVolume(int channel, float volume) {
  if (!valid_channel(channel)) return 0;
  alSourcef(channels[channel].AL_Source(), AL_GAIN, volume);
  return 0;
}

// Places the channel's source on the unit circle around the listener: pan in radians, 0
// straight ahead, positive to the right.
int gxtkAudio::SetPan(int channel, float pan) {
  if (!valid_channel(channel)) return 0;
  alSource3f(channels[channel].AL_Source(), AL_POSITION, std::sin(pan), 0.0f, -std::cos(pan));
  return 0;
}

// Sets the pitch of the channel's source (1 plays at the sample's own rate).
int gxtkAudio::SetRate(int channel, float rate) {
  if (!valid_channel(channel)) return 0;
  alSourcef(channels[channel].AL_Source(), AL_PITCH, rate);
  return 0;
}

// Stops the music, loads a piece and starts it on the music channel; -1 when it cannot be
// loaded. Goes through the virtual channel operations, so overrides govern music too.
int gxtkAudio::PlayMusic(String path, int flags) {
  StopMusic();
  // Nothing but the channel holds the old piece's sample: its buffer (a whole decoded
  // piece, megabytes) is let go now, before the next piece is decoded, instead of when
  // the collector finds the sample unreachable.
  gxtkChannel& chan = channels[kMusicChannel];
  if (music_sample != nullptr && chan.sample == music_sample) {
    if (chan.source != 0) alSourcei(chan.source, AL_BUFFER, 0);
    music_sample->Discard();
  }
  music_sample = nullptr;
  gxtkSample* sample = LoadSample(path);
  if (sample == nullptr) return -1;
  PlaySample(sample, kMusicChannel, flags);
  music_sample = sample;
  return 0;
}

// Stops the music channel.
int gxtkAudio::StopMusic() {
  return StopChannel(kMusicChannel);
}

// Pauses the music channel.
int gxtkAudio::PauseMusic() {
  return PauseChannel(kMusicChannel);
}

// Resumes the music channel.
int gxtkAudio::ResumeMusic() {
  return ResumeChannel(kMusicChannel);
}

// The music channel's state.
int gxtkAudio::MusicState() {
  return ChannelState(kMusicChannel);
}

// Sets the music channel's gain.
int gxtkAudio::SetMusicVolume(float volume) {
  return SetVolume(kMusicChannel, volume);
}

// ---------------------------------------------------------------------------
// Deferred buffer deletion
// ---------------------------------------------------------------------------

// Deletes queued buffers that no source holds. A started channel whose sound has ended
// first lets go of its buffer; a channel stopped by StopChannel keeps its buffer attached,
// so that buffer waits until the source is given another one.
void FlushDiscarded() {
  if (discarded.empty()) return;

  if (gxtkAudio* device = gxtkAudio::audio) {
    for (gxtkChannel& chan : device->channels) {
      if (chan.state != kChannelStopped && source_state(chan.source) == AL_STOPPED) {
        alSourcei(chan.source, AL_BUFFER, 0);
      }
    }
  }

  // OpenAL refuses to delete a buffer a source still holds; such names stay queued, in order.
  std::vector<ALuint> kept;
  for (ALuint buffer : discarded) {
    alGetError();
    alDeleteBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) kept.push_back(buffer);
  }
  discarded.swap(kept);
}
