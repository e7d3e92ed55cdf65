// Effect definitions: what a layer effect is (a shader filter or a script-built effect) and
// its parameters with their default values. They come from the data file's effect chunk,
// from a description text held in a global variable named "<name>_info", or from the
// naming convention ("effect_..." and "_effect_..." are script effects, anything else a
// filter drawn with the shader "<name>_shader"). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "script/image_reader.h"

constexpr uint32_t EFFECT_KIND_UNKNOWN = 0;
constexpr uint32_t EFFECT_KIND_FILTER = 1;
constexpr uint32_t EFFECT_KIND_EFFECT = 2;

constexpr int32_t EFFECT_PARAM_NONE = 0;
constexpr int32_t EFFECT_PARAM_FLOAT = 1;
constexpr int32_t EFFECT_PARAM_INT = 2;
constexpr int32_t EFFECT_PARAM_BOOL = 3;
constexpr int32_t EFFECT_PARAM_SAMPLER = 4;

// Bounds on a parameter's sizes; a parameter beyond them is malformed.
constexpr int32_t EFFECT_MAX_ELEMENTS = 1024;
constexpr int32_t EFFECT_MAX_ARRAY_SIZE = 1024;
constexpr int32_t EFFECT_MAX_VALUES = 65536;

// A block of value count values of one parameter type (only the vector of the type is used);
// absent blocks have present false.
struct EffectValueBlock {
    bool present = false;
    std::vector<float> floats;
    std::vector<int32_t> ints;
    std::vector<uint8_t> bools;
    std::vector<std::string> samplers;  // sprite names
};

struct EffectParameter {
    std::string name;
    std::string displayName;
    int32_t type = EFFECT_PARAM_NONE;
    int32_t elements = 0;
    int32_t arraySize = 0;  // 0: not an array
    EffectValueBlock defaults, min, max;
    bool repeat = false;
    bool filter = false;
    int32_t ValueCount() const { return elements * (arraySize > 1 ? arraySize : 1); }
};

struct EffectDefinition {
    std::string name;
    std::string displayName;
    std::string targetName;  // the script (effects) or "<name>_shader" (filters)
    uint32_t kind = EFFECT_KIND_UNKNOWN;
    std::vector<EffectParameter> parameters;
};

// How a description text was read.
enum class EffectJsonResult { Ok, NotJson, Ignored };
// Fills def from a description text. NotJson when the text does not parse; Ignored when it
// is not an object, or has no "type", or no "name" while not an "effect" (def untouched).
// Malformed parameters are logged and skipped.
EffectJsonResult EffectDefinition_FromJSON(EffectDefinition* def, const char* text);

// The definitions table (a later definition of a name replaces the earlier one).
void EffectDefinitions_Insert(const std::string& name, std::unique_ptr<EffectDefinition> def);
EffectDefinition* EffectDefinitions_Get(const std::string& name);
int32_t EffectDefinitions_Count();
// Calls f with every definition of the table (in no particular order).
void EffectDefinitions_ForEach(const std::function<void(const EffectDefinition&)>& f);
void EffectDefinitions_Clear();
// The table's definition, else one from a "<name>_info" global (logged), else the naming
// convention's default; the made definition is entered in the table.
EffectDefinition* EffectDefinition_Find(const std::string& name);

// Reads the effect chunk into the table. A description that is not JSON refuses the data
// file: false with *error naming the chunk and entry.
bool Effects_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error);
