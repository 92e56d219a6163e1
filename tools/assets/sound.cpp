#include "sound.h"

#include <vorbis/vorbisenc.h>  // Vorbis encoder and Ogg pages (libvorbisenc, libvorbis, libogg)

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "canvas.h"  // Rng

namespace assets {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2 * kPi;

float midi_hz(float note) {
  return 440.0f * std::pow(2.0f, (note - 69) / 12.0f);
}

// Exponential decay envelope with a short linear attack; t and the times in seconds.
float env(float t, float attack, float decay) {
  if (t < 0) return 0;
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / decay);
}

// One-pole low-pass filter state.
struct LowPass {
  float y = 0;
  float run(float x, float cutoff_hz) {
    const float a = 1 - std::exp(-kTwoPi * cutoff_hz / kSampleRate);
    y += a * (x - y);
    return y;
  }
};

// Fades the first and last few milliseconds to silence and scales the peak to the target, so
// an effect never clicks at its ends and never clips.
void finish(std::vector<float>& s, float peak_target) {
  const size_t fade_in = kSampleRate / 500, fade_out = kSampleRate / 100;
  for (size_t i = 0; i < s.size() && i < fade_in; ++i) s[i] *= float(i) / fade_in;
  for (size_t i = 0; i < s.size() && i < fade_out; ++i) s[s.size() - 1 - i] *= float(i) / fade_out;
  float peak = 0;
  for (float v : s) peak = std::max(peak, std::fabs(v));
  if (peak > 0)
    for (float& v : s) v *= peak_target / peak;
}

// A bell-like tone: sine partials with faster decay for the higher ones.
float bell(float t, float hz, float decay) {
  return (std::sin(kTwoPi * hz * t) * env(t, 0.002f, decay) +
          0.45f * std::sin(kTwoPi * hz * 2.0f * t) * env(t, 0.002f, decay * 0.5f) +
          0.2f * std::sin(kTwoPi * hz * 3.01f * t) * env(t, 0.001f, decay * 0.25f));
}

std::vector<float> render(float seconds, const auto& voice) {
  std::vector<float> s(size_t(seconds * kSampleRate));
  for (size_t i = 0; i < s.size(); ++i) s[i] = voice(float(i) / kSampleRate);
  return s;
}

}  // namespace

