/*
 * Parses the texture pages, frames and groups of a project, paints each page in memory and adds it
 * to a page set shared with the project's other art. Reading does the checking: frames lie inside
 * their page, frame names are unique and cross references resolve, and the drawing and encoding
 * steps index their arrays on the strength of that. Encoding numbers pages by their place in the
 * shared set, gives each frame a label for embedded images to point to, and collects page numbers
 * per group, so the group and image lists come after the page loop.
 */
#include "datafile/project_json_texture.h"

#include <algorithm>
#include <map>
#include <set>

#include "datafile/chunk_texture.h"
#include "datafile/chunk_texture_group.h"
#include "datafile/page_crop.h"
#include "datafile/page_encoder.h"
#include "datafile/page_png.h"

namespace datafile {

namespace {

// Bounds page sides and shape sizes alike, and keeps page sides within the 16-bit width and height
// that EncodePage passes on.
constexpr int32_t kMaxPageSide = 4096;

ProjectShape ReadShape(const Node& n) {
    n.ExpectObject({"rect", "disk", "colour"});
    ProjectShape shape;
    ReadUInt(n, "colour", &shape.colour);
    const auto rect = n.Get("rect");
    const auto disk = n.Get("disk");
    // Equal answers mean both keys or neither, and both cases are refused, so exactly one of the
    // two holds a value below.
    if (rect.has_value() == disk.has_value()) n.Fail("a shape is one \"rect\" or one \"disk\"");
    const Node& v = rect ? *rect : *disk;
    const std::vector<Node> e = v.Elements();
    if (e.size() != (rect ? 4u : 3u)) v.Fail(rect ? "a rect is [x, y, w, h]" : "a disk is [cx, cy, r]");
    shape.disk = disk.has_value();
    shape.x = e[0].Int32();
    shape.y = e[1].Int32();
    shape.width = static_cast<int32_t>(e[2].Integer(0, kMaxPageSide));
    if (rect) shape.height = static_cast<int32_t>(e[3].Integer(0, kMaxPageSide));
    return shape;
}

ProjectFrame ReadFrame(const Node& n, const ProjectPage& page) {
    n.ExpectObject({"name", "x", "y", "width", "height", "crop", "shapes"});
    ProjectFrame frame;
    frame.name = AssetName(n);
    frame.x = static_cast<int32_t>(n.Require("x").Integer(0, page.width - 1));
    frame.y = static_cast<int32_t>(n.Require("y").Integer(0, page.height - 1));
    // The limit is the room left on the page: at x 60 on a page 64 wide, the width may be 1 to 4.
    // DrawFrame and FrameEntry index the page's pixels without further checks because of this.
    frame.width = static_cast<int32_t>(n.Require("width").Integer(1, page.width - frame.x));
    frame.height = static_cast<int32_t>(n.Require("height").Integer(1, page.height - frame.y));
    ReadBool(n, "crop", &frame.crop);
    if (auto shapes = n.Get("shapes"))
        for (const Node& s : shapes->Elements()) frame.shapes.push_back(ReadShape(s));
    return frame;
}

ProjectPageFormat ReadFormat(const Node& n) {
    static const std::map<std::string, ProjectPageFormat> kFormats = {
        {"png", ProjectPageFormat::Png},         {"raw", ProjectPageFormat::Raw},
        {"raw16", ProjectPageFormat::Raw16},     {"fioq", ProjectPageFormat::Qoif},
        {"2zoq", ProjectPageFormat::PackedQoif}, {"external", ProjectPageFormat::External}};
    auto it = kFormats.find(n.Text());
    if (it == kFormats.end()) n.Fail("unknown page format \"" + n.Text() + "\"");
    return it->second;
}

ProjectPage ReadPage(const Node& n) {
    n.ExpectObject({"format", "width", "height", "group", "fill", "file", "frames"});
    ProjectPage page;
    if (auto f = n.Get("format")) page.format = ReadFormat(*f);
    // The size has to be read before the frames, because ReadFrame takes its ranges from it.
    page.width = static_cast<int32_t>(n.Require("width").Integer(1, kMaxPageSide));
    page.height = static_cast<int32_t>(n.Require("height").Integer(1, kMaxPageSide));
    ReadUInt(n, "group", &page.group);
    ReadUInt(n, "fill", &page.fill);
    ReadBool(n, "file", &page.file);
    if (auto frames = n.Get("frames"))
        for (const Node& f : frames->Elements()) page.frames.push_back(ReadFrame(f, page));
    return page;
}

// Shapes drawn into the frame's place on the page, clipped to the frame.
void DrawFrame(const ProjectFrame& frame, int32_t pageWidth, std::vector<uint32_t>* pixels) {
    // Shapes are painted in list order and replace the pixel, alpha included, without blending, so
    // a later shape covers an earlier one.
    for (const ProjectShape& s : frame.shapes) {
        for (int32_t y = 0; y < frame.height; ++y) {
            for (int32_t x = 0; x < frame.width; ++x) {
                // Widened before subtracting, since a shape's position can be any 32-bit number
                // and the difference might not fit in 32 bits.
                const int64_t dx = int64_t{x} - s.x, dy = int64_t{y} - s.y;
                // The disk test is strict: before clipping, radius 0 paints nothing, radius 1 only
                // the centre pixel and radius 2 a block of 3 x 3.
                const bool inside = s.disk ? dx * dx + dy * dy < int64_t{s.width} * s.width
                                           : dx >= 0 && dy >= 0 && dx < s.width && dy < s.height;
                if (inside)
                    (*pixels)[size_t(frame.y + y) * size_t(pageWidth) + size_t(frame.x + x)] = s.colour;
            }
        }
    }
}

// The page in its container ("external" pages have none).
std::vector<uint8_t> EncodePage(const ProjectPage& page, const std::vector<uint32_t>& pixels) {
    const auto w = static_cast<uint16_t>(page.width), h = static_cast<uint16_t>(page.height);
    switch (page.format) {
        case ProjectPageFormat::Png:
            return PageEncoder_Png(pixels.data(), w, h);
        case ProjectPageFormat::Raw:
            return PageEncoder_Raw32(pixels.data(), w, h);
        case ProjectPageFormat::Raw16: {
            // Four bits a channel: blue in the low nibble, then green, red, alpha.
            std::vector<uint16_t> narrow(pixels.size());
            for (size_t i = 0; i < pixels.size(); ++i) {
                const uint32_t p = pixels[i];
                // Keeps the top four bits of each channel, so 0xFF804020 becomes 0xF248.
                narrow[i] = static_cast<uint16_t>((p >> 20 & 0xF) | (p >> 12 & 0xF) << 4 |
                                                  (p >> 4 & 0xF) << 8 | (p >> 28) << 12);
            }
            return PageEncoder_Raw16(narrow.data(), w, h);
        }
        case ProjectPageFormat::Qoif:
            return PageEncoder_Qoif(pixels.data(), w, h);
        case ProjectPageFormat::PackedQoif:
            return PageEncoder_PackedQoif(pixels.data(), w, h);
        case ProjectPageFormat::External:
            break;
    }
    return {};
}

// The entry of a frame: its crop (of the drawn pixels) placed where it lies on the page.
TexturePageItem FrameEntry(const ProjectFrame& frame, const ProjectPage& page,
                           const std::vector<uint32_t>& pixels, int16_t pageIndex) {
    CropRect crop{0, 0, frame.width, frame.height};
    // The pixels are those of the finished page, so the crop sees the page's fill and any
    // overlapping frame as well as this frame's own shapes. Frames of external pages keep their
    // full size.
    if (frame.crop && page.format != ProjectPageFormat::External) {
        // The frame is copied out row by row because PageCrop_Find is given only a width and a
        // height, with no page width to step by.
        std::vector<uint32_t> framePixels(size_t(frame.width) * size_t(frame.height));
        for (int32_t y = 0; y < frame.height; ++y)
            std::copy_n(&pixels[size_t(frame.y + y) * size_t(page.width) + size_t(frame.x)], frame.width,
                        &framePixels[size_t(y) * size_t(frame.width)]);
        crop = PageCrop_Find(framePixels.data(), frame.width, frame.height);
    }
    // The crop is relative to the frame, so the frame's corner is added: a frame at x 10 with
    // crop.x 3 starts at 13 on the page.
    return PageCrop_Entry(crop, frame.width, frame.height, frame.x + crop.x, frame.y + crop.y, pageIndex);
}

}  // namespace

namespace {

std::vector<int32_t> ReadIds(const Node& n, const char* key) {
    std::vector<int32_t> ids;
    if (auto list = n.Get(key))
        for (const Node& e : list->Elements()) ids.push_back(e.Int32());
    return ids;
}

// A folder or name that stays below the data file's folder.
void CheckRelative(const Node& n, const std::string& text) {
    // A colon at any place counts as absolute, which covers drive letters. The searches below
    // compare text rather than whole path parts, so "a/..b" is refused as well; an empty folder
    // passes.
    const bool absolute = !text.empty() && (text[0] == '/' || text[0] == '\\' || text.find(':') != std::string::npos);
    if (absolute || text == ".." || text.find("../") != std::string::npos || text.find("/..") != std::string::npos ||
        text.find("..\\") != std::string::npos || text.find("\\..") != std::string::npos)
        n.Fail("\"" + text + "\" must stay below the data file's folder");
}

ProjectTextureGroup ReadGroup(const Node& n) {
    n.ExpectObject({"name", "folder", "extension", "load", "sprites", "fonts", "tilesets"});
    ProjectTextureGroup group;
    group.name = n.Require("name").Text();
    if (auto f = n.Get("folder")) group.folder = f->Text();
    if (auto e = n.Get("extension")) group.extension = e->Text();
    if (auto l = n.Get("load")) group.load = static_cast<uint32_t>(l->Integer(0, 1));
    CheckRelative(n, group.folder);
    // Stricter than the folder's check: no separator is allowed at all, because the name becomes
    // part of page file names.
    if (group.name.find_first_of("/\\") != std::string::npos || group.name.find("..") != std::string::npos)
        n.Require("name").Fail("a group name is one file-name part");
    group.sprites = ReadIds(n, "sprites");
    group.fonts = ReadIds(n, "fonts");
    group.tilesets = ReadIds(n, "tilesets");
    return group;
}

}  // namespace

ProjectTextures ProjectTextures_Read(const Node& n) {
    n.ExpectObject({"pages", "embedded", "groups"});
    ProjectTextures textures;
    // Names are collected over all pages, not page by page, because ProjectTextures_Encode keys
    // its labels by name alone and a second frame of the same name would replace the first one's
    // label.
    std::set<std::string> frames;
    if (auto pages = n.Get("pages")) {
        for (const Node& p : pages->Elements()) {
            textures.pages.push_back(ReadPage(p));
            for (const ProjectFrame& f : textures.pages.back().frames)
                if (!frames.insert(f.name).second) p.Fail("duplicate frame name \"" + f.name + "\"");
        }
    }
    // Comes after the pages, whatever the order of the keys in the JSON, so that the set already
    // holds the name of every frame.
    if (auto embedded = n.Get("embedded")) {
        for (const Node& e : embedded->Elements()) {
            e.ExpectObject({"name", "frame"});
            ProjectEmbeddedImage image{e.Require("name").Text(), e.Require("frame").Text()};
            if (frames.count(image.frame) == 0)
                e.Require("frame").Fail("no frame named \"" + image.frame + "\"");
            textures.embedded.push_back(image);
        }
    }
    if (auto groups = n.Get("groups"))
        for (const Node& g : groups->Elements()) textures.groups.push_back(ReadGroup(g));
    // Without groups a page's number is accepted as it stands. With two groups, only 0 and 1 pass.
    if (!textures.groups.empty())
        for (const ProjectPage& page : textures.pages)
            if (page.group >= textures.groups.size()) n.Fail("a page names group " + std::to_string(page.group) + ", which does not exist");
    return textures;
}

std::vector<uint32_t> ProjectTextures_DrawPage(const ProjectPage& page) {
    std::vector<uint32_t> pixels(size_t(page.width) * size_t(page.height), page.fill);
    for (const ProjectFrame& frame : page.frames) DrawFrame(frame, page.width, &pixels);
    return pixels;
}

void ProjectTextures_Encode(ImageBuilder& builder, const ProjectTextures& textures, ProjectPageSet* pages) {
    // A project without pages writes nothing here, even if it defines groups.
    if (textures.pages.empty()) return;
    std::map<std::string, Label> labels;
    std::vector<TextureGroupItem> items;
    for (const ProjectTextureGroup& g : textures.groups)
        items.push_back({g.name, g.folder, g.extension, g.load, {}, g.sprites, g.fonts, g.tilesets});
    std::vector<std::vector<int32_t>> members(std::max<size_t>(textures.groups.size(), 1));
    for (const ProjectPage& page : textures.pages) {
        // Taken before the page is appended, so it equals the place the page will get: with three
        // pages already in the set, the first one here is 3.
        const auto pageIndex = static_cast<int16_t>(pages->pages.size());
        const std::vector<uint32_t> pixels = ProjectTextures_DrawPage(page);
        for (const ProjectFrame& frame : page.frames) {
            pages->entries.push_back(FrameEntry(frame, page, pixels, pageIndex));
            // The entry and the map share one label, which is how an embedded image finds its
            // frame's entry further down.
            pages->entries.back().at = labels[frame.name] = builder.NewLabel();
        }
        TexturePage out;
        out.width = page.width;
        out.height = page.height;
        out.groupIndex = page.group;
        const ProjectTextureGroup* group = page.group < textures.groups.size() ? &textures.groups[page.group] : nullptr;
        const bool onDemand = group != nullptr && group->load == 1;
        // Must come before the file name is made, which uses the page's place in this list: the
        // group's second page gets 1, whatever its index in the project. External pages are listed
        // and counted too.
        if (group != nullptr) members[page.group].push_back(pageIndex);
        if (page.format != ProjectPageFormat::External) {
            if (onDemand || page.file) {
                const TextureGroupItem* item = onDemand ? &items[page.group] : nullptr;
                const int32_t indexInGroup = onDemand ? static_cast<int32_t>(members[page.group].size()) - 1 : 0;
                pages->files.push_back({TextureGroup_PageFile(item, indexInGroup, pageIndex), EncodePage(page, pixels)});
            } else {
                out.image = EncodePage(page, pixels);
            }
        }
        pages->pages.push_back(std::move(out));
    }
    if (!textures.groups.empty()) {
        for (size_t g = 0; g < items.size(); ++g) items[g].textures = members[g];
        Tgin_Encode(builder, items);
    }
    if (!textures.embedded.empty()) {
        std::vector<EmbeddedImageItem> images;
        // ProjectTextures_Read refuses an image that names an unknown frame, so the lookup finds a
        // label for everything it accepted.
        for (const ProjectEmbeddedImage& e : textures.embedded)
            images.push_back({e.name, labels.at(e.frame)});
        Embi_Encode(builder, images);
    }
}

}  // namespace datafile
