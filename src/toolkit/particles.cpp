// Particles: motion by type, fading, spinning and drawing.
#include "toolkit/particles.h"

#include <cmath>  // fmodf, sinf

#include "framework/app.h"  // qv_app_Millisecs for the smoke's wobble
#include "toolkit/draw.h"   // qv_kesp_ResetDraw, qv_kesp_DrawImg
#include "toolkit/state.h"  // part, KESP_DrawStyle, KESP_Font, scrx, scry, jscrw, jscrh
#include "toolkit/text.h"   // qv_kesp_Text for number particles

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

namespace {

constexpr float kDegreesToRadians = 0.0174532924f;

// Image slots of the particle pictures.
constexpr int kSmokeImage = 72;
constexpr int kBitImage = 70;
constexpr int kSparkImage = 71;

// Frames per particle picture: slot p shows frame p mod 16.
constexpr int kParticleFrames = 16;

// A particle this far outside the virtual screen is freed.
constexpr float kOffscreenMargin = 128;

// Colour indexes 1..9 (red, green, blue); any other index is grey.
constexpr float kColours[10][3] = {
    {76.5f, 76.5f, 76.5f}, {255, 25.5f, 25.5f}, {255, 127.5f, 25.5f}, {255, 255, 25.5f},
    {25.5f, 255, 25.5f},   {25.5f, 255, 255},   {25.5f, 25.5f, 255},  {127.5f, 25.5f, 255},
    {255, 25.5f, 127.5f},  {255, 255, 255},
};

// Record floats.
constexpr int kType = 0, kX = 1, kY = 2, kVx = 3, kVy = 4, kAngle = 5, kSpin = 6, kLife = 7,
              kExtra = 8, kColour = 9;

// ---------------------------------------------------------------------------
// Internal helpers
// ---------------------------------------------------------------------------

// The type's motion for one update; every r is a fresh draw, in the order written.
void move(float* p, int slot, int type) {
  switch (type) {
    case kParticleSmoke:
    case kParticleSlowSmoke: {
      // Slow smoke rises at half the pace.
      if (type == kParticleSmoke) {
        p[kVy] -= 0.025f + 0.075f * qv_random_Rnd();
      } else {
        p[kVy] -= 0.0125f + 0.0375f * qv_random_Rnd();
      }
      p[kVx] *= 0.95f + 0.03f * qv_random_Rnd();
      // A sideways wobble that differs in phase from slot to slot.
      const int degrees = qv_app_Millisecs() / 24 + 35 * slot;
      p[kX] += std::sin(static_cast<float>(degrees) * kDegreesToRadians) * 0.3f;
      break;
    }
    case kParticleFalling:
      p[kVy] += 0.1f + 0.15f * qv_random_Rnd();
      p[kVx] *= 0.95f + 0.03f * qv_random_Rnd();
      break;
    case kParticleBouncing:
      p[kVy] += 0.15f + 0.15f * qv_random_Rnd();
      if (p[kExtra] < p[kY]) p[kVy] = -(2.5f + 1.5f * qv_random_Rnd());
      p[kVx] *= 0.985f + 0.014f * qv_random_Rnd();
      break;
    case kParticleNumber:
      p[kVy] -= 0.02f;
      if (p[kVy] < -0.35f) p[kVy] = -0.35f;
      break;
    default:
      break;
  }
}

int image_of(int type) {
  if (type == kParticleSmoke || type == kParticleSlowSmoke) return kSmokeImage;
  if (type == kParticleSpark) return kSparkImage;
  return kBitImage;
}

float scale_of(int type, float life) {
  if (type == kParticleSmoke || type == kParticleSlowSmoke) return 5 - 4 * life;
  if (type == kParticleFalling || type == kParticleBouncing || type == kParticleSpark ||
      type == kParticleNumber) {
    return 0.3f;
  }
  return 1;
}

float life_lost(int type) {
  if (type == kParticleSlowSmoke) return 0.01f;
  if (type == kParticleSpark) return 0.015f;
  return 0.02f;
}

}  // namespace

// ---------------------------------------------------------------------------
// Public functions
// ---------------------------------------------------------------------------

// Updates and draws every live particle with a fresh pen, and leaves the pen reset.
int qv_kesp_DoParticles() {
  qv_kesp_ResetDraw();
  for (int slot = 0; slot < kParticleCount; ++slot) {
    float* p = part.Data() + slot * kParticleFloats;
    if (p[kType] <= 0) continue;
    const int type = static_cast<int>(p[kType]);

    p[kX] += p[kVx];
    p[kY] += p[kVy];
    p[kAngle] = std::fmod(p[kAngle] + p[kSpin], 360.0f);
    const float screenX = p[kX] - scrx;
    const float screenY = p[kY] - scry;

    move(p, slot, type);

    const int index = static_cast<int>(p[kColour]);
    const float* colour = kColours[index >= 1 && index <= 9 ? index : 0];
    const float scale = scale_of(type, p[kLife]);
    KESP_DrawStyle[1] = colour[0];
    KESP_DrawStyle[2] = colour[1];
    KESP_DrawStyle[3] = colour[2];
    KESP_DrawStyle[4] = scale;
    KESP_DrawStyle[5] = scale;
    KESP_DrawStyle[6] = p[kAngle];
    KESP_DrawStyle[0] = p[kLife] < 0 ? 0 : (p[kLife] > 1 ? 1 : p[kLife]);

    if (type == kParticleNumber) {
      if (KESP_Font != 0) {
        qv_kesp_Text(screenX, screenY, String(static_cast<int>(p[kExtra])), 1, 1, 0, 0);
      }
    } else {
      qv_kesp_DrawImg(image_of(type), screenX, screenY, slot % kParticleFrames);
    }

    p[kLife] -= life_lost(type);
    if (p[kLife] <= 0) {
      p[kLife] = 0;
      p[kType] = 0;
    }
    if (screenX < -kOffscreenMargin || screenY < -kOffscreenMargin ||
        screenX > static_cast<float>(jscrw) + kOffscreenMargin ||
        screenY > static_cast<float>(jscrh) + kOffscreenMargin) {
      p[kType] = 0;
    }
  }
  qv_kesp_ResetDraw();
  return 0;
}
