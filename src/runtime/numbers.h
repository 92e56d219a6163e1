// Math helpers and the shared random-number generator.
//
// One linear congruential generator with a 32-bit state that other modules read and set
// directly; the same seed gives the same sequence on every machine, since game content
// (level looks, start spots, sound pitches) is derived from seeded draws.
#pragma once

#include <cstdint>

// The generator's state; set to 1234 by the runtime's initialisation.
extern uint32_t qv_random_Seed;

// Advances the state and returns r in [0, 1): (state >> 8) * 2^-24.
float qv_random_Rnd();
// low + r * (high - low).
float qv_random_Rnd2(float low, float high);
// r * range.
float qv_random_Rnd3(float range);

int qv_math_Abs(int x);
float qv_math_Abs2(float x);
int qv_math_Max(int a, int b);
float qv_math_Max2(float a, float b);
