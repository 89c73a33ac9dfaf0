// The simulation's MT19937 generator: agreement with the standard generator and the
// reference array seeding, the derived draws, and seeding from the system.
#include "sim/rng.h"

#include <random>

#include <gtest/gtest.h>

TEST(Rng, NumberSeedingGivesTheStandardMersenneTwisterSequence) {
  // Past the first regeneration too (624 words per twist).
  for (uint32_t seed : {0u, 1u, 7u, 5489u, 0xFFFFFFFFu}) {
    rng_s rng;
    rng_seed_u32(&rng, seed);
    std::mt19937 reference(seed);
    for (int i = 0; i < 2000; i++) {
      uint32_t expected = reference();
      ASSERT_EQ(rng_u32(&rng), expected) << "seed " << seed << ", output " << i;
    }
  }
}

TEST(Rng, SeedingStartsAtTheFirstWordWithAFullRegeneration) {
  rng_s rng;
  rng_seed_u32(&rng, 42);
  EXPECT_EQ(rng.position, 0);
  EXPECT_EQ(rng.left, 624);
  rng_u32(&rng);
  EXPECT_EQ(rng.position, 1);
  EXPECT_EQ(rng.left, 623);
}

TEST(Rng, ArraySeedingMatchesTheReferenceOutputs) {
  // The published outputs of the reference init_by_array({0x123, 0x234, 0x345, 0x456}).
  const uint32_t key[4] = {0x123, 0x234, 0x345, 0x456};
  const uint32_t expected[10] = {1067595299u, 955945823u,  477289528u, 4107218783u, 4228976476u,
                                 3344332714u, 3355579695u, 227628506u, 810200273u,  2591290167u};
  rng_s rng;
  rng_seed_array(&rng, key, 4);
  for (int i = 0; i < 10; i++) EXPECT_EQ(rng_u32(&rng), expected[i]) << "output " << i;
}

TEST(Rng, MixedDrawsTakeOneOutputEachAndKeepTheirRecordedValues) {
  // Recorded runs replay a seed through a mix of draw kinds: each kind must take exactly one
  // output of the stream and turn it into the same value on every build and platform.
  rng_s rng;
  rng_seed_u32(&rng, 2024);
  EXPECT_EQ(rng_real(&rng), 0.58801451525371862);
  EXPECT_EQ(rng_signed(&rng), 0.514306784f);
  EXPECT_EQ(rng_upto(&rng, 7), 0u);
  EXPECT_EQ(rng_real(&rng), 0.73874726908717936);
  EXPECT_EQ(rng_signed(&rng), -0.623696089f);
  EXPECT_EQ(rng_upto(&rng, 7), 4u);
  // The seventh output of the plain stream: six draws took six outputs.
  EXPECT_EQ(rng_u32(&rng), 188156350u);
}

TEST(Rng, UptoRejectsMaskedDrawsAboveTheBound) {
  // n = 5 masks with 7 and rejects 6 and 7: the result is the first masked draw ≤ 5.
  rng_s rng, twin;
  rng_seed_u32(&rng, 99);
  rng_seed_u32(&twin, 99);
  int rejections = 0;
  for (int i = 0; i < 400; i++) {
    uint32_t expected;
    for (;;) {
      expected = rng_u32(&twin) & 7u;
      if (expected <= 5) break;
      rejections++;
    }
    ASSERT_EQ(rng_upto(&rng, 5), expected) << "draw " << i;
  }
  EXPECT_GT(rejections, 0) << "the sequence never exercised a rejection";
  rng_s zero;
  rng_seed_u32(&zero, 1);
  EXPECT_EQ(rng_upto(&zero, 0), 0u);
}

TEST(Rng, SignedDrawsReachBothEndsOnlyAtTheExtremeOutputs) {
  // rng_real divides by 2^32 − 1, so 0 and 0xFFFFFFFF map to exactly −1 and +1.
  EXPECT_EQ((float)(2.0 * (0.0 * (1.0 / 4294967295.0)) - 1.0), -1.0f);
  EXPECT_EQ((float)(2.0 * (4294967295.0 * (1.0 / 4294967295.0)) - 1.0), 1.0f);
  rng_s rng;
  rng_seed_u32(&rng, 3);
  for (int i = 0; i < 10000; i++) {
    float v = rng_signed(&rng);
    ASSERT_GE(v, -1.0f);
    ASSERT_LE(v, 1.0f);
  }
}

// Two generators seeded back to back start fresh and differ. For the time seeding they run
// within one second and usually within one clock tick; the process-wide count still sets them
// apart.
TEST(Rng, SeedingsBackToBackDiffer) {
  const struct {
    const char* name;
    void (*seed)(rng_s*);
  } seedings[] = {{"rng_seed", rng_seed}, {"rng_seed_time", rng_seed_time}};
  for (const auto& s : seedings) {
    rng_s a, b;
    s.seed(&a);
    s.seed(&b);
    for (const rng_s* r : {&a, &b}) {
      EXPECT_EQ(r->position, 0) << s.name;
      EXPECT_EQ(r->left, 624) << s.name;
    }
    EXPECT_NE(rng_u32(&a), rng_u32(&b)) << s.name;
  }
}
