// The camera and view built-ins through the built-in table: creation with defaults, the
// argument-count and array messages, unknown cameras, the dirty rebuild before a matrix
// is read or set, the flipped projection, targets as instance references, scripts, and
// the view accessors with and without a room.
#include <gtest/gtest.h>

#include "../code/internal_call_support.h"
#include "code/array.h"
#include "function/function_camera.h"
#include "room/camera.h"
#include "room/room.h"
#include "room/room_state.h"
#include "variable/builtin_variable.h"

namespace camera_functions_test {

namespace {

using inttest::Args;
using inttest::ErrorOf;
using inttest::Local;

// Fixture whose helpers reach the built-ins by name through inttest::Call, so registration,
// argument checks and result conversion run together. A camera id travels as the plain number that
// camera_create_view gave back.
class CameraFunctionsTest : public inttest::InternalFunctionTest {
protected:
    void SetUp() override {
        inttest::InternalFunctionTest::SetUp();
        Variable_BuiltIn_Init();
        Camera_Register();
        // Cameras belong to one shared manager rather than to the fixture, so any left from
        // earlier are dropped before a test makes its own.
        CameraManager().DestroyAll();
    }
    void TearDown() override {
        // The view test points this at a room that is a local of the test body and is already gone
        // here, so the pointer is cleared before the cleanup below can follow it.
        g_CurrentRoom = nullptr;
        CameraManager().DestroyAll();
        inttest::InternalFunctionTest::TearDown();
    }
    static double Number(const char* name, Args& args) {
        Local out;
        inttest::Call(name, &out.v, nullptr, nullptr, args);
        return Value_AsReal(&out.v);
    }
    // Short form for the many built-ins that take just a camera or view number.
    static double Number(const char* name, double a) {
        Args args;
        args.Real(a);
        return Number(name, args);
    }
    // A built-in whose result stays undefined.
    static void Run(const char* name, Args& args) {
        Local out;
        inttest::Call(name, &out.v, nullptr, nullptr, args);
        EXPECT_EQ(Value_Kind(&out.v), uint32_t{VALUE_UNDEFINED}) << name;
    }
    // The values go in the built-in's own order: x, y, width, height, then optionally angle,
    // target, the two speeds and the two borders. The first four are required, and the call gives
    // back the new camera's id.
    static double Make(std::initializer_list<double> values) {
        Args args;
        for (double v : values) args.Real(v);
        return Number("camera_create_view", args);
    }
    // The 16 reals of a matrix built-in's result.
    static std::vector<double> Matrix(const char* name, double camera) {
        Local out;
        Args args;
        args.Real(camera);
        inttest::Call(name, &out.v, nullptr, nullptr, args);
        EXPECT_EQ(Value_Kind(&out.v), uint32_t{VALUE_ARRAY});
        std::vector<double> m;
        // A result of another kind is recorded as a failure above and gives an empty vector, so
        // the array pointer is not read through for it.
        if (Value_Kind(&out.v) != VALUE_ARRAY) return m;
        for (int i = 0; i < out.v.arr->length; ++i) m.push_back(Value_AsReal(&out.v.arr->elements[i]));
        return m;
    }
    // An array value of the given reals, for a matrix argument.
    static void ArrayOf(Args& args, std::vector<double> values) {
        Local array;
        RefDynamicArrayOfRValue* a = Array_CreateInValue(&array.v);
        // The array has to reach its full length before the loop writes to elements directly.
        Array_Grow(a, int32_t(values.size()));
        for (size_t i = 0; i < values.size(); ++i) Value_SetReal(&a->elements[i], values[i]);
        args.Value(array.v);
    }
};

TEST_F(CameraFunctionsTest, CreateViewFillsTheRectangleAndDefaultsTheRest) {
    const double id = Make({10, 20, 320, 240});
    EXPECT_EQ(Number("camera_get_view_x", id), 10);
    EXPECT_EQ(Number("camera_get_view_height", id), 240);
    EXPECT_EQ(Number("camera_get_view_speed_x", id), -1);
    EXPECT_EQ(Number("camera_get_view_speed_y", id), -1);
    EXPECT_EQ(Number("camera_get_view_border_x", id), 0);
    EXPECT_EQ(Number("camera_get_view_angle", id), 0);
    EXPECT_EQ(Number("camera_get_view_target", id), -1);
    // All ten values are given and nearly all differ, so one read from the wrong position shows
    // up: the speeds are 4 and 5, the borders 16 and 12.
    const double full = Make({0, 0, 100, 50, 30, 7, 4, 5, 16, 12});
    EXPECT_EQ(Number("camera_get_view_angle", full), 30);
    EXPECT_EQ(Number("camera_get_view_speed_y", full), 5);
    EXPECT_EQ(Number("camera_get_view_border_y", full), 12);
    // Creation leaves the matrices already built; it is a later change to the rectangle that marks
    // them for a rebuild.
    EXPECT_FALSE(CameraManager().GetCamera(int32_t(full))->IsDirty());
}

TEST_F(CameraFunctionsTest, CountsArraysAndUnknownCamerasAreHandledAsDocumented) {
    const double id = Make({0, 0, 64, 48});
    const struct {
        const char* name;
        int args;
        const char* message;
    } counts[] = {
        {"camera_create", 1, "camera_create() - doesn't take any arguments"},
        {"camera_create_view", 3, "camera_create_view() - must have at least 4 arguments"},
        {"camera_get_view_x", 0, "camera_get_view_x() - wrong number of arguments"},
        {"camera_set_view_pos", 2, "camera_set_view_pos() - wrong number of arguments"},
        {"camera_set_proj_mat", 3, "camera_set_proj_mat() - wrong number of arguments"},
    };
    for (const auto& c : counts) {
        Args args;
        // The id is only filler: the count alone should raise the message, so the values passed do
        // not matter.
        for (int i = 0; i < c.args; ++i) args.Real(id);
        EXPECT_EQ(ErrorOf([&] { Number(c.name, args); }), c.message);
    }
    Args notArray;
    notArray.Real(id).Real(3);
    EXPECT_EQ(ErrorOf([&] { Number("camera_set_view_mat", notArray); }),
              "camera_set_view_mat() - array invalid (has it been created properly?)");
    Args shortArray;
    // Fifteen entries, one short of a 4 by 4 matrix, so this gets past the array check and stops
    // at the length check.
    shortArray.Real(id);
    ArrayOf(shortArray, std::vector<double>(15, 1.0));
    EXPECT_EQ(ErrorOf([&] { Number("camera_set_view_mat", shortArray); }),
              "camera_set_view_mat() - must be 16 entries in array");
    // Unknown cameras: getters -1, setters silent.
    EXPECT_EQ(Number("camera_get_view_width", 99), -1);
    Args set;
    set.Real(99).Real(5).Real(6);
    EXPECT_EQ(Number("camera_set_view_pos", set), -1);
    // The setter must not create the camera it was asked to change.
    EXPECT_EQ(CameraManager().GetCamera(99), nullptr);
}

TEST_F(CameraFunctionsTest, MatricesAreRebuiltWhenDirtyAndTheProjectionComesBackFlipped) {
    const double id = Make({0, 0, 64, 48});
    Args move;
    move.Real(id).Real(100).Real(50);
    Number("camera_set_view_pos", move);
    // The setter only marks the camera; the matrix is recomputed when camera_get_view_mat asks for
    // it below.
    EXPECT_TRUE(CameraManager().GetCamera(int32_t(id))->IsDirty());
    const std::vector<double> view = Matrix("camera_get_view_mat", id);
    ASSERT_EQ(view.size(), 16u);
    // The eye sits over the new centre (132, 74): the view moves it to the origin.
    EXPECT_FLOAT_EQ(view[12], -132);
    EXPECT_FLOAT_EQ(view[13], -74);

    std::vector<double> proj(16);
    // Values 1 to 16 give every entry its own number, so a moved or swapped entry would be noticed
    // as well as a wrong sign.
    for (int i = 0; i < 16; ++i) proj[i] = i + 1;
    Args set;
    set.Real(id);
    ArrayOf(set, proj);
    Number("camera_set_proj_mat", set);
    const std::vector<double> got = Matrix("camera_get_proj_mat", id);
    ASSERT_EQ(got.size(), 16u);
    // Indices 1, 5, 9 and 13 come back negated: the 2, 6, 10 and 14 that were set are read as -2,
    // -6, -10 and -14, and the other twelve are unchanged.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(got[i], i % 4 == 1 ? -proj[i] : proj[i]) << i;
}

TEST_F(CameraFunctionsTest, SettingAMatrixOnADirtyCameraKeepsTheMatrixSet) {
    const double id = Make({0, 0, 64, 48});
    Args size;
    size.Real(id).Real(10).Real(10);
    // Leaves the camera dirty on purpose, so the matrix set below arrives while a rebuild is still
    // owed.
    Number("camera_set_view_size", size);
    std::vector<double> m(16, 0.0);
    m[0] = m[5] = m[10] = m[15] = 1;
    m[12] = 7;
    Args set;
    set.Real(id);
    ArrayOf(set, m);
    Number("camera_set_view_mat", set);
    // A rebuild happening after the set would put -5 here, the negated centre of a view 10 wide at
    // x 0. Reading 7 shows that the pending rebuild did not overwrite the matrix given.
    EXPECT_EQ(Matrix("camera_get_view_mat", id)[12], 7);
}

TEST_F(CameraFunctionsTest, TargetsScriptsActiveAndDefaultCameras) {
    // The sixth value is the target, here 5; the angle before it has to be given to reach that
    // position.
    const double id = Make({0, 0, 64, 48, 0, 5});
    Local out;
    Args args;
    args.Real(id);
    inttest::Call("camera_get_view_target", &out.v, nullptr, nullptr, args);
    EXPECT_EQ(Value_Kind(&out.v), uint32_t{VALUE_REF});
    // The shift binds tighter than the or, so the pattern is 0x7FF80000 in the high 32 bits and
    // the target 5 in the low 32 bits. The raw bits are compared because the value is a reference,
    // not a plain number.
    EXPECT_EQ(uint64_t(out.v.i64), uint64_t{0x7FF80000} << 32 | 5);

    Args script;
    script.Real(id).Real(12);
    Number("camera_set_update_script", script);
    EXPECT_EQ(Number("camera_get_update_script", id), 12);
    Args bad;
    bad.Real(id).Text("nope");
    EXPECT_EQ(ErrorOf([&] { Number("camera_set_begin_script", bad); }),
              "camera_set_begin_script :: invalid script reference");
    // The rejected name left the begin script unset.
    EXPECT_EQ(Number("camera_get_begin_script", id), -1);

    Args none;
    EXPECT_EQ(Number("camera_get_default", none), -1);
    Args setDefault;
    setDefault.Real(id);
    Run("camera_set_default", setDefault);
    EXPECT_EQ(Number("camera_get_default", none), id);
    CameraManager().SetActiveCamera(int32_t(id));
    EXPECT_EQ(Number("camera_get_active", none), id);
    // The camera is both active and default at this point, so destroying it has to clear both;
    // otherwise the two getters would hand out the id of a camera that no longer exists.
    Number("camera_destroy", id);
    EXPECT_EQ(Number("camera_get_active", none), -1);
    EXPECT_EQ(Number("camera_get_default", none), -1);
}

TEST_F(CameraFunctionsTest, ViewAccessorsActOnTheCurrentRoomsViews) {
    // Without a room the two getters fall back differently: the camera getter gives 0 and the port
    // getter -1.
    EXPECT_EQ(Number("view_get_camera", 3), 0);  // no room
    EXPECT_EQ(Number("view_get_hport", 3), -1);
    CRoom room;
    g_CurrentRoom = &room;
    room.views[0].portX = 17;
    EXPECT_EQ(Number("view_get_xport", 9), 17);  // outside 0..7: view 0
    EXPECT_EQ(Number("view_get_xport", -2), 17);
    Args set;
    set.Real(3).Real(120.6);
    Run("view_set_wport", set);
    // The 120.6 is rounded to the nearest whole number; cutting off the fraction would have stored
    // 120.
    EXPECT_EQ(room.views[3].portWidth, 121);
    Args visible;
    visible.Real(2).Real(1);
    Run("view_set_visible", visible);
    EXPECT_TRUE(room.views[2].enabled);
    EXPECT_EQ(Number("view_get_visible", 2), 1);
    Args camera;
    camera.Real(4).Real(2.5);
    Run("view_set_camera", camera);
    EXPECT_EQ(room.views[4].cameraId, 2);  // ties to even
}

}  // namespace

}  // namespace camera_functions_test
