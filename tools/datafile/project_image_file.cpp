/*
 * Decodes PNG files to RGBA pixels through libpng's simplified API and turns the file names used
 * in a project into paths. A name with the generated prefix has to go through
 * ProjectImage_ResolveGenerated first, which makes it an absolute path; ProjectImage_Path then
 * leaves that path alone and joins relative names to the project's folder. Failures are thrown as
 * BuildError with the file's name in the message.
 */
#include "datafile/project_image_file.h"

#include <png.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "datafile/image_builder.h"

namespace datafile {

namespace {

constexpr uint32_t kImageFileMostSide = 4096;

bool ImageFile_StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace

ProjectImage ProjectImage_ReadPng(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw BuildError("cannot read image file " + path);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw BuildError("cannot read image file " + path);
    png_image image;
    // libpng needs the structure zeroed and its version set before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        throw BuildError("image file " + path + " is not a PNG image: " + image.message);
    // The size is checked before pixels are allocated, which keeps an image to at most 4096 x 4096
    // x 4 bytes, or 64 MiB. libpng still holds its read state here, so this early exit has to free
    // it.
    if (image.width == 0 || image.height == 0 || image.width > kImageFileMostSide ||
        image.height > kImageFileMostSide) {
        png_image_free(&image);
        throw BuildError("image file " + path + " is " + std::to_string(image.width) + " x " +
                         std::to_string(image.height) + " pixels (1 to " +
                         std::to_string(kImageFileMostSide) + " a side)");
    }
    image.format = PNG_FORMAT_RGBA;  // red first in memory: red in the low byte of each word
    ProjectImage out;
    out.width = static_cast<int32_t>(image.width);
    out.height = static_cast<int32_t>(image.height);
    out.pixels.resize(static_cast<size_t>(image.width) * image.height);
    // A row stride of 0 means tightly packed rows, matching the width x height vector. This call
    // releases libpng's state whether or not it succeeds.
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr))
        throw BuildError("image file " + path + " is damaged: " + image.message);
    return out;
}

std::string ProjectImage_Path(const std::string& file, const std::string& baseDir) {
    if (ImageFile_StartsWith(file, kProjectGeneratedPrefix))
        throw BuildError("image file \"" + file +
                         "\" is made by the build: give mkdatafile --assets with its folder");
    const std::filesystem::path p(file);
    return (p.is_absolute() || baseDir.empty() ? p : std::filesystem::path(baseDir) / p).string();
}

std::string ProjectImage_ResolveGenerated(const std::string& file, const std::string& folder) {
    if (!ImageFile_StartsWith(file, kProjectGeneratedPrefix)) return file;
    const std::string name = file.substr(std::strlen(kProjectGeneratedPrefix));
    if (folder.empty())
        throw BuildError("image file \"" + file +
                         "\" is made by the build: give mkdatafile --assets with its folder");
    // Normalizing first lets the check look at the leading part alone: "a/../b.png" becomes
    // "b.png" and passes, while "a/../../b.png" becomes "../b.png" and is refused.
    const std::filesystem::path rel = std::filesystem::path(name).lexically_normal();
    if (name.empty() || rel.is_absolute() || rel.empty() || *rel.begin() == "..")
        throw BuildError("generated image file \"" + name + "\" leaves the assets folder");
    // Absolute, so that the project's folder (the base of its other file names) does not apply.
    return (std::filesystem::absolute(folder) / rel).string();
}

}  // namespace datafile
