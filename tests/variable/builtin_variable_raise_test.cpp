// Errors raised by a table getter or setter reach the caller of a read or a write by id
// as the very object thrown, nothing of them stays held afterwards, and later calls are
// not disturbed by an earlier error. Also the narrowing to single precision against the
// full rule, over its edges and random numbers.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "code/array.h"
#include "code/script_error.h"
#include "code/value.h"
#include "variable/builtin_variable.h"

namespace builtin_variable_raise_test {

namespace {

// A thrown value that counts its live copies and remembers where it was made.
struct Counted {
    explicit Counted(int t) : tag(t) {
        ++live;
        lastMade = this;
    }
    Counted(const Counted& other) : tag(other.tag) {
        ++live;
        lastMade = this;
    }
    Counted& operator=(const Counted&) = delete;
    ~Counted() { --live; }

    int tag;
    static inline int live = 0;
    static inline const Counted* lastMade = nullptr;
};

int g_nextTag = 0;

bool GetThrowsCounted(CInstance*, int32_t, RValue* out) {
    Value_InitReal(out, 1.0);  // a partial result the caller must not see as a success
    throw Counted(g_nextTag);
}
bool SetThrowsCounted(CInstance*, int32_t, RValue*) {
    throw Counted(g_nextTag);
}
bool GetRaisesScriptError(CInstance*, int32_t, RValue*) {
    Runtime_Error("getter failed on purpose %d", 7);
    return true;
}
bool GetSucceeds(CInstance*, int32_t, RValue* out) {
    Value_InitReal(out, 42.0);
    return true;
}
bool SetSucceeds(CInstance*, int32_t, RValue*) {
    return true;
}
bool GetFails(CInstance*, int32_t, RValue*) {
    return false;
}

class BuiltinRaise : public ::testing::Test {
protected:
    void SetUp() override {
        Variable_FreeBuiltins();
        Error_ResetStateForTest();
        ASSERT_TRUE(Variable_AddBuiltin("counted", GetThrowsCounted, SetThrowsCounted));
        ASSERT_TRUE(Variable_AddBuiltin("script_error", GetRaisesScriptError, nullptr));
        ASSERT_TRUE(Variable_AddBuiltin("fine", GetSucceeds, SetSucceeds));
        ASSERT_TRUE(Variable_AddBuiltin("fails", GetFails, nullptr));
        Counted::live = 0;
    }
    void TearDown() override {
        Variable_FreeBuiltins();
        Error_ResetStateForTest();
    }

