// MT19937 generator of the simulation state.
#pragma once
#include <cstdint>

struct rng_s {
  uint32_t words[624];
  int32_t position;  // read position in words
  int32_t left;      // words left before the next regeneration
};

// ---- Seeding ---------------------------------------------------------------------------
// Every seeding regenerates all 624 words at once and starts reading at the first word.

// Seeds from 624 words of /dev/urandom, else from the calendar time and process clock.
void rng_seed(rng_s* rng);
// Reproducible seeding: MT19937 single-value initialisation (equals std::mt19937(seed)).
void rng_seed_u32(rng_s* rng, uint32_t seed);
// MT19937 reference array initialisation (init_by_array) with a key of length ≥ 1.
void rng_seed_array(rng_s* rng, const uint32_t* key, int32_t length);
// The fallback of rng_seed when /dev/urandom cannot give 624 words: calendar time and
// process clock folded with a process-wide count, so two seedings in one tick differ.
void rng_seed_time(rng_s* rng);
// A fresh seed for rng_seed_u32 from the system (as rng_seed draws), 0 … 2^31 − 1 so that it
// fits the signed integers of scripting descriptors and command lines.
uint32_t rng_draw_seed();

// ---- Drawing ---------------------------------------------------------------------------
uint32_t rng_u32(rng_s* rng);               // next tempered output
double rng_real(rng_s* rng);                // rng_u32 × (1 / 4294967295), both ends reachable
float rng_signed(rng_s* rng);               // 2 · rng_real − 1 in double, rounded to float
uint32_t rng_upto(rng_s* rng, uint32_t n);  // masked draw with rejection, 0…n
