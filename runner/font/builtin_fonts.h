// The default fonts: "builtin" (a monospaced face at 11 points, characters 32 to 127) used
// with the newer-runtime flag, and "debug" (10 points, characters 32 to 136, each quad grown
// by half a texel) otherwise. Each is a page font on a texture of its own.
#pragma once

#include <memory>

class CFontKW;

std::unique_ptr<CFontKW> BuiltinFont_Make();
std::unique_ptr<CFontKW> DebugFont_Make();
