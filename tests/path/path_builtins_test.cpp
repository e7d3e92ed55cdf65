// The path built-ins called through the built-in table: the fixed results on missing paths,
// the error texts, and the operations they hand on to the path table and the path record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "../code/internal_call_support.h"
#include "function/function_path.h"
#include "gpu_fake_support.h"
#include "path/path.h"
#include "path/path_table.h"

namespace path_builtins_test {

namespace {

using inttest::Args;
using inttest::ErrorOf;
using inttest::Local;

// Fixture that calls each built-in by name, as a script would. Helpers build the argument list,
// Run makes the call and leaves its value in result_, and Real and Name check and unpack that
// value. The path table is emptied around every test, which is why the tests can rely on the first
// path_add giving index 0.
class PathBuiltinsTest : public inttest::InternalFunctionTest {
protected:
    FakeGpuScope gpu_;  // the draws reach a recording device
    // The base fixture comes up first and goes down last, so the table and the device are cleared
    // while its support is still in place. The draw built-ins need a registration of their own
    // besides the others.
    void SetUp() override {
        inttest::InternalFunctionTest::SetUp();
        PathFunctions_Register();
        PathFunctions_RegisterDraw();
        Path_FreeAll();
        gpu_.Clear();
    }
    void TearDown() override {
        Path_FreeAll();
        gpu_.Clear();
        inttest::InternalFunctionTest::TearDown();
    }
    void Run(const char* name, Args& args) { inttest::Call(name, &result_.v, nullptr, nullptr, args); }
    // A result that is not a number fails the test without ending it and comes back as -999, which
    // no test here expects, so the caller's own comparison fails too.
    double Real(const char* name, Args& args) {
        Run(name, args);
        EXPECT_EQ(Value_Kind(&result_.v), VALUE_NUMBER) << name;
        return Value_Kind(&result_.v) == VALUE_NUMBER ? result_.v.real : -999;
    }
    double Real(const char* name, std::initializer_list<double> values) {
        Args a;
        for (double v : values) a.Real(v);
        return Real(name, a);
    }
    // For built-ins whose result doesn't matter: unlike Real, it does not check what kind of value
    // came back.
    void Call(const char* name, std::initializer_list<double> values) {
        Args a;
        for (double v : values) a.Real(v);
        Run(name, a);
    }
    std::string Name(double index) {
        Args a;
        a.Real(index);
        Run("path_get_name", a);
        return Value_Kind(&result_.v) == VALUE_STRING && result_.v.str != nullptr ? result_.v.str->text
                                                                                  : "<none>";
    }
    // Overwritten by each call, so it must be read before the next Run.
    Local result_;
};

TEST_F(PathBuiltinsTest, ReadersOfAMissingPathGiveTheirFixedValues) {
    const struct {
        const char* name;
        int extra;  // arguments after the path
        double expected;
    } cases[] = {
        {"path_exists", 0, 0},       {"path_get_length", 0, -1},    {"path_get_kind", 0, -1},
        {"path_get_closed", 0, 0},   {"path_get_precision", 0, -1}, {"path_get_number", 0, -1},
        {"path_get_point_x", 1, -1}, {"path_get_point_y", 1, -1},   {"path_get_point_speed", 1, -1},
        {"path_get_x", 1, -1},       {"path_get_y", 1, -1},         {"path_get_speed", 1, -1},
    };
    // The table is empty, so index 3 names no path; the extra 0 stands for the point number or the
    // position along the path.
    for (const auto& c : cases) {
        Args a;
        a.Real(3);
        for (int i = 0; i < c.extra; ++i) a.Real(0);
        EXPECT_EQ(Real(c.name, a), c.expected) << c.name;
    }
    EXPECT_EQ(Name(3), "<undefined>");
}

TEST_F(PathBuiltinsTest, BuildingAndReadingAPath) {
    const double p = Real("path_add", {});
    EXPECT_EQ(p, 0);
    EXPECT_EQ(Name(p), "__newpath0");
    Call("path_set_closed", {p, 0});
    Call("path_add_point", {p, 0, 0, 100});
    Call("path_add_point", {p, 100, 0, 50});
    // Inserting at 1 pushes the point (100, 0) up to index 2, which the next call then moves to
    // (100, 50) with speed 0.
    Call("path_insert_point", {p, 1, 50, 0, 100});
    Call("path_change_point", {p, 2, 100, 50, 0});
    EXPECT_EQ(Real("path_get_number", {p}), 3);
    // The points are now (0, 0), (50, 0) and (100, 50): 50 for the flat part plus about 70.71 for
    // the diagonal. The path is open, so no closing segment is counted.
    EXPECT_NEAR(Real("path_get_length", {p}), 50 + std::hypot(50, 50), 1e-3);
    EXPECT_EQ(Real("path_get_point_x", {p, 1}), 50);
    EXPECT_EQ(Real("path_get_point_speed", {p, 2}), 0);
    EXPECT_EQ(Real("path_get_point_x", {p, 9}), 0) << "a point outside the path reads as zeros";
    EXPECT_EQ(Real("path_get_x", {p, 0}), 0);
    // Here the second argument is a position from 0 to 1, not a point number, so 1 is the end of
    // the path at (100, 50).
    EXPECT_EQ(Real("path_get_y", {p, 1}), 50);
    EXPECT_EQ(Real("path_get_closed", {p}), 0);

    // Kind 1 is set first so that the 0 read after asking for kind 3 shows a real change.
    // Precision 12 is cut to 8.
    Call("path_set_kind", {p, 1});
    Call("path_set_precision", {p, 12});
    EXPECT_EQ(Real("path_get_kind", {p}), 1);
    EXPECT_EQ(Real("path_get_precision", {p}), 8);
    Call("path_set_kind", {p, 3});
    EXPECT_EQ(Real("path_get_kind", {p}), 0);

    // The shift gives (10, 0), (60, 0), (110, 50), whose bounding box is centred on (60, 25).
    // Mirror and flip together equal a half turn, so the rotation brings these points back.
    // Doubling about the centre gives (-40, -25), (60, -25), (160, 75), and reversing puts (160,
    // 75) first.
    Call("path_shift", {p, 10, 0});
    Call("path_mirror", {p});
    Call("path_flip", {p});
    Call("path_rotate", {p, 180});
    Call("path_rescale", {p, 2, 2});
    Call("path_reverse", {p});
    EXPECT_NEAR(Real("path_get_point_x", {p, 0}), 160, 1e-3)
        << "mirror, flip, half turn, scaled about the centre";
    EXPECT_NEAR(Real("path_get_point_y", {p, 0}), 75, 1e-3);
    Call("path_delete_point", {p, 0});
    EXPECT_EQ(Real("path_get_number", {p}), 2);
    Call("path_clear_points", {p});
    EXPECT_EQ(Real("path_get_number", {p}), 0);
    EXPECT_EQ(Real("path_get_length", {p}), 0);
}

TEST_F(PathBuiltinsTest, DuplicateAssignAppendAndDeleteAndTheirErrors) {
    const double a = Real("path_add", {});
    Call("path_add_point", {a, 1, 2, 100});
    EXPECT_EQ(Real("path_duplicate", {a}), 1);
    EXPECT_EQ(Real("path_get_point_y", {1, 0}), 2);

    // Only paths 0 and 1 exist, so 7 is the missing one. Assign and append are tried with it on
    // either side, since append has a different text for each.
    const struct {
        const char* name;
        std::initializer_list<double> args;
        const char* message;
    } errors[] = {
        {"path_duplicate", {7}, "Trying to duplicate non-existing path."},
        {"path_assign", {7, 0}, "Error assigning a path."},
        {"path_assign", {0, 7}, "Error assigning a path."},
        {"path_assign", {0, 0}, "ERROR: Can not assign a path to itself!"},
        {"path_append", {7, 0}, "Appending to non-existing path."},
        {"path_append", {0, 7}, "Appending a non-existing path."},
        {"path_delete", {7}, "Trying to delete non-existing path."},
        {"draw_path", {7, 0, 0, 1}, "Trying to drawn non-existing path."},
    };
    for (const auto& e : errors) EXPECT_EQ(ErrorOf([&] { Call(e.name, e.args); }), e.message) << e.name;
    EXPECT_EQ(Real("path_get_number", {0}), 1) << "the failed append left the target as it was";

    // With errors trapped the handlers give their results.
    Error_SetTrapped(true);
    EXPECT_EQ(Real("path_duplicate", {7}), 0);
    EXPECT_EQ(Real("path_delete", {7}), 0);
    Error_SetTrapped(false);
    Error_ResetStateForTest();

    // One point plus the copy's one makes 2; appending the path to itself then doubles that to 4,
    // so it must not chase its own growing end.
    Call("path_append", {0, 1});
    Call("path_append", {0, 0});
    EXPECT_EQ(Real("path_get_number", {0}), 4);
    Call("path_assign", {1, 0});
    EXPECT_EQ(Real("path_get_number", {1}), 4);
    EXPECT_EQ(Real("path_delete", {0}), 1);
    EXPECT_EQ(Real("path_exists", {0}), 0);
    // Deleting path 0 does not renumber path 1.
    EXPECT_EQ(Real("path_exists", {1}), 1);
}

TEST_F(PathBuiltinsTest, DrawPathDrawsAbsolutelyOrFromTheGivenStart) {
    const double p = Real("path_add", {});
    Call("path_set_closed", {p, 0});
    Call("path_add_point", {p, 100, 100, 100});
    Call("path_add_point", {p, 140, 100, 100});
    Call("draw_path", {p, 5, 6, 1});
    Call("draw_path", {p, 5, 6, 0});
    // One batch per draw call, in call order. The first vertex is enough to tell the modes apart:
    // (100, 100) when absolute, and (5, 6) when the path is moved to begin at the given place.
    const auto& batches = gpu_.Batches();
    ASSERT_EQ(batches.size(), 2u);
    VertexColoured first{}, second{};
    std::memcpy(&first, batches[0].bytes.data(), sizeof first);
    std::memcpy(&second, batches[1].bytes.data(), sizeof second);
    EXPECT_EQ(first.x, 100.0f) << "absolute ignores x and y";
    EXPECT_EQ(first.y, 100.0f);
    EXPECT_EQ(second.x, 5.0f);
    EXPECT_EQ(second.y, 6.0f);
}

TEST_F(PathBuiltinsTest, CallsWithTooFewArgumentsReadNothingPastThem) {
    Real("path_add", {});
    const char* const all[] = {
        "path_exists",       "path_get_name",        "path_get_length",   "path_get_kind",
        "path_get_closed",   "path_get_precision",   "path_get_number",   "path_get_point_x",
        "path_get_point_y",  "path_get_point_speed", "path_get_x",        "path_get_y",
        "path_get_speed",    "path_set_kind",        "path_set_closed",   "path_set_precision",
        "path_duplicate",    "path_assign",          "path_append",       "path_delete",
        "path_add_point",    "path_insert_point",    "path_change_point", "path_delete_point",
        "path_clear_points", "path_reverse",         "path_mirror",       "path_flip",
        "path_rotate",       "path_rescale",         "path_shift",        "draw_path",
        "path_add",
    };
    // Only the path given: the others read as point -1, 0 and false.
    const char* const withPath[] = {
        "path_get_point_x",   "path_get_point_y", "path_get_point_speed", "path_get_x",
        "path_get_y",         "path_get_speed",   "path_set_kind",        "path_set_closed",
        "path_set_precision", "path_add_point",   "path_insert_point",    "path_change_point",
        "path_delete_point",  "path_rotate",      "path_rescale",         "path_shift",
        "draw_path",          "path_append",      "path_assign",
    };
    // Some of these calls raise errors for a missing path; trapping them lets the loops carry on
    // to the next name.
    Error_SetTrapped(true);
    for (const char* name : all) {
        SCOPED_TRACE(name);
        Args none;
        Run(name, none);
    }
    for (const char* name : withPath) {
        SCOPED_TRACE(name);
        Args one;
        one.Real(0);
        Run(name, one);
    }
    Error_SetTrapped(false);
    Error_ResetStateForTest();
    // Path 0 was made before the loops and path 1 by path_add without arguments, the last name in
    // the first list.
    EXPECT_EQ(Path_GetLength(), 2) << "only path_add made a path";
    EXPECT_EQ(Path_Find(1)->GetCount(), 0);
    const CPath* p = Path_Find(0);
    ASSERT_NE(p, nullptr);
    // The count also shows that a missing point number is not taken as 0, or path_delete_point
    // would have removed the point, and that path_append did not take its missing source as path
    // 0, or the point would have been doubled.
    ASSERT_EQ(p->GetCount(), 1) << "path_add_point (0) added the point (0, 0, 0)";
    EXPECT_EQ(p->GetPoint(0).speed, 0.0f);
    EXPECT_FALSE(p->GetClosed());
    EXPECT_EQ(p->GetPrecision(), 0u);
}

}  // namespace

}  // namespace path_builtins_test
