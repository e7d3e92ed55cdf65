// What a dump item reads from the running game, as JSON text. Globals and members are read
// by slot id through the runtime's own variable access, so a dump sees what compiled code
// sees.
#pragma once

#include <string>

#include "probe_script.h"

struct RValue;

// The item's value now: `room` the current room's index; a global its value; `Object.member`
// an array with the member of each instance of the object (children included, in the order
// the runtime finds them; null where an instance has no such member; values as ProbeJson_Value); `count:Object` how many
// instances instance_number counts; `tilemap:LAYER` {"width","height","cells"} of the first
// tilemap on that layer of the current room, cells row after row as the room holds them
// (tile index in bits 0-18, mirror, flip and rotate in bits 28-30). False with *error when
// the room has no such layer or the layer no tilemap.
bool ProbeDump_Value(const ProbeDumpItem& item, std::string* json, std::string* error);

// A value as JSON text, every object's keys in sorted order: a struct's members come in the
// order of their slots, which moves whenever a name is added, and records must not.
std::string ProbeJson_Value(const RValue* value);

// A text as a JSON string.
std::string ProbeJson_String(const std::string& text);
