/*
 * Lets scripts build, combine and apply 4x4 matrices, exchange them with the graphics device and
 * keep a stack of them. A handler that takes a matrix checks the kind and length of the script
 * array, unpacks it into floats with ReadMatrix and computes on those; results go back through
 * ReturnMatrix or a new real array. After Runtime_Error the handlers return at once, leaving
 * result and the stack as they were. The stack handlers share g_stack and g_top. MatrixStack_Clear
 * has to run before the first push, because static storage starts as zeros and not as an identity.
 */
#include "function/function_matrix.h"

#include <cmath>
#include <cstring>

#include "code/array.h"
#include "code/script_error.h"
#include "code/value.h"
#include "function/function_math_args.h"
#include "function/function_value_array.h"
#include "graphics_api/matrix.h"
#include "graphics_api/view.h"

namespace {

constexpr int32_t kMatrixElements = 16;
constexpr float kDegreesToRadians = 0.017453292f;

// Entries 0 to g_top are live. Those above hold leftovers that a push overwrites before it raises
// g_top.
float g_stack[MATRIX_STACK_ENTRIES][kMatrixElements];
// Index of the current matrix, not a count: it runs from 0 to MATRIX_STACK_ENTRIES - 1.
int32_t g_top = 0;

// Asks Value_Kind, whereas IsPlainArray compares the raw kind word, so the two tests are not
// interchangeable.
bool HoldsArray(const RValue* v) {
    return Value_Kind(v) == VALUE_ARRAY;
}
// The kind word itself is an array's: no flag bits in the upper byte.
bool IsPlainArray(const RValue* v) {
    return v->kind == VALUE_ARRAY;
}

// The 16 elements of an array value already known to hold 16, as floats.
void ReadMatrix(const RValue* v, float* out) {
    // There is no length test here; each caller compares Value_ArrayLength with 16 first.
    for (int32_t i = 0; i < kMatrixElements; ++i)
        out[i] = static_cast<float>(Value_AsReal(Array_GetElementPtr(v->arr, i)));
}

void ReturnMatrix(RValue* result, const float* m) {
    Value_MakeRealArrayF(result, kMatrixElements, m);
}

// The matrix type argument, or -1 after "Illegal matrix type".
int32_t MatrixType(int argc, const RValue* args) {
    // The unsigned cast lets one comparison reject both ends: -1 becomes 4294967295, which is
    // above MATRIX_WORLD.
    const auto type = static_cast<uint32_t>(Builtin_Int32(argc, args, 0));
    if (type > MATRIX_WORLD) {
        Runtime_Error("Illegal matrix type");
        return -1;
    }
    return static_cast<int32_t>(type);
}

}  // namespace

// Only the base needs resetting, since a push rewrites an entry before making it current.
void MatrixStack_Clear() {
    g_top = 0;
    Matrix_Identity(g_stack[0]);
}

int32_t MatrixStack_TopIndex() {
    return g_top;
}

// Each scale multiplies one column, so with row vectors it acts after the rotation, and the
// translation stays unscaled. A zrotation of 90 with unit scales gives m[0] = 0 and m[1] = -1, so
// the point (1,0,0) moves to (0,-1,0) before translation.
void Matrix_BuildTransform(float* m, float x, float y, float z, float xrotation, float yrotation, float zrotation,
                           float xscale, float yscale, float zscale) {
    const float ax = xrotation * kDegreesToRadians;
    const float ay = yrotation * kDegreesToRadians;
    const float az = zrotation * kDegreesToRadians;
    const float sx = std::sin(ax), cx = std::cos(ax);
    const float sy = std::sin(ay), cy = std::cos(ay);
    const float sz = std::sin(az), cz = std::cos(az);
    m[0] = (cz * cy + sx * sy * sz) * xscale;
    m[1] = (sx * sy * cz - sz * cy) * yscale;
    m[2] = sy * cx * zscale;
    m[3] = 0.0f;
    m[4] = sz * cx * xscale;
    m[5] = cz * cx * yscale;
    m[6] = -sx * zscale;
    m[7] = 0.0f;
    m[8] = (sx * sz * cy - cz * sy) * xscale;
    m[9] = (sx * cz * cy + sz * sy) * yscale;
    m[10] = cy * cx * zscale;
    m[11] = 0.0f;
    m[12] = x;
    m[13] = y;
    m[14] = z;
    m[15] = 1.0f;
}

