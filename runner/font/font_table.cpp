/*
 * Holds the program's fonts by index, together with the FreeType library, the SDF drawing state,
 * the default font and the current selection. Loaders build a font elsewhere and append it or put
 * it in a slot; text drawing fetches it through GR_Text_SelectFont. Deleting empties a slot
 * without moving the others, so an index keeps its meaning until the whole table is cleared.
 * Font_InitFreeType has to run before fonts are loaded from files, since it makes the library and
 * also empties the table.
 */
#include "font/font_table.h"

#include <cstdio>
#include <memory>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include "code/console.h"
#include "font/builtin_fonts.h"
#include "font/font.h"
#include "font/font_internal.h"
#include "graphics_api/render_state.h"
#include "graphics_api/shader_table.h"
#include "option/header.h"

namespace {

// fonts and names run in parallel, so whatever grows or clears one must do the same to the other.
// The default font lives outside them and has no index.
struct FontTable {
    std::vector<std::unique_ptr<CFontKW>> fonts;
    std::vector<std::string> names;  // "" for an empty slot
    FT_Library library = nullptr;
    // The spread the library was last known to use; 8 stands until it has been read.
    int32_t spread = 8;
    CShader* sdfShader = nullptr;
    bool sdfActive = false;
    int32_t savedFilters[2] = {};
    std::unique_ptr<CFontKW> defaultFont;
    // -1 selects the default font. The index may outlive its font, so it is checked at use.
    int32_t current = -1;
    bool addAntiAlias = true;
    int32_t pageSize = FONT_TEXTURE_PAGE_SIZE_DEFAULT;
};

FontTable& T() {
    static FontTable table;
    return table;
}

void EmptyTable() {
    T().fonts.clear();
    T().names.clear();
}

}  // namespace

FT_Library Font_Library() {
    return T().library;
}

// Calling it again keeps the library but reads the spread anew and empties the slots. Without a
// library, sprite fonts still work, as they make no use of it.
void Font_InitFreeType() {
    FontTable& t = T();
    if (t.library == nullptr) {
        const FT_Error e = FT_Init_FreeType(&t.library);
        if (e != 0) {
            DebugConsole_Printf("Error while initialising FreeType %d\n", e);
            t.library = nullptr;
        }
    }
    if (t.library != nullptr) {
        FT_Int spread = 0;
        const FT_Error e = FT_Property_Get(t.library, "bsdf", "spread", &spread);
        if (e != 0) {
            DebugConsole_Printf("Couldn't get SDF spread value from FreeType %d\n", e);
        } else {
            t.spread = spread;
        }
    }
    EmptyTable();
}

void Font_Shutdown() {
    // Textures are freed first, while the slots still lead to their fonts. The library stays, and
    // a later Font_InitFreeType reuses it.
    for (auto& f : T().fonts)
        if (f) f->FreeTexture();
    EmptyTable();
    T().defaultFont.reset();
    T().current = -1;
    T().sdfShader = nullptr;
    T().sdfActive = false;
}

int32_t Font_CurrentSDFSpread() {
    return T().spread;
}

CFontKW* Font_ByIndex(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(T().fonts.size())) return nullptr;
    return T().fonts[static_cast<size_t>(index)].get();
}

bool Font_Exists(int32_t index) {
    return Font_ByIndex(index) != nullptr;
}

const char* Font_GetName(int32_t index) {
    // The text belongs to the table: adding, deleting or clearing fonts can invalidate the
    // pointer.
    return Font_Exists(index) ? T().names[static_cast<size_t>(index)].c_str() : "<undefined>";
}

int32_t Font_Find(const char* name) {
    if (name == nullptr) return -1;
    for (size_t i = 0; i < T().fonts.size(); ++i) {
        // Empty slots are passed over, so a search for "" cannot hit a deleted font. Of equal
        // names the lowest index wins.
        if (T().fonts[i] && T().names[i] == name) return static_cast<int32_t>(i);
    }
    return -1;
}

// Counts fonts, not slots: after adding three and deleting the second this gives 2, Font_SlotCount
// gives 3, and the next font gets index 3.
int32_t Font_Count() {
    int32_t n = 0;
    for (const auto& f : T().fonts) n += f ? 1 : 0;
    return n;
}

int32_t Font_AppendNew(std::unique_ptr<CFontKW> font) {
    if (!font->valid) return -1;
    const int32_t index = static_cast<int32_t>(T().fonts.size());
    T().fonts.push_back(std::move(font));
    char name[256];
    std::snprintf(name, sizeof name, "__newfont%d", index);
    T().names.emplace_back(name);
    return index;
}

int32_t Font_SlotCount() {
    return static_cast<int32_t>(T().fonts.size());
}

void Font_ReplaceSlot(int32_t index, std::unique_ptr<CFontKW> font) {
    // The index must already be checked. The old font is destroyed here, so pointers to it from
    // Font_ByIndex end with it.
    T().fonts[static_cast<size_t>(index)] = std::move(font);
}

void Font_ClearSlots() {
    EmptyTable();
}

