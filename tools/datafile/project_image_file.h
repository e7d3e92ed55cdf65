// Images that a project names by file: PNG files read into 32-bit pixels (red in the low byte,
// rows from the top), as the sprite and tile-set readers cut them into frames and tiles. Files
// that the build writes itself ("generated:NAME") are looked up in a folder the caller names,
// so that nothing generated has to live beside the project's sources.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datafile {

struct ProjectImage {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;  // width x height
};

// The prefix of a file name that the build generates.
inline constexpr const char kProjectGeneratedPrefix[] = "generated:";

// Reads the PNG at path. Throws BuildError naming the file when it cannot be read, is not a
// PNG, or is larger than 4096 pixels a side.
ProjectImage ProjectImage_ReadPng(const std::string& path);
// The path of a project's image file: file as it is when absolute, else relative to baseDir.
// A generated file name is refused (it must have been resolved by ProjectImage_ResolveGenerated).
std::string ProjectImage_Path(const std::string& file, const std::string& baseDir);
// Resolves a generated file name ("generated:NAME") to NAME inside folder (made absolute, the
// folder taken from the working folder); any other name is
// returned as it is. Throws BuildError when the name is generated and folder is empty, or NAME
// leaves the folder.
std::string ProjectImage_ResolveGenerated(const std::string& file, const std::string& folder);

}  // namespace datafile
