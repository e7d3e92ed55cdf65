// What the buffer built-ins share (not for use outside runner/buffer): their argument list
// with missing arguments read as undefined, so a short call never reads past the caller's
// array, and the handlers of buffer_builtins_io.cpp.
#pragma once

#include <cstdint>

#include "code/object.h"
#include "code/value.h"

class BufferArgs {
public:
    BufferArgs(int argc, const RValue* args) {
        for (int i = 0; i < kMax; ++i) {
            if (args != nullptr && i < argc)
                values_[i] = args[i];
            else
                InitUndefined(&values_[i]);
        }
    }
    // The argument array (values are borrowed, never released here).
    const RValue* Get() const { return values_; }

private:
    static constexpr int kMax = 5;
    static void InitUndefined(RValue* v) {
        v->i64 = 0;
        v->flags = 0;
        v->kind = VALUE_UNDEFINED;
    }
    RValue values_[kMax];
};

// The handlers of the files, encodings, digests, asynchronous, surface, vertex-buffer and
// compression built-ins (buffer_builtins_io.cpp); Buffer_Register lists them in order.
#define BUFFER_IO_HANDLER(name) \
    void name(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args)
BUFFER_IO_HANDLER(F_BUFFER_Save);
BUFFER_IO_HANDLER(F_BUFFER_Save_Ext);
BUFFER_IO_HANDLER(F_BUFFER_Load);
BUFFER_IO_HANDLER(F_BUFFER_Load_Ext);
BUFFER_IO_HANDLER(F_BUFFER_Load_Partial);
BUFFER_IO_HANDLER(F_BUFFER_Save_Async);
BUFFER_IO_HANDLER(F_BUFFER_Load_Async);
BUFFER_IO_HANDLER(F_BUFFER_Async_Group_Begin);
BUFFER_IO_HANDLER(F_BUFFER_Async_Group_End);
BUFFER_IO_HANDLER(F_BUFFER_Async_Group_Option);
BUFFER_IO_HANDLER(F_BUFFER_MD5);
BUFFER_IO_HANDLER(F_BUFFER_SHA1);
BUFFER_IO_HANDLER(F_BUFFER_CRC32);
BUFFER_IO_HANDLER(F_BUFFER_Base64_Encode);
BUFFER_IO_HANDLER(F_BUFFER_Base64_Decode);
BUFFER_IO_HANDLER(F_BUFFER_Base64_Decode_Ext);
BUFFER_IO_HANDLER(F_BUFFER_Get_Surface);
BUFFER_IO_HANDLER(F_BUFFER_Set_Surface);
BUFFER_IO_HANDLER(F_BUFFER_Create_From_Vertex_Buffer);
BUFFER_IO_HANDLER(F_BUFFER_Create_From_Vertex_Buffer_Ext);
BUFFER_IO_HANDLER(F_BUFFER_Copy_From_Vertex_Buffer);
BUFFER_IO_HANDLER(F_BUFFER_Compress);
BUFFER_IO_HANDLER(F_BUFFER_Decompress);
#undef BUFFER_IO_HANDLER
