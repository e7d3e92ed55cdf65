// Builds the data file of a project (project_json.h) with the writer library: the header and
// options, one code entry per name of the compiled-function list (in list order, so code
// index = list position = compiled-function table index), the code-locals block, scripts,
// global and game-end scripts, objects with their event tables, rooms with their views,
// layers and placed instances. The header comes first and the string table last.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datafile/project_json.h"
#include "datafile/project_pages.h"

namespace datafile {

// The file's bytes for project. False with *error when the writer refuses the layout.
bool Project_BuildImage(const Project& project, std::vector<uint8_t>* image, std::string* error);
// The same, with the texture pages kept in their own files (paths relative to the data
// file's folder) in *pageFiles.
bool Project_BuildImage(const Project& project, std::vector<uint8_t>* image, std::vector<ProjectPageFile>* pageFiles,
                        std::string* error);

// Writes bytes to path (its folder is made when missing) through a temporary file beside it
// that is renamed into place, so a failed write never leaves a partial file at path.
bool Project_WriteFile(const std::vector<uint8_t>& bytes, const std::string& path, std::string* error);

}  // namespace datafile
