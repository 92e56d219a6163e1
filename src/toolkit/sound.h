// Sound effects and music: 100 numbered sound slots loaded from fixed file names, effects
// spread over the 32 effect channels in turn with a random pitch, and one music piece at a
// time on the music channel, with its state kept in KESP_MusicPlaying.
//
// Volumes come from KESP_Set slot 0 (music) and slot 1 (effects), each 0..10.
//
// A sound or music file that does not load is named once on standard error. Without a
// sound output (no device, or no context on it) nothing can load: the run then says once
// that it plays without sound and names no file.
#pragma once

#include "runtime/runtime.h"

// Fills a sound slot from file `file` (-1: the slot's own number); empties it when none.
int qv_kesp_LoadSFX(int slot, int file = -1);
// Plays a slot on the next effect channel; rate -1 picks a random pitch. Volume 0..0.99
// scales the effects volume setting; pan -1..1.
int qv_kesp_PlaySFX(int slot, float rate, float volume, float pan);
// The game's short forms: a random pitch at full volume, and a given rate at volume 0.3.
int qv_kesp_PlaySFX(int slot);
int qv_kesp_PlaySFX(int slot, float rate);
// Plays a music piece of the game's sfx folder by name ("-1": the last one); flags 1 loops.
int qv_kesp_PlayTune(const String& name, int flags);
int qv_kesp_StopTune();
// Pauses the music only while it plays.
int qv_kesp_PauseTune();
// Resumes the music only while it is paused.
int qv_kesp_ResumeTune();
// Clamps the music and effect volume settings to 0..10, stores them back and applies the
// music volume to the device; run once per update.
int qv_kesp_UpdateVolumes();
