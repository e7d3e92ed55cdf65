// buffer_create_from_vertex_buffer, buffer_create_from_vertex_buffer_ext and
// buffer_copy_from_vertex_buffer: vertex bytes into binary buffers, unchanged.
#include <algorithm>

#include "buffer/buffer.h"
#include "buffer/buffer_builtins_internal.h"
#include "buffer/buffer_table.h"
#include "code/argument_check.h"
#include "code/script_error.h"
#include "code/value.h"
#include "graphics/vertex_buffer.h"
#include "graphics_api/vertex_format.h"

namespace {

// The vertex buffer's whole vertices as written: stride and count (never past its bytes).
struct VertexSpan {
    // Borrowed: the span neither owns nor frees the vertex buffer.
    const VertexBuffer* vb = nullptr;
    int64_t stride = 0;
    int64_t count = 0;
};

// The stride of the buffer's format and its whole vertices as written.
void Measure(VertexSpan* span) {
    const VertexFormat* f = VertexFormat_Find(span->vb->formatSubmit);
    span->stride = f != nullptr ? f->stride : 0;
    span->count =
        span->stride > 0 ? std::min<int64_t>(span->vb->vertexCount, span->vb->length / span->stride) : 0;
}

// The vertex buffer of argument 0 checked as the create built-ins check it; false after
// the error named by who.
bool CheckSource(const char* who, const RValue* a, VertexSpan* out) {
    // The null test must come first, since the later ones read through the pointer. Success does
    // not promise a known format: the stride and count may still be 0.
    out->vb = VertexBuffer_Get(Arg_GetInt32(a, 0));
    if (out->vb == nullptr) {
        Runtime_Error("%s: Specified vertex buffer doesn't exist.", who);
        return false;
    }
    if (out->vb->frozen) {
        Runtime_Error("%s: Can't create buffer from frozen vertex buffer.", who);
        return false;
    }
    if (out->vb->vertexCount <= 0 || out->vb->formatSubmit == -1) {
        Runtime_Error("%s: Can't create buffer from empty vertex buffer.", who);
        return false;
    }
    Measure(out);
    return true;
}

// Both create built-ins pass the alignment as argument 2. The limits 1 and 1024 are themselves
// allowed, and values between them need not be powers of two.
bool CheckAlignment(const char* who, const RValue* a) {
    const int32_t alignment = Arg_GetInt32(a, 2);
    if (alignment >= 1 && alignment <= 1024) return true;
    Runtime_Error("%s: Illegal alignment size", who);
    return false;
}

// A new buffer of the type and alignment holding count vertices from first; -1 after the
// error.
int32_t CreateFrom(const VertexSpan& span, const RValue* a, int64_t first, int64_t count) {
    // Multiplied in 64 bits, so that a size beyond INT32_MAX is noticed before it is narrowed.
    // Such a size gives index -1 without creating a buffer.
    const int64_t bytes = count * span.stride;
    const int32_t index = bytes <= INT32_MAX ? Buffer_Create(static_cast<int32_t>(bytes), Arg_GetInt32(a, 1),
                                                             Arg_GetInt32(a, 2))
                                             : -1;
    // Buffer_Get gives null for -1, so an oversized request and a failed creation both end in the
    // error below. For an unknown type, Buffer_Create has already raised its own error by then.
    IBuffer* buffer = Buffer_Get(index);
    if (buffer == nullptr) {
        Runtime_Error("buffer_create_from_vertex_buffer: Error occurred created buffer");
        return -1;
    }
    // The new buffer was requested at exactly this many bytes and is filled from offset 0, so the
    // copy is asked neither to grow nor to wrap.
    Buffer_CopyMemory(buffer, span.vb->data.get() + first * span.stride, static_cast<int32_t>(bytes), 0,
                      static_cast<int32_t>(bytes), 0, false, false, false);
    return index;
}

// The start and count of arguments (start, count) checked against the span and clipped;
// false after the error.
bool CheckRange(const char* who, const VertexSpan& span, int64_t start, int64_t* count) {
    if (*count <= 0) {
        Runtime_Error("%s: Specified number of verts invalid.", who);
        return false;
    }
    // The start is checked against the claimed vertex count, which can be larger than the whole
    // vertices held. With 10 claimed, 4 held and a start of 6, the clipping below gets 4 - 6 = -2
    // and raises it to 0, so the check still succeeds but with nothing to copy.
    if (start < 0 || start >= span.vb->vertexCount) {
        Runtime_Error("%s: Specified start vertex out of range.", who);
        return false;
    }
    if (span.stride <= 0) {
        Runtime_Error("%s: vertex format is invalid.", who);
        return false;
    }
    *count = std::max<int64_t>(0, std::min(*count, span.count - start));
    return true;
}

}  // namespace

