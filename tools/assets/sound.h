// Synthesised sound effects and the music piece, and the writers for their file formats.
#pragma once

#include <string>
#include <vector>

namespace assets {

constexpr int kSampleRate = 44100;

// Mono effect for a sound slot: 1..7 (the game's), 96 (jingle), 98 (move), 99 (activate).
// Samples are in -1..1, start and end at silence, and peak below full scale.
std::vector<float> make_effect(int slot);

// The looping music piece "Notified": interleaved stereo in -1..1. The end joins the start
// without a gap or a step: every note's tail that runs past the end continues at the start.
std::vector<float> make_music();

// 16-bit PCM RIFF/WAVE with the format chunk first and the data chunk right after it.
bool write_wav(const std::string& path, const std::vector<float>& samples, int channels, int rate);

// Ogg Vorbis (libvorbis, variable bit rate) with a fixed stream serial number, so the same
// samples always give the same bytes.
bool write_ogg(const std::string& path, const std::vector<float>& interleaved, int channels,
               int rate);

}  // namespace assets
