// The sound calls: loaded sounds and the module functions that drive the host's audio
// device (channels 0-31 for effects, 32 for music). Paths go through
// qv_data_FixDataPath, so a bare name is read from the data folder.
#pragma once

#include "host/audio.h"
#include "runtime/runtime.h"

class c_Sound : public Object {
 public:
  gxtkSample* m_sample = nullptr;

  c_Sound() {}
  c_Sound* m_new(gxtkSample* sample);
  c_Sound* m_new2() { return this; }
  void mark() override;
};

// The device every call goes to; a collector root.
extern gxtkAudio* qv_audio_device;

int qv_audio_SetAudioDevice(gxtkAudio* device);
// The sound of a file, or null when it cannot be loaded.
c_Sound* qv_audio_LoadSound(const String& path);
// Plays a sound with a sample; a null sound or sample is silently not played.
int qv_audio_PlaySound(c_Sound* sound, int channel, int flags);
int qv_audio_StopChannel(int channel);
int qv_audio_SetChannelVolume(int channel, float volume);
int qv_audio_SetChannelPan(int channel, float pan);
int qv_audio_SetChannelRate(int channel, float rate);
// 0, or -1 when the file fails to load.
int qv_audio_PlayMusic(const String& path, int flags);
int qv_audio_StopMusic();
int qv_audio_PauseMusic();
int qv_audio_ResumeMusic();
int qv_audio_SetMusicVolume(float volume);
