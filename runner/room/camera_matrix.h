// The 4x4 matrices cameras build: 16 floats, row-major, transforming row vectors (a point
// p becomes p x M, translation in elements 12 to 14), left-handed.
#pragma once

#include <array>
#include <cstddef>

struct Matrix4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // identity
    float& operator[](int i) { return m[static_cast<size_t>(i)]; }
    float operator[](int i) const { return m[static_cast<size_t>(i)]; }
};

struct Vec3f {
    float x = 0, y = 0, z = 0;
};

// a x b.
Matrix4 Matrix_Multiply(const Matrix4& a, const Matrix4& b);
// The inverse of m; identity when m is singular.
Matrix4 Matrix_Invert(const Matrix4& m);
// Left-handed look-at view matrix from eye towards at with the given up direction.
Matrix4 Matrix_BuildLookAt(Vec3f eye, Vec3f at, Vec3f up);
// Left-handed orthographic projection; identity when width or height is 0 or near = far.
Matrix4 Matrix_BuildOrtho(float width, float height, float nearZ, float farZ);
// Left-handed perspective projection of a volume width x height at near.
Matrix4 Matrix_BuildPerspective(float width, float height, float nearZ, float farZ);
// The row vector (p, 1) x m, divided by its w when w is neither 0 nor 1.
Vec3f Matrix_TransformPoint(const Matrix4& m, Vec3f p);
