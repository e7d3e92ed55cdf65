// The plain vertex stage of a game's shader: each corner's position, as a row vector, times the
// world-view-projection matrix (the fifth of the engine's kw_Matrices), with the colour and
// the texture coordinate passed on. A shader whose effect lies wholly in its pixel stage comes
// with this vertex stage, and a program that has it puts its triangles exactly where the
// built-in shaders put theirs: the pixels it can write follow from its vertices and that
// matrix alone (batch_deferral.h).
#pragma once

#include <cstdint>
#include <string>

// Where the matrix lies in the stage's constant block "kw_Globals": std140 lays out the five
// row-major 4 x 4 matrices 64 bytes apart, and the stage reads the fifth.
constexpr int32_t kPlainVertexMatrixOffset = 256;
constexpr int32_t kPlainVertexBlockSize = 320;
constexpr const char* kPlainVertexBlock = "kw_Globals";

// Whether a vertex stage's GLSL text is the plain stage (with or without the texture
// coordinate), comments and the amount of white space aside.
bool PlainVertexStage_Is(const std::string& source);
