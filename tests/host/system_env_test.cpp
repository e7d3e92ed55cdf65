// Reading several environment variables in one pass: each value is the one getenv gives
// (set, set empty, unset, a name that is a prefix of another or has one as its prefix),
// and a value changed or removed between two reads is read anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "host/system.h"
#include "scoped_env.h"

namespace system_env_test {

namespace {

// Host_GetEnvs over names agrees with getenv for every one of them.
void ExpectAsGetenv(const char* const* names, int count) {
    const char* values[8] = {};
    ASSERT_LE(count, 8);
    Host_GetEnvs(names, values, count);
    for (int i = 0; i < count; ++i) {
        const char* expected = std::getenv(names[i]);
        if (expected == nullptr) {
            EXPECT_EQ(values[i], nullptr) << names[i];
        } else {
            ASSERT_NE(values[i], nullptr) << names[i];
            EXPECT_STREQ(values[i], expected) << names[i];
        }
    }
}

}  // namespace

TEST(HostGetEnvs, EachValueIsTheOneGetenvGives) {
    ScopedEnv a("RUNNER_ENVT_A", "one");
    ScopedEnv ab("RUNNER_ENVT_AB", "two");
    ScopedEnv empty("RUNNER_ENVT_EMPTY", "");
    ScopedEnv unset("RUNNER_ENVT_ABC", nullptr);
    ScopedEnv other("QRUNNER_ENVT_A", "three");  // the same name after another first byte
    const char* names[] = {"RUNNER_ENVT_A", "RUNNER_ENVT_AB", "RUNNER_ENVT_ABC", "RUNNER_ENVT_EMPTY",
                           "RUNNER_ENVT",   "QRUNNER_ENVT_A", "PATH",            ""};
    ExpectAsGetenv(names, 8);
    const char* values[2] = {};
    Host_GetEnvs(names, values, 2);
    EXPECT_STREQ(values[0], "one");
    EXPECT_STREQ(values[1], "two");
}

TEST(HostGetEnvs, AChangeBetweenReadsIsSeen) {
    ScopedEnv a("RUNNER_ENVT_A", "one");
    const char* names[] = {"RUNNER_ENVT_A", "RUNNER_ENVT_NEW"};
    const char* values[2] = {};
    Host_GetEnvs(names, values, 2);
    EXPECT_STREQ(values[0], "one");
    EXPECT_EQ(values[1], nullptr);
    {
        ScopedEnv changed("RUNNER_ENVT_A", "changed");
        ScopedEnv added("RUNNER_ENVT_NEW", "new");
        Host_GetEnvs(names, values, 2);
        EXPECT_STREQ(values[0], "changed");
        EXPECT_STREQ(values[1], "new");
    }
    ScopedEnv removed("RUNNER_ENVT_A", nullptr);
    Host_GetEnvs(names, values, 2);
    EXPECT_EQ(values[0], nullptr);
    EXPECT_EQ(values[1], nullptr);
}

}  // namespace system_env_test
