/*
 * Checks NextPowerOfTwo and MurmurHash3_x86_32 against tables of known results, then two pieces of
 * process-wide state: an environment variable and the validation mode with its hook.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/environment.h"
#include "platform/numeric.h"

namespace numeric_test {

namespace {

// A power of two maps to itself and other values go up, so 5 gives 8. Above 0x80000000 the next
// power, 2^32, does not fit in uint32_t and the result is 0.
TEST(NextPowerOfTwo, Table) {
    const struct {
        uint32_t in, out;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {64, 64}, {65, 128}, {0x80000000u, 0x80000000u},
                 {0x80000001u, 0}};
    for (const auto& c : cases) EXPECT_EQ(NextPowerOfTwo(c.in), c.out) << c.in;
}

TEST(MurmurHash3, PublishedVectors) {
    // Reference values of the published MurmurHash3_x86_32.
    const struct {
        const char* text;
        uint32_t seed;
        uint32_t hash;
    } cases[] = {
        {"", 0, 0x00000000u},
        {"", 1, 0x514E28B7u},
        {"", 0xffffffffu, 0x81F16F39u},
        {"a", 0x9747b28cu, 0x7FA09EA6u},
        {"aaaa", 0x9747b28cu, 0x5A97808Au},
        {"abc", 0, 0xB3DD93FAu},
        {"Hello, world!", 0x9747b28cu, 0x24884CBAu},
        {"The quick brown fox jumps over the lazy dog", 0x9747b28cu, 0x2FA826CDu},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MurmurHash3_x86_32(c.text, static_cast<uint32_t>(std::strlen(c.text)), c.seed), c.hash)
            << '"' << c.text << '"';
    }
}

TEST(Environment, ReadsSetAndUnsetVariables) {
    setenv("RUNNER_TEST_VARIABLE", "caf\xc3\xa9", 1);
    // value_or turns a missing variable into a failed comparison rather than an exception.
    EXPECT_EQ(GetEnvUTF8("RUNNER_TEST_VARIABLE").value_or(""), "caf\xc3\xa9");
    unsetenv("RUNNER_TEST_VARIABLE");
    EXPECT_FALSE(GetEnvUTF8("RUNNER_TEST_VARIABLE").has_value());
}

TEST(ValidationMode, SwitchCallsTheSwapHook) {
    // Static storage lets the captureless lambda write it; -1 is neither value the hook stores, so
    // the first check also proves the hook ran.
    static int lastSwap;
    lastSwap = -1;
    Runtime_SetValidationSwapHook([](bool validating) { lastSwap = validating ? 1 : 0; });
    Runtime_SetValidationMode(false);
    EXPECT_FALSE(Runtime_IsValidating());
    EXPECT_EQ(lastSwap, 0);
    Runtime_SetValidationMode(true);
    EXPECT_TRUE(Runtime_IsValidating());
    EXPECT_EQ(lastSwap, 1);
    Runtime_SetValidationSwapHook(nullptr);
}

}  // namespace

}  // namespace numeric_test
