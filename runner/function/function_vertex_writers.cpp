// The element writers, vertex_submit and vertex_freeze in both variants. The validating
// writers check the call, the buffer and the element against the format; the fast ones
// append each call's bytes as one element, checking only what keeps memory safe (a live,
// open buffer with room for the bytes).
#include <algorithm>
#include <cstring>
#include <iterator>

#include "code/console.h"
#include "code/script_error.h"
#include "code/value.h"
#include "function/function_math_args.h"
#include "function/function_vertex_internal.h"
#include "graphics/texture_argument.h"
#include "graphics/vertex_buffer.h"
#include "graphics_api/shader_table.h"
#include "graphics_api/vertex_builder.h"
#include "graphics_api/vertex_format.h"

namespace {

// ---- Validating ----------------------------------------------------------------------

// The open buffer a writer of expected arguments writes to, grown for a new vertex; null
// after the error.
VertexBuffer* BeginWrite(int argc, RValue* args, int expected) {
    // The expected count includes the buffer itself, so a writer of two floats passes 3.
    if (argc != expected) {
        Runtime_ErrorText("VERTEX BUILDER: Illegal argument count");
        return nullptr;
    }
    VertexBuffer* vb = VertexBuffer_Get(Builtin_Int32(argc, args, 0));
    if (vb == nullptr || vb->frozen) {
        Runtime_ErrorText("VERTEX BUILDER: Illegal vertex buffer specified.");
        return nullptr;
    }
    // A formatWriting of -1 means no vertex_begin is in force; vertex_end puts it back to -1.
    if (vb->formatWriting == -1) {
        Runtime_ErrorText("VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
        return nullptr;
    }
    const VertexFormat* format = VertexFormat_Find(vb->formatWriting);
    // Room for a whole vertex is taken once, at its first element (mask is 0), so the later
    // elements need no check of their own. A format that cannot be found is let through here,
    // because Locate looks it up again and raises the error.
    if (vb->mask == 0 && format != nullptr && !VertexBuffer_Reserve(vb, format->stride)) {
        Runtime_Error("VERTEX BUILDER: vertex buffer cannot grow past %u bytes", kVertexBufferMaxBytes);
        return nullptr;
    }
    return vb;
}

// Where the element of usage (0: any) and type goes in the current vertex; null after the
// error. Completes the vertex when it was the last one missing.
uint8_t* Locate(VertexBuffer* vb, uint32_t usage, uint32_t type, const char* name) {
    const VertexFormat* f = VertexFormat_Find(vb->formatWriting);
    if (f == nullptr) {
        Runtime_ErrorText("VERTEX BUILDER: vertex format invalid\n\n");
        return nullptr;
    }
    // Remembers that a matching element was found but already filled, which picks the error text
    // at the end.
    bool alreadyWritten = false;
    for (size_t i = 0; i < f->elements.size(); ++i) {
        const VertexElement& e = f->elements[i];
        // With usage 0 the type alone decides, so vertex_float2 may fill a position or a texture
        // coordinate, whichever unfilled FLOAT2 is declared first.
        if (e.type != type || (usage != 0 && e.usage != usage)) continue;
        // Keep searching, since a format may hold several elements of the same usage and type:
        // with two FLOAT2 texture coordinates, the first vertex_texcoord call fills the first and
        // the second call fills the other.
        if ((vb->mask & e.bit) != 0) {
            alreadyWritten = true;
            continue;
        }
        vb->mask |= e.bit;
        // Writers that name a usage warn once for each earlier element still missing: in a format
        // of position, colour and texcoord, writing the texcoord first prints two warnings. It is
        // a warning only, as the element still lands at its own offset. Writers by type alone skip
        // this test.
        if (usage != 0) {
            for (size_t j = 0; j < i; ++j) {
                if ((vb->mask & f->elements[j].bit) == 0)
                    OutputConsole_Printf(
                        "warning - %s - vertex buffer is being filled out of order, should be filled in same "
                        "order as "
                        "format declaration\n",
                        name);
            }
        }
        // Must be worked out before length moves on. With a length of 40, a stride of 20 and an
        // offset of 12 the element goes to byte 52; taken after the vertex was completed it would
        // be byte 72, inside the next vertex.
        uint8_t* at = vb->data.get() + vb->length + e.offset;
        // All elements of the format are present, so the vertex is counted and length moves on by
        // a full stride. The caller stores the last element's bytes just after this, through the
        // returned pointer.
        if (vb->mask == f->bitMask) {
            vb->mask = 0;
            ++vb->vertexCount;
            vb->length += f->stride;
        }
        return at;
    }
    Runtime_ErrorText(alreadyWritten
                          ? "VERTEX BUILDER: element already written, must write the whole vertex first\n\n"
                          : "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
    return nullptr;
}

// The parameter first is the index of the first float in args; the writers pass 1 because argument
// 0 is the buffer.
void PutFloats(uint8_t* at, int argc, RValue* args, int first, int n) {
    for (int i = 0; i < n; ++i) {
        const float f = Builtin_Float(argc, args, first + i);
        // Copied bytewise because an element's address need not be aligned for a float.
        std::memcpy(at + 4 * i, &f, 4);
    }
}

uint32_t ColourWithAlpha(int argc, RValue* args) {
    // Keeps the low 24 bits, so anything in the top byte of the script's colour cannot mix with
    // the alpha added below.
    const uint32_t colour = Builtin_UInt32(argc, args, 1) & 0xFFFFFFu;
    const double alpha = Builtin_Real(argc, args, 2) * 255.0;
    // The clamp comes before the cast, since converting a negative or too large double to an
    // unsigned integer is undefined. The fraction is dropped: alpha 0.5 gives 127.5, then 127, so
    // colour 0x0000FF becomes 0x7F0000FF.
    const uint32_t a = alpha > 255.0 ? 255u : alpha < 0.0 ? 0u : static_cast<uint32_t>(alpha);
    return colour | a << 24;
}

void PutUBytes(uint8_t* at, int argc, RValue* args) {
    // Each argument keeps its low 8 bits and is not clamped: 300 is stored as 44.
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(Builtin_UInt32(argc, args, 1 + i));
}

// A validating float writer: n floats as an element of (usage, type).
template <uint32_t Usage, uint32_t Type, int N, int Args>
void WriteFloats(int argc, RValue* args, const char* name) {
    // Args is N plus one for the buffer. BeginWrite has to run before Locate, because it makes the
    // room that the returned address points into.
    VertexBuffer* vb = BeginWrite(argc, args, Args);
    if (vb == nullptr) return;
    if (uint8_t* at = Locate(vb, Usage, Type, name)) PutFloats(at, argc, args, 1, N);
}

// Defines a handler that sets the result to 0 and then runs body, so these writers give 0 whether
// or not the write succeeded.
#define V_HANDLER(fn, body)          \
    FUNCTION_HANDLER(fn) {           \
        Value_InitReal(result, 0.0); \
        body;                        \
    }

// The extra parentheses round each body are needed: without them the preprocessor would split the
// call at the commas of the template argument list.
V_HANDLER(V_Position,
          (WriteFloats<VERTEX_USAGE_POSITION, VERTEX_TYPE_FLOAT2, 2, 3>(argc, args, "vertex_position")))
V_HANDLER(V_Position3D,
          (WriteFloats<VERTEX_USAGE_POSITION, VERTEX_TYPE_FLOAT3, 3, 4>(argc, args, "vertex_position_3d")))
V_HANDLER(V_Texcoord,
          (WriteFloats<VERTEX_USAGE_TEXCOORD, VERTEX_TYPE_FLOAT2, 2, 3>(argc, args, "vertex_texcoord")))
V_HANDLER(V_Normal, (WriteFloats<VERTEX_USAGE_NORMAL, VERTEX_TYPE_FLOAT3, 3, 4>(argc, args, "vertex_normal")))
V_HANDLER(V_Float1, (WriteFloats<0, VERTEX_TYPE_FLOAT1, 1, 2>(argc, args, "vertex_float1")))
V_HANDLER(V_Float2, (WriteFloats<0, VERTEX_TYPE_FLOAT2, 2, 3>(argc, args, "vertex_float2")))
V_HANDLER(V_Float3, (WriteFloats<0, VERTEX_TYPE_FLOAT3, 3, 4>(argc, args, "vertex_float3")))
V_HANDLER(V_Float4, (WriteFloats<0, VERTEX_TYPE_FLOAT4, 4, 5>(argc, args, "vertex_float4")))

void WriteColour(int argc, RValue* args, const char* name, bool argb) {
    VertexBuffer* vb = BeginWrite(argc, args, argb ? 2 : 3);
    if (vb == nullptr) return;
    uint8_t* at = Locate(vb, VERTEX_USAGE_COLOR, VERTEX_TYPE_COLOUR, name);
    if (at == nullptr) return;
    // The argb form stores the script's 32-bit value unchanged, alpha included; the other form
    // packs a colour and a separate alpha of 0 to 1.
    const uint32_t value = argb ? Builtin_UInt32(argc, args, 1) : ColourWithAlpha(argc, args);
    std::memcpy(at, &value, 4);
}
// Both spellings do the same work and differ in the name the out-of-order warning prints.
V_HANDLER(V_Colour, WriteColour(argc, args, "vertex_colour", false))
V_HANDLER(V_Color, WriteColour(argc, args, "vertex_color", false))
V_HANDLER(V_Argb, WriteColour(argc, args, "vertex_argb", true))

FUNCTION_HANDLER(V_UByte4) {
    Value_InitReal(result, 0.0);
    VertexBuffer* vb = BeginWrite(argc, args, 5);
    if (vb == nullptr) return;
    // Usage 0 lets this fill any unfilled UBYTE4 element, whatever its usage.
    if (uint8_t* at = Locate(vb, 0, VERTEX_TYPE_UBYTE4, "vertex_ubyte4")) PutUBytes(at, argc, args);
}

FUNCTION_HANDLER(V_Submit) {
    // The result is -1 on every path, a successful submit included.
    Value_InitReal(result, -1.0);
    if (argc != 3) {
        Runtime_ErrorText("vertex_submit: Illegal argument count");
        return;
    }
    const VertexBuffer* vb = VertexBuffer_Get(Builtin_Int32(argc, args, 0));
    if (vb == nullptr) {
        Runtime_ErrorText("vertex_submit: Illegal vertex buffer specified.");
        return;
    }
    // Catches a buffer that has no finished format yet; vertex_end or FromBuffer sets it.
    if (vb->formatSubmit == -1) {
        Runtime_ErrorText("vertex_submit: Must finish with vertex_end() before submitting.");
        return;
    }
    const int32_t type = Builtin_Int32(argc, args, 1);
    // Relies on the numeric order of the primitive constants. A frozen buffer accepts types up to
    // the triangle strip, an unfrozen one up to the triangle fan.
    if (type < PRIMITIVE_POINT_LIST ||
        type > (vb->frozen ? PRIMITIVE_TRIANGLE_STRIP : PRIMITIVE_TRIANGLE_FAN)) {
        Runtime_ErrorText("vertex_submit: Primitive type error.");
        return;
    }
    // args[2] can be addressed directly because the argument count was checked above; the fast
    // form has no such check and goes through Builtin_Arg.
    const DeviceTexture* texture = Texture_DeviceFromArgument(&args[2]);
    if (!vb->frozen) {
        const VertexFormat* f = VertexFormat_Find(vb->formatSubmit);
        if (f == nullptr) {
            Runtime_ErrorText("vertex_submit: vertex format invalid");
            return;
        }
        // One bit per usage. Both must be present in the format's usageMask, so a format with
        // position but no colour fails, and this matters only while no shader is applied.
        constexpr uint32_t kPositionAndColour = 1u << VERTEX_USAGE_POSITION | 1u << VERTEX_USAGE_COLOR;
        if (Shader_Applied() == nullptr && (f->usageMask & kPositionAndColour) != kPositionAndColour) {
            Runtime_ErrorText(
                "vertex_submit: vertex format not supported by fixed function emulation (at a minimum you "
                "need "
                "position and colour)");
            return;
        }
    }
    VertexBuffer_Submit(vb, type, texture);
}

FUNCTION_HANDLER(V_Freeze) {
    Value_InitReal(result, -1.0);
    if (argc != 1) {
        Runtime_ErrorText("vertex_freeze: Illegal argument count");
        return;
    }
    VertexBuffer* vb = VertexBuffer_Get(Builtin_Int32(argc, args, 0));
    if (vb == nullptr || vb->frozen) {
        Runtime_ErrorText("vertex_freeze: Illegal vertex buffer specified.");
        return;
    }
    // The buffer must be closed first, as a vertex could otherwise still be under way when it is
    // frozen.
    if (vb->formatWriting != -1) {
        Runtime_ErrorText("vertex_freeze: must end the vertex builder first");
        return;
    }
    Value_InitReal(result, VertexBuffer_Freeze(vb));
}

// ---- Fast ------------------------------------------------------------------------------

// The open buffer with room for bytes more at its end, or null.
VertexBuffer* FastTarget(int argc, RValue* args, uint32_t bytes) {
    VertexBuffer* vb = VertexBuffer_Get(Builtin_Int32(argc, args, 0));
    // No error is raised here: on null the fast writers simply drop the call.
    if (vb == nullptr || vb->frozen || vb->formatWriting == -1) return nullptr;
    // Takes the larger of the two sizes because the fast writers do not compare the element with
    // the format: a 16-byte vertex_float4 into a format with a stride of 12 still gets 16 bytes of
    // room.
    return VertexBuffer_Reserve(vb, std::max(vb->stride, bytes)) ? vb : nullptr;
}

// Adds the bytes at the end, so length grows by element rather than by whole vertex as in Locate.
// The place of an element comes purely from call order, which means the script must write elements
// in the format's order and sizes. With elementsPerVertex at 3, every third call counts a vertex.
void FastAppend(VertexBuffer* vb, const void* bytes, uint32_t n) {
    std::memcpy(vb->data.get() + vb->length, bytes, n);
    vb->length += n;
    if (++vb->elementsWritten >= vb->elementsPerVertex) {
        ++vb->vertexCount;
        vb->elementsWritten = 0;
    }
}

// N floats are gathered and appended as one element, so a call moves elementsWritten by one
// whatever N is.
template <int N>
void FastFloats(int argc, RValue* args) {
    if (VertexBuffer* vb = FastTarget(argc, args, 4 * N)) {
        float values[N];
        for (int i = 0; i < N; ++i) values[i] = Builtin_Float(argc, args, 1 + i);
        FastAppend(vb, values, 4 * N);
    }
}

// The fast element writers leave result untouched. They know neither usage nor name, which is why
// one handler can serve several script names of the same size.
FUNCTION_HANDLER(F_Floats1) {
    FastFloats<1>(argc, args);
}
FUNCTION_HANDLER(F_Floats2) {
    FastFloats<2>(argc, args);
}
FUNCTION_HANDLER(F_Floats3) {
    FastFloats<3>(argc, args);
}
FUNCTION_HANDLER(F_Floats4) {
    FastFloats<4>(argc, args);
}
FUNCTION_HANDLER(F_Colour) {
    if (VertexBuffer* vb = FastTarget(argc, args, 4)) {
        // Packs exactly as the validating writer does, so both variants store the same four bytes
        // for a colour.
        const uint32_t value = ColourWithAlpha(argc, args);
        FastAppend(vb, &value, 4);
    }
}
FUNCTION_HANDLER(F_Argb) {
    if (VertexBuffer* vb = FastTarget(argc, args, 4)) {
        const uint32_t value = Builtin_UInt32(argc, args, 1);
        FastAppend(vb, &value, 4);
    }
}
FUNCTION_HANDLER(F_UByte4) {
    if (VertexBuffer* vb = FastTarget(argc, args, 4)) {
        uint8_t bytes[4];
        PutUBytes(bytes, argc, args);
        FastAppend(vb, bytes, 4);
    }
}
FUNCTION_HANDLER(F_Submit) {
    const VertexBuffer* vb = VertexBuffer_Get(Builtin_Int32(argc, args, 0));
    const int32_t type = Builtin_Int32(argc, args, 1);
    // Returns without an error for a missing buffer, one without a finished format or a type out
    // of range. The vertex format and the applied shader are not examined here.
    if (vb == nullptr || vb->formatSubmit == -1 || type < PRIMITIVE_POINT_LIST ||
        type > PRIMITIVE_TRIANGLE_FAN)
        return;
    VertexBuffer_Submit(vb, type, Texture_DeviceFromArgument(Builtin_Arg(argc, args, 2)));
}
FUNCTION_HANDLER(F_Freeze) {
    Value_InitReal(result, -1.0);
    VertexBuffer* vb = VertexBuffer_Get(Builtin_Int32(argc, args, 0));
    // The result stays -1 when there is no such buffer or it is already frozen.
    if (vb != nullptr && !vb->frozen) Value_InitReal(result, VertexBuffer_Freeze(vb));
}

// Each row holds a script name, its validating handler and its fast one. Row order matters:
// VertexBuffer_Register pairs each row with an argument count by index. Names with equal data
// share a fast handler, as F_Floats2 does for vertex_position, vertex_texcoord and vertex_float2.
constexpr VertexWriterPair kWriters[] = {
    {"vertex_position", V_Position, F_Floats2},
    {"vertex_position_3d", V_Position3D, F_Floats3},
    {"vertex_colour", V_Colour, F_Colour},
    {"vertex_color", V_Color, F_Colour},
    {"vertex_argb", V_Argb, F_Argb},
    {"vertex_texcoord", V_Texcoord, F_Floats2},
    {"vertex_normal", V_Normal, F_Floats3},
    {"vertex_float1", V_Float1, F_Floats1},
    {"vertex_float2", V_Float2, F_Floats2},
    {"vertex_float3", V_Float3, F_Floats3},
    {"vertex_float4", V_Float4, F_Floats4},
    {"vertex_ubyte4", V_UByte4, F_UByte4},
    {"vertex_submit", V_Submit, F_Submit},
    {"vertex_freeze", V_Freeze, F_Freeze},
};

}  // namespace

const VertexWriterPair* VertexWriters_Table(int* count) {
    *count = static_cast<int>(std::size(kWriters));
    // The table is static, so the pointer stays valid for the whole run and callers do not free
    // it.
    return kWriters;
}
