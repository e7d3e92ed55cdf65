// Project files split into parts: a large game keeps each asset table, and each room, in a
// file of its own, and the project file names them.
//   - A top-level member whose value is a text ending in ".json" ("rooms": "world/rooms.json")
//     takes the value that file holds.
//   - An array element {"include": "world/rooms/r_hall.json"} is replaced by what that file
//     holds: an array's elements are spliced in, in order; any other value is one element.
// Every path, in the project file and in the files it includes (file names of shaders, fonts
// and the like too), is relative to the project file's folder. Included files may include
// others, to a depth of 8.
#pragma once

#include <json-c/json.h>

#include <string>

namespace datafile {

// Replaces every include reference of the tree in place. Throws ProjectError naming the file
// or JSON path at fault (a missing or unreadable file, a syntax error, nesting too deep).
void Project_ResolveIncludes(json_object* root, const std::string& baseDir);

}  // namespace datafile
