// Encoder of the object chunk (OBJT): one entry per object index with its fields, the physics
// block its format version has, and its event table (events point at code indices).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "datafile/image_builder.h"

namespace datafile {

// One event handler: the subtype and the code index stored in its (single) action record.
struct ObjectEvent {
    int32_t subtype = 0;
    int32_t codeIndex = -1;
};

struct ObjectEntry {
    std::optional<std::string> name;
    int32_t spriteIndex = -1;  // the raw sprite word
    bool visible = true;
    bool managed = false;
    bool solid = false;
    int32_t depth = 0;
    bool persistent = false;
    int32_t parentIndex = -1;
    int32_t maskIndex = -1;
    // Physics block (format 6 and later; friction, awake and kinematic from format 9).
    bool physicsEnabled = false;
    bool sensor = false;
    int32_t shape = 0;
    float density = 0.5f;
    float restitution = 0.1f;
    int32_t collisionGroup = 0;
    float linearDamping = 0.1f;
    float angularDamping = 0.1f;
    float friction = 0.2f;
    bool awake = true;
    bool kinematic = false;
    std::vector<std::pair<float, float>> physicsPoints;
    // events[type] lists the handlers of event type `type`; the table has events.size() types.
    std::vector<std::vector<ObjectEvent>> events;
};

struct ObjtChunk {
    uint8_t formatVersion = 15;                       // decides the physics block
    std::vector<std::optional<ObjectEntry>> objects;  // absent: entry offset 0
};

// Size in bytes of an action record written by the encoder (the code index is its word at +32).
constexpr uint32_t kActionRecordSize = 36;

// Append an OBJT chunk.
ChunkWriter& Objt_Encode(ImageBuilder& builder, const ObjtChunk& objects);

}  // namespace datafile
