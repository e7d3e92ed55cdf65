/*
 * Reads sprite descriptions, gets each frame's pixels from a drawn pattern or a PNG file, packs
 * the frames onto texture pages and writes the sprite chunk. Pixels are 32-bit values with alpha
 * in the top byte, stored row by row. Frame sizes, placements and page items follow one order,
 * sprite after sprite and frame after frame, and are matched by position alone. Page items and
 * encoded pages are appended to the caller's page set, so page numbers continue from those already
 * there. Generated file paths must be resolved before encoding, which opens the files.
 */
#include "datafile/project_json_sprite.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "datafile/chunk_sprite.h"
#include "datafile/chunk_texture.h"
#include "datafile/page_encoder.h"
#include "datafile/project_image_file.h"
#include "datafile/project_json_vector.h"

namespace datafile {

// Takes a JSON number or a string. Base 0 lets the string be hexadecimal or decimal, so "0xFF8000"
// and 16744448 mean the same colour; a leading 0 alone makes it octal.
uint32_t ProjectSprite_ReadColour(const Node& n, const char* key, uint32_t fallback) {
    auto c = n.Get(key);
    if (!c) return fallback;
    if (json_object_get_type(c->value) == json_type_string) {
        const std::string text = c->Text();
        char* end = nullptr;
        const unsigned long v = std::strtoul(text.c_str(), &end, 0);
        // The first test catches a string without digits, the second catches trailing text such as
        // "12px". A string like "-1" wraps to a huge unsigned value and fails the range test.
        if (end == text.c_str() || *end != '\0' || v > 0xFFFFFF)
            c->Fail("is not a colour 0x000000..0xFFFFFF");
        return static_cast<uint32_t>(v);
    }
    return static_cast<uint32_t>(c->Integer(0, 0xFFFFFF));
}

namespace {

constexpr int32_t kSpritePageSide = 1024;
// No larger than kSpritePageSide, so a frame within this limit fits on an empty page. Place relies
// on that, and raising this value alone would break it.
constexpr int32_t kMostSide = 1024;

ProjectSprite ReadSprite(const Node& n) {
    n.ExpectObject({"name", "width", "height", "frames", "origin_x", "origin_y", "pattern", "colour",
                    "colour2", "skeleton", "vector", "file", "own_pages"});
    ProjectSprite s;
    s.name = AssetName(n);
    // Either side sets sizeGiven, which tells a file sprite to cut cells of that size instead of
    // deriving them from the image.
    if (auto v = n.Get("width")) s.width = static_cast<int32_t>(v->Integer(1, kMostSide)), s.sizeGiven = true;
    if (auto v = n.Get("height"))
        s.height = static_cast<int32_t>(v->Integer(1, kMostSide)), s.sizeGiven = true;
    if (auto v = n.Get("frames")) s.frames = static_cast<int32_t>(v->Integer(1, 64));
    ReadInt(n, "origin_x", &s.originX);
    ReadInt(n, "origin_y", &s.originY);
    if (auto p = n.Get("pattern")) {
        s.pattern = p->Text();
        if (s.pattern != "ball" && s.pattern != "checker" && s.pattern != "solid")
            p->Fail("is not \"ball\", \"checker\" or \"solid\"");
    }
    ReadBool(n, "own_pages", &s.ownPages);
    s.colour = ProjectSprite_ReadColour(n, "colour", s.colour);
    s.colour2 = ProjectSprite_ReadColour(n, "colour2", s.colour2);
    if (auto k = n.Get("skeleton")) {
        k->ExpectObject({"json", "atlas"});
        if (auto j = k->Get("json")) s.skeletonJson = j->Text();
        if (auto a = k->Get("atlas")) s.skeletonAtlas = a->Text();
        if (s.skeletonJson.empty() || s.skeletonAtlas.empty()) k->Fail("needs \"json\" and \"atlas\" files");
    }
    // This block follows the skeleton block because it tests skeletonJson, which must already be
    // read.
    if (auto f = n.Get("file")) {
        s.file = f->Text();
        if (s.file.empty()) f->Fail("is empty");
        if (n.Get("pattern")) f->Fail("a sprite is drawn from a file or a pattern, not both");
        if (!s.skeletonJson.empty()) f->Fail("a skeleton sprite's frames are not read from a file");
        // With one side alone, sizeGiven would be true while the other side still held its
        // default, and the sheet would be cut by a size nobody gave.
        if (n.Get("width").has_value() != n.Get("height").has_value())
            f->Fail("a file sprite gives both \"width\" and \"height\" or neither");
    }
    if (auto v = n.Get("vector")) {
        if (!s.skeletonJson.empty()) v->Fail("a sprite is a skeleton or a vector sprite, not both");
        s.vector = ProjectVector_Read(*v);
    }
    return s;
}

// Places frames left to right in rows on pages of at most kSpritePageSide a side, a new page
// when the next row would not fit; a frame that wants a page of its own gets one of its size.
// The page and position of each frame and each page's size.
struct SpriteSpot {
    int32_t page = 0, x = 0, y = 0;
};
struct SpriteFrameSize {
    int32_t width = 0, height = 0;
    bool ownPage = false;
};
struct Placement {
    std::vector<SpriteSpot> at;                          // per frame, sprite after sprite
    std::vector<std::pair<int32_t, int32_t>> pageSizes;  // width, height
};

// Here x and y are the next free spot and row is the tallest frame in the current row. Three 400 x
// 100 frames go to (0,0), (400,0) and, since 800 + 400 exceeds 1024, (0,100), on a page that ends
// up 800 x 200.
Placement Place(const std::vector<SpriteFrameSize>& frames) {
    Placement p;
    int32_t shared = -1, x = 0, y = 0, row = 0;  // the page frames are packed onto, and where
    for (const SpriteFrameSize& f : frames) {
        // The shared page's position is left alone, so later frames carry on where packing
        // stopped. Own and shared pages are numbered together in order of creation.
        if (f.ownPage) {
            p.at.push_back({static_cast<int32_t>(p.pageSizes.size()), 0, 0});
            p.pageSizes.emplace_back(f.width, f.height);
            continue;
        }
        // The row is closed before the page test below, which needs the y of the new row.
        if (x + f.width > kSpritePageSide) x = 0, y += row, row = 0;
        // A negative shared means that no shared page exists yet. Once a new page is opened,
        // packing does not return to gaps on an earlier one.
        if (shared < 0 || (y + f.height > kSpritePageSide && (x > 0 || y > 0))) {
            x = 0, y = 0, row = 0;
            shared = static_cast<int32_t>(p.pageSizes.size());
            p.pageSizes.emplace_back(1, 1);
        }
        p.at.push_back({shared, x, y});
        x += f.width;
        row = std::max(row, f.height);
        auto& size = p.pageSizes[static_cast<size_t>(shared)];
        // The page starts at 1 x 1 and grows to the area in use. Its width is the row stride of
        // the pixel buffer, so buffers can be allocated only after the last frame is placed.
        size.first = std::max(size.first, x);
        size.second = std::max(size.second, y + row);
    }
    // Without frames there is still one 1 x 1 page, so encoding an empty sprite list also adds a
    // page to the set.
    if (p.pageSizes.empty()) p.pageSizes.emplace_back(1, 1);
    return p;
}

}  // namespace

std::vector<ProjectSprite> ProjectSprites_Read(const Node& n) {
    std::vector<ProjectSprite> sprites;
    std::set<std::string> names;
    for (const Node& s : n.Elements()) {
        sprites.push_back(ReadSprite(s));
        if (!names.insert(sprites.back().name).second)
            s.Fail("duplicate sprite name \"" + sprites.back().name + "\"");
    }
    return sprites;
}

std::vector<uint32_t> ProjectSprite_Frame(const ProjectSprite& s, int32_t frame) {
    std::vector<uint32_t> px(static_cast<size_t>(s.width) * static_cast<size_t>(s.height));
    // Project colours hold 24 bits, so full alpha is added here; without it the drawn pixels would
    // count as transparent in the masks.
    const uint32_t a = 0xFF000000u | s.colour, b = 0xFF000000u | s.colour2;
    // The lower limit of 1 prevents a division by zero in the checker for widths below 4.
    const int32_t square = std::max(1, s.width / 4);
    const float cx = s.width / 2.0f, cy = s.height / 2.0f;
    // The disc grows from half to the whole frame and back over the frames.
    const float phase = s.frames > 1 ? static_cast<float>(frame) / static_cast<float>(s.frames) : 0.0f;
    // For a 32 x 32 sprite with 4 frames the radius runs 16, 12, 8, 12, so the cycle closes
    // without repeating a frame.
    const float radius = std::min(cx, cy) * (0.75f + 0.25f * std::cos(phase * 6.2831853f));
    for (int32_t y = 0; y < s.height; ++y) {
        for (int32_t x = 0; x < s.width; ++x) {
            uint32_t& out =
                px[static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x)];
            if (s.pattern == "checker") {
                out = ((x / square + y / square) % 2 == 0) ? a : b;
            } else if (s.pattern == "ball") {
                // Distances are measured from pixel centres, hence the 0.5, which keeps the disc
                // symmetric. The inner half of the radius gets colour2, the ring around it gets
                // colour, and the rest is transparent.
                const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
                out = d < radius ? (d < radius * 0.5f ? b : a) : 0u;
            } else {
                out = a;
            }
        }
    }
    return px;
}