void Font_AddSlot(std::unique_ptr<CFontKW> font, const char* name) {
    T().fonts.push_back(std::move(font));
    T().names.emplace_back(name != nullptr ? name : "");
}

int32_t Font_Add(const char* file, float size, bool bold, bool italic, int32_t first, int32_t last) {
    auto font = std::make_unique<CFontKW>();
    font->name = file != nullptr ? file : "";
    // A huge size would ask for cells no texture can hold: clamp it (and refuse nonsense).
    font->size = size > FONT_MOST_POINTS ? FONT_MOST_POINTS : size;
    font->bold = bold;
    font->italic = italic;
    // A request for 32 to 1000 becomes 32 to 255. For a font file this range limits the kerning
    // pairs, not which characters get a glyph.
    font->first = first < 0 ? 0 : first;
    font->last = last > 255 ? 255 : last;
    font->antiAlias = T().addAntiAlias ? 3 : 0;
    Font_LoadFreeTypeFile(*font, file);
    // A failed load shows only in the valid flag, which Font_AppendNew turns into -1.
    return Font_AppendNew(std::move(font));
}

bool Font_Delete(int32_t index) {
    if (!Font_Exists(index)) return false;
    // If this was the current font, the selection is left alone and GR_Text_SelectFont falls back
    // to the default.
    T().fonts[static_cast<size_t>(index)].reset();
    T().names[static_cast<size_t>(index)].clear();
    return true;
}

void Font_InitSDFShader() {
    const int32_t index = Shader_Find("__qb_sdf_shader");
    if (index != -1) T().sdfShader = Shader_Get(index);
}

void Font_BeginSDF(CFontKW& font) {
    FontTable& t = T();
    // The spread is a setting of the whole library, not of a face, so it is switched whenever a
    // font with another value comes up. After a failure the remembered value stays, and the next
    // call tries again.
    if (font.HasGlyphCache() && font.sdfSpread != t.spread && t.library != nullptr) {
        FT_Int spread = font.sdfSpread;
        if (FT_Property_Set(t.library, "bsdf", "spread", &spread) != 0) {
            DebugConsole_Printf("Could not set spread value of %d for SDF rendering of font %s\n",
                                font.sdfSpread, font.name.empty() ? "unknown" : font.name.c_str());
        } else {
            t.spread = font.sdfSpread;
        }
    }
    // A shader already applied is left in place, and a second call before Font_EndSDF must not
    // save the changed filters over the original ones.
    if (Shader_Applied() != nullptr || t.sdfShader == nullptr || t.sdfActive) return;
    Shader_Request(t.sdfShader);
    Shader_Apply();
    const int32_t stage = t.sdfShader->baseTexture < 0 ? 0 : t.sdfShader->baseTexture;
    RenderStateCache& cache = RenderState_Cache();
    t.savedFilters[0] = RenderStateCache::GetSamplerState(cache, stage, 0);
    t.savedFilters[1] = RenderStateCache::GetSamplerState(cache, stage, 1);
    RenderStateCache::SetSamplerState(cache, stage, 0, 1);
    RenderStateCache::SetSamplerState(cache, stage, 1, 1);
    t.sdfActive = true;
}

void Font_EndSDF() {
    FontTable& t = T();
    // Undoes only what Font_BeginSDF applied; otherwise it does nothing. The library's spread is
    // not put back.
    if (!t.sdfActive) return;
    Shader_Request(nullptr);
    Shader_Apply();
    const int32_t stage = t.sdfShader->baseTexture < 0 ? 0 : t.sdfShader->baseTexture;
    RenderStateCache::SetSamplerState(RenderState_Cache(), stage, 0, t.savedFilters[0]);
    RenderStateCache::SetSamplerState(RenderState_Cache(), stage, 1, t.savedFilters[1]);
    t.sdfActive = false;
}

void Font_InitDefault() {
    if (T().defaultFont) return;
    T().defaultFont = Header_IsNewerRuntime() ? BuiltinFont_Make() : DebugFont_Make();
}

CFontKW* Font_Default() {
    return T().defaultFont.get();
}

void Font_SetCurrent(int32_t index) {
    if (Font_Exists(index)) {
        T().current = index;
        return;
    }
    Font_InitDefault();
    T().current = -1;
}

int32_t Font_GetCurrent() {
    return T().current;
}

void Font_ForgetCurrent() {
    T().current = -1;
}

CFontKW* GR_Text_SelectFont() {
    // Checked again here because the font may have been deleted since it was selected.
    if (Font_Exists(T().current)) return Font_ByIndex(T().current);
    Font_InitDefault();
    return T().defaultFont.get();
}

void Font_SetAddAntiAlias(bool on) {
    T().addAntiAlias = on;
}
bool Font_GetAddAntiAlias() {
    return T().addAntiAlias;
}
void Font_SetTexturePageSize(int32_t size) {
    // Read when a face is loaded, which limits it to 1 to 16384; fonts already loaded keep their
    // texture.
    T().pageSize = size;
}
int32_t Font_GetTexturePageSize() {
    return T().pageSize;
}
