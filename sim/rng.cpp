// The simulation's MT19937 generator: seeding from the system or from a number, tempered
// outputs, and the derived real, signed and bounded draws.
#include "sim/rng.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>

static constexpr int32_t RNG_N = 624;
static constexpr int32_t RNG_M = 397;
static constexpr uint32_t RNG_MATRIX_A = 0x9908B0DFu;
static constexpr uint32_t RNG_UPPER = 0x80000000u;
static constexpr uint32_t RNG_LOWER = 0x7FFFFFFFu;

// Time-based seedings so far in this process; makes two seedings in one clock tick differ.
static std::atomic<uint32_t> rng_time_seedings{0};

// The standard MT19937 twist over all 624 words.
static void rng_regenerate(rng_s* rng) {
  uint32_t* mt = rng->words;
  for (int32_t k = 0; k < RNG_N; k++) {
    uint32_t y = (mt[k] & RNG_UPPER) | (mt[(k + 1) % RNG_N] & RNG_LOWER);
    mt[k] = mt[(k + RNG_M) % RNG_N] ^ (y >> 1) ^ ((y & 1u) ? RNG_MATRIX_A : 0u);
  }
  rng->position = 0;
  rng->left = RNG_N;
}

static void rng_init_genrand(rng_s* rng, uint32_t seed) {
  uint32_t* mt = rng->words;
  mt[0] = seed;
  for (uint32_t i = 1; i < (uint32_t)RNG_N; i++)
    mt[i] = 1812433253u * (mt[i - 1] ^ (mt[i - 1] >> 30)) + i;
}

void rng_seed_u32(rng_s* rng, uint32_t seed) {
  rng_init_genrand(rng, seed);
  rng_regenerate(rng);
}

void rng_seed_array(rng_s* rng, const uint32_t* key, int32_t length) {
  uint32_t* mt = rng->words;
  rng_init_genrand(rng, 19650218u);
  if (!key || length < 1) {  // no key: the initial state alone, still a valid generator
    rng_regenerate(rng);
    return;
  }
  int32_t i = 1, j = 0;
  for (int32_t k = (RNG_N > length ? RNG_N : length); k > 0; k--) {
    mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1664525u)) + key[j] + (uint32_t)j;
    i++;
    j++;
    if (i >= RNG_N) {
      mt[0] = mt[RNG_N - 1];
      i = 1;
    }
    if (j >= length) j = 0;
  }
  for (int32_t k = RNG_N - 1; k > 0; k--) {
    mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1566083941u)) - (uint32_t)i;
    i++;
    if (i >= RNG_N) {
      mt[0] = mt[RNG_N - 1];
      i = 1;
    }
  }
  mt[0] = 0x80000000u;  // guarantees a non-zero state
  rng_regenerate(rng);
}

// h = h × 257 + byte over the value's bytes in memory order.
static uint32_t rng_fold(const void* value, size_t size) {
  const unsigned char* bytes = (const unsigned char*)value;
  uint32_t h = 0;
  for (size_t i = 0; i < size; i++) h = h * 257u + bytes[i];
  return h;
}

void rng_seed_time(rng_s* rng) {
  int64_t now = (int64_t)time(nullptr);  // 8 bytes, seconds since 1970
  uint32_t ticks = (uint32_t)clock();    // 4 bytes, clock ticks since the process started
  uint32_t h1 = rng_fold(&now, sizeof now);
  uint32_t h2 = rng_fold(&ticks, sizeof ticks);
  uint32_t n = rng_time_seedings.fetch_add(1);
  rng_seed_u32(rng, (h1 + n) ^ h2);
}

void rng_seed(rng_s* rng) {
  uint32_t key[RNG_N];
  int32_t got = 0;
  if (FILE* f = fopen("/dev/urandom", "rb")) {
    while (got < RNG_N && fread(&key[got], 4, 1, f) == 1) got++;
    fclose(f);
  }
  if (got == RNG_N)
    rng_seed_array(rng, key, RNG_N);
  else
    rng_seed_time(rng);
}

uint32_t rng_u32(rng_s* rng) {
  if (rng->left == 0) rng_regenerate(rng);
  uint32_t y = rng->words[rng->position++];
  rng->left--;
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

double rng_real(rng_s* rng) { return (double)rng_u32(rng) * (1.0 / 4294967295.0); }

float rng_signed(rng_s* rng) { return (float)(2.0 * rng_real(rng) - 1.0); }

uint32_t rng_draw_seed() {
  rng_s system;
  rng_seed(&system);
  return rng_u32(&system) & 0x7FFFFFFFu;
}

uint32_t rng_upto(rng_s* rng, uint32_t n) {
  uint32_t m = n;
  m |= m >> 1;
  m |= m >> 2;
  m |= m >> 4;
  m |= m >> 8;
  m |= m >> 16;
  uint32_t u;
  do {
    u = rng_u32(rng) & m;
  } while (u > n);
  return u;
}
