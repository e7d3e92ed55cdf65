/*
 * Produces one image per tile set, painted here or loaded from a PNG file, and gives it a texture
 * page, a page entry and a background entry of its own. Encoding loads a set first, because
 * loading may fill in its columns and count from the image and the background entry is built from
 * those. Painted and loaded images share one layout: cells of a tile plus its border on all sides,
 * placed left to right, then row by row.
 */
#include "datafile/project_json_tileset.h"

#include "datafile/chunk_background.h"
#include "datafile/chunk_texture.h"
#include "datafile/page_encoder.h"
#include "datafile/project_image_file.h"
#include "datafile/project_json_sprite.h"

namespace datafile {

namespace {

// Limits painted images only, since ReadTileSet returns before this test for a set with a file.
constexpr int32_t kMostSide = 2048;

ProjectTileSet ReadTileSet(const Node& n) {
    n.ExpectObject(
        {"name", "tile_width", "tile_height", "border", "columns", "count", "colour", "colour2", "file"});
    ProjectTileSet t;
    t.name = AssetName(n);
    if (auto v = n.Get("tile_width")) t.tileWidth = static_cast<int32_t>(v->Integer(1, 256));
    if (auto v = n.Get("tile_height")) t.tileHeight = static_cast<int32_t>(v->Integer(1, 256));
    if (auto v = n.Get("border")) t.border = static_cast<int32_t>(v->Integer(0, 16));
    // The flag is needed because a stated 4 looks the same as the default, and ProjectTileSet_Load
    // replaces only values that were left out.
    if (auto v = n.Get("columns")) t.columns = static_cast<int32_t>(v->Integer(1, 64)), t.columnsGiven = true;
    if (auto v = n.Get("count")) t.count = static_cast<int32_t>(v->Integer(1, 4096)), t.countGiven = true;
    if (auto f = n.Get("file")) {
        t.file = f->Text();
        if (t.file.empty()) f->Fail("is empty");
        return t;  // its size is checked against its image when it is read
    }
    t.colour = ProjectSprite_ReadColour(n, "colour", t.colour);
    t.colour2 = ProjectSprite_ReadColour(n, "colour2", t.colour2);
    // Rounds up so that a partly filled last row counts: 9 tiles in 4 columns need 3 rows.
    const int32_t rows = (t.count + t.columns - 1) / t.columns;
    if (t.columns * (t.tileWidth + 2 * t.border) > kMostSide ||
        rows * (t.tileHeight + 2 * t.border) > kMostSide)
        n.Fail("the tile set's image is larger than " + std::to_string(kMostSide) + " pixels a side");
    return t;
}

uint32_t Blend(uint32_t a, uint32_t b, int32_t step, int32_t steps) {
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const int32_t ca = int32_t(a >> shift & 0xFF), cb = int32_t(b >> shift & 0xFF);
        // Signed channels let the blend go down as well as up: from 0x80 to 0x40, step 4 of 8
        // gives 0x60. Alpha is not blended; the result is opaque.
        out |= uint32_t(ca + (cb - ca) * step / std::max(1, steps)) << shift;
    }
    return out;
}

// Tile t's pixel (x, y): a one-pixel dark frame around a fill, a cross in every third tile.
uint32_t TilePixel(const ProjectTileSet& s, int32_t t, int32_t x, int32_t y) {
    const bool edge = x == 0 || y == 0 || x == s.tileWidth - 1 || y == s.tileHeight - 1;
    // Scaling y by width over height lets the diagonals span tiles that are not square: in a 32 x
    // 16 tile, row 4 marks x 8 and x 23.
    const bool cross = t % 3 == 0 && (x == y * s.tileWidth / s.tileHeight ||
                                      x == s.tileWidth - 1 - y * s.tileWidth / s.tileHeight);
    if (edge || cross) return Blend(s.colour2, 0, 1, 2);
    // The index stays below the count, so the last tile stops short of colour2: tile 7 of 8 is
    // seven eighths of the way.
    return Blend(s.colour, s.colour2, t, s.count);
}

}  // namespace

std::vector<ProjectTileSet> ProjectTileSets_Read(const Node& n) {
    std::vector<ProjectTileSet> out;
    for (const Node& e : n.Elements()) out.push_back(ReadTileSet(e));
    return out;
}

