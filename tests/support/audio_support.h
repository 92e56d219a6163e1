// Test support for the audio device: closing the process's OpenAL context and device.
#pragma once

#include <AL/alc.h>

#include "host/audio.h"  // gxtkAudio::audio

// Destroys a device's context and closes its device (either may be null), and forgets the
// process's audio device, so the next test opens a fresh one. Callers read the two
// handles before their heap reset destroys the gxtkAudio object.
inline void close_audio_device(ALCcontext* context, ALCdevice* device) {
  alcMakeContextCurrent(nullptr);
  if (context) alcDestroyContext(context);
  if (device) alcCloseDevice(device);
  gxtkAudio::audio = nullptr;
}
