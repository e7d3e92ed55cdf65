/*
 * Implements the script calls that create, delete, open, close and measure vertex buffers, and
 * that build one straight from a general buffer. A script holds a vertex buffer as a number, which
 * is looked up again on use, and a bad one raises a script error. A buffer filled by hand goes
 * through vertex_begin, the element writers and vertex_end, which moves the format from
 * formatWriting to formatSubmit; one built by FromBuffer gets formatSubmit at once.
 * VertexBuffer_Register adds these calls along with the writers' table, and
 * VertexBuffer_SetWriters swaps that table's handlers between their two variants.
 */
#include "function/function_vertex_buffer.h"

#include <algorithm>
#include <cstring>

#include "buffer/buffer.h"
#include "buffer/buffer_table.h"
#include "code/script_error.h"
#include "code/value.h"
#include "function/function_math_args.h"
#include "function/function_registry.h"
#include "function/function_vertex_internal.h"
#include "graphics/vertex_buffer.h"
#include "graphics_api/vertex_format.h"

namespace {

constexpr uint32_t kDefaultCapacity = 32768;
// Lower bound in bytes for a size taken from a script or a source buffer, so a request of 100
// makes a buffer of 256. The ext form of FromBuffer does not apply it.
constexpr uint32_t kMinimumCapacity = 256;

FUNCTION_HANDLER(F_VertexCreateBuffer) {
    if (argc != 0) {
        Value_InitReal(result, -1.0);
        Runtime_ErrorText("vertex_create_buffer: Illegal argument count");
        return;
    }
    Value_InitReal(result, VertexBuffer_Create(kDefaultCapacity));
}

FUNCTION_HANDLER(F_VertexCreateBufferExt) {
    Value_InitReal(result, VertexBuffer_Create(std::max(Builtin_UInt32(argc, args, 0), kMinimumCapacity)));
}

FUNCTION_HANDLER(F_VertexDeleteBuffer) {
    Value_InitReal(result, -1.0);
    if (argc != 1) {
        Runtime_ErrorText("vertex_delete_buffer: Illegal argument count");
        return;
    }
    // Read unsigned, so the range test must come before the cast: a value above INT32_MAX would
    // turn into a negative index. The result stays -1 even when the delete succeeds.
    const uint32_t index = Builtin_UInt32(argc, args, 0);
    if (index > INT32_MAX || !VertexBuffer_Delete(static_cast<int32_t>(index)))
        Runtime_ErrorText("vertex_delete_buffer: Invalid vertex buffer specified");
}

FUNCTION_HANDLER(F_VertexBegin) {
    VertexBuffer* vb = VertexBuffer_Get(Builtin_Int32(argc, args, 0));
    // A frozen buffer cannot be reopened for writing; it gets the same error as a number that
    // names no buffer.
    if (vb == nullptr || vb->frozen) {
        Runtime_ErrorText("Illegal vertex buffer specified");
        return;
    }
    VertexFormat* format = VertexFormat_Find(Builtin_Int32(argc, args, 1));
    if (format == nullptr) {
        Runtime_ErrorText("Illegal vertex format specified");
        return;
    }
    VertexBuffer_Begin(vb, format);
}

FUNCTION_HANDLER(F_VertexEnd) {
    VertexBuffer* vb = VertexBuffer_Get(Builtin_Int32(argc, args, 0));
    if (vb == nullptr || vb->frozen) {
        Runtime_ErrorText("Illegal vertex buffer specified.");
        return;
    }
    // A nonzero mask means the current vertex still lacks elements, since Locate clears it when
    // the last one arrives. The fast writers do not touch mask, so their vertices pass this test.
    if (vb->mask != 0) {
        Runtime_ErrorText("Must finish writing vertex before end.");
        return;
    }
    vb->format = nullptr;
    // The id must be copied before formatWriting is cleared: vertex_submit refuses a buffer whose
    // formatSubmit is -1, and the writers take a formatWriting of -1 as closed.
    vb->formatSubmit = vb->formatWriting;
    vb->formatWriting = -1;
}

FUNCTION_HANDLER(F_VertexGetNumber) {
    Value_InitReal(result, 0.0);
    if (argc != 1) {
        Runtime_ErrorText("vertex_get_number: Illegal argument count");
        return;
    }
    const VertexBuffer* vb = VertexBuffer_Get(Builtin_Int32(argc, args, 0));
    if (vb == nullptr) {
        Runtime_ErrorText("vertex_get_number: specified vertex buffer doesn't exists");
        return;
    }
    // Counts finished vertices; one that is still missing elements is not included. Frozen buffers
    // are accepted here.
    Value_InitReal(result, vb->vertexCount);
}

FUNCTION_HANDLER(F_VertexGetBufferSize) {
    const VertexBuffer* vb = VertexBuffer_Get(Builtin_Int32(argc, args, 0));
    if (vb == nullptr) {
        Value_InitReal(result, -1.0);
        Runtime_ErrorText("Vertex Buffer index is out of range");
        return;
    }
    // The allotted size in bytes, not the bytes written so far (length).
    Value_InitReal(result, vb->capacity);
}

// A closed buffer of the format holding bytes bytes from source (copy() fills them);
// -1 after the error named by who.
template <class Copy>
int32_t FromBuffer(const char* who, int argc, RValue* args, int expected, bool ext, Copy copy) {
    if (argc != expected) {
        Runtime_Error("%s: Illegal argument count", who);
        return -1;
    }
    IBuffer* source = Buffer_Get(Builtin_Int32(argc, args, 0));
    if (source == nullptr) {
        Runtime_Error("%s: specified buffer doesn't exists", who);
        return -1;
    }
    const VertexFormat* format = VertexFormat_Find(Builtin_Int32(argc, args, 1));
    if (format == nullptr) {
        Runtime_Error("%s: specified vertex format doesn't exist", who);
        return -1;
    }
    // Sizes in 64 bits: a count from a script must not wrap the capacity round.
    int64_t count = 0, bytes = 0;
    if (ext) {
        count = Builtin_Number(argc, args, 3);
        // The largest count whose bytes still fit the limit. A stride of 0 would divide by zero,
        // so the limit is then INT32_MAX and bytes comes out as 0.
        const int64_t most = format->stride > 0 ? kVertexBufferMaxBytes / format->stride : INT32_MAX;
        if (count > most) count = -1;  // refused below, before count x stride can overflow
        bytes = count * int64_t{format->stride};
    } else {
        // The plain form takes all bytes used in the source. A tail too short for a vertex is
        // copied but not counted: 100 bytes at a stride of 24 give 4 vertices and a length of 100.
        bytes = source->used;
        count = format->stride > 0 ? bytes / format->stride : 0;
    }
    if (count < 0 || bytes < 0 || bytes > kVertexBufferMaxBytes || count > INT32_MAX) {
        Runtime_Error("%s: could not create vertex buffer", who);
        return -1;
    }
    // The ext form allots exactly the bytes asked for. The narrowing is sound because bytes was
    // checked against the limit above.
    const uint32_t capacity =
        ext ? static_cast<uint32_t>(bytes) : std::max<uint32_t>(bytes, kMinimumCapacity);
    const int32_t index = VertexBuffer_Create(capacity);
    VertexBuffer* vb = VertexBuffer_Get(index);
    copy(*source, vb->data.get(), bytes);
    vb->length = static_cast<uint32_t>(bytes);
    vb->vertexCount = static_cast<int32_t>(count);
    // With formatSubmit set, vertex_submit accepts the buffer without a vertex_begin and
    // vertex_end.
    vb->formatSubmit = format->id;
    vb->elementsPerVertex = static_cast<uint32_t>(format->elements.size());
    vb->stride = format->stride;
    return index;
}

FUNCTION_HANDLER(F_VertexCreateBufferFromBuffer) {
    Value_InitReal(result, -1.0);
    Value_InitReal(result, FromBuffer("vertex_create_buffer_from_buffer", argc, args, 2, false,
                                      [](const IBuffer& source, uint8_t* out, int64_t bytes) {
                                          if (bytes > 0) std::memcpy(out, source.data, size_t(bytes));
                                      }));
}

FUNCTION_HANDLER(F_VertexCreateBufferFromBufferExt) {
    Value_InitReal(result, -1.0);
    // Read here and captured by value because FromBuffer hands its copy callback just the source,
    // the destination and the byte count.
    const int64_t offset = Builtin_Number(argc, args, 2);
    Value_InitReal(result, FromBuffer("vertex_create_buffer_from_buffer_ext", argc, args, 4, true,
                                      [offset](const IBuffer& source, uint8_t* out, int64_t bytes) {
                                          const int64_t size = source.size;
                                          if (size <= 0 || bytes <= 0) return;
                                          if (source.type == BUFFER_WRAP) {
                                              // The remainder of a negative offset is negative in
                                              // C++, so size is added and the remainder taken
                                              // again: offset -3 in a buffer of 10 gives -3, then
                                              // 7, and starts at byte 7. The loop wraps at the
                                              // end, so bytes may exceed size.
                                              const int64_t start = ((offset % size) + size) % size;
                                              for (int64_t i = 0; i < bytes; ++i)
                                                  out[i] = source.data[(start + i) % size];
                                              return;
                                          }
                                          // Other buffer types do not wrap. The start is held
                                          // within the source and the length cut to what remains:
                                          // offset 90 in 100 bytes with 40 wanted copies 10, and
                                          // an offset at or past the end copies nothing.
                                          const int64_t start = std::clamp<int64_t>(offset, 0, size);
                                          const int64_t n = std::min(bytes, size - start);
                                          if (n > 0) std::memcpy(out, source.data + start, size_t(n));
                                      }));
}

}  // namespace

