/*
 * Reads the project's font descriptions and draws each font with FreeType onto a texture page of
 * its own. ProjectFonts_Read checks the JSON only; font files are first opened when
 * ProjectFonts_Prepare calls ProjectFont_Rasterise for each font. That call collects the
 * characters, renders them all, packs their boxes in rows and copies their coverage into the
 * pixels. Prepare then encodes the page and links it to the font entry through a page item and a
 * label. JSON faults go through Node::Fail, while faults met during rasterising are thrown as
 * BuildError.
 */
#include "datafile/project_json_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

#include "datafile/page_encoder.h"

namespace datafile {

namespace {

constexpr int32_t kPageWidth = 256;
// Clear pixels kept at the page's edges and between neighbouring glyph boxes.
constexpr int32_t kPadding = 1;
constexpr int32_t kMostPageHeight = 4096;

struct LibraryDeleter {
    void operator()(FT_Library l) const { FT_Done_FreeType(l); }
};
struct FaceDeleter {
    void operator()(FT_Face f) const { FT_Done_Face(f); }
};
using Library = std::unique_ptr<FT_LibraryRec_, LibraryDeleter>;
using Face = std::unique_ptr<FT_FaceRec_, FaceDeleter>;

// Rounds a 26.6 fixed-point length (64 units to the pixel) up to whole pixels: 64 gives 1 and 65
// gives 2.
int32_t Ceil26(FT_Pos v) {
    return static_cast<int32_t>((v + 63) >> 6);
}

ProjectFont ReadFont(const Node& n) {
    n.ExpectObject({"name", "file", "size", "bold", "italic", "first", "last", "ranges", "characters"});
    ProjectFont f;
    f.name = AssetName(n);
    f.file = n.Require("file").Text();
    ReadFloat(n, "size", &f.size);
    // Written as a negated range test so that a NaN, for which both comparisons are false, is
    // refused too.
    if (!(f.size >= 1.0f && f.size <= 400.0f)) n.Require("size").Fail("is not 1..400 points");
    ReadBool(n, "bold", &f.bold);
    ReadBool(n, "italic", &f.italic);
    // Characters stop at 65535 because a glyph record holds its character in 16 bits.
    if (auto v = n.Get("first")) f.first = static_cast<int32_t>(v->Integer(0, 65535));
    if (auto v = n.Get("last")) f.last = static_cast<int32_t>(v->Integer(0, 65535));
    // This check also guarantees that the character set has at least one member, which
    // ProjectFont_Rasterise needs when it takes the first and last.
    if (f.last < f.first) n.Fail("\"last\" is below \"first\"");
    if (auto ranges = n.Get("ranges")) {
        for (const Node& r : ranges->Elements()) {
            const std::vector<Node> ends = r.Elements();
            if (ends.size() != 2) r.Fail("a range is [first, last]");
            const auto first = static_cast<int32_t>(ends[0].Integer(0, 65535));
            const auto last = static_cast<int32_t>(ends[1].Integer(0, 65535));
            if (last < first) r.Fail("the range ends below its start");
            f.ranges.emplace_back(first, last);
        }
    }
    if (auto characters = n.Get("characters")) f.characters = characters->Text();
    return f;
}

// An absolute path, or any path when there is no base folder, is used unchanged.
std::string FullPath(const std::string& file, const std::string& baseDir) {
    const std::filesystem::path path(file);
    return (path.is_absolute() || baseDir.empty() ? path : std::filesystem::path(baseDir) / path).string();
}

// Every character the font asks for, ascending and each once.
std::vector<int32_t> CharacterSet(const ProjectFont& font, const std::string& baseDir) {
    // Merges three sources: first to last, the extra ranges and the characters of a listing file.
    // The set lets them overlap freely and hands them on in ascending order, which is the order of
    // the glyph records.
    std::set<int32_t> set;
    for (int32_t c = font.first; c <= font.last; ++c) set.insert(c);
    for (const auto& [first, last] : font.ranges)
        for (int32_t c = first; c <= last; ++c) set.insert(c);
    if (!font.characters.empty()) {
        const std::string path = FullPath(font.characters, baseDir);
        std::ifstream in(path, std::ios::binary);
        if (!in) throw BuildError("font \"" + font.name + "\": cannot read " + path);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<int32_t> listed;
        std::string error;
        if (!ProjectFont_Utf8Characters(text, &listed, &error))
            throw BuildError("font \"" + font.name + "\": " + path + ": " + error);
        set.insert(listed.begin(), listed.end());
    }
    return {set.begin(), set.end()};
}

// The page width for glyphs of the given total area: 256 unless the page would grow much
// taller than wide (a large character set), then the power of two that keeps it about square.
int32_t PageWidth(int64_t area) {
    // For an area of 100000, 256 x 256 = 65536 is too small, so the width doubles to 512, where
    // 262144 is enough. Doubling ends at 4096 whatever the area.
    int32_t width = kPageWidth;
    while (width < 4096 && int64_t{width} * width < area) width *= 2;
    return width;
}

// One rendered glyph before it is placed on the page.
struct Rendered {
    FontGlyphEntry glyph;
    int32_t top = 0;  // first row of the bitmap inside the glyph's box
    // One byte per pixel from 0 to 255, bitmapRows rows of bitmapWidth with no gap between rows.
    std::vector<uint8_t> coverage;
    int32_t bitmapWidth = 0, bitmapRows = 0;
};

// Renders one character into a Rendered with its own copy of the pixels; the position on the page
// and the kerning are filled in later by ProjectFont_Rasterise.
Rendered Render(FT_Face face, uint32_t c, int32_t ascender) {
    Rendered r;
    r.glyph.character = static_cast<uint16_t>(c);
    // A character that fails to load keeps a record with only its code set and an empty bitmap.
    if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) return r;
    const FT_GlyphSlot slot = face->glyph;
    // The bitmap belongs to the face's single glyph slot and is replaced by the next load, so its
    // pixels must be copied before returning.
    const FT_Bitmap& b = slot->bitmap;
    r.bitmapWidth = static_cast<int32_t>(b.width);
    r.bitmapRows = static_cast<int32_t>(b.rows);
    r.coverage.resize(static_cast<size_t>(r.bitmapWidth) * static_cast<size_t>(r.bitmapRows));
    for (int32_t y = 0; y < r.bitmapRows; ++y)
        for (int32_t x = 0; x < r.bitmapWidth; ++x) {
            // Rows are stepped by pitch, not width, because FreeType may pad them. A monochrome
            // bitmap packs eight pixels to a byte, highest bit first, so x = 10 is bit 5 of byte
            // 1, widened to 0 or 255.
            const uint8_t* row = b.buffer + static_cast<ptrdiff_t>(y) * b.pitch;
            const uint8_t v =
                b.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x / 8] >> (7 - x % 8)) & 1) * 255 : row[x];
            r.coverage[static_cast<size_t>(y) * static_cast<size_t>(r.bitmapWidth) + static_cast<size_t>(x)] =
                v;
        }
    // The box runs from the line's top to the glyph's bottom, so glyphs share one baseline.
    r.top = std::max(0, ascender - slot->bitmap_top);
    // With an ascender of 20 and a bitmap starting 15 above the baseline, top is 5, and 12 rows of
    // bitmap give a height of 17. The width is that of the bitmap alone; the advance and left
    // bearing are kept apart in shift and offset.
    r.glyph.width = static_cast<int16_t>(r.bitmapWidth);
    r.glyph.height = static_cast<int16_t>(r.top + r.bitmapRows);
    r.glyph.shift = static_cast<int16_t>(Ceil26(slot->advance.x));
    r.glyph.offset = static_cast<int16_t>(slot->bitmap_left);
    return r;
}

