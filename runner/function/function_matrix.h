// The matrix built-ins: 4x4 matrices as script arrays of 16 reals (row-major, row vectors
// on the left, translation in elements 12..14), the builders, the device's view,
// projection and world matrices, products, vertex transforms, and a script-side stack of
// matrices that nothing applies to the device by itself. Registered by GPU_Register
// (function_gpu.h). Main thread only.
#pragma once

#include <cstdint>

struct QBObjectBase;
struct RValue;

// Entries of the matrix stack: the base (entry 0) and 50 pushes.
constexpr int32_t MATRIX_STACK_ENTRIES = 51;

// The stack emptied: top 0 and the base set to the identity.
void MatrixStack_Clear();
// The top index (0 when empty).
int32_t MatrixStack_TopIndex();

// The rotation-and-scale builder: rotations in degrees (about y, then x, then z, each by
// minus its angle), then the scales along the resulting axes, then the translation.
void Matrix_BuildTransform(float* out, float x, float y, float z, float xrotation, float yrotation,
                           float zrotation, float xscale, float yscale, float zscale);

// ---- Built-in handlers ----------------------------------------------------------------
// matrix_get (type): the device matrix (0 view, 1 projection, 2 world); "Illegal matrix type".
void F_MatrixGet(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
// matrix_set (type, matrix): replaces the device matrix.
void F_MatrixSet(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_MatrixBuildIdentity(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
// matrix_build (x, y, z, xrot, yrot, zrot, xscale, yscale, zscale).
void F_MatrixBuild(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_MatrixBuildLookAt(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_MatrixBuildProjectionOrtho(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc,
                                  RValue* args);
void F_MatrixBuildProjectionPerspective(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc,
                                        RValue* args);
void F_MatrixBuildProjectionPerspectiveFov(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc,
                                           RValue* args);
// matrix_multiply (a, b): a x b.
void F_MatrixMultiply(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
// matrix_transform_vertex (matrix, x, y, z [, w]): three or four components.
void F_MatrixTransformVertex(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_MatrixStackPush(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_MatrixStackPop(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_MatrixStackSet(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_MatrixStackClear(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_MatrixStackTop(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_MatrixStackIsEmpty(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
