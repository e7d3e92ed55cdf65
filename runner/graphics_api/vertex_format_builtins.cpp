// The vertex_format_* built-ins: misuse raises the script errors scripts know these
// names by, leaving the builder and the store unchanged.
#include <cstdint>

#include "code/script_error.h"
#include "code/value.h"
#include "function/function_math_args.h"
#include "function/function_registry.h"
#include "graphics_api/vertex_format.h"

namespace {

// Checks there is a format being built and a bit left, then adds the element; name is
// the built-in's name in the messages.
void Add(const char* name, uint32_t type, uint32_t usage) {
    // This test must come before the bit test: VertexFormat_NextBit also gives 0 when no format is
    // open, so in the other order a forgotten vertex_format_begin would be reported as too many
    // elements.
    if (VertexFormat_Building() == nullptr) {
        Runtime_Error("%s(): haven't started a new format.", name);
        return;
    }
    // Here 0 can only mean that all 32 bits are taken, so a 33rd element is refused and the format
    // stays open with the 32 it has.
    if (VertexFormat_NextBit() == 0) {
        Runtime_Error("%s(): Too many elements", name);
        return;
    }
    VertexFormat_AddElement(type, usage);
}

FUNCTION_HANDLER(F_VertexFormatBegin) {
    // The result is -1 on success as well as on error. The format's id is first known when
    // vertex_format_end closes it.
    Value_SetReal(result, -1.0);
    if (argc != 0) {
        Runtime_Error("vertex_format_begin(): Illegal argument count");
        return;
    }
    if (!VertexFormat_Begin())
        Runtime_Error("vertex_format_begin(): Can't start a new format, still creating another one.");
}

FUNCTION_HANDLER(F_VertexFormatAddPosition) {
    Add("vertex_format_add_position", VERTEX_TYPE_FLOAT2, VERTEX_USAGE_POSITION);
}
FUNCTION_HANDLER(F_VertexFormatAddPosition3d) {
    Add("vertex_format_add_position_3d", VERTEX_TYPE_FLOAT3, VERTEX_USAGE_POSITION);
}
FUNCTION_HANDLER(F_VertexFormatAddColour) {
    Add("vertex_format_add_colour", VERTEX_TYPE_COLOUR, VERTEX_USAGE_COLOR);
}
FUNCTION_HANDLER(F_VertexFormatAddNormal) {
    Add("vertex_format_add_normal", VERTEX_TYPE_FLOAT3, VERTEX_USAGE_NORMAL);
}
// Both spellings in the table below lead here, so an error names vertex_format_add_textcoord
// whichever one the script called.
FUNCTION_HANDLER(F_VertexFormatAddTexcoord) {
    Add("vertex_format_add_textcoord", VERTEX_TYPE_FLOAT2, VERTEX_USAGE_TEXCOORD);
}

// Unlike the other add functions this one takes its type and usage from the script, so it repeats
// the two state checks and then checks both ranges. With no format open, that error is raised even
// if the type is bad too.
FUNCTION_HANDLER(F_VertexFormatAddCustom) {
    const int32_t type = Builtin_Int32(argc, args, 0);
    const int32_t usage = Builtin_Int32(argc, args, 1);
    if (VertexFormat_Building() == nullptr) {
        Runtime_Error("vertex_format_add_custom(): haven't started a new format.");
        return;
    }
    if (VertexFormat_NextBit() == 0) {
        Runtime_Error("vertex_format_add_custom(): Too many elements");
        return;
    }
    // The comparison is on signed values, so a negative number is refused here and cannot turn
    // into a huge code in the unsigned cast below.
    if (type < 1 || type > 6) {
        Runtime_Error("vertex_format_add_custom(): illegal types");
        return;
    }
    if (usage < 1 || usage > 14) {
        Runtime_Error("vertex_format_add_custom(): illegal usage");
        return;
    }
    // Blend weights and blend indices are stored as texture coordinates. For example, type 4 with
    // usage 5 is added as four floats with usage 4, and the element itself no longer tells that it
    // was asked for as a blend weight.
    const uint32_t stored = usage == VERTEX_USAGE_BLENDWEIGHT || usage == VERTEX_USAGE_BLENDINDICES
                                ? VERTEX_USAGE_TEXCOORD
                                : static_cast<uint32_t>(usage);
    VertexFormat_AddElement(static_cast<uint32_t>(type), stored);
}

FUNCTION_HANDLER(F_VertexFormatEnd) {
    if (VertexFormat_Building() == nullptr) {
        Runtime_Error("vertex_format_end(): Can't end format, you haven't started one yet.");
        return;
    }
    // A double holds each 32-bit integer exactly, so the id survives as a script number and can be
    // given back to vertex_format_delete.
    Value_SetReal(result, static_cast<double>(VertexFormat_End()));
}

FUNCTION_HANDLER(F_VertexFormatDelete) {
    VertexFormat_Delete(static_cast<int32_t>(Builtin_UInt32(argc, args, 0)));
}

}  // namespace

// The last number of a row is the count of arguments its handler reads. The spelling variants
// share one handler, so they cannot drift apart.
void VertexFormat_Register() {
    static const BuiltinRow kRows[] = {
        {"vertex_format_begin", F_VertexFormatBegin, 0},
        {"vertex_format_add_position", F_VertexFormatAddPosition, 0},
        {"vertex_format_add_position_3d", F_VertexFormatAddPosition3d, 0},
        {"vertex_format_add_colour", F_VertexFormatAddColour, 0},
        {"vertex_format_add_color", F_VertexFormatAddColour, 0},
        {"vertex_format_add_normal", F_VertexFormatAddNormal, 0},
        {"vertex_format_add_textcoord", F_VertexFormatAddTexcoord, 0},
        {"vertex_format_add_texcoord", F_VertexFormatAddTexcoord, 0},
        {"vertex_format_add_custom", F_VertexFormatAddCustom, 2},
        {"vertex_format_end", F_VertexFormatEnd, 0},
        {"vertex_format_delete", F_VertexFormatDelete, 1},
    };
    Function_AddRows(kRows);
}