// Kerning pairs of right against every character of the font, ascending by character.
std::vector<FontKerningEntry> Kerning(FT_Face face, const std::vector<Rendered>& glyphs, uint32_t right) {
    // The pairs are stored with the right-hand glyph, and each entry names the character to its
    // left. A face without a kerning table gives an empty list.
    std::vector<FontKerningEntry> pairs;
    if (!FT_HAS_KERNING(face)) return pairs;
    const FT_UInt r = FT_Get_Char_Index(face, right);
    for (const Rendered& left : glyphs) {
        FT_Vector k{};
        const FT_UInt l = FT_Get_Char_Index(face, left.glyph.character);
        // Pairs with no adjustment are dropped to keep the list short. The rest are converted from
        // 64ths of a pixel, so -128 becomes -2.
        if (FT_Get_Kerning(face, l, r, FT_KERNING_DEFAULT, &k) != 0 || k.x == 0) continue;
        pairs.push_back(
            {static_cast<int16_t>(left.glyph.character), static_cast<int16_t>(std::lround(k.x / 64.0))});
    }
    return pairs;
}

}  // namespace

std::vector<ProjectFont> ProjectFonts_Read(const Node& n) {
    std::vector<ProjectFont> fonts;
    std::set<std::string> names;
    for (const Node& f : n.Elements()) {
        fonts.push_back(ReadFont(f));
        if (!names.insert(fonts.back().name).second)
            f.Fail("duplicate font name \"" + fonts.back().name + "\"");
    }
    return fonts;
}

