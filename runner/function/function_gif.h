// The GIF built-ins of the "Misc.." group (registered only under the newer runtime):
// gif_open, gif_add_surface, gif_save and gif_save_buffer over the GIF writer
// (io/gif_writer.h). Main thread only.
#pragma once

#include <cstdint>

struct QBObjectBase;
struct RValue;

// The part of gif_add_surface that follows reading the surface back: adds the surface's
// pixels (surfaceWidth x surfaceHeight, red in the low byte) as the next frame of gif,
// taking the delay (argument 2), the corner x, y (arguments 3 and 4, read only with at
// least five arguments) and the quality (argument 5, read only with six) from args.
// result := 0 when added, -1 otherwise; a quantised frame under 503 pixels raises
// "Gif too small".
void Gif_AddSurfacePixels(RValue* result, int32_t gif, const uint32_t* pixels, int32_t surfaceWidth,
                          int32_t surfaceHeight, int argc, RValue* args);

// ---- Built-in handlers (the misc registrar adds them in its order) ------------------------
void F_GifAddSurface(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_GifSave(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_GifSaveBuffer(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_GifOpen(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
