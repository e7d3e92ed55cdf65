// The matrix built-ins as scripts call them: the builders' tables, products and vertex
// transforms, the device matrices, the script stack of 50 pushes, and every refusal.
#include <gtest/gtest.h>

#include <vector>

#include "../gpu_fake_support.h"
#include "../header_test_support.h"
#include "../script_error_support.h"
#include "builtin_call_support.h"
#include "function/function_gpu.h"
#include "function/function_matrix.h"
#include "graphics_api/view.h"

namespace matrix_builtins_test {

using builtintest::Args;
using builtintest::Call;
using builtintest::Result;

namespace {

using Matrix = std::vector<double>;

// Matrices are flat lists of 16 numbers, row after row. The translation takes up elements 12 to
// 14, at the start of the last row.
const Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class MatrixBuiltinsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The function table is emptied before GPU_Register fills it, so the calls by name do not
        // depend on what an earlier test registered.
        Function_Clear();
        TestHeader_UseRuntime(true);
        GPU_Register();
    }
    void TearDown() override {
        // The matrix stack outlives a test. Entries left on it would break the tests that expect
        // to start with an empty stack and the identity on top.
        MatrixStack_Clear();
        Function_Clear();
        Header_Reset();
    }

    // The nine numbers are the translation, the rotation in degrees and the scale, each as x, y,
    // z.
    static Matrix Build(std::initializer_list<double> nine) {
        Args args(nine);
        Result r;
        Call(r, "matrix_build", args);
        return r.Reals();
    }
    // The matrix goes in first, followed by three or four numbers. Three give three components
    // back; a fourth is taken as w and makes the result four long.
    static std::vector<double> Transform(const Matrix& m, std::initializer_list<double> xyz) {
        Args args;
        args.Array(m);
        for (double v : xyz) args.Real(v);
        Result r;
        Call(r, "matrix_transform_vertex", args);
        return r.Reals();
    }
    static std::string ErrorOf(const char* name, Args& args) {
        // The result lives inside the lambda because only the message matters here.
        return errortest::ErrorOf([&] {
            Result r;
            Call(r, name, args);
        });
    }
    // The top is read through the script function, so the tests see what a script would see and
    // not the stack's own storage.
    static Matrix Top() {
        Result r;
        Call(r, "matrix_stack_top");
        return r.Reals();
    }
    static void Push(const Matrix& m) {
        Args args;
        args.Array(m);
        Result r;
        Call(r, "matrix_stack_push", args);
    }
    static double IsEmpty() {
        Result r;
        Call(r, "matrix_stack_is_empty");
        return r.Real();
    }
};

void ExpectNear(const std::vector<double>& got, const std::vector<double>& want, double tolerance = 1e-6,
                const char* note = "") {
    // A wrong length ends this helper before the loop could read past the end of got. It does not
    // end the calling test, which goes on after the failure.
    ASSERT_EQ(got.size(), want.size()) << note;
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], tolerance) << note << ": element " << i;
}