// Decodes the text into its distinct characters in ascending order. *out is replaced only on
// success; on failure *error gives the offset of the offending byte.
bool ProjectFont_Utf8Characters(const std::string& text, std::vector<int32_t>* out, std::string* error) {
    std::set<int32_t> set;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<uint8_t>(text[i]);
        // The lead byte tells how many continuation bytes follow. A stray continuation byte (0x80
        // to 0xBF) matches no pattern and gives -1.
        const int extra = lead < 0x80             ? 0
                          : (lead & 0xE0) == 0xC0 ? 1
                          : (lead & 0xF0) == 0xE0 ? 2
                          : (lead & 0xF8) == 0xF0 ? 3
                                                  : -1;
        // The second test refuses a sequence cut off by the end of the text, so the loop below
        // can't read past it.
        if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) {
            *error = "byte " + std::to_string(i) + " is not UTF-8";
            return false;
        }
        // The mask keeps the payload bits of the lead byte. For E2 82 AC, extra is 2 and the mask
        // 0x0F, leaving 2; the next bytes take it to 130 and then 8364, which is U+20AC.
        int32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<uint8_t>(text[i + static_cast<size_t>(k)]);
            if ((next & 0xC0) != 0x80) {
                *error = "byte " + std::to_string(i + static_cast<size_t>(k)) + " is not UTF-8";
                return false;
            }
            c = c << 6 | (next & 0x3F);
        }
        i += static_cast<size_t>(extra) + 1;
        // Line breaks only lay out the listing file and are not asked for as glyphs. Characters
        // above 0xFFFF are passed over without an error, as a glyph record can't hold them.
        if (c != '\n' && c != '\r' && c <= 0xFFFF) set.insert(c);
    }
    out->assign(set.begin(), set.end());
    return true;
}