std::vector<float> make_effect(int slot) {
  Rng rng(uint32_t(slot) * 977u);
  std::vector<float> s;
  switch (slot) {
    case 1: {  // crate moved: a wooden scrape over a low thump
      LowPass lp;
      s = render(0.28f, [&](float t) {
        const float scrape =
            lp.run(rng.range(-1, 1), 900 + 600 * std::sin(t * 60)) * env(t, 0.01f, 0.09f);
        const float thump = std::sin(kTwoPi * (110 - 120 * t) * t) * env(t, 0.003f, 0.07f);
        return 1.6f * scrape + 0.8f * thump;
      });
      finish(s, 0.75f);
      break;
    }
    case 2:  // pad released: two soft falling notes
      s = render(0.45f, [&](float t) {
        return 0.6f * bell(t, midi_hz(76), 0.12f) +
               0.6f * bell(t - 0.09f, midi_hz(71), 0.18f) * (t > 0.09f);
      });
      finish(s, 0.55f);
      break;
    case 3:  // pad covered: a bright rising chime with a sparkle on top
      s = render(0.6f, [&](float t) {
        float v = 0.6f * bell(t, midi_hz(72), 0.2f);
        if (t > 0.07f) v += 0.6f * bell(t - 0.07f, midi_hz(79), 0.25f);
        if (t > 0.14f) v += 0.3f * bell(t - 0.14f, midi_hz(91), 0.12f);
        return v;
      });
      finish(s, 0.7f);
      break;
    case 4: {  // sticky tile reached: a wet squelch and a wobbling bloop
      LowPass lp;
      float phase = 0;
      s = render(0.4f, [&](float t) {
        const float hz = 320 * std::exp(-t * 4) * (1 + 0.12f * std::sin(kTwoPi * 18 * t));
        phase += kTwoPi * hz / kSampleRate;
        const float bloop = std::sin(phase) * env(t, 0.005f, 0.12f);
        const float squelch = lp.run(rng.range(-1, 1), 500) * env(t, 0.004f, 0.05f);
        return 0.9f * bloop + 1.4f * squelch;
      });
      finish(s, 0.7f);
      break;
    }
    case 5: {  // footstep: a short soft tap
      LowPass lp;
      s = render(0.08f, [&](float t) {
        return lp.run(rng.range(-1, 1), 1800) * env(t, 0.001f, 0.015f) +
               0.5f * std::sin(kTwoPi * 150 * t) * env(t, 0.001f, 0.02f);
      });
      finish(s, 0.35f);
      break;
    }
    case 6:  // spare slot: a round little pop
      s = render(0.15f, [&](float t) {
        return std::sin(kTwoPi * (500 + 900 * t) * t) * env(t, 0.002f, 0.04f);
      });
      finish(s, 0.5f);
      break;
    case 7: {  // undo: a quick upward whoosh ending in a soft blip
      LowPass lp;
      s = render(0.3f, [&](float t) {
        const float whoosh =
            lp.run(rng.range(-1, 1), 400 + 5000 * t) * std::sin(kPi * t / 0.22f) * (t < 0.22f);
        const float blip =
            t > 0.18f ? std::sin(kTwoPi * midi_hz(84) * (t - 0.18f)) * env(t - 0.18f, 0.003f, 0.04f)
                      : 0;
        return 0.9f * whoosh + 0.5f * blip;
      });
      finish(s, 0.6f);
      break;
    }
    case 96: {  // jingle: a cheerful arpeggio landing on a chord
      const float notes[] = {72, 76, 79, 84};
      s = render(1.5f, [&](float t) {
        float v = 0;
        for (int i = 0; i < 4; ++i) {
          const float start = i * 0.11f;
          if (t > start) v += 0.5f * bell(t - start, midi_hz(notes[i]), i == 3 ? 0.45f : 0.2f);
        }
        if (t > 0.44f) {
          for (float n : {60.0f, 64.0f, 67.0f})
            v += 0.25f * std::sin(kTwoPi * midi_hz(n) * (t - 0.44f)) * env(t - 0.44f, 0.01f, 0.35f);
        }
        return v;
      });
      finish(s, 0.8f);
      break;
    }
    case 98:  // move / value change: a light tick
      s = render(0.07f, [&](float t) { return bell(t, midi_hz(88), 0.02f); });
      finish(s, 0.5f);
      break;
    case 99:  // activate / back: two quick rising notes
      s = render(0.2f, [&](float t) {
        float v = bell(t, midi_hz(79), 0.04f);
        if (t > 0.05f) v += bell(t - 0.05f, midi_hz(84), 0.06f);
        return v;
      });
      finish(s, 0.6f);
      break;
    default:
      break;
  }
  return s;
}

// ---------------------------------------------------------------------------------------------
// Music
// ---------------------------------------------------------------------------------------------

namespace {

struct Note {
  float beat, length, midi;
};

constexpr float kBpm = 120;
constexpr int kBars = 16;

// Chord roots of the sixteen bars (F major): F Dm Bb C F Am Bb C Dm Bb F C Dm Bb Gm C, each
// with its triad as semitones above the root.
struct Chord {
  int root;
  int third;
};
constexpr Chord kChords[kBars] = {{65, 4}, {62, 3}, {58, 4}, {60, 4}, {65, 4}, {57, 3},
                                  {58, 4}, {60, 4}, {62, 3}, {58, 4}, {65, 4}, {60, 4},
                                  {62, 3}, {58, 4}, {55, 3}, {60, 4}};

// The melody, bar by bar: (beat in bar, length in beats, note). It opens with the rising
// three-note call that gives the piece its name.
const std::vector<Note> kMelody[kBars] = {
    {{0, .5, 72}, {.5, .5, 77}, {1, 1, 81}, {2, .5, 79}, {2.5, .5, 77}, {3, 1, 72}},
    {{0, 1, 74}, {1, .5, 77}, {1.5, .5, 81}, {2, 1.5, 79}, {3.5, .5, 77}},
    {{0, 1, 74}, {1, .5, 70}, {1.5, .5, 74}, {2, 1, 77}, {3, 1, 74}},
    {{0, 1.5, 76}, {1.5, .5, 79}, {2, 2, 72}},
    {{0, .5, 72}, {.5, .5, 77}, {1, 1, 81}, {2, .5, 79}, {2.5, .5, 77}, {3, 1, 72}},
    {{0, 1, 76}, {1, .5, 72}, {1.5, .5, 76}, {2, 1.5, 81}, {3.5, .5, 79}},
    {{0, .5, 77}, {.5, .5, 74}, {1, 1, 70}, {2, .5, 72}, {2.5, .5, 74}, {3, 1, 77}},
    {{0, 1, 79}, {1, 1, 76}, {2, 2, 72}},
    {{0, 1, 81}, {1, .5, 77}, {1.5, .5, 74}, {2, 2, 77}},
    {{0, 1, 74}, {1, 1, 77}, {2, 1, 82}, {3, 1, 81}},
    {{0, .5, 84}, {.5, .5, 81}, {1, 1, 77}, {2, 1, 72}, {3, 1, 77}},
    {{0, 1.5, 79}, {1.5, .5, 76}, {2, 2, 72}},
    {{0, 1, 74}, {1, 1, 77}, {2, 1, 81}, {3, 1, 77}},
    {{0, 1, 82}, {1, 1, 81}, {2, 1, 77}, {3, 1, 74}},
    {{0, 1, 79}, {1, .5, 74}, {1.5, .5, 70}, {2, 1, 74}, {3, 1, 79}},
    {{0, 1, 76}, {1, 1, 79}, {2, 1, 72}, {3, 1, 67}},
};

// Adds a voice to the stereo loop; samples past the end wrap round to the start, which makes
// the loop seamless.
struct Mix {
  std::vector<float> lr;
  size_t frames;
  explicit Mix(size_t n) : lr(n * 2, 0.0f), frames(n) {}
  void add(double start_s, float seconds, float pan, const auto& voice) {
    const size_t first = size_t(start_s * kSampleRate);
    const size_t n = size_t(seconds * kSampleRate);
    const float gl = std::cos((pan + 1) * kPi / 4), gr = std::sin((pan + 1) * kPi / 4);
    for (size_t i = 0; i < n; ++i) {
      const float v = voice(float(i) / kSampleRate);
      const size_t at = (first + i) % frames;
      lr[at * 2] += v * gl;
      lr[at * 2 + 1] += v * gr;
    }
  }
};

float electric_piano(float t, float hz) {
  const float index = 1.8f * std::exp(-t * 6) + 0.25f;
  const float mod = std::sin(kTwoPi * hz * t) * index;
  return std::sin(kTwoPi * hz * t + mod) * env(t, 0.004f, 0.9f) +
         0.08f * std::sin(kTwoPi * hz * 14 * t) * env(t, 0.001f, 0.03f);
}

}  // namespace

