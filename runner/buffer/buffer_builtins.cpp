// The buffer table's built-ins: creation and deletion, typed access, positions, copies,
// fills and the queries; and the registrar of all 41 buffer built-ins.
#include "buffer/buffer_builtins.h"

#include <algorithm>
#include <cstdlib>

#include "buffer/buffer_builtins_internal.h"
#include "buffer/buffer_table.h"
#include "code/argument_check.h"
#include "code/script_error.h"
#include "function/function_registry.h"

namespace {

// The buffer named by argument i, or null after "Illegal Buffer Index %d".
IBuffer* BufferArg(const RValue* a, int i) {
    // Callers only test for null and return, so the result each of them set before this call is
    // what the script gets for a bad index.
    return Buffer_GetOrError(Arg_GetInt32(a, i));
}

// The integer of a value of the kinds buffer_exists accepts; false for any other kind.
bool IndexOfValue(const RValue* v, int64_t* index) {
    switch (Value_Kind(v)) {
        // A number or bool is taken from its real, and the cast drops the fraction: 2.9 names
        // buffer 2.
        case VALUE_NUMBER:
        case VALUE_BOOL:
            if (!(v->real > -9.3e18 && v->real < 9.3e18)) return false;  // NaN and huge reals
            *index = static_cast<int64_t>(v->real);
            return true;
        // A reference is read through the same i32 field as a plain integer, so nothing else it
        // may carry is compared here.
        case VALUE_INT32:
        case VALUE_REF:
            *index = v->i32;
            return true;
        case VALUE_INT64:
            *index = v->i64;
            return true;
        case VALUE_STRING: {
            const char* text = v->str != nullptr && v->str->text != nullptr ? v->str->text : "";
            char* end = nullptr;
            *index = static_cast<int64_t>(std::strtod(text, &end));
            // strtod leaves end at the start of the text when it finds no number, so "abc" is
            // refused, while "12abc" is accepted as 12.
            return end != text;
        }
        default:
            return false;
    }
}

// The live buffer a value of an accepted kind names, or null (never an error).
IBuffer* QuietBuffer(const RValue* v) {
    int64_t index = -1;
    // The range is checked on the 64-bit value, before it is narrowed. Otherwise 4294967296 would
    // be cut to 0 and pass for buffer 0.
    if (!IndexOfValue(v, &index) || index < 0 || index > INT32_MAX) return nullptr;
    return Buffer_Get(static_cast<int32_t>(index));
}

// Only size and alignment are checked here; the type goes to Buffer_Create as it came. A size of 0
// is accepted.
void F_BUFFER_Create(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const BufferArgs in(argc, args);
    const RValue* a = in.Get();
    // Set first, so that a refused size or alignment leaves -1 as the script's result.
    Value_SetReal(result, -1);
    const int32_t size = Arg_GetInt32(a, 0);
    const int32_t type = Arg_GetInt32(a, 1);
    const int32_t alignment = Arg_GetInt32(a, 2);
    if (size < 0) return Runtime_Error("buffer_create: Illegal size %d", size);
    // Any alignment from 1 to 1024 passes, not just powers of two: 3 is as valid as 4. Code that
    // aligns offsets must therefore divide and multiply, as the fill does, and not mask bits.
    if (alignment < 1 || alignment > 1024)
        return Runtime_Error("buffer_create: Illegal alignment size %d", alignment);
    Value_SetReal(result, Buffer_Create(size, type, alignment));
}

// An index with no buffer is ignored without an error, so deleting the same buffer twice does
// nothing the second time, unless its index has been given out again.
void F_BUFFER_Delete(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const BufferArgs in(argc, args);
    const int32_t index = Arg_GetInt32(in.Get(), 0);
    IBuffer* buffer = Buffer_Get(index);
    if (buffer == nullptr) return;
    // A buffer with users stays in the table, and the script gets the count in the message. This
    // test must come before Buffer_Free.
    if (buffer->users > 0)
        return Runtime_Error("Cannot delete buffer, it's in use by %d others", buffer->users);
    Buffer_Free(index);
}

void F_BUFFER_Write(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const BufferArgs in(argc, args);
    const RValue* a = in.Get();
    Value_SetReal(result, -1);
    IBuffer* buffer = BufferArg(a, 0);
    if (buffer == nullptr) return;
    // The value is passed as a pointer into the local argument copy. It is valid even in a short
    // call, where it points at an undefined value, but only until this handler returns.
    Value_SetReal(result, buffer->Write(Arg_GetInt32(a, 1), &a[2]));
}

// Read stores the value straight into result. When it fails, result may instead hold the marker
// BUFFER_OUTSIDE_VALUE, which tells a read past the end from the other failures.
void F_BUFFER_Read(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const BufferArgs in(argc, args);
    const RValue* a = in.Get();
    Value_SetReal(result, 0);
    IBuffer* buffer = BufferArg(a, 0);
    if (buffer == nullptr) return;
    if (buffer->Read(Arg_GetInt32(a, 1), result) == BUFFER_OK) return;
    // The marker must be looked at before the next line replaces it with 0. The kind is tested
    // first because real has a meaning only in a number.
    const bool outside = Value_Kind(result) == VALUE_NUMBER && result->real == BUFFER_OUTSIDE_VALUE;
    Value_SetReal(result, 0);
    // Only a read outside the buffer is reported; other failures give 0 without a message from
    // here.
    if (outside) Runtime_Error("Attempting to read from outside the buffer, returning 0");
}

void F_BUFFER_Poke(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const BufferArgs in(argc, args);
    const RValue* a = in.Get();
    IBuffer* buffer = BufferArg(a, 0);
    if (buffer != nullptr) buffer->Poke(Arg_GetInt32(a, 1), Arg_GetInt32(a, 2), &a[3]);
}

void F_BUFFER_Peek(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const BufferArgs in(argc, args);
    const RValue* a = in.Get();
    // The old value is released before the fields are overwritten. Result is then undefined, which
    // is what the script sees if the index is bad; a peek, unlike buffer_read, does not fall back
    // to 0.
    Value_Destroy(result);
    Value_InitUnset(result);
    result->kind = VALUE_UNDEFINED;
    IBuffer* buffer = BufferArg(a, 0);
    if (buffer != nullptr) buffer->Peek(Arg_GetInt32(a, 1), Arg_GetInt32(a, 2), result);
}

void F_BUFFER_Seek(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const BufferArgs in(argc, args);
    const RValue* a = in.Get();
    Value_SetReal(result, -1);
    IBuffer* buffer = BufferArg(a, 0);
    if (buffer != nullptr) Value_SetReal(result, buffer->Seek(Arg_GetInt32(a, 1), Arg_GetInt32(a, 2)));
}

void F_BUFFER_Tell(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const BufferArgs in(argc, args);
    Value_SetReal(result, -1);
    IBuffer* buffer = BufferArg(in.Get(), 0);
    // The position is read directly from the buffer, so asking for it does not move it.
    if (buffer != nullptr) Value_SetReal(result, buffer->position);
}

// The destination is argument 3, after the source's offset and size, and its offset is argument 4.
// Both lookups use Buffer_Get, not BufferArg, so that each side gets its own message.
void F_BUFFER_Copy(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const BufferArgs in(argc, args);
    const RValue* a = in.Get();
    const int32_t source = Arg_GetInt32(a, 0);
    const int32_t dest = Arg_GetInt32(a, 3);
    IBuffer* from = Buffer_Get(source);
    if (from == nullptr) return Runtime_Error("Illegal Source Buffer Index %d", source);
    IBuffer* to = Buffer_Get(dest);
    if (to == nullptr) return Runtime_Error("Illegal Destination Buffer Index %d", dest);
    if (from == to) return Runtime_Error("Source and Destination buffers can't be the same");
    // CopyTo does nothing for a size of 0 or an offset at or past the source's used bytes. A
    // negative size means the whole block, cut at its end unless the source wraps: with a block of
    // 16 and offset 4, -1 copies at most 12 bytes.
    from->CopyTo(Arg_GetInt32(a, 1), Arg_GetInt32(a, 2), to, Arg_GetInt32(a, 4));
}

// Goes through QuietBuffer, so any kind of value can be asked about and a bad one gives false, not
// an error. The type and alignment queries work the same way, with -1 as the answer.
void F_BUFFER_Exists(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const BufferArgs in(argc, args);
    Value_SetBool(result, QuietBuffer(&in.Get()[0]) != nullptr);
}

void F_BUFFER_Get_Type(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const BufferArgs in(argc, args);
    IBuffer* buffer = QuietBuffer(&in.Get()[0]);
    Value_SetReal(result, buffer != nullptr ? static_cast<double>(buffer->type) : -1.0);
}

void F_BUFFER_Get_Alignment(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const BufferArgs in(argc, args);
    IBuffer* buffer = QuietBuffer(&in.Get()[0]);
    Value_SetReal(result, buffer != nullptr ? buffer->alignment : -1);
}

void F_BUFFER_Fill(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const BufferArgs in(argc, args);
    const RValue* a = in.Get();
    IBuffer* buffer = BufferArg(a, 0);
    // Fill takes the range size before the type, so argument 4 is passed second. The stride of -1
    // places copies at multiples of the buffer's alignment, and true zeroes the gaps. With
    // alignment 4, a 2-byte item and a range of 8 from offset 0, copies land at 0 and 4, and bytes
    // 2, 3, 6 and 7 become zero.
    if (buffer != nullptr)
        buffer->Fill(Arg_GetInt32(a, 1), Arg_GetInt32(a, 4), Arg_GetInt32(a, 2), &a[3], -1, true);
}

void F_BUFFER_Get_Size(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const BufferArgs in(argc, args);
    Value_SetReal(result, -1);
    IBuffer* buffer = BufferArg(in.Get(), 0);
    // This is the size of the block, not the used amount that CopyTo checks its source offset
    // against.
    if (buffer != nullptr) Value_SetReal(result, buffer->size);
}

// A negative size has no meaning for a block: it is refused with a message.
void F_BUFFER_Resize(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const BufferArgs in(argc, args);
    const RValue* a = in.Get();
    IBuffer* buffer = BufferArg(a, 0);
    if (buffer == nullptr) return;
    const int32_t size = Arg_GetInt32(a, 1);
    if (size < 0) return Runtime_Error("Illegal size passed to buffer_resize %d", size);
    buffer->Resize(size);
}

// The argument is a data type, not a buffer index, so no buffer is looked up.
void F_BUFFER_Sizeof(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const BufferArgs in(argc, args);
    Value_SetReal(result, BufferDataType_Size(Arg_GetInt32(in.Get(), 0)));
}

void F_BUFFER_Get_Address(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const BufferArgs in(argc, args);
    IBuffer* buffer = BufferArg(in.Get(), 0);
    if (buffer == nullptr) return;
    // The result's old value is released before its fields are replaced. The pointer is the
    // buffer's own block, not a copy: it is good only while the buffer lives and keeps that block.
    // With a bad index the result is left as it was.
    Value_Destroy(result);
    result->flags = 0;
    result->ptr = buffer->data;
    result->kind = VALUE_PTR;
}

void F_BUFFER_Set_Used_Size(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const BufferArgs in(argc, args);
    const RValue* a = in.Get();
    IBuffer* buffer = BufferArg(a, 0);
    if (buffer == nullptr) return;
    const int32_t size = Arg_GetInt32(a, 1);
    if (size < 0) return Runtime_Error("Illegal size passed to buffer_set_used_size %d", size);
    // RaiseUsed is the same call that copies and fills make after writing. The block itself is not
    // resized here.
    buffer->RaiseUsed(size);
}

// The registration order is the table index compiled code calls: never reorder.
const BuiltinRow kBufferBuiltins[] = {
    {"buffer_create", F_BUFFER_Create, 3},
    {"buffer_delete", F_BUFFER_Delete, 1},
    {"buffer_write", F_BUFFER_Write, 3},
    {"buffer_read", F_BUFFER_Read, 2},
    {"buffer_poke", F_BUFFER_Poke, 4},
    {"buffer_peek", F_BUFFER_Peek, 3},
    {"buffer_seek", F_BUFFER_Seek, 3},
    {"buffer_tell", F_BUFFER_Tell, 1},
    {"buffer_save", F_BUFFER_Save, 2},
    {"buffer_save_ext", F_BUFFER_Save_Ext, 4},
    {"buffer_load", F_BUFFER_Load, 1},
    {"buffer_load_ext", F_BUFFER_Load_Ext, 3},
    {"buffer_load_partial", F_BUFFER_Load_Partial, 5},
    {"buffer_save_async", F_BUFFER_Save_Async, 4},
    {"buffer_load_async", F_BUFFER_Load_Async, 4},
    {"buffer_async_group_begin", F_BUFFER_Async_Group_Begin, 1},
    {"buffer_async_group_end", F_BUFFER_Async_Group_End, 0},
    {"buffer_async_group_option", F_BUFFER_Async_Group_Option, 2},
    {"buffer_copy", F_BUFFER_Copy, 5},
    {"buffer_exists", F_BUFFER_Exists, 1},
    {"buffer_get_type", F_BUFFER_Get_Type, 1},
    {"buffer_get_alignment", F_BUFFER_Get_Alignment, 1},
    {"buffer_fill", F_BUFFER_Fill, 5},
    {"buffer_get_size", F_BUFFER_Get_Size, 1},
    {"buffer_resize", F_BUFFER_Resize, 2},
    {"buffer_md5", F_BUFFER_MD5, 3},
    {"buffer_sha1", F_BUFFER_SHA1, 3},
    {"buffer_crc32", F_BUFFER_CRC32, 3},
    {"buffer_base64_encode", F_BUFFER_Base64_Encode, 3},
    {"buffer_base64_decode", F_BUFFER_Base64_Decode, 1},
    {"buffer_base64_decode_ext", F_BUFFER_Base64_Decode_Ext, 3},
    {"buffer_sizeof", F_BUFFER_Sizeof, 1},
    {"buffer_get_address", F_BUFFER_Get_Address, 1},
    {"buffer_get_surface", F_BUFFER_Get_Surface, 3},
    {"buffer_set_surface", F_BUFFER_Set_Surface, 3},
    {"buffer_set_used_size", F_BUFFER_Set_Used_Size, 2},
    {"buffer_create_from_vertex_buffer", F_BUFFER_Create_From_Vertex_Buffer, 3},
    {"buffer_create_from_vertex_buffer_ext", F_BUFFER_Create_From_Vertex_Buffer_Ext, 5},
    {"buffer_copy_from_vertex_buffer", F_BUFFER_Copy_From_Vertex_Buffer, 5},
    {"buffer_compress", F_BUFFER_Compress, 3},
    {"buffer_decompress", F_BUFFER_Decompress, 1},
};

}  // namespace

void Buffer_Register() {
    // The locks are made before the rows are added, so no handler can be reached through the
    // registry without them.
    Buffer_InitLocks();
    // Each row holds the script name, the handler and the argument count. The largest count is 5,
    // which is also the capacity of BufferArgs: a built-in with more arguments needs kMax raised
    // as well.
    Function_AddRows(kBufferBuiltins);
}
