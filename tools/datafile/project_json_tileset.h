// The tile sets of a project, with art the writer draws itself: one image of `columns` x
// rows tiles (a border of `border` pixels around each), tile 0 blank, every other tile a
// framed square whose fill blends from "colour" to "colour2" by its index, with a cross in
// every third tile so neighbours are told apart. The image goes onto its own texture page
// with the project's other pages; the BGND entry names its page entry, and tile t shows
// image t (one animation frame).
//
//   "tilesets": [{"name", "tile_width", "tile_height" (default 16), "border" (0),
//                 "columns" (default 4), "count" (tiles, image 0 included; default 8),
//                 "colour", "colour2" ("0xBBGGRR" text or a number),
//                 "file": a PNG image of the tiles instead of drawn ones (project_image_file.h),
//                         cells of the tile size plus its border, "columns" to a row
//                         (default: as many as the image is wide); "count" defaults to every
//                         cell of the image}]
//
// A tile set's background index is its position in the array.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datafile/image_builder.h"
#include "datafile/project_json_node.h"
#include "datafile/project_pages.h"

namespace datafile {

struct ProjectTileSet {
    std::string name;
    int32_t tileWidth = 16, tileHeight = 16, border = 0;
    int32_t columns = 4, count = 8;
    uint32_t colour = 0x808080, colour2 = 0x404040;
    std::string file;  // PNG of the tiles (empty: drawn)
    bool columnsGiven = false, countGiven = false;
};

// Reads the "tilesets" array n.
std::vector<ProjectTileSet> ProjectTileSets_Read(const Node& n);
// The tile set's image (red in the low byte, rows from the top) and its size, drawn.
std::vector<uint32_t> ProjectTileSet_Image(const ProjectTileSet& set, int32_t* width, int32_t* height);
// The tile set as written: a file tile set takes its image from the file (relative to
// baseDir) and its columns and count from the image where the project leaves them out.
// Throws BuildError when the image cannot be read or does not hold the tiles.
std::vector<uint32_t> ProjectTileSet_Load(ProjectTileSet* set, const std::string& baseDir, int32_t* width,
                                          int32_t* height);
// Resolves the tile sets' generated file names against folder (project_image_file.h).
void ProjectTileSets_ResolveGenerated(std::vector<ProjectTileSet>* sets, const std::string& folder);
// Appends the BGND chunk and a page per tile set (with its entry) to pages.
void ProjectTileSets_Encode(ImageBuilder& builder, const std::vector<ProjectTileSet>& sets,
                            ProjectPageSet* pages, const std::string& baseDir = "");

}  // namespace datafile