FUNCTION_HANDLER(F_MatrixGet) {
    const int32_t type = MatrixType(argc, args);
    // MatrixType has already raised the error, so there is nothing more to report.
    if (type < 0) return;
    float m[kMatrixElements];
    // Gives the buffer defined contents before the device call is asked to fill it.
    Matrix_Identity(m);
    GR_D3D_GetMatrix(type, m);
    ReturnMatrix(result, m);
}

// The matrix argument is checked whatever the count: a missing one reads as undefined and
// is refused like any other value that is not an array.
FUNCTION_HANDLER(F_MatrixSet) {
    const int32_t type = MatrixType(argc, args);
    if (type < 0) return;
    const RValue* matrix = Builtin_Arg(argc, args, 1);
    if (!HoldsArray(matrix)) {
        Runtime_Error("Illegal argument type, expecting matrix");
        return;
    }
    if (Value_ArrayLength(matrix) != kMatrixElements) {
        Runtime_Error("Illegal matrix");
        return;
    }
    float m[kMatrixElements];
    ReadMatrix(matrix, m);
    // Done for the world matrix alone, and before the new one is handed to the device.
    if (type == MATRIX_WORLD) GR_MarkStateDirty();
    GR_D3D_SetMatrix(type, m);
}

FUNCTION_HANDLER(F_MatrixBuildIdentity) {
    float m[kMatrixElements];
    Matrix_Identity(m);
    ReturnMatrix(result, m);
}

