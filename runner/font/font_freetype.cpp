// Fonts from font files: the file is found (save area, game bundle, system font folders),
// its face opened through FreeType, and a glyph record made for every character below
// 65,536 with kerning pairs inside the font's range; each glyph's metrics are read at its
// first lookup (GlyphCache::ReadMetrics), and images come later, cell by cell.
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "code/console.h"
#include "code/script_error.h"
#include "font/font.h"
#include "font/font_internal.h"
#include "font/font_table.h"
#include "font/font_texture.h"
#include "font/glyph_cache.h"
#include "graphics_api/device_texture.h"
#include "support/load_save.h"

namespace {

// The font folders of the system: the shared ones and the user's.
std::vector<std::filesystem::path> FontFolders() {
    std::vector<std::filesystem::path> out{"/usr/share/fonts"};
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (data != nullptr && data[0] != '\0') {
        out.emplace_back(std::filesystem::path(data) / "fonts");
    } else if (home != nullptr && home[0] != '\0') {
        out.emplace_back(std::filesystem::path(home) / ".local/share/fonts");
    }
    return out;
}

// A file called name (case-insensitively) under the font folders; empty when none.
std::filesystem::path FindSystemFont(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return {};
    for (const auto& folder : FontFolders()) {
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_regular_file(ec) && strcasecmp(it->path().filename().c_str(), name.c_str()) == 0) {
                return it->path();
            }
        }
    }
    return {};
}

// The file's bytes from the save area, the bundle, then the system fonts ("name", then
// "name.ttf"), kept in cache for the face's life; false when none has it. The places are
// probed quietly: a name the sandbox refuses is a missing font, reported once by the caller.
// A font file is hundreds of kilobytes of which a face reads a few tables and the glyphs
// drawn, so the bundle's and the system's are mapped (read where the system maps nothing):
// the game can write only into its save area, whose files are read, as the game may rewrite
// them while the face reads them. With the sandbox off a script can write anywhere, so then
// every font file is read.
bool ReadFontFile(const char* file, GlyphCache& cache, const uint8_t** bytes, size_t* size) {
    const bool map = !LoadSave_IsSandboxOff();
    int32_t read = 0;
    if (LoadSave_SaveFileExistsQuiet(file)) {
        cache.faceFile = LoadSave_ReadSaveFile(file, &read);
    } else if (LoadSave_FileExists(file)) {
        if (map) cache.faceMapping = LoadSave_MapBundleFile(file);
        if (!cache.faceMapping) cache.faceFile = LoadSave_ReadBundleFile(file, &read);
    } else {
        std::filesystem::path path = FindSystemFont(file);
        if (path.empty()) path = FindSystemFont(std::string(file) + ".ttf");
        if (!path.empty()) {
            if (map) cache.faceMapping = LoadSave_MapWholeFile(path.c_str());
            if (!cache.faceMapping) cache.faceFile = LoadSave_ReadWholeFile(path.c_str(), &read);
        }
    }
    if (cache.faceMapping) {
        *bytes = cache.faceMapping.data();
        *size = cache.faceMapping.size();
        return true;
    }
    if (cache.faceFile == nullptr || read < 0) return false;
    *bytes = reinterpret_cast<const uint8_t*>(cache.faceFile.get());
    *size = static_cast<size_t>(read);
    return true;
}

void Invalid(CFontKW& font) {
    font.valid = false;
}

using FaceCodes = std::vector<std::pair<FT_ULong, FT_UInt>>;  // character and face glyph, ascending

bool InRange(const CFontKW& font, FT_ULong c) {
    return static_cast<int64_t>(c) >= font.first && static_cast<int64_t>(c) <= font.last;
}

// The codes inside the font's range, the only ones kerning pairs are kept for.
FaceCodes CodesInRange(const CFontKW& font, const FaceCodes& codes) {
    FaceCodes out;
    for (const auto& code : codes)
        if (InRange(font, code.first)) out.push_back(code);
    return out;
}

// The kerning pairs of c against every face code in the font's range (inRange), ascending.
std::vector<FontKerning> Kerning(const CFontKW& font, FT_Face face, FT_ULong c, const FaceCodes& inRange) {
    std::vector<FontKerning> pairs;
    if (!FT_HAS_KERNING(face) || !InRange(font, c)) return pairs;
    const FT_UInt right = FT_Get_Char_Index(face, c);
    for (const auto& [c2, left] : inRange) {
        FT_Vector k{};
        if (FT_Get_Kerning(face, left, right, FT_KERNING_DEFAULT, &k) == 0 && k.x != 0) {
            pairs.push_back({static_cast<int16_t>(c2), static_cast<int16_t>(Font_Ceil26(k.x))});
        }
    }
    return pairs;
}