TEST_F(MatrixBuiltinsTest, BuildFollowsTheRotationThenScaleThenTranslationTable) {
    // 90 degrees about z: rows (0, -1, 0), (1, 0, 0), (0, 0, 1).
    const Matrix rz = Build({0, 0, 0, 0, 0, 90, 1, 1, 1});
    ExpectNear(rz, {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    // A vertex is a row multiplied from the left, so (1, 0, 0) picks out the first row of the
    // matrix, (0, -1, 0).
    ExpectNear(Transform(rz, {1, 0, 0}), {0, -1, 0});
    // No rotation: the scales on the diagonal, the translation in the last row.
    ExpectNear(Build({5, 6, 7, 0, 0, 0, 2, 3, 4}), {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1});
    // Unequal scales act after the rotation, along the world axes.
    const Matrix scaled = Build({0, 0, 0, 0, 0, 90, 2, 1, 1});
    // The x scale of 2 applies after the turn. The x axis has become (0, -1, 0) and is not
    // stretched, while the y axis has become (1, 0, 0) and doubles to (2, 0, 0). Scaling first
    // would give (0, -2, 0) and (1, 0, 0).
    ExpectNear(Transform(scaled, {1, 0, 0}), {0, -1, 0});
    ExpectNear(Transform(scaled, {0, 1, 0}), {2, 0, 0});
    // All three angles: the element table, checked at 30/45/60 degrees against the formula.
    const double d = 3.14159265358979 / 180.0;
    // The sines and cosines are worked out here on their own, so the builder is checked against
    // the formula and not against itself. In the expected table the second column carries the
    // scale 2 and the third the scale 3.
    const double sx = std::sin(30 * d), cx = std::cos(30 * d), sy = std::sin(45 * d), cy = std::cos(45 * d);
    const double sz = std::sin(60 * d), cz = std::cos(60 * d);
    ExpectNear(Build({1, 2, 3, 30, 45, 60, 1, 2, 3}),
               {(cz * cy + sx * sy * sz), (sx * sy * cz - sz * cy) * 2, sy * cx * 3, 0,  //
                sz * cx, cz * cx * 2, -sx * 3, 0,                                           //
                (sx * sz * cy - cz * sy), (sx * cz * cy + sz * sy) * 2, cy * cx * 3, 0,     //
                1, 2, 3, 1},
               1e-5);
}

TEST_F(MatrixBuiltinsTest, MultiplyAndTransformComposeLeftToRight) {
    const Matrix rotate = Build({0, 0, 0, 0, 0, 90, 1, 1, 1});
    const Matrix move = Build({10, 20, 30, 0, 0, 0, 1, 1, 1});
    Args args;
    // The order of the arguments decides the result. Turning (1, 0, 0) gives (0, -1, 0), and
    // moving that gives (10, 19, 30). With the matrices swapped, the vertex would move to (11, 20,
    // 30) first and end at (20, -11, 30).
    args.Array(rotate).Array(move);
    Result product;
    Call(product, "matrix_multiply", args);
    // Rotating first, then moving.
    ExpectNear(Transform(product.Reals(), {1, 0, 0}), {10, 19, 30});
    // The fifth argument is w, and the fourth component comes back.
    ExpectNear(Transform(move, {1, 2, 3, 0}), {1, 2, 3, 0});
    // The translation is multiplied by w. With w = 2 the x component is 1 + 2 * 10 = 21; with w =
    // 0, as above, the translation drops out.
    ExpectNear(Transform(move, {1, 2, 3, 2}), {21, 42, 63, 2});
}

TEST_F(MatrixBuiltinsTest, RefusalsCarryTheirMessages) {
    // A row passes its arrays before its numbers. A call that needs a number in front of a matrix
    // does not fit this shape, so matrix_set is tested after the loop.
    struct Case {
        const char* name;
        std::vector<std::vector<double>> arrays;  // array arguments first
        std::vector<double> reals;
        const char* message;
    };
    // One element short of 16, the nearest length that must still be refused.
    const std::vector<double> short15(15, 0.0);
    // Wrong counts, wrong kinds and wrong sizes each have their own wording, so the rows also pin
    // which check answers first. For example, matrix_multiply with one array complains about the
    // count, but with an array and a number about the type.
    const Case cases[] = {
        {"matrix_get", {}, {3}, "Illegal matrix type"},
        {"matrix_get", {}, {-1}, "Illegal matrix type"},
        {"matrix_build", {}, {0, 0, 0, 0, 0, 0, 1, 1}, "Illegal argument count or type"},
        {"matrix_build_projection_perspective", {}, {0, 480, 1, 100},
         "matrix_build_projection_perspective() - can't have width or height of zero"},
        {"matrix_build_projection_perspective_fov", {}, {60, 0, 1, 100},
         "matrix_build_projection_perspective_fov() - can't have fov or aspect of zero"},
        {"matrix_multiply", {kIdentity}, {}, "Illegal argument count expected 2 got 1"},
        {"matrix_multiply", {kIdentity}, {4}, "Illegal argument type expected array"},
        {"matrix_multiply", {kIdentity, short15}, {}, "Illegal matrix expected array with 16 elements"},
        {"matrix_transform_vertex", {}, {1, 2, 3, 4}, "Illegal argument type"},
        // A short matrix is refused, never read past its end.
        {"matrix_transform_vertex", {short15}, {1, 2, 3}, "Illegal matrix expected array with 16 elements"},
        {"matrix_stack_push", {}, {7}, "matrix_stack_push() - argument must be matrix"},
        {"matrix_stack_push", {short15}, {}, "matrix_stack_push() - matrix not valid"},
        {"matrix_stack_set", {}, {}, "matrix_stack_set() - expects matrix"},
        {"matrix_stack_set", {kIdentity, kIdentity}, {}, "matrix_stack_set() - expects matrix"},
        {"matrix_stack_set", {short15}, {}, "matrix_stack_set() - Illegal matrix"},
    };
    for (const Case& c : cases) {
        Args args;
        for (const auto& a : c.arrays) args.Array(a);
        for (double r : c.reals) args.Real(r);
        EXPECT_EQ(ErrorOf(c.name, args), c.message) << c.name;
    }
    // Type 0 is valid, so the refusal comes from the 5 that stands where the matrix should be.
    // Leaving the matrix out, as below, gives the same message.
    Args notAMatrix{0, 5};
    EXPECT_EQ(ErrorOf("matrix_set", notAMatrix), "Illegal argument type, expecting matrix");
    Args missingMatrix{1};
    EXPECT_EQ(ErrorOf("matrix_set", missingMatrix), "Illegal argument type, expecting matrix");
    EXPECT_EQ(MatrixStack_TopIndex(), 0) << "a refused push moves nothing";
}

TEST_F(MatrixBuiltinsTest, SetAndGetReachTheDeviceMatricesAndAShortMatrixIsRefused) {
    // The fake device has to exist before the first matrix_set and stay until the last read, so it
    // is declared at the top of the test.
    FakeGpuScope gpu;
    const Matrix m = Build({1, 2, 3, 0, 0, 0, 1, 1, 1});
    // These are the three accepted matrix types; the refusals above try 3 and -1, just outside
    // them.
    for (double type : {0.0, 1.0, 2.0}) {
        Args set;
        set.Real(type).Array(m);
        Result ignored;
        Call(ignored, "matrix_set", set);
        Args get{type};
        Result r;
        Call(r, "matrix_get", get);
        ExpectNear(r.Reals(), m);
    }
    float world[16];
    // This reads the device directly, so it shows that matrix_set reached the device and did not
    // just store a value for matrix_get. Element 12 is the x translation, 1.
    GR_D3D_GetMatrix(MATRIX_WORLD, world);
    EXPECT_FLOAT_EQ(world[12], 1.0f);
    Args shortMatrix;
    shortMatrix.Real(2).Array(std::vector<double>(12, 0.0));
    // A real array of the wrong length gets this shorter message, unlike the missing or numeric
    // matrix in the test of refusals.
    EXPECT_EQ(ErrorOf("matrix_set", shortMatrix), "Illegal matrix");
    GR_D3D_GetMatrix(MATRIX_WORLD, world);
    EXPECT_FLOAT_EQ(world[12], 1.0f) << "a refused matrix leaves the device's";
}

TEST_F(MatrixBuiltinsTest, ProjectionBuildersGiveTheIdentityForDegenerateDepths) {
    // The width is 0 here. This builder answers with the identity, whereas the perspective builder
    // raises an error for the same width.
    Args ortho{0, 480, 1, 100};
    Result r;
    Call(r, "matrix_build_projection_ortho", ortho);
    ExpectNear(r.Reals(), kIdentity);
    // The near and far distances are equal, so the depth range is 5 - 5 = 0 and cannot be divided
    // by; the identity is returned instead.
    Args perspective{640, 480, 5, 5};
    Result p;
    Call(p, "matrix_build_projection_perspective", perspective);
    ExpectNear(p.Reals(), kIdentity);
    Args fov{60, 1.5, 1, 100};
    Result f;
    Call(f, "matrix_build_projection_perspective_fov", fov);
    // cot(30 degrees) / aspect on the diagonal: the angle was taken as degrees.
    ASSERT_EQ(f.Reals().size(), 16u);
    // Half of the 60 degree angle is 30, and its cotangent is 1.7320508. Element 5 scales y by
    // that value, and element 0 scales x by it divided by the aspect of 1.5, about 1.1547.
    EXPECT_NEAR(f.Reals()[5], 1.7320508, 1e-5);
    EXPECT_NEAR(f.Reals()[0], 1.7320508 / 1.5, 1e-5);
}

TEST_F(MatrixBuiltinsTest, TheStackHoldsFiftyPushesAndComposesInFront) {
    EXPECT_EQ(IsEmpty(), 1.0);
    const Matrix move = Build({1, 0, 0, 0, 0, 0, 1, 1, 1});
    Push(move);
    ExpectNear(Top(), move, 1e-6, "pushed on an empty stack: m x identity");
    const Matrix rotate = Build({0, 0, 0, 0, 0, 90, 1, 1, 1});
    // A push stores the new matrix times the current top. The vertex (1, 0, 0) turns to (0, -1, 0)
    // and then moves to (1, -1, 0); multiplied the other way round it would end at (0, -2, 0).
    Push(rotate);
    // rotate x move: a vertex turns, then moves.
    ExpectNear(Transform(Top(), {1, 0, 0}), {1, -1, 0});
    // Two matrices are already on the stack, so counting from 2 adds 48 bare pushes and brings the
    // top index to exactly 50.
    for (int i = 2; i < 50; ++i) {
        Result r;
        Call(r, "matrix_stack_push");
    }
    EXPECT_EQ(MatrixStack_TopIndex(), 50);
    ExpectNear(Transform(Top(), {1, 0, 0}), {1, -1, 0}, 1e-6, "a bare push copies the entry below");
    Args full;
    full.Array(kIdentity);
    // Both forms of push check for space, and neither refusal may move the top index from 50.
    EXPECT_EQ(ErrorOf("matrix_stack_push", full), "matrix_stack_push() - stack is full");
    Args bare;
    EXPECT_EQ(ErrorOf("matrix_stack_push", bare), "matrix_stack_push() - stack is full");
    EXPECT_EQ(MatrixStack_TopIndex(), 50);
    EXPECT_EQ(IsEmpty(), 0.0);
    Result cleared;
    Call(cleared, "matrix_stack_clear");
    EXPECT_EQ(IsEmpty(), 1.0);
    // Clearing returns to the base entry, which holds the identity.
    ExpectNear(Top(), kIdentity);
}

TEST_F(MatrixBuiltinsTest, SetReplacesTheTopAndAPopBelowTheBaseRestoresTheIdentity) {
    const Matrix move = Build({3, 4, 5, 0, 0, 0, 1, 1, 1});
    Args set;
    set.Array(move);
    Result r;
    Call(r, "matrix_stack_set", set);
    ExpectNear(Top(), move, 1e-6, "at top 0 the base itself is replaced");
    // Emptiness depends on the top index and not on the contents: the base now holds a
    // translation, yet the stack still counts as empty.
    EXPECT_EQ(IsEmpty(), 1.0);
    Result pop;
    // There is nothing to remove at index 0, so the index stays there and the replaced base is
    // reset to the identity.
    Call(pop, "matrix_stack_pop");
    EXPECT_EQ(IsEmpty(), 1.0);
    ExpectNear(Top(), kIdentity);
    Push(move);
    Args second;
    second.Array(kIdentity);
    Result r2;
    // The top holds the translation at this point, so multiplying by the identity would leave it
    // unchanged. Reading back the identity proves that the entry was replaced.
    Call(r2, "matrix_stack_set", second);
    ExpectNear(Top(), kIdentity, 1e-6, "set takes the matrix itself, no product");
    Result pop2;
    // This pop goes from index 1 to the base, which must still be the identity because the set
    // before it wrote only to the top entry.
    Call(pop2, "matrix_stack_pop");
    ExpectNear(Top(), kIdentity);
}

}  // namespace

}  // namespace matrix_builtins_test
