/*
 * Builds, multiplies and inverts matrices in plain float arithmetic, writing into the caller's 16
 * floats and keeping nothing between calls. The view matrix comes from normalised cross products;
 * the two perspective builders differ only in their x and y scales and share one depth mapping.
 * Inversion goes through cofactors, so it takes matrices with a projection in them too.
 */
#include "graphics_api/matrix.h"

#include <cmath>
#include <cstring>

void Matrix_Multiply(float* out, const float* a, const float* b) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a[r * 4 + k] * b[k * 4 + c];
            out[r * 4 + c] = sum;
        }
    }
}

// b is read again for each row, after earlier rows of out are written, so only a may share memory
// with out.
float* Matrix_Multiply_Aliased(float* out, const float* a, const float* b) {
    for (int r = 0; r < 4; ++r) {
        float row[4];
        std::memcpy(row, a + r * 4, sizeof row);
        for (int c = 0; c < 4; ++c) {
            out[r * 4 + c] = row[0] * b[c] + row[1] * b[4 + c] + row[2] * b[8 + c] + row[3] * b[12 + c];
        }
    }
    return out;
}

void Matrix_Identity(float* out) {
    std::memset(out, 0, 16 * sizeof(float));
    out[0] = out[5] = out[10] = out[15] = 1.0f;
}

// The determinant of the 3x3 minor of m without row r and column c.
static float Minor(const float* m, int r, int c) {
    float v[9];
    int n = 0;
    for (int i = 0; i < 4; ++i) {
        if (i == r) continue;
        for (int j = 0; j < 4; ++j) {
            if (j != c) v[n++] = m[i * 4 + j];
        }
    }
    return v[0] * (v[4] * v[8] - v[5] * v[7]) - v[1] * (v[3] * v[8] - v[5] * v[6]) +
           v[2] * (v[3] * v[7] - v[4] * v[6]);
}

bool Matrix_Invert(float* m) {
    float cofactor[16];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) cofactor[r * 4 + c] = ((r + c) & 1 ? -1.0f : 1.0f) * Minor(m, r, c);
    }
    // Expands along row 0 with the cofactors already at hand. All 16 are complete before the first
    // write to m.
    float det = 0.0f;
    for (int c = 0; c < 4; ++c) det += m[c] * cofactor[c];
    if (det == 0.0f) return false;
    const float inv = 1.0f / det;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            m[r * 4 + c] = cofactor[c * 4 + r] * inv;  // adjugate = cofactors transposed
    }
    return true;
}

static void Normalise(float* v) {
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector stays zero instead of turning into NaN.
    if (len == 0.0f) return;
    v[0] /= len, v[1] /= len, v[2] /= len;
}

static void Cross(float* out, const float* a, const float* b) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

static float Dot(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The axes form the columns, and the dot products in row 3 carry eye to the origin. up may lean
// towards the view direction but must not be parallel to it, or x and y come out zero.
void Matrix_BuildLookAt(float* out, const float* eye, const float* target, const float* up) {
    float z[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    Normalise(z);
    float u[3] = {up[0], up[1], up[2]};
    Normalise(u);
    float x[3], y[3];
    Cross(x, u, z);
    Normalise(x);
    Cross(y, z, x);
    Normalise(y);
    const float m[16] = {x[0], y[0], z[0], 0, x[1],         y[1],         z[1],         0,
                         x[2], y[2], z[2], 0, -Dot(x, eye), -Dot(y, eye), -Dot(z, eye), 1};
    std::memcpy(out, m, sizeof m);
}

void Matrix_BuildOrtho(float* out, float width, float height, float nearZ, float farZ) {
    Matrix_Identity(out);
    if (width == 0.0f || height == 0.0f || nearZ == farZ) return;
    out[0] = 2.0f / width;
    out[5] = 2.0f / height;
    // Depth nearZ maps to 0 and farZ to 1.
    out[10] = 1.0f / (farZ - nearZ);
    out[14] = nearZ / (nearZ - farZ);
}

// The shared depth part of both perspective forms.
static void PerspectiveDepth(float* out, float nearZ, float farZ) {
    // w takes the view z. With nearZ 1 and farZ 3, z = 3 gives 3 x 1.5 - 1.5 = 3, and 3 / 3 = 1; z
    // = 1 gives 0.
    out[10] = farZ / (farZ - nearZ);
    out[11] = 1.0f;
    out[14] = -nearZ * farZ / (farZ - nearZ);
    out[15] = 0.0f;
}

void Matrix_BuildPerspective(float* out, float width, float height, float nearZ, float farZ) {
    Matrix_Identity(out);
    if (width == 0.0f || height == 0.0f || nearZ == farZ) return;
    // width and height are measured on the near plane.
    out[0] = 2.0f * nearZ / width;
    out[5] = 2.0f * nearZ / height;
    PerspectiveDepth(out, nearZ, farZ);
}

void Matrix_BuildPerspectiveFov(float* out, float fov, float aspect, float nearZ, float farZ) {
    Matrix_Identity(out);
    if (fov == 0.0f || aspect == 0.0f || nearZ == farZ) return;
    // fov is the full vertical angle in radians, unlike the degrees of Matrix_BuildRotationZ.
    const float s = 1.0f / std::tan(fov / 2.0f);
    out[0] = s / aspect;
    out[5] = s;
    PerspectiveDepth(out, nearZ, farZ);
}

void Matrix_BuildRotationZ(float* out, float degrees) {
    const float a = degrees * 0.017453292f;
    Matrix_Identity(out);
    // At 90 degrees the point (1, 0) goes to about (0, -1).
    out[0] = std::cos(a);
    out[1] = -std::sin(a);
    out[4] = std::sin(a);
    out[5] = std::cos(a);
}