FontEntry ProjectFont_Rasterise(const ProjectFont& font, const std::string& baseDir, int16_t pageIndex,
                                std::vector<uint32_t>* page, int32_t* pageWidth, int32_t* pageHeight) {
    const std::string full = FullPath(font.file, baseDir);
    const std::vector<int32_t> characters = CharacterSet(font, baseDir);
    FT_Library rawLibrary = nullptr;
    if (FT_Init_FreeType(&rawLibrary) != 0) throw BuildError("FreeType could not start");
    // Declared before the face so that it is destroyed after it: closing the library also frees
    // its faces, and releasing the face afterwards would touch freed memory.
    const Library library(rawLibrary);
    FT_Face rawFace = nullptr;
    if (FT_New_Face(library.get(), full.c_str(), 0, &rawFace) != 0)
        throw BuildError("font \"" + font.name + "\": FreeType cannot open " + full);
    const Face face(rawFace);
    // The size is passed in 64ths of a point at 96 dpi, so 12 points become 768 units and 16
    // pixels to the em. The zero width means the same as the height.
    if (FT_Set_Char_Size(face.get(), 0, static_cast<FT_F26Dot6>(font.size * 64.0f), 96, 96) != 0 ||
        FT_Select_Charmap(face.get(), FT_ENCODING_UNICODE) != 0)
        throw BuildError("font \"" + font.name + "\": " + full + " has no Unicode characters at this size");
    // Shared by every glyph of the font as the distance from the line's top to the baseline.
    const int32_t ascender = Ceil26(face->size->metrics.ascender);
    // All glyphs are rendered before any is placed, because the total area decides the page width
    // and kerning needs the full list of characters.
    std::vector<Rendered> glyphs;
    int64_t area = 0;
    for (const int32_t c : characters) {
        // Characters the face lacks get no record (the space always does).
        if (c != 32 && FT_Get_Char_Index(face.get(), static_cast<FT_ULong>(c)) == 0) continue;
        glyphs.push_back(Render(face.get(), static_cast<uint32_t>(c), ascender));
        // The padding is counted with each box so that the estimate is close to the room the
        // packing takes.
        area += int64_t{glyphs.back().glyph.width + kPadding} * (glyphs.back().glyph.height + kPadding);
    }
    const int32_t width = PageWidth(area);
    // Rows of glyph boxes, left to right.
    int32_t x = kPadding, y = kPadding, row = 0;
    for (Rendered& g : glyphs) {
        // Starts a new row when the box and its right padding would cross the edge: at x = 250 on
        // a 256 page, a glyph 10 wide needs 261 and wraps. The new row begins below the tallest
        // box of the one just ended, whose height is in row.
        if (x + g.glyph.width + kPadding > width) x = kPadding, y += row + kPadding, row = 0;
        g.glyph.x = static_cast<int16_t>(x);
        g.glyph.y = static_cast<int16_t>(y);
        x += g.glyph.width + kPadding;
        row = std::max<int32_t>(row, g.glyph.height);
    }
    *pageWidth = width;
    *pageHeight = std::max(1, y + row + kPadding);
    if (*pageHeight > kMostPageHeight)
        throw BuildError("font \"" + font.name + "\" does not fit on one page");
    // Empty pixels are white with zero alpha, not black, so that smoothing at a glyph's edge
    // blends only the alpha and doesn't darken the colour.
    page->assign(static_cast<size_t>(*pageWidth) * static_cast<size_t>(*pageHeight), 0x00FFFFFFu);
    FontEntry e;
    e.name = font.name;
    e.faceName = face->family_name != nullptr ? face->family_name : font.name;
    e.size = font.size;
    e.bold = font.bold;
    e.italic = font.italic;
    // The range covers the characters asked for, including any the face lacks, so it can be wider
    // than the glyph records.
    e.rangeStart = static_cast<uint32_t>(characters.front());
    e.rangeEnd = static_cast<uint32_t>(characters.back());
    e.ascender = ascender;
    for (Rendered& g : glyphs) {
        for (int32_t by = 0; by < g.bitmapRows; ++by)
            for (int32_t bx = 0; bx < g.bitmapWidth; ++bx) {
                // Coverage becomes the alpha of a white pixel: 128 gives 0x80FFFFFF.
                const uint32_t a = g.coverage[static_cast<size_t>(by) * static_cast<size_t>(g.bitmapWidth) +
                                              static_cast<size_t>(bx)];
                // The bitmap starts top rows below its box, so the rows above it in the box stay
                // transparent.
                const size_t at =
                    static_cast<size_t>(g.glyph.y + g.top + by) * static_cast<size_t>(*pageWidth) +
                    static_cast<size_t>(g.glyph.x + bx);
                (*page)[at] = a << 24 | 0xFFFFFFu;
            }
        // Must come before the glyph is copied into the entry on the next line; a later change to
        // g would not reach it.
        g.glyph.kerning = Kerning(face.get(), glyphs, g.glyph.character);
        e.glyphs.push_back(g.glyph);
    }
    FontPageItem item;
    // The item spans the whole page, so the glyphs' x and y can stay relative to the page's
    // corner.
    item.sourceWidth = item.targetWidth = item.frameWidth = static_cast<int16_t>(*pageWidth);
    item.sourceHeight = item.targetHeight = item.frameHeight = static_cast<int16_t>(*pageHeight);
    item.texture = pageIndex;
    e.page = item;
    return e;
}

FontChunk ProjectFonts_Prepare(ImageBuilder& builder, const std::vector<ProjectFont>& fonts,
                               int32_t formatVersion, ProjectPageSet* pages, const std::string& baseDir) {
    FontChunk chunk;
    chunk.formatVersion = formatVersion;
    for (const ProjectFont& f : fonts) {
        std::vector<uint32_t> pixels;
        int32_t w = 0, h = 0;
        // The index this font's page will have once it is appended at the end of the loop body.
        // Nothing may be added to pages->pages in between, or the font would point at another
        // page.
        const auto pageIndex = static_cast<int16_t>(pages->pages.size());
        FontEntry entry = ProjectFont_Rasterise(f, baseDir, pageIndex, &pixels, &w, &h);
        // The page item goes into TPAG with the other assets' items, so the loader gives it
        // the page's texture id like every other item.
        TexturePageItem item;
        item.sourceWidth = item.targetWidth = item.frameWidth = static_cast<int16_t>(w);
        item.sourceHeight = item.targetHeight = item.frameHeight = static_cast<int16_t>(h);
        item.texturePage = pageIndex;
        // The label joins the two records: the item is queued with it in pages->entries, and the
        // font entry refers to it before its final position is known.
        item.at = builder.NewLabel();
        entry.pageEntry = Target::At(item.at);
        pages->entries.push_back(item);
        chunk.fonts.emplace_back(std::move(entry));
        TexturePage page;
        page.width = w;
        page.height = h;
        // The casts can't cut the size, as ProjectFont_Rasterise keeps both sides within 4096.
        page.image = PageEncoder_Qoif(pixels.data(), static_cast<uint16_t>(w), static_cast<uint16_t>(h));
        pages->pages.push_back(std::move(page));
    }
    return chunk;
}

}  // namespace datafile
