// The sprites of a project, with art the writer draws itself or reads from PNG files. The
// frames go onto texture pages ("fioq" images embedded in TXTR), each frame a TPAG item
// (both written with the project's other pages, project_pages.h);
// SPRT entries use the plain layout with precise masks from the frames' alpha.
//
//   "sprites": [{"name", "width", "height", "frames" (default 1), "origin_x", "origin_y",
//                "pattern": "ball" (a disc that pulses over the frames) | "checker" (two
//                colours in squares of a quarter of the width) | "solid",
//                "colour" and "colour2" ("0xBBGGRR" text or a number),
//                "file": a PNG image of the frames instead of a pattern (project_image_file.h):
//                        cells of width x height read left to right, then row by row, so a
//                        strip or a grid; without "width" and "height" the image is one row of
//                        "frames" cells. Its bounding box is the frames' opaque pixels.
//                "own_pages": each frame on a texture page of its own, exactly its size (for
//                             frames that shaders sample as whole textures; default false),
//                "skeleton": {"json", "atlas"} (files beside the project: a skeleton sprite
//                whose one atlas page is its drawn frame),
//                "vector": artwork of a vector sprite (project_json_vector.h)}]
//
// A sprite's index is its position in the array; names are identifiers and unique. The frames
// go onto pages of at most 1024 x 1024 pixels, as many as they need.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "datafile/image_builder.h"
#include "datafile/project_json_node.h"
#include "datafile/project_pages.h"
#include "datafile/vector_writer.h"

namespace datafile {

struct ProjectSprite {
    std::string name;
    int32_t width = 32, height = 32, frames = 1;
    int32_t originX = 0, originY = 0;
    std::string pattern = "solid";
    uint32_t colour = 0xFFFFFF, colour2 = 0x000000;
    std::string skeletonJson, skeletonAtlas;  // files of a skeleton sprite (empty: a bitmap)
    std::optional<VectorDataDef> vector;      // artwork of a vector sprite
    std::string file;                         // PNG of the frames (empty: the pattern)
    bool sizeGiven = false;                   // "width" or "height" was given
    bool ownPages = false;                    // each frame alone on a page of its size
};

// The colour under key of n ("0xBBGGRR" text or a number), or fallback when absent.
uint32_t ProjectSprite_ReadColour(const Node& n, const char* key, uint32_t fallback);
// Reads the "sprites" array n.
std::vector<ProjectSprite> ProjectSprites_Read(const Node& n);
// The frame's pixels (width x height words, red in the low byte, rows from the top) of a
// pattern sprite.
std::vector<uint32_t> ProjectSprite_Frame(const ProjectSprite& sprite, int32_t frame);
// A sprite's frames as written, each width x height pixels.
struct ProjectSpriteFrames {
    int32_t width = 0, height = 0;
    std::vector<std::vector<uint32_t>> frames;
};
// The sprite as written: a file sprite gets its frame size from its image and its frames cut
// from it (files relative to baseDir); a pattern sprite is drawn. Throws BuildError when the
// image cannot be read or does not hold the frames.
ProjectSpriteFrames ProjectSprite_Frames(const ProjectSprite& sprite, const std::string& baseDir);
// Resolves the sprites' generated file names against folder (project_image_file.h).
void ProjectSprites_ResolveGenerated(std::vector<ProjectSprite>* sprites, const std::string& folder);
// Appends the SPRT chunk and adds the frames' pages (after those already there) and entries
// to pages.
// Skeleton files are read relative to baseDir.
void ProjectSprites_Encode(ImageBuilder& builder, const std::vector<ProjectSprite>& sprites,
                           ProjectPageSet* pages, const std::string& baseDir = "");

}  // namespace datafile