std::vector<float> make_music() {
  const double beat = 60.0 / kBpm;
  const size_t frames = size_t(std::llround(kBars * 4 * beat * kSampleRate));
  Mix mix(frames);
  Rng rng(5160);
  for (int bar = 0; bar < kBars; ++bar) {
    const double b0 = bar * 4 * beat;
    const Chord ch = kChords[bar];
    // Keys: the triad voiced near middle C, comped on a light syncopated rhythm.
    const int triad[3] = {ch.root, ch.root + ch.third, ch.root + 7};
    for (const auto& hit :
         {std::pair<float, float>{0, 0.9f}, {1.5f, 0.6f}, {2, 0.8f}, {3.5f, 0.5f}}) {
      for (int k = 0; k < 3; ++k) {
        int n = triad[k];
        while (n > 69) n -= 12;
        while (n < 57) n += 12;
        const float hz = midi_hz(float(n));
        mix.add(b0 + hit.first * beat, 1.6f, -0.35f + 0.35f * k,
                [&, hz, g = hit.second](float t) { return 0.07f * g * electric_piano(t, hz); });
      }
    }
    // Bass: root and fifth, plucked.
    const int root = ch.root - 24 + (ch.root < 60 ? 12 : 0);
    const Note bass[] = {{0, .75f, float(root)},
                         {1.5f, .5f, float(root)},
                         {2, .75f, float(root + 7)},
                         {3, .5f, float(root + 12)},
                         {3.5f, .5f, float(root + 7)}};
    for (const Note& n : bass) {
      const float hz = midi_hz(n.midi), len = float(n.length * beat);
      mix.add(b0 + n.beat * beat, len + 0.05f, 0, [hz, len](float t) {
        const float tri = 2 / kPi * std::asin(std::sin(kTwoPi * hz * t));
        const float body = 0.8f * tri + 0.3f * std::sin(kTwoPi * hz * 2 * t) * std::exp(-t * 12);
        const float gate = t < len ? 1.0f : std::max(0.0f, 1 - (t - len) / 0.05f);
        return 0.22f * body * env(t, 0.003f, 0.35f) * gate;
      });
    }
    // Melody on a bell, with a quieter echo three eighths later on the other side.
    for (const Note& n : kMelody[bar]) {
      const float hz = midi_hz(n.midi), len = float(n.length * beat);
      auto voice = [hz, len](float t) { return bell(t, hz, 0.25f + len * 0.4f); };
      mix.add(b0 + n.beat * beat, len + 1.2f, 0.2f, [&](float t) { return 0.16f * voice(t); });
      mix.add(b0 + (n.beat + 1.5) * beat, len + 1.2f, -0.6f,
              [&](float t) { return 0.05f * voice(t); });
    }
    // Drums: kick on 1 and 3 (and the "and" of 3 every other bar), snare on 2 and 4, hats on
    // every eighth.
    std::vector<float> kicks = {0, 2};
    if (bar % 2 == 1) kicks.push_back(2.5f);
    for (float k : kicks)
      mix.add(b0 + k * beat, 0.25f, 0, [](float t) {
        return 0.35f * std::sin(kTwoPi * (50 * t + 60 * (1 - std::exp(-t * 30)) / 30)) *
               env(t, 0.002f, 0.09f);
      });
    for (float sn : {1.0f, 3.0f}) {
      std::vector<float> noise(size_t(0.2f * kSampleRate));
      LowPass lp;
      for (float& v : noise) v = lp.run(rng.range(-1, 1), 5000);
      mix.add(b0 + sn * beat, 0.2f, 0.1f, [noise = std::move(noise)](float t) {
        const size_t i = std::min(noise.size() - 1, size_t(t * kSampleRate));
        return 0.14f * noise[i] * env(t, 0.001f, 0.06f) +
               0.06f * std::sin(kTwoPi * 190 * t) * env(t, 0.001f, 0.05f);
      });
    }
    for (int e = 0; e < 8; ++e) {
      std::vector<float> noise(size_t(0.06f * kSampleRate));
      float prev = 0;
      for (float& v : noise) {  // a first difference makes the noise bright
        const float x = rng.range(-1, 1);
        v = x - prev;
        prev = x;
      }
      const float gain = e % 2 == 0 ? 0.035f : 0.022f;
      mix.add(b0 + e * 0.5 * beat, 0.06f, 0.4f, [noise = std::move(noise), gain](float t) {
        const size_t i = std::min(noise.size() - 1, size_t(t * kSampleRate));
        return gain * noise[i] * env(t, 0.001f, 0.015f);
      });
    }
  }
  float peak = 0;
  for (float v : mix.lr) peak = std::max(peak, std::fabs(v));
  if (peak > 0)
    for (float& v : mix.lr) v *= 0.85f / peak;
  return mix.lr;
}