void VertexBuffer_Register() {
    Function_Add("vertex_create_buffer", F_VertexCreateBuffer, 0);
    Function_Add("vertex_create_buffer_ext", F_VertexCreateBufferExt, 1);
    Function_Add("vertex_delete_buffer", F_VertexDeleteBuffer, 1);
    Function_Add("vertex_begin", F_VertexBegin, 2);
    Function_Add("vertex_end", F_VertexEnd, 1);
    // Argument counts, the buffer included, matched by position to the rows of the writers' table.
    // A row added, removed or moved there needs the same change here, because the loop below runs
    // to the table's own count.
    static constexpr int32_t kCounts[] = {3, 4, 3, 3, 2, 3, 4, 2, 3, 4, 5, 5, 3, 1};
    int count = 0;
    const VertexWriterPair* writers = VertexWriters_Table(&count);
    for (int i = 0; i < count; ++i) Function_Add(writers[i].name, writers[i].validating, kCounts[i]);
    Function_Add("vertex_get_number", F_VertexGetNumber, 1);
    Function_Add("vertex_get_buffer_size", F_VertexGetBufferSize, 1);
    Function_Add("vertex_create_buffer_from_buffer", F_VertexCreateBufferFromBuffer, 2);
    Function_Add("vertex_create_buffer_from_buffer_ext", F_VertexCreateBufferFromBufferExt, 4);
}

// Swaps handlers under names that are already registered. The two sets track a partly written
// vertex in different fields, mask for the validating ones and elementsWritten for the fast ones,
// so progress through a vertex does not carry over a switch.
void VertexBuffer_SetWriters(bool validating) {
    int count = 0;
    const VertexWriterPair* writers = VertexWriters_Table(&count);
    for (int i = 0; i < count; ++i)
        Function_Replace(writers[i].name, validating ? writers[i].validating : writers[i].fast);
}