std::vector<uint32_t> ProjectTileSet_Image(const ProjectTileSet& s, int32_t* width, int32_t* height) {
    const int32_t cellW = s.tileWidth + 2 * s.border, cellH = s.tileHeight + 2 * s.border;
    const int32_t rows = (s.count + s.columns - 1) / s.columns;
    *width = s.columns * cellW;
    *height = rows * cellH;
    std::vector<uint32_t> image(static_cast<size_t>(*width) * static_cast<size_t>(*height), 0);
    for (int32_t t = 1; t < s.count; ++t) {  // image 0 stays blank
        // With 4 columns, 16-pixel tiles and a border of 2, cells are 20 pixels wide and tile 5
        // starts at (22, 22). Border pixels are not written and stay 0.
        const int32_t left = t % s.columns * cellW + s.border, top = t / s.columns * cellH + s.border;
        for (int32_t y = 0; y < s.tileHeight; ++y)
            for (int32_t x = 0; x < s.tileWidth; ++x)
                image[static_cast<size_t>(top + y) * static_cast<size_t>(*width) +
                      static_cast<size_t>(left + x)] = TilePixel(s, t, x, y);
    }
    return image;
}

std::vector<uint32_t> ProjectTileSet_Load(ProjectTileSet* s, const std::string& baseDir, int32_t* width,
                                          int32_t* height) {
    if (s->file.empty()) return ProjectTileSet_Image(*s, width, height);
    const std::string path = ProjectImage_Path(s->file, baseDir);
    ProjectImage image = ProjectImage_ReadPng(path);
    const int32_t cellW = s->tileWidth + 2 * s->border, cellH = s->tileHeight + 2 * s->border;
    const auto fail = [&](const std::string& why) {
        throw BuildError("tile set \"" + s->name + "\": image file " + path + " (" +
                         std::to_string(image.width) + " x " + std::to_string(image.height) + ") " + why);
    };
    if (image.height % cellH != 0) fail("is not made of rows of " + std::to_string(cellH) + "-pixel cells");
    if (!s->columnsGiven) {
        if (image.width % cellW != 0) fail("is not made of " + std::to_string(cellW) + "-pixel cells");
        s->columns = image.width / cellW;
    }
    // Holds by itself when the columns were just derived. It catches a stated number that does not
    // fit: 4 columns of 16-pixel cells demand a width of exactly 64.
    if (s->columns * cellW != image.width)
        fail("is not " + std::to_string(s->columns) + " cells of " + std::to_string(cellW) + " pixels wide");
    const int32_t cells = s->columns * (image.height / cellH);
    if (!s->countGiven) s->count = cells;
    // A stated count may be lower, leaving the last cells unused, but not higher: 64 x 48 pixels
    // in 16-pixel cells hold 12 tiles.
    if (s->count > cells) fail("holds fewer than " + std::to_string(s->count) + " tiles");
    *width = image.width;
    *height = image.height;
    return std::move(image.pixels);
}

void ProjectTileSets_ResolveGenerated(std::vector<ProjectTileSet>* sets, const std::string& folder) {
    // Has to run before ProjectTileSets_Encode, which reads the images by these names.
    for (ProjectTileSet& s : *sets)
        if (!s.file.empty()) s.file = ProjectImage_ResolveGenerated(s.file, folder);
}

void ProjectTileSets_Encode(ImageBuilder& builder, const std::vector<ProjectTileSet>& sets,
                            ProjectPageSet* pages, const std::string& baseDir) {
    BackgroundChunk chunk;
    // Copied on purpose: ProjectTileSet_Load writes columns and count into the set, and the
    // caller's list is const.
    for (ProjectTileSet s : sets) {
        int32_t w = 0, h = 0;
        const std::vector<uint32_t> image = ProjectTileSet_Load(&s, baseDir, &w, &h);
        TexturePageItem item;
        item.texturePage = static_cast<int16_t>(pages->pages.size());
        item.sourceWidth = item.targetWidth = item.frameWidth = static_cast<int16_t>(w);
        item.sourceHeight = item.targetHeight = item.frameHeight = static_cast<int16_t>(h);
        // Set before the item is copied into the page set, so that the stored entry and the
        // background's reference carry the same label.
        item.at = builder.NewLabel();
        BackgroundEntry e;
        e.name = s.name;
        e.pageEntry = Target::At(item.at);
        e.tileWidth = s.tileWidth;
        e.tileHeight = s.tileHeight;
        e.borderX = e.borderY = s.border;
        e.tileColumns = s.columns;
        e.framesPerTile = 1;
        for (int32_t t = 0; t < s.count; ++t) e.tileIds.push_back(t);
        chunk.backgrounds.emplace_back(std::move(e));
        pages->entries.push_back(item);
        TexturePage page;
        page.width = w;
        page.height = h;
        page.image = PageEncoder_Qoif(image.data(), static_cast<uint16_t>(w), static_cast<uint16_t>(h));
        pages->pages.push_back(std::move(page));
    }
    Background_Encode(builder, chunk);
}

}  // namespace datafile
