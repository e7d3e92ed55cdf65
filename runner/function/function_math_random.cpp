// Random numbers over the runner's generator, choose, and the seed built-ins.
#include <cmath>
#include <cstdint>

#include "code/script_error.h"
#include "code/value.h"
#include "function/function_math.h"
#include "function/function_math_args.h"
#include "function/function_math_handlers.h"
#include "host/clock.h"
#include "support/random.h"

bool RandomSeedReadOnly = false;

// An integer from 0 to magnitude - 1 (magnitude 0 stands for 2^64) from two draws, the
// second the high word, with bit 63 cleared.
static uint64_t DrawBelow(uint64_t magnitude) {
    const uint64_t low = Random_Next();
    const uint64_t high = Random_Next();
    const uint64_t v = ((high << 32) | low) & 0x7FFFFFFFFFFFFFFFull;
    return magnitude == 0 ? v : v % magnitude;
}

// |v| as an unsigned number (no overflow for INT64_MIN).
static uint64_t Magnitude(int64_t v) {
    return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
}

int64_t Random_Int64(int64_t k) {
    if (k == 0) return 0;
    const uint64_t r = DrawBelow(Magnitude(k));  // below 2^63: negating it cannot overflow
    return k < 0 ? -static_cast<int64_t>(r) : static_cast<int64_t>(r);
}

double Math_Random(double x) {
    return Random_Real(1.0) * x;
}

double Math_RandomRange(double a, double b) {
    return Random_Real(1.0) * std::fabs(b - a) + std::fmin(a, b);
}

double Math_IRandom(int64_t n) {
    // k = n + 1 (or n - 1): computed as a magnitude so that the extremes cannot overflow.
    const uint64_t r = DrawBelow(Magnitude(n) + 1);
    return n < 0 ? -static_cast<double>(r) : static_cast<double>(r);
}

double Math_IRandomRange(int64_t a, int64_t b) {
    const int64_t low = a < b ? a : b;
    const int64_t high = a < b ? b : a;
    // high - low + 1 in unsigned arithmetic: the whole 64-bit span wraps to 0 (= 2^64).
    const uint64_t span = static_cast<uint64_t>(high) - static_cast<uint64_t>(low) + 1;
    return static_cast<double>(static_cast<int64_t>(static_cast<uint64_t>(low) + DrawBelow(span)));
}

void Random_Choose(RValue* result, int32_t n, RValue** values) {
    if (n <= 0 || values == nullptr) {
        Value_SetReal(result, 0.0);
        return;
    }
    int32_t i = static_cast<int32_t>(std::floor(static_cast<float>(Random_Int(n))));
    if (i > n - 1) i = n - 1;
    LocalValue pick;
    Value_Copy(&pick.value, values[i]);  // result may be one of the values
    Value_Destroy(result);
    Value_Copy(result, &pick.value);
}

// Raises the read-only error when a multiplayer game owns the seed (trapped: go on).
static void CheckSeedWritable() {
    if (RandomSeedReadOnly) Runtime_Error("The random number seed is set to be read-only");
}

// A seed from the clock: the microsecond count mixed with its own high and low halves.
static uint32_t ClockSeed() {
    const int64_t t = Host_ClockMicros();
    const auto u = static_cast<uint64_t>(t);
    const auto high = static_cast<uint32_t>(u >> 32);
    const auto low = static_cast<uint32_t>(u);
    return (high + low) ^ (static_cast<uint32_t>(static_cast<uint64_t>(t >> 16)) & 0xFFFFu) ^
           static_cast<uint32_t>(u << 16);
}

// ---- Handlers --------------------------------------------------------------------------------

FUNCTION_HANDLER(F_Random) {
    Value_SetReal(result, Math_Random(Builtin_Real(argc, args, 0)));
}
FUNCTION_HANDLER(F_RandomRange) {
    const double a = Builtin_Real(argc, args, 0);
    Value_SetReal(result, Math_RandomRange(a, Builtin_Real(argc, args, 1)));
}
FUNCTION_HANDLER(F_IRandom) {
    Value_SetReal(result, Math_IRandom(Builtin_Number(argc, args, 0)));
}
FUNCTION_HANDLER(F_IRandomRange) {
    const int64_t a = Builtin_Number(argc, args, 0);
    Value_SetReal(result, Math_IRandomRange(a, Builtin_Number(argc, args, 1)));
}
FUNCTION_HANDLER(F_RandomSetSeed) {
    CheckSeedWritable();
    Random_SetSeed(Builtin_UInt32(argc, args, 0));
    Value_SetReal(result, 0.0);
}
FUNCTION_HANDLER(F_RandomGetSeed) {
    Value_SetReal(result, static_cast<double>(Random_GetSeed()));
}
FUNCTION_HANDLER(F_Randomize) {
    CheckSeedWritable();
    Value_SetReal(result, static_cast<double>(Random_SetSeed(ClockSeed())));
}
FUNCTION_HANDLER(F_Choose) {
    if (argc <= 0 || args == nullptr) {
        Value_SetReal(result, 0.0);
        return;
    }
    int32_t i = static_cast<int32_t>(std::floor(static_cast<float>(Random_Int(argc))));
    if (i > argc - 1) i = argc - 1;
    Value_Destroy(result);
    Value_Copy(result, &args[i]);
}
