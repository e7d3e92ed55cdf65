// What the layer, element, tilemap and sequence-element built-ins share: the default
// result with the exact argument-count test, the layer argument (a name or an id) and the
// element argument (an id, checked against the kind the handler works on), all in the
// room the layer built-ins target.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "code/value.h"
#include "room/layer.h"

// Result := real -1; false after raising "<name>() - wrong number of arguments" when argc
// is not expected.
bool LayerArgs_Begin(const char* name, int32_t expected, RValue* result, int argc);
// As LayerArgs_Begin with the given wrong-count text.
bool LayerArgs_BeginText(const char* text, int32_t expected, RValue* result, int argc);

// The layer of argument i in room: a string is a name (case ignored), anything else an id.
// Null when there is no room or no match.
CLayer* LayerArg_Layer(CRoom* room, int argc, const RValue* args, int i);
// The element whose id is argument i in room when it has that kind; null otherwise (no
// room, no element, another kind). *outLayer gets the element's layer.
CLayerElement* LayerArg_Element(CRoom* room, int argc, const RValue* args, int i, uint32_t kind,
                                CLayer** outLayer = nullptr);
// The same for an element of any kind.
CLayerElement* LayerArg_AnyElement(CRoom* room, int argc, const RValue* args, int i,
                                   CLayer** outLayer = nullptr);

// 1 or 0 in result: whether the first element of layer with that id has kind (0 without a
// layer or such an element).
void LayerResult_FirstElementIsKind(RValue* result, const CLayer* layer, int32_t id, uint32_t kind);

// How a creator reports a missing layer: a runtime error or a console warning.
enum class MissingLayerReport { Error, Warning };
// The target room and the layer of argument 0 for a creator, after the count test; false
// (after reporting missingText) when there is nothing to create.
bool LayerArgs_CreatorLayer(const char* name, int32_t expected, RValue* result, int argc, const RValue* args,
                            const char* missingText, MissingLayerReport report, CRoom** room, CLayer** layer);

// A colour, mask or tile value as the unsigned 32-bit number it is.
inline void Result_SetUInt32(RValue* result, uint32_t value) {
    Value_SetReal(result, static_cast<double>(value));
}
