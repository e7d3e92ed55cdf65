#include "support/random.h"

// The WELL512a tempering mask.
static constexpr uint32_t kMask = 0xDA442D24u;

// Fills the words from the seed: each step continues from the previous 15-bit value.
static constexpr void FillFromSeed(RandomState* s, uint32_t seed) {
    uint32_t x = seed;
    for (uint32_t& word : s->state) {
        x = (x * 214013u + 2531011u) >> 16;
        word = x;
    }
    s->index = 0;
}

// A game that never seeds draws the sequence of seed 0, while the stored seed reads 0;
// the state is ready before any start-up step runs because it is built at compile time.
static constexpr RandomState MakeInitialState() {
    RandomState s{};
    FillFromSeed(&s, 0);
    s.seed = 0;
    return s;
}

static RandomState g_Random = MakeInitialState();

uint32_t Random_SetSeed(uint32_t seed) {
    g_Random.seed = seed;
    FillFromSeed(&g_Random, seed);
    return seed;
}

uint32_t Random_GetSeed() {
    return g_Random.seed;
}

uint32_t Random_Next() {
    uint32_t* state = g_Random.state;
    const uint32_t i = g_Random.index;
    uint32_t a = state[i];
    uint32_t c = state[(i + 13) & 15];
    const uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
    c = state[(i + 9) & 15];
    c ^= c >> 11;
    a = b ^ c;
    state[i] = a;
    const uint32_t d = a ^ ((a << 5) & kMask);
    const uint32_t back = (i + 15) & 15;
    g_Random.index = back;
    a = state[back];
    state[back] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
    return state[back];
}

uint32_t Random_Int(int32_t n) {
    // A range of 0 would divide by zero; it draws nothing and gives 0.
    if (n == 0) return 0;
    // The magnitude in unsigned arithmetic, so that INT32_MIN gives 2^31.
    const uint32_t range = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    return Random_Next() % range;
}

double Random_Real(double x) {
    const double unit = Random_Next() * 2.3283064365386963e-10;  // 2^-32
    return x == 1.0 ? unit : unit * x;
}

void Random_SaveState(RandomState* record) {
    if (record != nullptr) *record = g_Random;
}

void Random_RestoreState(const RandomState* record) {
    if (record == nullptr) return;
    g_Random = *record;
    // The index comes from saved data; keeping it in range keeps every read in the state.
    g_Random.index &= 15;
}
