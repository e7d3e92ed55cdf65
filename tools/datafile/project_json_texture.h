// The texture pages of a project, drawn by the writer itself so no image file is checked
// in: each page is a canvas on which named frames are drawn from rectangles and disks;
// each frame becomes a texture-page entry (its transparent border cropped when asked), and
// the embedded-image list names frames for the runner's own use.
//
//   "textures": {
//     "pages": [{"format": "png" | "raw" | "raw16" | "fioq" | "2zoq" | "external",
//                "width", "height" (1..4096), "group" (default 0), "fill" (pixel, default 0),
//                "frames": [{"name", "x", "y", "width", "height", "crop" (default true),
//                            "shapes": [{"rect": [x, y, w, h] | "disk": [cx, cy, r],
//                                        "colour": pixel}]}]}],
//     "embedded": [{"name", "frame"}],
//     "groups": [{"name", "folder" (default ""), "extension" (default ".png"),
//                 "load" (0 inside the data file, 1 page files; default 0),
//                 "sprites", "fonts", "tilesets" (index lists, default empty)}]
//   }
//
// A page's "group" indexes "groups" (when there are groups, every page must name one);
// the group lists its pages in page order. A page of a group with load 1, or a page with
// "file": true, is not embedded: its image is written to its own page file beside the
// data file (folder/name_n.ext, name_n.ext, or texture_<page>.qbtex outside load-1
// groups); an "external" page gets no file at all.
//
// A pixel is 0xAABBGGRR (red in the low byte). Shapes are in frame coordinates and clipped
// to the frame. An "external" page is not embedded (it lives in its own file): its frames
// are not drawn or cropped. Frame names are identifiers, unique over the project.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datafile/image_builder.h"
#include "datafile/project_json_node.h"
#include "datafile/project_pages.h"

namespace datafile {

struct ProjectShape {
    bool disk = false;
    int32_t x = 0, y = 0, width = 0, height = 0;  // rect, or centre and radius (width)
    uint32_t colour = 0xFFFFFFFFu;
};

struct ProjectFrame {
    std::string name;
    int32_t x = 0, y = 0, width = 1, height = 1;
    bool crop = true;
    std::vector<ProjectShape> shapes;
};

enum class ProjectPageFormat { Png, Raw, Raw16, Qoif, PackedQoif, External };

struct ProjectPage {
    ProjectPageFormat format = ProjectPageFormat::Png;
    int32_t width = 1, height = 1;
    uint32_t group = 0;
    uint32_t fill = 0;
    bool file = false;  // kept in its own file (see above)
    std::vector<ProjectFrame> frames;
};

struct ProjectEmbeddedImage {
    std::string name;
    std::string frame;
};

struct ProjectTextureGroup {
    std::string name;
    std::string folder;
    std::string extension = ".png";
    uint32_t load = 0;
    std::vector<int32_t> sprites, fonts, tilesets;
};

struct ProjectTextures {
    std::vector<ProjectPage> pages;
    std::vector<ProjectEmbeddedImage> embedded;
    std::vector<ProjectTextureGroup> groups;
};

// Reads the "textures" object n.
ProjectTextures ProjectTextures_Read(const Node& n);
// The page's pixels with its frames drawn (rows from the top).
std::vector<uint32_t> ProjectTextures_DrawPage(const ProjectPage& page);
// Adds the pages and their entries to pages (indices after the pages already there) and
// appends the EMBI chunk when images are named and the TGIN chunk when groups are given;
// pages kept in their own files go to pages->files.
void ProjectTextures_Encode(ImageBuilder& builder, const ProjectTextures& textures, ProjectPageSet* pages);

}  // namespace datafile
