// 4x4 matrices of 16 floats, row-major (element (r, c) at r x 4 + c), with row vectors
// multiplied on the left (v' = v x M, translation in row 3), left-handed. Pure functions;
// the renderer's matrix store and view set-up are in view.h.
#pragma once

#include <cstdint>

// out = a x b; out must be neither a nor b.
void Matrix_Multiply(float* out, const float* a, const float* b);
// The same product, reading each row of a before writing it, so out may be a (not b).
float* Matrix_Multiply_Aliased(float* out, const float* a, const float* b);
// Inverts m in place; false (m unchanged) when the determinant is exactly 0.
bool Matrix_Invert(float* m);
void Matrix_Identity(float* out);
// Left-handed look-at from eye towards target with up (3 floats each).
void Matrix_BuildLookAt(float* out, const float* eye, const float* target, const float* up);
// Orthographic and perspective projections; the identity for a zero size or near == far.
void Matrix_BuildOrtho(float* out, float width, float height, float nearZ, float farZ);
void Matrix_BuildPerspective(float* out, float width, float height, float nearZ, float farZ);
void Matrix_BuildPerspectiveFov(float* out, float fov, float aspect, float nearZ, float farZ);
// Rotation about z by degrees.
void Matrix_BuildRotationZ(float* out, float degrees);
// (x, y, z, 1) x m: the first three components into out. Inline: every sprite drawn is
// culled by its transformed centre.
inline void Matrix_TransformPoint(const float* m, float x, float y, float z, float* out) {
    for (int c = 0; c < 3; ++c) out[c] = x * m[c] + y * m[4 + c] + z * m[8 + c] + m[12 + c];
}
