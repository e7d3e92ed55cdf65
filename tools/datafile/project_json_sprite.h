// The sprites of a project, with art the writer draws itself so no image is checked in. All
// frames go onto one texture page (a "fioq" image embedded in TXTR), each frame a TPAG item
// (both written with the project's other pages, project_pages.h);
// SPRT entries use the plain layout with precise masks from the frames' alpha.
//
//   "sprites": [{"name", "width", "height", "frames" (default 1), "origin_x", "origin_y",
//                "pattern": "ball" (a disc that pulses over the frames) | "checker" (two
//                colours in squares of a quarter of the width) | "solid",
//                "colour" and "colour2" ("0xBBGGRR" text or a number),
//                "skeleton": {"json", "atlas"} (files beside the project: a skeleton sprite
//                whose one atlas page is its drawn frame),
//                "vector": artwork of a vector sprite (project_json_vector.h)}]
//
// A sprite's index is its position in the array; names are identifiers and unique.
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
};

// The colour under key of n ("0xBBGGRR" text or a number), or fallback when absent.
uint32_t ProjectSprite_ReadColour(const Node& n, const char* key, uint32_t fallback);
// Reads the "sprites" array n.
std::vector<ProjectSprite> ProjectSprites_Read(const Node& n);
// The frame's pixels (width x height words, red in the low byte, rows from the top).
std::vector<uint32_t> ProjectSprite_Frame(const ProjectSprite& sprite, int32_t frame);
// Appends the SPRT chunk and adds the frames' page (its last page) and entries to pages.
// Skeleton files are read relative to baseDir.
void ProjectSprites_Encode(ImageBuilder& builder, const std::vector<ProjectSprite>& sprites,
                           ProjectPageSet* pages, const std::string& baseDir = "");

}  // namespace datafile
