// The buffer built-ins that reach files, encodings, digests, asynchronous groups,
// surfaces, vertex buffers and zlib.
#include "buffer/buffer_async.h"
#include "buffer/buffer_builtins_internal.h"
#include "buffer/buffer_surface.h"
#include "buffer/buffer_table.h"
#include "code/argument_check.h"
#include "code/console.h"
#include "code/script_error.h"

namespace {

// Raises the error itself, so the handlers below just stop on null.
IBuffer* BufferArg(const RValue* a, int i) {
    return Buffer_GetOrError(Arg_GetInt32(a, i));
}

// A new buffer of the source's type and alignment over a compressed or inflated block.
void CreateOver(RValue* result, const IBuffer* source, BufferBlock block, int32_t length) {
    // With no block the result is not touched; both callers have set it to -1 before they get
    // here.
    if (block == nullptr) return;
    // release() gives the block up, so from this call on the new buffer has charge of the memory
    // and nothing here may free it.
    Value_SetReal(result, Buffer_CreateFromMemory(block.release(), length, true,
                                                  static_cast<int32_t>(source->type), source->alignment));
}

// The surface checks of buffer_get_surface and buffer_set_surface: the buffer, or null
// after the error.
IBuffer* SurfaceTarget(const RValue* a) {
    // The buffer is checked before the surface, so a call with both wrong reports only the buffer.
    IBuffer* buffer = BufferArg(a, 0);
    if (buffer == nullptr) return nullptr;
    const int32_t surface = Arg_GetInt32(a, 1);
    if (!BufferSurface_Exists(surface)) {
        Runtime_Error("surface does not exist %d", surface);
        return nullptr;
    }
    return buffer;
}

}  // namespace

// The result is 0 whether or not the buffer exists. The offset and size are fixed at 0 and -1,
// where buffer_save_ext takes both from the script.
void F_BUFFER_Save(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const BufferArgs in(argc, args);
    const RValue* a = in.Get();
    Value_SetReal(result, 0);
    IBuffer* buffer = BufferArg(a, 0);
    if (buffer != nullptr) buffer->Save(Arg_GetString(a, 1), 0, -1);
}

void F_BUFFER_Save_Ext(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const BufferArgs in(argc, args);
    const RValue* a = in.Get();
    IBuffer* buffer = BufferArg(a, 0);
    if (buffer != nullptr) buffer->Save(Arg_GetString(a, 1), Arg_GetInt32(a, 2), Arg_GetInt32(a, 3));
}

void F_BUFFER_Load(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const BufferArgs in(argc, args);
    const char* name = Arg_GetString(in.Get(), 0);
    // The buffer is filled before it enters the table. If loading fails, the unique_ptr destroys
    // it and no index has been used up.
    std::unique_ptr<IBuffer> buffer = Buffer_MakeEmpty();
    // A failed load is not a script error: it prints to the console and returns -1, which the
    // script has to test for.
    if (!buffer->Load(name, 0, -1, 0)) {
        OutputConsole_Printf("ERROR!!! :: Failed to open file: %s for buffer_load()\n", name);
        Value_SetReal(result, -1);
        return;
    }
    // The table takes ownership here, and the script gets the index it assigned.
    Value_SetReal(result, Buffer_Adopt(std::move(buffer)));
}

// Loads into an existing buffer. The script's third argument goes last, with 0 and -1 fixed in the
// places where buffer_load_partial passes its own third and fourth arguments.
void F_BUFFER_Load_Ext(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const BufferArgs in(argc, args);
    const RValue* a = in.Get();
    IBuffer* buffer = BufferArg(a, 0);
    if (buffer != nullptr) buffer->Load(Arg_GetString(a, 1), 0, -1, Arg_GetInt32(a, 2));
}

void F_BUFFER_Load_Partial(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const BufferArgs in(argc, args);
    const RValue* a = in.Get();
    IBuffer* buffer = BufferArg(a, 0);
    if (buffer != nullptr)
        buffer->Load(Arg_GetString(a, 1), Arg_GetInt32(a, 2), Arg_GetInt32(a, 3), Arg_GetInt32(a, 4));
}

// The index is not looked up here; it is handed on as a number, and the result is whatever
// BufferAsync_Save returns. The load below follows the same pattern.
void F_BUFFER_Save_Async(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const BufferArgs in(argc, args);
    const RValue* a = in.Get();
    Value_SetReal(result, -1);
    const int32_t index = Arg_GetInt32(a, 0);
    const char* name = Arg_GetString(a, 1);
    Value_SetReal(result, BufferAsync_Save(index, name, Arg_GetInt32(a, 2), Arg_GetInt32(a, 3)));
}

void F_BUFFER_Load_Async(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const BufferArgs in(argc, args);
    const RValue* a = in.Get();
    Value_SetReal(result, -1);
    const int32_t index = Arg_GetInt32(a, 0);
    const char* name = Arg_GetString(a, 1);
    Value_SetReal(result, BufferAsync_Load(index, name, Arg_GetInt32(a, 2), Arg_GetInt32(a, 3)));
}

void F_BUFFER_Async_Group_Begin(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const BufferArgs in(argc, args);
    BufferAsync_GroupBegin(Arg_GetString(in.Get(), 0));
}

