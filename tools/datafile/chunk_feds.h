// Encoder of effect definitions: the FEDS chunk (a word the reader skips, then a list of
// entries, each the definition's name and its JSON description text), and the project's
// "effects" list: one description object per effect, named by its "name" member.
#pragma once

#include <string>
#include <vector>

#include "datafile/image_builder.h"
#include "datafile/project_json_node.h"

namespace datafile {

struct EffectEntry {
    std::string name;
    std::string description;  // JSON text
};

// Appends a FEDS chunk.
ChunkWriter& Feds_Encode(ImageBuilder& builder, const std::vector<EffectEntry>& effects);
// The project's "effects" array: objects with a string "name"; each is written as it stands.
std::vector<EffectEntry> ProjectEffects_Read(const Node& list);

}  // namespace datafile
