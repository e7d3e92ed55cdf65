// The project's "header" and "options" objects: the game-wide settings that become the header
// chunk and the options chunk. Fields a format version does not have are refused.
#pragma once

#include "datafile/project_json.h"
#include "datafile/project_json_node.h"

namespace datafile {

// Reads the "header" object into *h (defaults stay for absent members).
void ProjectSettings_ReadHeader(const Node& n, ProjectHeader* h);
// Reads the "options" object into *o (flags switch named bits over the defaults).
void ProjectSettings_ReadOptions(const Node& n, ProjectOptions* o);

}  // namespace datafile
