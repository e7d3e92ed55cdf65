/*
 * Builds, combines and inverts the 4x4 matrices and applies them to points. Because points are row
 * vectors, Matrix_Multiply(a, b) applies a first and b second, so a view matrix goes to the left
 * of a projection. The inverse and the two projection builders start from a default Matrix4, the
 * identity, and hand it back untouched when their input gives no usable result. No function keeps
 * state between calls.
 */
#include "room/camera_matrix.h"

#include <cmath>

Matrix4 Matrix_Multiply(const Matrix4& a, const Matrix4& b) {
    Matrix4 c;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[row * 4 + k] * b[k * 4 + col];
            c[row * 4 + col] = sum;
        }
    }
    return c;
}

Matrix4 Matrix_Invert(const Matrix4& src) {
    // Cofactor expansion in double precision: camera matrices mix 2/width with 16000.
    double m[16], inv[16];
    for (int i = 0; i < 16; ++i) m[i] = src[i];
    // inv receives the transposed cofactors, one column after another, so dividing it by the
    // determinant gives the inverse.
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // The first row of m times the first column of inv is the determinant, so no further minors
    // are needed.
    const double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    Matrix4 out;
    // A determinant that overflowed or became NaN takes the same way out as zero and is never used
    // as a divisor.
    if (det == 0.0 || !std::isfinite(det)) return out;
    for (int i = 0; i < 16; ++i) out[i] = static_cast<float>(inv[i] / det);
    return out;
}

static Vec3f Sub(Vec3f a, Vec3f b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
static Vec3f Cross(Vec3f a, Vec3f b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
static float Dot(Vec3f a, Vec3f b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
static Vec3f Normalise(Vec3f v) {
    const float length = std::sqrt(Dot(v, v));
    // A zero vector has no direction; returning it unchanged avoids 0 / 0 and the NaNs it would
    // spread.
    if (length == 0.0f) return v;
    return {v.x / length, v.y / length, v.z / length};
}

Matrix4 Matrix_BuildLookAt(Vec3f eye, Vec3f at, Vec3f up) {
    const Vec3f z = Normalise(Sub(at, eye));
    // up must not be parallel to z, or x and y both come out zero. y needs no Normalise, since z
    // and x are already perpendicular unit vectors.
    const Vec3f x = Normalise(Cross(up, z));
    const Vec3f y = Cross(z, x);
    Matrix4 m;
    // The axes fill the columns and the last row moves eye to the origin. With eye (0, 0, -10), at
    // (0, 0, 0) and up (0, 1, 0), the world origin lands at z = 10.
    m.m = {x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0, -Dot(x, eye), -Dot(y, eye), -Dot(z, eye), 1};
    return m;
}

Matrix4 Matrix_BuildOrtho(float width, float height, float nearZ, float farZ) {
    Matrix4 m;
    if (width == 0.0f || height == 0.0f || nearZ == farZ) return m;
    // Depth runs from 0 at near to 1 at far: with near 10 and far 110, z = 60 gives 0.6 - 0.1 =
    // 0.5.
    m.m = {2.0f / width,           0, 0, 0, 0, 2.0f / height, 0, 0, 0, 0, 1.0f / (farZ - nearZ), 0, 0, 0,
           nearZ / (nearZ - farZ), 1};
    return m;
}

Matrix4 Matrix_BuildPerspective(float width, float height, float nearZ, float farZ) {
    Matrix4 m;
    if (width == 0.0f || height == 0.0f || nearZ == farZ) return m;
    const float q = farZ / (farZ - nearZ);
    // The 1 in element 11 copies z into w for the later divide. With near 1 and far 5, q is 1.25,
    // so z = 5 gives 6.25 - 1.25 = 5, and 5 / 5 = 1.
    m.m = {2.0f * nearZ / width, 0, 0, 0, 0, 2.0f * nearZ / height, 0, 0, 0, 0, q, 1, 0, 0, -nearZ * q, 0};
    return m;
}

Vec3f Matrix_TransformPoint(const Matrix4& m, Vec3f p) {
    const float x = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
    const float y = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
    const float z = p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14];
    const float w = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
    // Affine matrices give w = 1 and need no division; w = 0 has no finite point, so the undivided
    // coordinates are returned.
    if (w == 0.0f || w == 1.0f) return {x, y, z};
    return {x / w, y / w, z / w};
}
