// The asset indices of a project as a C++ header for compiled code: objects, rooms, paths and scripts
// numbered as the data file numbers them, and the code index of every compiled function.
#pragma once

#include <string>

#include "datafile/project_json.h"

namespace datafile {

// True when text can name the generated namespace: identifiers joined by "::".
bool ProjectHeader_IsNamespace(const std::string& text);

// The header's text: constants in namespace nameSpace; sourceName is named in its first line.
std::string Project_GenerateHeader(const Project& project, const std::string& nameSpace,
                                   const std::string& sourceName);

}  // namespace datafile
