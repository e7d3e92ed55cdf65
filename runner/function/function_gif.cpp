// The GIF built-ins: argument checks, messages and results around the GIF writer.
#include "function/function_gif.h"

#include <string>

#include "buffer/buffer.h"
#include "buffer/buffer_surface.h"
#include "buffer/buffer_table.h"
#include "code/argument_check.h"
#include "code/console.h"
#include "code/script_error.h"
#include "code/value.h"
#include "graphics/surface.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/gr_texture.h"
#include "io/gif_writer.h"
#include "sprite/texture_table.h"

// The GIF id argument, or -1 when none is given.
static int32_t GifArg(int argc, RValue* args) {
    // The null and count tests come first, because the conversion reads args[0].
    return args != nullptr && argc >= 1 ? Arg_GetInt32(args, 0) : -1;
}

// Finishes gif for gif_save and gif_save_buffer (name names the built-in in messages):
// the buffer holding the written GIF, or -1 after the failure has been reported.
static int32_t FinishGif(const char* name, int32_t gif) {
    int32_t buffer = -1;
    std::string detail;
    // Every result but Written leads to -1, so callers have to test only the returned index. An
    // unknown id stays silent, while a failure the script can act on gets a message.
    switch (GifWriter_Finish(gif, &buffer, &detail)) {
        case GifFinishResult::Written:
            return buffer;
        case GifFinishResult::NoGif:
            return -1;
        case GifFinishResult::NoFrames:
            // Nothing is lost: the GIF stays open for frames to be added.
            Runtime_Error("%s: gif %d has no frames", name, gif);
            return -1;
        case GifFinishResult::BufferDeleted:
            Runtime_Error("%s: the buffer of gif %d was deleted before the gif was written", name, gif);
            return -1;
        // A failed write is only logged, with the writer's own detail text, where the two cases
        // above raise a script error.
        case GifFinishResult::WriteFailed:
            DebugConsole_Printf("%s: gif %d could not be written: %s\n", name, gif, detail.c_str());
            return -1;
    }
    // The switch covers the named results; this line answers for a value outside them, so that
    // each path returns something.
    return -1;
}

void Gif_AddSurfacePixels(RValue* result, int32_t gif, const uint32_t* pixels, int32_t surfaceWidth,
                          int32_t surfaceHeight, int argc, RValue* args) {
    // Failure is the answer from the start, and only the Added case replaces it with 0, so the
    // other cases can simply return.
    Value_SetReal(result, -1);
    if (args == nullptr || argc < 3) return;
    const int32_t delay = Arg_GetInt32(args, 2);
    // The corner counts only as a pair: with four arguments the lone x is ignored and the frame
    // goes to 0, 0.
    const int32_t x = argc >= 5 ? Arg_GetInt32(args, 3) : 0;
    const int32_t y = argc >= 5 ? Arg_GetInt32(args, 4) : 0;
    // Without a sixth argument the writer is given quality 2.
    const int32_t quality = argc >= 6 ? Arg_GetInt32(args, 5) : 2;
    switch (GifWriter_AddFrame(gif, pixels, surfaceWidth, surfaceHeight, x, y, delay, quality)) {
        case GifAddResult::Added:
            Value_SetReal(result, 0);
            return;
        case GifAddResult::TooSmall:
            Runtime_Error("Gif too small");
            return;
        case GifAddResult::TooLarge:
            DebugConsole_Printf("gif_add_surface - gif %d cannot hold more frames (%lld bytes at most)\n",
                                gif, static_cast<long long>(GIF_MAX_STORED_BYTES));
            return;
        // These two end with -1 and no message.
        case GifAddResult::NoGif:
        case GifAddResult::BadPixels:
            return;
    }
}

void F_GifAddSurface(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    Value_SetReal(result, -1);
    if (args == nullptr || argc < 3) return;
    const int32_t gif = Arg_GetInt32(args, 0);
    const int32_t surface = Arg_GetInt32(args, 1);
    // Both ids are tested before the read-back, so an unknown GIF or surface costs no copy and
    // ends quietly with -1.
    if (!GifWriter_Exists(gif) || !BufferSurface_Exists(surface)) return;
    const int32_t format = GR_Surface_Get_Format(surface);
    // The pixels are handed on as 32-bit values with red in the low byte, so a surface in another
    // format would be misread and is refused with a logged message.
    if (format != SURFACE_RGBA8UNORM) {
        DebugConsole_Printf("gif_add_surface - can't add surface with format %s, must be %s\n",
                            GR_Surface_Format_Name(format), GR_Surface_Format_Name(SURFACE_RGBA8UNORM));
        return;
    }
    const int32_t width = GR_Surface_Get_Width(surface), height = GR_Surface_Get_Height(surface);
    const DeviceTexture* texture = Texture_GetDeviceTexture(GR_Surface_Get_Texture(surface));
    // The unique_ptr owns the copied pixels until the handler returns, so the pointer passed on
    // below is valid only during that call.
    std::unique_ptr<uint8_t[]> pixels = GR_Texture_ReadRect(texture, 0, 0, width, height);
    if (pixels == nullptr) return;
    Gif_AddSurfacePixels(result, gif, reinterpret_cast<const uint32_t*>(pixels.get()), width, height, argc,
                         args);
}

void F_GifSave(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    Value_SetReal(result, -1);
    const int32_t gif = GifArg(argc, args);
    // With the file name missing, the call ends before the GIF is finished, and the GIF stays
    // open.
    if (!GifWriter_Exists(gif) || argc < 2) return;
    // The file name is read before the GIF is finished: a bad argument must not lose it.
    const std::string file = Arg_GetString(args, 1);
    const int32_t index = FinishGif("gif_save", gif);
    // FinishGif has reported its own failures by now, so a null buffer needs no second message.
    IBuffer* buffer = Buffer_Get(index);
    if (buffer == nullptr) return;
    const bool saved = buffer->Save(file.c_str(), 0, -1);
    // The buffer is dropped before saved is looked at, so a failed save does not leave it behind;
    // the script never learns its index. One that still has users is kept.
    if (buffer->users == 0) Buffer_Free(index);
    if (!saved) {
        DebugConsole_Printf("gif_save: could not write the file \"%s\"\n", file.c_str());
        return;
    }
    Value_SetReal(result, 0);
}

void F_GifSaveBuffer(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    Value_SetReal(result, -1);
    const int32_t gif = GifArg(argc, args);
    if (!GifWriter_Exists(gif)) return;
    // Unlike gif_save, nothing is freed here: the index goes to the script, and the buffer lives
    // on for it. A failed finish gives the script -1.
    Value_SetReal(result, FinishGif("gif_save_buffer", gif));
}

void F_GifOpen(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    Value_SetReal(result, -1);
    if (args == nullptr || argc < 2) {
        Runtime_Error("gif_open: must specify dimensions for gif");
        return;
    }
    const int32_t width = Arg_GetInt32(args, 0);
    const int32_t height = Arg_GetInt32(args, 1);
    // The background is turned into a one-byte palette index before opening; left out, it is index
    // 0.
    const uint8_t background = argc >= 3 ? GifWriter_CubeIndex(Arg_GetUInt32(args, 2)) : 0;
    std::string error;
    const int32_t gif = GifWriter_Open(width, height, background, &error);
    // A negative id means that opening failed, and error then holds the text to raise.
    if (gif < 0) {
        Runtime_ErrorText(error.c_str());
        return;
    }
    Value_SetReal(result, gif);
}
