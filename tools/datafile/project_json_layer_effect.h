// A room layer's effect in a JSON project:
//   "effect": {"type": "<effect name>", "enabled": bool,
//              "properties": [{"kind": "number" | "colour" | "sampler", "name": text,
//                              "value": number or text}]}
// A number value is stored as its text; a colour is "#AABBGGRR" text; a sampler names a
// sprite (a value naming a ".png" or ".jpg" file is written as is; the runner skips it).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "datafile/chunk_room_layers.h"
#include "datafile/project_json_node.h"

namespace datafile {

struct ProjectLayerEffect {
    bool enabled = true;
    std::optional<std::string> type;
    std::vector<LayerEffectPropertyDef> properties;
};

// Reads the "effect" member of a layer node (throws ProjectError naming the JSON path).
ProjectLayerEffect ProjectLayer_ReadEffect(const Node& n);

}  // namespace datafile
