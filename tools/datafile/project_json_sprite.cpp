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
#include "datafile/project_json_vector.h"

namespace datafile {

uint32_t ProjectSprite_ReadColour(const Node& n, const char* key, uint32_t fallback) {
    auto c = n.Get(key);
    if (!c) return fallback;
    if (json_object_get_type(c->value) == json_type_string) {
        const std::string text = c->Text();
        char* end = nullptr;
        const unsigned long v = std::strtoul(text.c_str(), &end, 0);
        if (end == text.c_str() || *end != '\0' || v > 0xFFFFFF)
            c->Fail("is not a colour 0x000000..0xFFFFFF");
        return static_cast<uint32_t>(v);
    }
    return static_cast<uint32_t>(c->Integer(0, 0xFFFFFF));
}

namespace {

constexpr int32_t kSpritePageWidth = 1024;
constexpr int32_t kMostSide = 1024;

ProjectSprite ReadSprite(const Node& n) {
    n.ExpectObject({"name", "width", "height", "frames", "origin_x", "origin_y", "pattern", "colour",
                    "colour2", "skeleton", "vector"});
    ProjectSprite s;
    s.name = AssetName(n);
    if (auto v = n.Get("width")) s.width = static_cast<int32_t>(v->Integer(1, kMostSide));
    if (auto v = n.Get("height")) s.height = static_cast<int32_t>(v->Integer(1, kMostSide));
    if (auto v = n.Get("frames")) s.frames = static_cast<int32_t>(v->Integer(1, 64));
    ReadInt(n, "origin_x", &s.originX);
    ReadInt(n, "origin_y", &s.originY);
    if (auto p = n.Get("pattern")) {
        s.pattern = p->Text();
        if (s.pattern != "ball" && s.pattern != "checker" && s.pattern != "solid")
            p->Fail("is not \"ball\", \"checker\" or \"solid\"");
    }
    s.colour = ProjectSprite_ReadColour(n, "colour", s.colour);
    s.colour2 = ProjectSprite_ReadColour(n, "colour2", s.colour2);
    if (auto k = n.Get("skeleton")) {
        k->ExpectObject({"json", "atlas"});
        if (auto j = k->Get("json")) s.skeletonJson = j->Text();
        if (auto a = k->Get("atlas")) s.skeletonAtlas = a->Text();
        if (s.skeletonJson.empty() || s.skeletonAtlas.empty()) k->Fail("needs \"json\" and \"atlas\" files");
    }
    if (auto v = n.Get("vector")) {
        if (!s.skeletonJson.empty()) v->Fail("a sprite is a skeleton or a vector sprite, not both");
        s.vector = ProjectVector_Read(*v);
    }
    return s;
}

// Places frames left to right in rows of kSpritePageWidth; the position of each and the page size.
struct Placement {
    std::vector<std::pair<int32_t, int32_t>> at;  // per frame, sprite after sprite
    int32_t width = 1, height = 1;
};

Placement Place(const std::vector<ProjectSprite>& sprites) {
    Placement p;
    int32_t x = 0, y = 0, row = 0;
    for (const ProjectSprite& s : sprites) {
        for (int32_t f = 0; f < s.frames; ++f) {
            if (x + s.width > kSpritePageWidth) x = 0, y += row, row = 0;
            p.at.emplace_back(x, y);
            x += s.width;
            row = std::max(row, s.height);
            p.width = std::max(p.width, x);
            p.height = std::max(p.height, y + row);
        }
    }
    if (p.height > 65535) throw BuildError("the sprites do not fit on one texture page");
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
    const uint32_t a = 0xFF000000u | s.colour, b = 0xFF000000u | s.colour2;
    const int32_t square = std::max(1, s.width / 4);
    const float cx = s.width / 2.0f, cy = s.height / 2.0f;
    // The disc grows from half to the whole frame and back over the frames.
    const float phase = s.frames > 1 ? static_cast<float>(frame) / static_cast<float>(s.frames) : 0.0f;
    const float radius = std::min(cx, cy) * (0.75f + 0.25f * std::cos(phase * 6.2831853f));
    for (int32_t y = 0; y < s.height; ++y) {
        for (int32_t x = 0; x < s.width; ++x) {
            uint32_t& out =
                px[static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x)];
            if (s.pattern == "checker") {
                out = ((x / square + y / square) % 2 == 0) ? a : b;
            } else if (s.pattern == "ball") {
                const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
                out = d < radius ? (d < radius * 0.5f ? b : a) : 0u;
            } else {
                out = a;
            }
        }
    }
    return px;
}

namespace {

std::string ReadProjectFile(const std::string& baseDir, const std::string& file) {
    const std::filesystem::path path(file);
    const std::filesystem::path full =
        path.is_absolute() || baseDir.empty() ? path : std::filesystem::path(baseDir) / path;
    std::ifstream in(full, std::ios::binary);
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
    for (size_t f = 0; f < e->frames.size(); ++f) k.pageSizes.emplace_back(s.width, s.height);
    e->skeleton = std::move(k);
}

}  // namespace

void ProjectSprites_Encode(ImageBuilder& builder, const std::vector<ProjectSprite>& sprites,
                           ProjectPageSet* pages, const std::string& baseDir) {
    const auto pageIndex = static_cast<int16_t>(pages->pages.size());
    const Placement place = Place(sprites);
    std::vector<uint32_t> page(static_cast<size_t>(place.width) * static_cast<size_t>(place.height), 0);
    std::vector<TexturePageItem> items;
    SpriteChunk chunk;
    size_t k = 0;
    for (const ProjectSprite& s : sprites) {
        SpriteEntry e;
        e.name = s.name;
        e.width = s.width, e.height = s.height;
        e.bboxRight = s.width - 1, e.bboxBottom = s.height - 1;
        e.bboxMode = 1;
        e.xOrigin = s.originX, e.yOrigin = s.originY;
        for (int32_t f = 0; f < s.frames; ++f, ++k) {
            const auto [px, py] = place.at[k];
            const std::vector<uint32_t> pixels = ProjectSprite_Frame(s, f);
            std::vector<uint8_t> mask(static_cast<size_t>((s.width + 7) / 8) * static_cast<size_t>(s.height));
            for (int32_t y = 0; y < s.height; ++y) {
                for (int32_t x = 0; x < s.width; ++x) {
                    const uint32_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(s.width) +
                                              static_cast<size_t>(x)];
                    page[static_cast<size_t>(py + y) * static_cast<size_t>(place.width) +
                         static_cast<size_t>(px + x)] = p;
                    if ((p >> 24) != 0)
                        mask[static_cast<size_t>(y) * static_cast<size_t>((s.width + 7) / 8) +
                             static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80u >> (x % 8));
                }
            }
            TexturePageItem item;
            item.texturePage = pageIndex;
            item.sourceX = static_cast<int16_t>(px), item.sourceY = static_cast<int16_t>(py);
            item.sourceWidth = item.targetWidth = item.frameWidth = static_cast<int16_t>(s.width);
            item.sourceHeight = item.targetHeight = item.frameHeight = static_cast<int16_t>(s.height);
            item.at = builder.NewLabel();
            e.frames.push_back(Target::At(item.at));
            e.masks.push_back(std::move(mask));
            items.push_back(item);
        }
        if (!s.skeletonJson.empty()) MakeSkeleton(&e, s, baseDir);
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
    pages->entries.insert(pages->entries.end(), items.begin(), items.end());
    TexturePage texture;
    texture.width = place.width;
    texture.height = place.height;
    texture.image = PageEncoder_Qoif(page.data(), static_cast<uint16_t>(place.width),
                                     static_cast<uint16_t>(place.height));
    pages->pages.push_back(std::move(texture));
}

}  // namespace datafile