// ---------------------------------------------------------------------------------------------
// File writers
// ---------------------------------------------------------------------------------------------

namespace {

int16_t to_pcm16(float v) {
  return int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
}

void put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

bool write_wav(const std::string& path, const std::vector<float>& samples, int channels, int rate) {
  const uint32_t data_bytes = uint32_t(samples.size() * 2);
  std::vector<uint8_t> b;
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  put32(b, 36 + data_bytes);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(b, 16);
  put16(b, 1);  // PCM
  put16(b, uint16_t(channels));
  put32(b, uint32_t(rate));
  put32(b, uint32_t(rate * channels * 2));
  put16(b, uint16_t(channels * 2));
  put16(b, 16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  put32(b, data_bytes);
  for (float v : samples) put16(b, uint16_t(to_pcm16(v)));
  return write_file(path, b);
}

bool write_ogg(const std::string& path, const std::vector<float>& interleaved, int channels,
               int rate) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, 0.35f) != 0) {
    vorbis_info_clear(&vi);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "TITLE", "Notified");
  vorbis_comment_add_tag(&vc, "ARTIST", "Pellory asset generator");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 5160);  // fixed serial number: reproducible output

  std::vector<uint8_t> out;
  ogg_page og;
  auto append_page = [&]() {
    out.insert(out.end(), og.header, og.header + og.header_len);
    out.insert(out.end(), og.body, og.body + og.body_len);
  };
  ogg_packet header, header_comm, header_code;
  vorbis_analysis_headerout(&vd, &vc, &header, &header_comm, &header_code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &header_comm);
  ogg_stream_packetin(&os, &header_code);
  while (ogg_stream_flush(&os, &og) != 0) append_page();

  const size_t frames = interleaved.size() / size_t(channels);
  size_t done = 0;
  bool eos = false;
  while (!eos) {
    const size_t n = std::min<size_t>(1024, frames - done);
    if (n == 0) {
      vorbis_analysis_wrote(&vd, 0);  // end of stream
    } else {
      float** buf = vorbis_analysis_buffer(&vd, int(n));
      for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) buf[c][i] = interleaved[(done + i) * channels + c];
      vorbis_analysis_wrote(&vd, int(n));
      done += n;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og) != 0) {
          append_page();
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return write_file(path, out);
}

}  // namespace assets
