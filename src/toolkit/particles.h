// Particles: 251 smoke puffs, sparks, bouncing bits and floating numbers in `part`, moved,
// faded, spun and drawn once per update by qv_kesp_DoParticles (run by qv_kesp_Buffer).
//
// Record p occupies floats 10p .. 10p + 9 of `part`: 0 type (0 free), 1..2 world position
// in virtual pixels (the camera is subtracted when drawing), 3..4 velocity per update,
// 5 angle and 6 spin in degrees, 7 life (also the alpha; the particle dies at 0), 8 extra
// (a bouncing bit's floor, a number particle's number), 9 colour index 1..9.
#pragma once

#include "runtime/runtime.h"

// Particle types.
constexpr int kParticleSmoke = 1;
constexpr int kParticleFalling = 2;
constexpr int kParticleBouncing = 3;
constexpr int kParticleSpark = 4;
constexpr int kParticleNumber = 10;
constexpr int kParticleSlowSmoke = 11;

// Records in the particle table and floats per record.
constexpr int kParticleCount = 251;
constexpr int kParticleFloats = 10;

// Moves, fades and draws every live particle; frees the dead and the far off-screen ones.
int qv_kesp_DoParticles();
