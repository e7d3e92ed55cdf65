// The process-wide pseudo-random generator (WELL512a). Every random built-in, data-
// structure shuffle and particle effect draws from it, and rollback and input recording
// save and restore its whole state, so the same seed must always give the same sequence.
// Used from the main thread only; it takes no lock.
#pragma once

#include <cstdint>

// The generator's whole state in its saved order: the 16 words, the index, the seed.
struct RandomState {
    uint32_t state[16];
    uint32_t index;  // 0 to 15: the word that produces the next value
    uint32_t seed;   // the value last given to Random_SetSeed
};
static_assert(sizeof(RandomState) == 18 * sizeof(uint32_t));

// Seeds the generator (the 16 words from a linear congruential expansion of seed,
// index 0) and remembers the seed; returns the seed.
uint32_t Random_SetSeed(uint32_t seed);

// The seed last given to Random_SetSeed (0 when the game never seeded).
uint32_t Random_GetSeed();

// The next 32-bit value of the sequence.
uint32_t Random_Next();

// A value in [0, abs(n)); n = 0 gives 0 without drawing.
uint32_t Random_Int(int32_t n);

// A real in [0, x) (in [0, 1) when x is 1).
double Random_Real(double x);

// Copies the state, index and seed into record.
void Random_SaveState(RandomState* record);

// Copies a saved state back; an index outside 0..15 is reduced modulo 16.
void Random_RestoreState(const RandomState* record);
