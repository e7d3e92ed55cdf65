// The font table: every font text can be drawn with, addressed by its index (asset fonts
// from the FONT chunk, then fonts added at run time; slots are never reused), the default
// font used when no valid font is current, the current font, the FreeType library with
// the SDF "spread" of its "bsdf" module, and the switch to the SDF shader around SDF text.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "script/image_reader.h"

class CFontKW;

// font_texture_page_size: the starting edge of a file font's glyph-cache texture.
constexpr int32_t FONT_TEXTURE_PAGE_SIZE_DEFAULT = 1024;
// font_add sizes are clamped to this many points (a cell of a larger glyph would not fit
// any texture the device makes).
constexpr float FONT_MOST_POINTS = 1000.0f;

// The FONT reader (the loader's reader form); false with *error for a damaged chunk. The
// header's format version picks the entry layout.
bool Font_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error);
// The same with the format version given.
bool Font_LoadVersion(ImageSpan image, size_t payloadOffset, size_t payloadSize, int32_t formatVersion,
                      std::string* error);

CFontKW* Font_ByIndex(int32_t index);
bool Font_Exists(int32_t index);
// The slot's name, or "<undefined>".
const char* Font_GetName(int32_t index);
int32_t Font_Find(const char* name);
// Fonts present (non-null slots).
int32_t Font_Count();
// A font rasterised from a font file (save area, bundle, then the system font folders):
// its index, or -1.
int32_t Font_Add(const char* file, float size, bool bold, bool italic, int32_t first, int32_t last);
bool Font_Delete(int32_t index);

// Start-up: makes the FreeType library, reads the SDF spread, empties the table.
void Font_InitFreeType();
// Shutdown: every font's texture released, the table emptied, the default font destroyed.
void Font_Shutdown();
// The SDF spread last read from or given to FreeType.
int32_t Font_CurrentSDFSpread();
// Looks the SDF shader up (after all chunks are read).
void Font_InitSDFShader();
// Brackets the drawing of an SDF font's glyphs.
void Font_BeginSDF(CFontKW& font);
void Font_EndSDF();
// Builds the default font when there is none (the "builtin" one with the newer-runtime
// flag, the "debug" one otherwise).
void Font_InitDefault();
CFontKW* Font_Default();
// Selects the current font (-1, or an index without font, selects the default font).
void Font_SetCurrent(int32_t index);
int32_t Font_GetCurrent();
// The current font becomes -1 without building the default font (game end).
void Font_ForgetCurrent();
// The font text drawing and measuring use now.
CFontKW* GR_Text_SelectFont();

// font_add's anti-aliasing switch and font_texture_page_size.
void Font_SetAddAntiAlias(bool on);
bool Font_GetAddAntiAlias();
void Font_SetTexturePageSize(int32_t size);
int32_t Font_GetTexturePageSize();

// Builds a file font from bytes (the file constructor after the file was found): valid or
// not, with the failure logged. For Font_Add and tests.
void Font_LoadFreeTypeBytes(CFontKW& font, const uint8_t* data, size_t size);