    static constexpr int32_t kCounted = 0;
    static constexpr int32_t kScriptError = 1;
    static constexpr int32_t kFine = 2;
    static constexpr int32_t kFails = 3;
};

TEST_F(BuiltinRaise, TheThrownObjectItselfReachesTheCallerAndIsThenFreed) {
    for (bool write : {false, true}) {
        SCOPED_TRACE(write ? "write" : "read");
        g_nextTag = write ? 2 : 1;
        RValue value{};
        Value_InitReal(&value, 3.0);
        bool caught = false;
        try {
            if (write)
                Variable_SetBuiltin(nullptr, kCounted, ARRAY_NO_INDEX, &value);
            else
                Variable_GetBuiltin(nullptr, kCounted, ARRAY_NO_INDEX, &value);
        } catch (const Counted& error) {
            caught = true;
            EXPECT_EQ(&error, Counted::lastMade) << "the object thrown, not a copy";
            EXPECT_EQ(error.tag, g_nextTag);
            EXPECT_EQ(Counted::live, 1);
        }
        EXPECT_TRUE(caught);
        EXPECT_EQ(Counted::live, 0) << "nothing keeps the error once it is handled";
    }
}

TEST_F(BuiltinRaise, ScriptErrorsKeepTheirTypeAndText) {
    RValue out{};
    try {
        Variable_GetBuiltin(nullptr, kScriptError, ARRAY_NO_INDEX, &out);
        ADD_FAILURE() << "no error raised";
    } catch (const QBQVLException& error) {
        EXPECT_NE(std::string(error.what()).find("getter failed on purpose 7"), std::string::npos)
            << error.what();
    }
}

TEST_F(BuiltinRaise, LaterCallsSeeOnlyTheirOwnOutcome) {
    RValue out{};
    g_nextTag = 1;
    EXPECT_THROW(Variable_GetBuiltin(nullptr, kCounted, ARRAY_NO_INDEX, &out), Counted);

    // A success and a plain failure right after an error: no earlier error comes back.
    EXPECT_TRUE(Variable_GetBuiltin(nullptr, kFine, ARRAY_NO_INDEX, &out));
    EXPECT_EQ(out.kind, VALUE_NUMBER);
    EXPECT_EQ(out.real, 42.0);
    RValue value{};
    Value_InitReal(&value, 1.0);
    EXPECT_TRUE(Variable_SetBuiltin(nullptr, kFine, ARRAY_NO_INDEX, &value));
    EXPECT_FALSE(Variable_GetBuiltin(nullptr, kFails, ARRAY_NO_INDEX, &out));
    EXPECT_EQ(out.kind, VALUE_UNSET);
    EXPECT_FALSE(Variable_SetBuiltin(nullptr, kScriptError, ARRAY_NO_INDEX, &value)) << "read-only";

    // The next error is its own.
    g_nextTag = 5;
    try {
        Variable_GetBuiltin(nullptr, kCounted, ARRAY_NO_INDEX, &out);
        ADD_FAILURE() << "no error raised";
    } catch (const Counted& error) {
        EXPECT_EQ(error.tag, 5);
    }
    EXPECT_EQ(Counted::live, 0);
}

// The narrowing rule written out in full: round to nearest within the float range, an
// infinity from half a unit past the largest float on, the largest float short of that.
float NarrowReference(double d) {
    constexpr double kOverflow = 0x1.ffffffp127;
    if (d >= kOverflow) return std::numeric_limits<float>::infinity();
    if (d <= -kOverflow) return -std::numeric_limits<float>::infinity();
    if (d > FLT_MAX) return FLT_MAX;
    if (d < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(d);
}

TEST(BuiltinNarrowing, MatchesTheFullRuleBitForBit) {
    const double fltMax = FLT_MAX;
    const double edges[] = {0.0,
                            -0.0,
                            fltMax,
                            -fltMax,
                            std::nextafter(fltMax, 0.0),
                            std::nextafter(fltMax, 1e300),
                            -std::nextafter(fltMax, 1e300),
                            0x1.ffffffp127,
                            std::nextafter(0x1.ffffffp127, 0.0),
                            -0x1.ffffffp127,
                            -std::nextafter(0x1.ffffffp127, 0.0),
                            1e39,
                            -1e39,
                            DBL_MAX,
                            -DBL_MAX,
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN(),
                            -std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::denorm_min(),
                            static_cast<double>(FLT_MIN) / 3.0,
                            0.1,
                            -123456.789};
    for (double d : edges)
        EXPECT_EQ(std::bit_cast<uint32_t>(Variable_NarrowToFloat(d)),
                  std::bit_cast<uint32_t>(NarrowReference(d)))
            << d;

    // Random numbers of every magnitude, and numbers within 2^29 steps of the largest
    // float (either sign), which spans the band that rounds to it and the start of the
    // band that overflows.
    std::mt19937_64 random(12);
    std::uniform_int_distribution<int64_t> steps(-(int64_t{1} << 29), int64_t{1} << 29);
    const int64_t maxBits = std::bit_cast<int64_t>(fltMax);
    for (int i = 0; i < 200000; ++i) {
        double d = std::bit_cast<double>(random());
        if (i % 2 != 0) {
            d = std::bit_cast<double>(maxBits + steps(random));
            if (i % 4 == 1) d = -d;
        }
        const uint32_t got = std::bit_cast<uint32_t>(Variable_NarrowToFloat(d));
        const uint32_t want = std::bit_cast<uint32_t>(NarrowReference(d));
        if (got != want) {
            ADD_FAILURE() << "narrowing " << d << " gave bits " << got << ", want " << want;
            break;
        }
    }
}

}  // namespace

}  // namespace builtin_variable_raise_test
