// The sound calls.
#include "framework/audio.h"

#include "framework/data.h"  // qv_data_FixDataPath

// Set by the delegate's StartGame. Every function below dereferences it, so none of them may run
// before that.
gxtkAudio* qv_audio_device = nullptr;

c_Sound* c_Sound::m_new(gxtkSample* sample) {
  gc_assign(m_sample, sample);
  return this;
}

void c_Sound::mark() {
  gc_mark_q(m_sample);
}

int qv_audio_SetAudioDevice(gxtkAudio* device) {
  gc_assign(qv_audio_device, device);
  return 0;
}

c_Sound* qv_audio_LoadSound(const String& path) {
  // The path is mapped through qv_data_FixDataPath first. A failed load gives null rather than a
  // sound without a sample.
  gxtkSample* sample = qv_audio_device->LoadSample(qv_data_FixDataPath(path));
  if (sample == nullptr) return nullptr;
  return (new c_Sound())->m_new(sample);
}

int qv_audio_PlaySound(c_Sound* sound, int channel, int flags) {
  // Both checks are needed, because a c_Sound made with m_new2 has no sample.
  if (sound != nullptr && sound->m_sample != nullptr) {
    qv_audio_device->PlaySample(sound->m_sample, channel, flags);
  }
  return 0;
}

int qv_audio_StopChannel(int channel) {
  qv_audio_device->StopChannel(channel);
  return 0;
}

int qv_audio_SetChannelVolume(int channel, float volume) {
  qv_audio_device->SetVolume(channel, volume);
  return 0;
}

int qv_audio_SetChannelPan(int channel, float pan) {
  qv_audio_device->SetPan(channel, pan);
  return 0;
}

int qv_audio_SetChannelRate(int channel, float rate) {
  qv_audio_device->SetRate(channel, rate);
  return 0;
}

int qv_audio_PlayMusic(const String& path, int flags) {
  // The device's result is passed back unchanged.
  return qv_audio_device->PlayMusic(qv_data_FixDataPath(path), flags);
}

int qv_audio_StopMusic() {
  qv_audio_device->StopMusic();
  return 0;
}

int qv_audio_PauseMusic() {
  qv_audio_device->PauseMusic();
  return 0;
}

int qv_audio_ResumeMusic() {
  qv_audio_device->ResumeMusic();
  return 0;
}

int qv_audio_SetMusicVolume(float volume) {
  qv_audio_device->SetMusicVolume(volume);
  return 0;
}