FUNCTION_HANDLER(F_MatrixBuild) {
    // Arg_GetFloat is not given argc, so the exact count must be established before the nine
    // reads.
    if (argc != 9) {
        Runtime_Error("Illegal argument count or type");
        return;
    }
    float v[9];
    for (int i = 0; i < 9; ++i) v[i] = Arg_GetFloat(args, i);
    float m[kMatrixElements];
    Matrix_BuildTransform(m, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
    ReturnMatrix(result, m);
}

FUNCTION_HANDLER(F_MatrixBuildLookAt) {
    float v[9];
    for (int i = 0; i < 9; ++i) v[i] = Builtin_Float(argc, args, i);
    float m[kMatrixElements];
    // The nine floats are passed as three consecutive triples, in argument order.
    Matrix_BuildLookAt(m, v, v + 3, v + 6);
    ReturnMatrix(result, m);
}

FUNCTION_HANDLER(F_MatrixBuildProjectionOrtho) {
    float m[kMatrixElements];
    Matrix_BuildOrtho(m, Builtin_Float(argc, args, 0), Builtin_Float(argc, args, 1), Builtin_Float(argc, args, 2),
                      Builtin_Float(argc, args, 3));
    ReturnMatrix(result, m);
}

FUNCTION_HANDLER(F_MatrixBuildProjectionPerspective) {
    const float width = Builtin_Float(argc, args, 0);
    const float height = Builtin_Float(argc, args, 1);
    if (width == 0.0f || height == 0.0f) {
        Runtime_Error("matrix_build_projection_perspective() - can't have width or height of zero");
        return;
    }
    float m[kMatrixElements];
    Matrix_BuildPerspective(m, width, height, Builtin_Float(argc, args, 2), Builtin_Float(argc, args, 3));
    ReturnMatrix(result, m);
}

FUNCTION_HANDLER(F_MatrixBuildProjectionPerspectiveFov) {
    const float fov = Builtin_Float(argc, args, 0);
    const float aspect = Builtin_Float(argc, args, 1);
    if (fov == 0.0f || aspect == 0.0f) {
        Runtime_Error("matrix_build_projection_perspective_fov() - can't have fov or aspect of zero");
        return;
    }
    float m[kMatrixElements];
    // Scripts give the field of view in degrees and the builder gets radians: 60 becomes about
    // 1.047.
    Matrix_BuildPerspectiveFov(m, fov * kDegreesToRadians, aspect, Builtin_Float(argc, args, 2),
                               Builtin_Float(argc, args, 3));
    ReturnMatrix(result, m);
}

FUNCTION_HANDLER(F_MatrixMultiply) {
    // Must come before the kind tests, which index args[0] and args[1] directly.
    if (argc != 2) {
        Runtime_Error("Illegal argument count expected 2 got %d", argc);
        return;
    }
    if (!IsPlainArray(&args[0]) || !IsPlainArray(&args[1])) {
        Runtime_Error("Illegal argument type expected array");
        return;
    }
    if (Value_ArrayLength(&args[0]) != kMatrixElements || Value_ArrayLength(&args[1]) != kMatrixElements) {
        Runtime_Error("Illegal matrix expected array with 16 elements");
        return;
    }
    float a[kMatrixElements], b[kMatrixElements], m[kMatrixElements];
    ReadMatrix(&args[0], a);
    ReadMatrix(&args[1], b);
    // The output has its own buffer, so it cannot overwrite an operand during the product. With
    // row vectors, a takes effect before b.
    Matrix_Multiply(m, a, b);
    ReturnMatrix(result, m);
}

// The matrix must hold its 16 elements: a shorter array is refused like matrix_multiply
// refuses one, rather than read past its end.
FUNCTION_HANDLER(F_MatrixTransformVertex) {
    const RValue* matrix = Builtin_Arg(argc, args, 0);
    if (!IsPlainArray(matrix)) {
        Runtime_Error("Illegal argument type");
        return;
    }
    if (Value_ArrayLength(matrix) != kMatrixElements) {
        Runtime_Error("Illegal matrix expected array with 16 elements");
        return;
    }
    float m[kMatrixElements];
    ReadMatrix(matrix, m);
    const float x = Builtin_Float(argc, args, 1);
    const float y = Builtin_Float(argc, args, 2);
    const float z = Builtin_Float(argc, args, 3);
    // The fifth argument decides both the weight and the size of the result. Without it w is 1 and
    // the translation applies: a translation of (10,0,0) takes (1,2,3) to (11,2,3). An explicit w
    // of 0 drops the translation and returns four components.
    const bool withW = argc >= 5;
    const float w = withW ? Builtin_Float(argc, args, 4) : 1.0f;
    const float out[4] = {
        x * m[0] + y * m[4] + z * m[8] + w * m[12],
        x * m[1] + y * m[5] + z * m[9] + w * m[13],
        x * m[2] + y * m[6] + z * m[10] + w * m[14],
        x * m[3] + y * m[7] + z * m[11] + w * m[15],
    };
    Value_MakeRealArrayF(result, withW ? 4 : 3, out);
}

FUNCTION_HANDLER(F_MatrixStackPush) {
    // The push writes to g_top + 1, so the last index that may still be pushed from is 49.
    if (g_top >= MATRIX_STACK_ENTRIES - 1) {
        Runtime_Error("matrix_stack_push() - stack is full");
        return;
    }
    // Without an argument the current matrix is duplicated, so it can be changed and later
    // restored by a pop.
    if (argc == 0) {
        std::memcpy(g_stack[g_top + 1], g_stack[g_top], sizeof g_stack[0]);
        ++g_top;
        return;
    }
    if (!HoldsArray(&args[0])) {
        Runtime_Error("matrix_stack_push() - argument must be matrix");
        return;
    }
    if (Value_ArrayLength(&args[0]) != kMatrixElements) {
        Runtime_Error("matrix_stack_push() - matrix not valid");
        return;
    }
    float m[kMatrixElements];
    ReadMatrix(&args[0], m);
    // The new matrix goes on the left, so it acts first and the earlier top after it. The product
    // lands in the free entry and g_top moves afterwards, which keeps the old top intact for a
    // pop.
    Matrix_Multiply(g_stack[g_top + 1], m, g_stack[g_top]);
    ++g_top;
}

FUNCTION_HANDLER(F_MatrixStackPop) {
    // Popping at the base is no error: it restores the identity there, discarding whatever
    // matrix_stack_set had stored.
    if (g_top <= 0) {
        MatrixStack_Clear();
        return;
    }
    --g_top;
}

FUNCTION_HANDLER(F_MatrixStackSet) {
    if (argc != 1 || !HoldsArray(&args[0])) {
        Runtime_Error("matrix_stack_set() - expects matrix");
        return;
    }
    if (Value_ArrayLength(&args[0]) != kMatrixElements) {
        Runtime_Error("matrix_stack_set() - Illegal matrix");
        return;
    }
    // Overwrites the top without multiplying and without changing the depth; this works on the
    // base too.
    ReadMatrix(&args[0], g_stack[g_top]);
}

FUNCTION_HANDLER(F_MatrixStackClear) {
    MatrixStack_Clear();
}

FUNCTION_HANDLER(F_MatrixStackTop) {
    ReturnMatrix(result, g_stack[g_top]);
}

FUNCTION_HANDLER(F_MatrixStackIsEmpty) {
    // Looks at depth alone, so a base changed by matrix_stack_set still counts as empty.
    Value_SetReal(result, g_top == 0 ? 1.0 : 0.0);
}