void F_BUFFER_Create_From_Vertex_Buffer(RValue* result, QBObjectBase*, QBObjectBase*, int argc,
                                        RValue* args) {
    const BufferArgs in(argc, args);
    const RValue* a = in.Get();
    // Set before the checks so that every early return leaves -1 as the script's answer.
    Value_SetReal(result, -1);
    const char* who = "buffer_create_from_vertex_buffer";
    VertexSpan span;
    // The || stops at the first failure, so only one error is raised, and nothing has been created
    // by then.
    if (!CheckSource(who, a, &span) || !CheckAlignment(who, a)) return;
    Value_SetReal(result, CreateFrom(span, a, 0, span.count));
}

void F_BUFFER_Create_From_Vertex_Buffer_Ext(RValue* result, QBObjectBase*, QBObjectBase*, int argc,
                                            RValue* args) {
    const BufferArgs in(argc, args);
    const RValue* a = in.Get();
    Value_SetReal(result, -1);
    const char* who = "buffer_create_from_vertex_buffer_ext";
    VertexSpan span;
    if (!CheckSource(who, a, &span) || !CheckAlignment(who, a)) return;
    // Start and count are in vertices, not bytes: with a stride of 24, start 2 and count 3 take
    // bytes 48 to 119.
    const int64_t start = Arg_GetNumber(a, 3);
    int64_t count = Arg_GetNumber(a, 4);
    // May lower count to the whole vertices left after start, so CreateFrom must get the value as
    // changed here.
    if (!CheckRange(who, span, start, &count)) return;
    Value_SetReal(result, CreateFrom(span, a, start, count));
}

void F_BUFFER_Copy_From_Vertex_Buffer(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const BufferArgs in(argc, args);
    const RValue* a = in.Get();
    const char* who = "buffer_copy_from_vertex_buffer";
    VertexSpan span;
    // These are the tests of CheckSource with messages about copying instead of creating, and they
    // must likewise pass before Measure reads the format.
    span.vb = VertexBuffer_Get(Arg_GetInt32(a, 0));
    if (span.vb == nullptr) return Runtime_Error("%s: Illegal Vertex Buffer Index", who);
    if (span.vb->frozen) return Runtime_Error("%s: Can't copy from frozen vertex buffer.", who);
    if (span.vb->vertexCount <= 0 || span.vb->formatSubmit == -1)
        return Runtime_Error("%s: Can't copy from empty vertex buffer.", who);
    Measure(&span);
    const int64_t start = Arg_GetNumber(a, 1);
    int64_t count = Arg_GetNumber(a, 2);
    if (!CheckRange(who, span, start, &count)) return;
    // Looked up only after the source range has passed, so when both are wrong the script sees the
    // source error.
    IBuffer* dest = Buffer_Get(Arg_GetInt32(a, 3));
    if (dest == nullptr) return Runtime_Error("%s: Illegal Destination Buffer Index", who);
    const int64_t bytes = count * span.stride;
    // The first flag is set for a grow buffer or one of size 0, the second for a wrap buffer. The
    // destination offset from argument 4 is handed on as given.
    Buffer_CopyMemory(dest, span.vb->data.get() + start * span.stride, static_cast<int32_t>(bytes), 0,
                      static_cast<int32_t>(bytes), Arg_GetInt32(a, 4), dest->IsGrow() || dest->size == 0,
                      dest->type == BUFFER_WRAP, false);
}
