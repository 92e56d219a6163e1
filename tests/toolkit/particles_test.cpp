// Particles: lifetimes by type, the bounce, freeing off screen, what a particle draws,
// and that an empty table neither draws nor consumes random numbers.
#include "toolkit/particles.h"

#include <gtest/gtest.h>

#include "framework/app.h"
#include "support/gc_support.h"
#include "support/scripted_host.h"
#include "toolkit/draw.h"
#include "toolkit/state.h"

namespace {

class ParticlesTest : public GcTest {
 protected:
  void SetUp() override {
    GcTest::SetUp();
    qv_framework_Init();
    qv_kesp_InitState();
    for (int slot = 70; slot <= 72; ++slot) KESP_ImgD[slot] = 16;
    qv_random_Seed = 12345;
  }

  // Starts particle `slot` of `type` at rest in mid-screen with life 1.
  static float* Spawn(int slot, int type) {
    float* p = part.Data() + slot * kParticleFloats;
    for (int i = 0; i < kParticleFloats; ++i) p[i] = 0;
    p[0] = static_cast<float>(type);
    p[1] = 400;
    p[2] = 300;
    p[7] = 1;
    return p;
  }

  // Updates until the particle is freed; the number of the update that freed it.
  static int UpdatesToLive(const float* p) {
    for (int update = 1; update <= 1000; ++update) {
      Sprtup = 0;
      qv_kesp_DoParticles();
      if (p[0] == 0) return update;
    }
    return -1;
  }

  ScriptedHost host;
};

TEST_F(ParticlesTest, LifetimesByType) {
  struct Case {
    int type;
    float life;
    int updates;  // the update that frees it
  };
  // Lives a little short of a whole number of updates keep single-precision rounding away
  // from the end: slow smoke lives twice as long as smoke.
  const Case cases[] = {{kParticleSpark, 1, 67},
                        {kParticleSpark, 0.995f, 67},
                        {kParticleSmoke, 0.995f, 50},
                        {kParticleSlowSmoke, 0.995f, 100},
                        {kParticleFalling, 0.995f, 50},
                        {kParticleNumber, 0.995f, 50},
                        {7, 0.995f, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    qv_kesp_ResetParticles();
    float* p = Spawn(5, c.type);
    p[7] = c.life;
    EXPECT_EQ(UpdatesToLive(p), c.updates);
    EXPECT_EQ(p[7], 0) << "life stops at 0";
  }
}

TEST_F(ParticlesTest, BouncingBitIsThrownUpFromItsFloor) {
  for (int trial = 0; trial < 20; ++trial) {
    SCOPED_TRACE(trial);
    float* p = Spawn(3, kParticleBouncing);
    p[8] = 299;  // the floor is just above the bit
    p[4] = 1;
    qv_kesp_DoParticles();
    EXPECT_GE(p[4], -4.0f);
    EXPECT_LE(p[4], -2.5f);
  }
  float* p = Spawn(3, kParticleBouncing);
  p[8] = 400;  // well above the floor: it only falls faster
  qv_kesp_DoParticles();
  EXPECT_GE(p[4], 0.15f);
  EXPECT_LE(p[4], 0.3f);
}

TEST_F(ParticlesTest, FreedAtOnceWhenFarOffScreen) {
  struct Case {
    float x, y;
    bool freed;
  };
  // The check uses the position after this update's move, less the camera.
  const Case cases[] = {{-129, 300, true}, {-127, 300, false}, {400, -129, true}, {929, 300, true},
                        {927, 300, false}, {400, 729, true},   {400, 727, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    qv_kesp_ResetParticles();
    float* p = Spawn(0, kParticleSpark);
    p[1] = c.x + 50;
    p[2] = c.y;
    scrx = 50;
    qv_kesp_DoParticles();
    EXPECT_EQ(p[0] == 0, c.freed);
  }
}

TEST_F(ParticlesTest, DrawsTheSlotsFrameInTheParticlesPen) {
  float* p = Spawn(17, kParticleSpark);
  p[3] = 2;
  p[5] = 350;
  p[6] = 20;
  p[7] = 0.75f;
  p[9] = 2;
  scry = 100;
  Sprtup = 0;
  qv_kesp_DoParticles();
  ASSERT_EQ(Sprtup, 1);
  const float* r = KESP_Draw.Data();
  const float expected[] = {0.75f, 255, 127.5f, 25.5f, 0.3f, 0.3f, 10,
                            0,     0,   1,      71,    402,  200,  1};  // frame 17 mod 16
  for (int i = 0; i < 14; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(r[i], expected[i]);
  }
  EXPECT_FLOAT_EQ(p[7], 0.735f);
  EXPECT_EQ(KESP_DrawStyle[0], 1) << "the pen is reset afterwards";
  EXPECT_EQ(KESP_DrawStyle[4], 1);

  // Smoke grows as it fades, and an unknown colour index is grey.
  qv_kesp_ResetParticles();
  p = Spawn(2, kParticleSmoke);
  p[7] = 0.5f;
  p[9] = 12;
  Sprtup = 0;
  qv_kesp_DoParticles();
  ASSERT_EQ(Sprtup, 1);
  EXPECT_EQ(r[10], 72);
  EXPECT_FLOAT_EQ(r[4], 3);
  EXPECT_FLOAT_EQ(r[1], 76.5f);
}

TEST_F(ParticlesTest, NumberParticleDrawsItsNumberCentredWhenAFontIsLoaded) {
  float* p = Spawn(4, kParticleNumber);
  p[4] = -0.34f;
  p[8] = 42.9f;
  Sprtup = 0;
  qv_kesp_DoParticles();
  EXPECT_EQ(Sprtup, 0) << "no font, no text";
  EXPECT_FLOAT_EQ(p[4], -0.35f) << "rises no faster than 0.35";

  KESP_Font = 99;
  KESP_ImgD[99] = 128;
  Sprtup = 0;
  qv_kesp_DoParticles();
  ASSERT_EQ(Sprtup, 2);
  EXPECT_EQ(KESP_Draw[13], '4' - 32);
  EXPECT_EQ(KESP_Draw[20 + 13], '2' - 32);
  EXPECT_FLOAT_EQ(KESP_Draw[4], 0.3f);
}

TEST_F(ParticlesTest, EmptyTableDrawsNothingAndDrawsNoRandomNumbers) {
  Sprtup = 0;
  qv_kesp_DoParticles();
  EXPECT_EQ(Sprtup, 0);
  EXPECT_EQ(qv_random_Seed, 12345u);

  Spawn(9, kParticleFalling);
  qv_kesp_DoParticles();
  EXPECT_EQ(qv_random_Seed, (12345u * 1664525u + 1013904223u) * 1664525u + 1013904223u)
      << "a falling bit draws two numbers per update";
}

}  // namespace