// Takes no arguments, so it builds no BufferArgs.
void F_BUFFER_Async_Group_End(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    Value_SetReal(result, -1);
    Value_SetReal(result, BufferAsync_GroupEnd());
}

void F_BUFFER_Async_Group_Option(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const BufferArgs in(argc, args);
    const RValue* a = in.Get();
    // The option's value is passed on unconverted, so its kind is still visible to
    // BufferAsync_GroupOption; if the script left it out, it is undefined.
    Value_SetReal(result, BufferAsync_GroupOption(Arg_GetString(a, 0), &a[1]));
}

void F_BUFFER_MD5(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const BufferArgs in(argc, args);
    const RValue* a = in.Get();
    IBuffer* buffer = BufferArg(a, 0);
    // MD5 writes the text into result itself. With a bad index, or a buffer of size 0, the result
    // stays as it was.
    if (buffer != nullptr) buffer->MD5(result, Arg_GetInt32(a, 1), Arg_GetInt32(a, 2));
}

void F_BUFFER_SHA1(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const BufferArgs in(argc, args);
    const RValue* a = in.Get();
    IBuffer* buffer = BufferArg(a, 0);
    if (buffer != nullptr) buffer->SHA1(result, Arg_GetInt32(a, 1), Arg_GetInt32(a, 2));
}

void F_BUFFER_CRC32(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const BufferArgs in(argc, args);
    const RValue* a = in.Get();
    IBuffer* buffer = BufferArg(a, 0);
    // The result is the CRC register without the final complement, so it is the bitwise complement
    // of what zlib's crc32 gives for the same bytes. An empty range gives 4294967295. Each 32-bit
    // value fits a real exactly.
    if (buffer != nullptr) buffer->CRC32(result, Arg_GetInt32(a, 1), Arg_GetInt32(a, 2));
}

void F_BUFFER_Base64_Encode(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const BufferArgs in(argc, args);
    const RValue* a = in.Get();
    IBuffer* buffer = BufferArg(a, 0);
    // The text has 4 characters for every 3 bytes begun, so 10 bytes give 16 characters.
    if (buffer != nullptr) buffer->Base64Encode(result, Arg_GetInt32(a, 1), Arg_GetInt32(a, 2));
}

void F_BUFFER_Base64_Decode(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const BufferArgs in(argc, args);
    Value_SetReal(result, -1);
    std::unique_ptr<IBuffer> buffer = Buffer_MakeEmpty();
    // As in buffer_load, the buffer joins the table only on success. Text that decodes to no bytes
    // leaves -1 as the result, and the buffer is destroyed.
    if (buffer->Base64Decode(Arg_GetString(in.Get(), 0), 0, -1))
        Value_SetReal(result, Buffer_Adopt(std::move(buffer)));
}

void F_BUFFER_Base64_Decode_Ext(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const BufferArgs in(argc, args);
    const RValue* a = in.Get();
    IBuffer* buffer = BufferArg(a, 0);
    // The -1 asks for all the decoded bytes. A negative offset counts as 0, and a destination that
    // neither grows nor wraps takes only what fits before its end.
    if (buffer != nullptr) buffer->Base64Decode(Arg_GetString(a, 1), Arg_GetInt32(a, 2), -1);
}

void F_BUFFER_Get_Surface(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const BufferArgs in(argc, args);
    const RValue* a = in.Get();
    IBuffer* buffer = SurfaceTarget(a);
    if (buffer == nullptr) return;
    // GetSurface is given no offset, so the position has to be set first. The script's own
    // position in the buffer is lost by this; buffer_set_surface passes its offset directly and
    // needs no seek.
    buffer->Seek(0, Arg_GetInt32(a, 2));
    buffer->GetSurface(Arg_GetInt32(a, 1));
}

void F_BUFFER_Set_Surface(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const BufferArgs in(argc, args);
    const RValue* a = in.Get();
    IBuffer* buffer = SurfaceTarget(a);
    if (buffer != nullptr) buffer->SetSurface(Arg_GetInt32(a, 1), Arg_GetInt32(a, 2));
}

void F_BUFFER_Compress(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const BufferArgs in(argc, args);
    const RValue* a = in.Get();
    Value_SetReal(result, -1);
    // Buffer_Get is used in place of BufferArg so that the error can name the built-in.
    IBuffer* buffer = Buffer_Get(Arg_GetInt32(a, 0));
    if (buffer == nullptr) return Runtime_Error("Error in buffer_compress(): Illegal Buffer Index");
    int32_t length = 0;
    BufferBlock block = buffer->Compress(Arg_GetInt32(a, 1), Arg_GetInt32(a, 2), &length);
    // The block is moved because it owns its memory. The source is still needed here, for the new
    // buffer's type and alignment.
    CreateOver(result, buffer, std::move(block), length);
}

void F_BUFFER_Decompress(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const BufferArgs in(argc, args);
    Value_SetReal(result, -1);
    IBuffer* buffer = Buffer_Get(Arg_GetInt32(in.Get(), 0));
    if (buffer == nullptr) return Runtime_Error("Error in buffer_decompress(): Illegal Buffer Index");
    int32_t length = 0;
    BufferBlock block = buffer->Decompress(&length);
    // The new buffer takes its type and alignment from the compressed one, whatever the data had
    // before it was compressed. If Decompress gives no block, the result stays -1.
    CreateOver(result, buffer, std::move(block), length);
}