ProjectSpriteFrames ProjectSprite_Frames(const ProjectSprite& s, const std::string& baseDir) {
    ProjectSpriteFrames out;
    if (s.file.empty()) {
        out.width = s.width, out.height = s.height;
        for (int32_t f = 0; f < s.frames; ++f) out.frames.push_back(ProjectSprite_Frame(s, f));
        return out;
    }
    const std::string path = ProjectImage_Path(s.file, baseDir);
    const ProjectImage image = ProjectImage_ReadPng(path);
    // Without a given size the image is taken as one row of frames: 128 pixels and 4 frames give
    // cells 32 wide and as tall as the image. 130 pixels would leave a remainder and are refused.
    if (!s.sizeGiven && image.width % s.frames != 0)
        throw BuildError("sprite \"" + s.name + "\": image file " + path + " (" +
                         std::to_string(image.width) + " pixels wide) is not one row of " +
                         std::to_string(s.frames) + " frames");
    out.width = s.sizeGiven ? s.width : image.width / s.frames;
    out.height = s.sizeGiven ? s.height : image.height;
    const std::string cells = std::to_string(out.width) + " x " + std::to_string(out.height);
    // A size derived from the image has not been through the JSON range check, so the side limit
    // is applied here. The test for a width below 1 comes first because the remainder divides by
    // it.
    if (out.width < 1 || out.width > kMostSide || out.height > kMostSide || image.width % out.width != 0 ||
        image.height % out.height != 0)
        throw BuildError("sprite \"" + s.name + "\": image file " + path + " (" +
                         std::to_string(image.width) + " x " + std::to_string(image.height) +
                         ") is not made of " + cells + " frames");
    const int32_t columns = image.width / out.width;
    // Spare cells are allowed and ignored; just too few is an error.
    if (columns * (image.height / out.height) < s.frames)
        throw BuildError("sprite \"" + s.name + "\": image file " + path + " holds fewer than " +
                         std::to_string(s.frames) + " frames of " + cells);
    for (int32_t f = 0; f < s.frames; ++f) {
        // Cells are counted left to right, then down. In a 128 x 64 image of 32 x 32 cells, frame
        // 5 is in column 1 of row 1, so left and top are both 32.
        const int32_t left = f % columns * out.width, top = f / columns * out.height;
        std::vector<uint32_t> px(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
        // A cell's rows are not adjacent in the sheet, so each is copied on its own with the image
        // width as the source stride.
        for (int32_t y = 0; y < out.height; ++y)
            std::copy_n(image.pixels.begin() + (static_cast<ptrdiff_t>(top + y) * image.width + left),
                        out.width, px.begin() + static_cast<ptrdiff_t>(y) * out.width);
        out.frames.push_back(std::move(px));
    }
    return out;
}

void ProjectSprites_ResolveGenerated(std::vector<ProjectSprite>* sprites, const std::string& folder) {
    // Pattern sprites have an empty file and are skipped. The path is replaced in place, and
    // ProjectSprite_Frames later opens the new one.
    for (ProjectSprite& s : *sprites)
        if (!s.file.empty()) s.file = ProjectImage_ResolveGenerated(s.file, folder);
}

namespace {

// The smallest box around the opaque pixels of every frame (the whole frame when none is).
void SpriteOpaqueBox(const ProjectSpriteFrames& art, SpriteEntry* e) {
    // The box starts inside out, so the first opaque pixel sets its four edges. The edges are
    // inclusive: a lone pixel at (3,5) gives left 3, top 5, right 3, bottom 5. Any alpha above 0
    // counts as opaque.
    int32_t left = art.width, top = art.height, right = -1, bottom = -1;
    for (const std::vector<uint32_t>& frame : art.frames)
        for (int32_t y = 0; y < art.height; ++y)
            for (int32_t x = 0; x < art.width; ++x)
                if ((frame[static_cast<size_t>(y) * static_cast<size_t>(art.width) +
                           static_cast<size_t>(x)] >>
                     24) != 0)
                    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                    bottom = std::max(bottom, y);
    if (right < 0) return;  // nothing opaque: the box stays the whole frame
    e->bboxLeft = left, e->bboxTop = top, e->bboxRight = right, e->bboxBottom = bottom;
}

std::string ReadProjectFile(const std::string& baseDir, const std::string& file) {
    const std::filesystem::path path(file);
    const std::filesystem::path full =
        path.is_absolute() || baseDir.empty() ? path : std::filesystem::path(baseDir) / path;
    std::ifstream in(full, std::ios::binary);
    // Failure is reported by exception, as in the image path, since callers get no error string to
    // fill.
    if (!in) throw BuildError("cannot read skeleton file " + full.string());
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A skeleton sprite: extended layout of kind 2 whose atlas pages are its frames.
void MakeSkeleton(SpriteEntry* e, const ProjectSprite& s, const std::string& baseDir) {
    e->version = 1;
    e->kind = 2;
    e->newer = true;
    e->masks.clear();
    SpriteSkeleton k;
    k.json = ReadProjectFile(baseDir, s.skeletonJson);
    k.atlas = ReadProjectFile(baseDir, s.skeletonAtlas);
    // One page size is recorded per frame already in the entry, so this must run after the frames
    // have been added.
    for (size_t f = 0; f < e->frames.size(); ++f) k.pageSizes.emplace_back(s.width, s.height);
    e->skeleton = std::move(k);
}

}  // namespace

// Works in two passes: the first collects the pixels and sizes of the whole project, because
// placement needs them together, and the second copies pixels and builds entries. Image and
// skeleton errors leave as BuildError.
void ProjectSprites_Encode(ImageBuilder& builder, const std::vector<ProjectSprite>& sprites,
                           ProjectPageSet* pages, const std::string& baseDir) {
    // Taken before anything is appended; page numbers from Place count from 0 and are shifted by
    // this amount.
    const auto firstPage = static_cast<int32_t>(pages->pages.size());
    std::vector<ProjectSpriteFrames> art;
    std::vector<SpriteFrameSize> frameSizes;
    for (const ProjectSprite& s : sprites) {
        art.push_back(ProjectSprite_Frames(s, baseDir));
        for (size_t f = 0; f < art.back().frames.size(); ++f)
            frameSizes.push_back({art.back().width, art.back().height, s.ownPages});
    }
    const Placement place = Place(frameSizes);
    std::vector<std::vector<uint32_t>> pagePixels;
    // Buffers start as zero, so page areas that no frame covers stay transparent.
    for (const auto& [w, h] : place.pageSizes)
        pagePixels.emplace_back(static_cast<size_t>(w) * static_cast<size_t>(h), 0u);
    std::vector<TexturePageItem> items;
    SpriteChunk chunk;
    // Counts frames across sprites and is not reset between them. It must advance once per frame,
    // in the order frameSizes was filled, or frames would get another frame's spot.
    size_t k = 0;
    for (size_t i = 0; i < sprites.size(); ++i) {
        const ProjectSprite& s = sprites[i];
        const ProjectSpriteFrames& a = art[i];
        SpriteEntry e;
        e.name = s.name;
        e.width = a.width, e.height = a.height;
        // The box edges are inclusive, hence the - 1. File sprites narrow this box to their opaque
        // pixels, while pattern sprites keep the whole frame.
        e.bboxRight = a.width - 1, e.bboxBottom = a.height - 1;
        if (!s.file.empty()) SpriteOpaqueBox(a, &e);
        e.bboxMode = 1;
        e.xOrigin = s.originX, e.yOrigin = s.originY;
        // Mask rows are padded to whole bytes: a width of 10 takes 2 bytes per row.
        const size_t rowBytes = static_cast<size_t>((a.width + 7) / 8);
        for (const std::vector<uint32_t>& pixels : a.frames) {
            const SpriteSpot spot = place.at[k++];
            const int32_t pageWidth = place.pageSizes[static_cast<size_t>(spot.page)].first;
            std::vector<uint32_t>& page = pagePixels[static_cast<size_t>(spot.page)];
            std::vector<uint8_t> mask(rowBytes * static_cast<size_t>(a.height));
            for (int32_t y = 0; y < a.height; ++y) {
                for (int32_t x = 0; x < a.width; ++x) {
                    const uint32_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(a.width) +
                                              static_cast<size_t>(x)];
                    page[static_cast<size_t>(spot.y + y) * static_cast<size_t>(pageWidth) +
                         static_cast<size_t>(spot.x + x)] = p;
                    // The leftmost pixel is the highest bit. For x = 10 the byte is 1 and the bit
                    // is 0x80 >> 2, or 0x20.
                    if ((p >> 24) != 0)
                        mask[static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x / 8)] |=
                            static_cast<uint8_t>(0x80u >> (x % 8));
                }
            }
            TexturePageItem item;
            item.texturePage = static_cast<int16_t>(firstPage + spot.page);
            item.sourceX = static_cast<int16_t>(spot.x), item.sourceY = static_cast<int16_t>(spot.y);
            // Frames are stored untrimmed, so the source, target and frame sizes are equal.
            item.sourceWidth = item.targetWidth = item.frameWidth = static_cast<int16_t>(a.width);
            item.sourceHeight = item.targetHeight = item.frameHeight = static_cast<int16_t>(a.height);
            // The label lets the sprite refer to an item whose position in the output is not known
            // yet. It must be set before the item is copied into the list, so that both carry the
            // same label.
            item.at = builder.NewLabel();
            e.frames.push_back(Target::At(item.at));
            e.masks.push_back(std::move(mask));
            items.push_back(item);
        }
        // Runs after the frame loop, since it counts the entry's frames and throws away the masks
        // made there.
        if (!s.skeletonJson.empty()) MakeSkeleton(&e, s, baseDir);
        // ReadSprite refuses a sprite that is both skeleton and vector, so for sprites read there
        // the kind set above is not overwritten here.
        if (s.vector) {
            // Extended layout of kind 1: the drawn frames become the page entries its artwork
            // may name; collisions use the entry's box.
            e.version = 1;
            e.kind = 1;
            e.newer = true;
            e.collisionKind = 0;
            e.masks.clear();
            e.vectorData = Vector_Encode(*s.vector);
        }
        chunk.sprites.emplace_back(std::move(e));
    }
    Sprite_Encode(builder, chunk);
    // The items keep their labels, which the frame references in the sprite chunk point to.
    pages->entries.insert(pages->entries.end(), items.begin(), items.end());
    // Pages are appended in placement order; another order would break the page numbers already
    // stored in the items.
    for (size_t p = 0; p < place.pageSizes.size(); ++p) {
        TexturePage texture;
        texture.width = place.pageSizes[p].first;
        texture.height = place.pageSizes[p].second;
        // Page sides stay within 1024, so the casts to uint16_t lose nothing.
        texture.image = PageEncoder_Qoif(pagePixels[p].data(), static_cast<uint16_t>(texture.width),
                                         static_cast<uint16_t>(texture.height));
        pages->pages.push_back(std::move(texture));
    }
}

}  // namespace datafile
