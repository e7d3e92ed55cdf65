// The asset tags and the language table of a project.
//
//   "tags": [{"type": asset type 0 to 255, "index": asset index, "tags": ["text", ...]}]
//   "languages": {"entries": ["identifier", ...],
//                 "languages": [{"first": text, "second": text, "texts": [one per entry]}]}
//
// The tag chunk's list of tag texts is every text used, in order of first use.
#pragma once

#include <optional>

#include "datafile/chunk_lang.h"
#include "datafile/chunk_tags.h"
#include "datafile/project_json_node.h"

namespace datafile {

// Reads the "tags" array n.
TagsChunk ProjectTags_Read(const Node& n);
// Reads the "languages" object n.
LangChunk ProjectLanguages_Read(const Node& n);

}  // namespace datafile