// The glyph table in character order: a record per code, with its kerning pairs and its
// metrics still to read, and the space record before the face's own glyph for 32. The
// charmap walk gives ascending codes (each one follows the last), so the table needs no
// sort; codes out of order would be sorted first.
void AddGlyphRecords(CFontKW& font, GlyphCache& cache, FaceCodes& codes, FontGlyph space) {
    const auto byCharacter = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!std::is_sorted(codes.begin(), codes.end(), byCharacter))
        std::stable_sort(codes.begin(), codes.end(), byCharacter);
    const FaceCodes inRange = CodesInRange(font, codes);
    const auto spaceAt = std::lower_bound(codes.begin(), codes.end(), FT_ULong{32},
                                          [](const auto& code, FT_ULong c) { return code.first < c; });
    font.glyphs.reserve(codes.size() + 1);
    cache.unread.reserve(codes.size() + 1);
    for (auto it = codes.begin(); it != codes.end(); ++it) {
        if (it == spaceAt) {
            font.glyphs.push_back(std::move(space));
            cache.unread.push_back(0);  // read already
        }
        FontGlyph g;
        g.character = static_cast<uint16_t>(it->first);
        g.x = g.y = -1;
        g.kerning = Kerning(font, cache.face, it->first, inRange);
        font.glyphs.push_back(std::move(g));
        cache.unread.push_back(it->second);
    }
    if (spaceAt == codes.end()) {
        font.glyphs.push_back(std::move(space));
        cache.unread.push_back(0);
    }
}

// Builds the font from the size bytes at data, which the cache owns already (the face reads
// them for its whole life).
void LoadFace(CFontKW& font, std::unique_ptr<GlyphCache> cache, const uint8_t* data, size_t size) {
    FT_Library library = Font_Library();
    FT_Error e = library == nullptr
                     ? FT_Err_Invalid_Library_Handle
                     : FT_New_Memory_Face(library, data, static_cast<FT_Long>(size), 0, &cache->face);
    if (e != 0) {
        cache->face = nullptr;
        DebugConsole_Printf("FreeType :: error = %08x(%d) :: Unable to open font file %s\n", e, e,
                            font.name.c_str());
        return Invalid(font);
    }
    FT_Face face = cache->face;
    // A size of 0 or less, or beyond the largest, would make no sensible cells.
    const float points = std::clamp(font.size, 1.0f, FONT_MOST_POINTS);
    if ((e = FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(points * 64.0f), 96, 96)) != 0) {
        DebugConsole_Printf("FreeType :: error = %08x(%d) :: Unable to set font pixel size\n", e, e);
        return Invalid(font);
    }
    if ((e = FT_Select_Charmap(face, FT_ENCODING_UNICODE)) != 0) {
        DebugConsole_Printf("FreeType :: error = %08x(%d) :: Unable to select unicode font character map\n",
                            e, e);
        return Invalid(font);
    }
    FaceCodes codes;  // below 65,536
    // A face maps about one code per glyph: reserved at that, the list of thousands of codes
    // is not regrown a dozen times, each growth leaving its old block behind in the heap.
    codes.reserve(static_cast<size_t>(std::max<FT_Long>(face->num_glyphs, 0)));
    int32_t enumerated = 0;
    FT_UInt index = 0;
    for (FT_ULong c = FT_Get_First_Char(face, &index); index != 0; c = FT_Get_Next_Char(face, c, &index)) {
        ++enumerated;
        if (c < 65536) codes.emplace_back(c, index);
    }
    FontGlyph space;
    space.character = 32;
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, 32), FT_LOAD_DEFAULT) == 0) {
        space.shift = static_cast<int16_t>(Font_Ceil26(face->glyph->advance.x));
    }
    const FT_Size_Metrics& m = face->size->metrics;
    AddGlyphRecords(font, *cache, codes, std::move(space));
    font.lineHeight = Font_Ceil26(m.height);
    // The cache texture: halved while it would hold more than four cells per character.
    const int64_t rowH = Font_Ceil26(m.height) + 4, colW = Font_Ceil26(m.max_advance) + 4;
    int32_t s = std::clamp(Font_GetTexturePageSize(), 1, 16384);
    while (s > 1 && rowH > 0 && colW > 0 && int64_t{s} * s / (rowH * colW) > 4 * (int64_t{enumerated} + 1))
        s /= 2;
    cache->spread = font.sdfSpread;
    cache->textureWidth = cache->textureHeight = s;
    // White, fully transparent where no glyph is: a row takes memory once a cell is in it.
    cache->textureId = FontTexture_CreateWhiteBlank(s, s);
    cache->texture = FontTexture_Device(cache->textureId);
    if (cache->texture == nullptr) Runtime_Error("Couldn't initialise glyph cache due to missing texture");
    font.cellOf.assign(font.glyphs.size(), -1);
    font.textureId = cache->textureId;
    font.texelExpansion = 0.0f;
    font.cache = std::move(cache);
}

}  // namespace

void Font_LoadFreeTypeBytes(CFontKW& font, const uint8_t* data, size_t size) {
    auto cache = std::make_unique<GlyphCache>();
    cache->faceData.assign(data, data + size);
    const uint8_t* kept = cache->faceData.data();
    LoadFace(font, std::move(cache), kept, size);
}

void Font_LoadFreeTypeFile(CFontKW& font, const char* file) {
    auto cache = std::make_unique<GlyphCache>();
    const uint8_t* kept = nullptr;
    size_t size = 0;
    if (file == nullptr || !ReadFontFile(file, *cache, &kept, &size)) {
        DebugConsole_Printf("FreeType :: unable to find font file %s\n", file != nullptr ? file : "");
        return Invalid(font);
    }
    // The bytes the cache holds are what the face reads: a font file is hundreds of kilobytes.
    LoadFace(font, std::move(cache), kept, size);
}
