// The extension packages of a project: the EXTN chunk's packages, files, functions and
// options, the native libraries copied beside the data file, and the options.ini sections
// that name a library's pre-graphics initialisation.
//
//   "extensions": [{"name", "id" (default the name), "third" (optional text),
//     "files": [{"file" (the name the game loads), "source" (a library relative to the
//                project, copied beside the data file as "file"; must be an ELF file),
//                "init", "final", "kind" (default 1),
//                "functions": [{"name", "external" (default the name), "id" (default: the
//                               next free one), "kind" (default 11),
//                               "args": ["number" | "text", ...] (at most 16),
//                               "result": "number" | "text" (default "number")}]}],
//     "options": [{"name", "kind": "bool" | "number" | "text", "value" (plain text,
//                  written Base64-encoded)}],
//     "pre_graphics_init": {"files": "a.so|b.so", "arg": "text"}}]
//
// Function ids are global across packages and unique.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "datafile/chunk_script.h"
#include "datafile/image_builder.h"
#include "datafile/project_json_node.h"

namespace datafile {

struct ProjectExtensionLibrary {
    std::string fileName;  // the name beside the data file
    std::string source;    // relative to the project folder
};

struct ProjectPreGraphicsInit {
    std::string section;  // the package's name
    std::string files;
    std::string argument;
};

struct ProjectExtensions {
    std::vector<ExtensionPackage> packages;
    std::vector<ProjectExtensionLibrary> libraries;
    std::vector<ProjectPreGraphicsInit> preGraphics;
};

// Reads the "extensions" array n.
ProjectExtensions ProjectExtensions_Read(const Node& n);
// Appends the EXTN chunk.
void ProjectExtensions_Encode(ImageBuilder& builder, const ProjectExtensions& extensions);
// Standard Base64 of a text (the writer's own, sharing nothing with the runner's decoder).
std::string ProjectExtensions_Base64(const std::string& text);
// The options.ini text of the pre-graphics sections (empty when there are none).
std::string ProjectExtensions_OptionsIni(const ProjectExtensions& extensions);
// Copies every library beside the data file (outDir) and writes options.ini there when a
// package has a pre-graphics initialisation. False with *error for a missing library, one
// that is not an ELF file, or two libraries of one name.
bool ProjectExtensions_Install(const ProjectExtensions& extensions, const std::string& baseDir,
                               const std::string& outDir, std::string* error);

}  // namespace datafile
