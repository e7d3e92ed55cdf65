#include "sprite/nineslice_properties.h"

#include <climits>
#include <cstdint>

#include "code/array.h"
#include "code/console.h"
#include "code/gc.h"
#include "code/script_error.h"
#include "code/value.h"
#include "code/value_convert.h"
#include "sprite/sprite.h"

namespace {

// The index an accessor receives when the property is read or written whole.
constexpr int64_t kWhole = INT32_MIN;
constexpr int32_t kModeCount = 5;

QBObjectBase* g_Prototype = nullptr;

void ForgetPrototype() {
    g_Prototype = nullptr;
}

CNineSliceData* Data(QBObjectBase* self) {
    return static_cast<CNineSliceData*>(self);
}

// False (with the error) when a property that holds one value was indexed.
bool NotIndexed(int64_t index) {
    if (index == kWhole) return true;
    Runtime_Error("trying to index a property which is not an array");
    return false;
}

// A margin: read as a number, written as an int32; the mesh is rebuilt on the next draw.
template <int32_t CNineSliceData::*Field>
void MarginGet(RValue* result, QBObjectBase* self, QBObjectBase*, int, RValue* args) {
    if (NotIndexed(args[0].i64)) Value_SetReal(result, Data(self)->*Field);
}
template <int32_t CNineSliceData::*Field>
void MarginSet(RValue*, QBObjectBase* self, QBObjectBase*, int, RValue* args) {
    if (!NotIndexed(args[1].i64)) return;
    Data(self)->*Field = Value_GetInt32(&args[0]);
    Data(self)->meshDirty = true;
}

void EnabledGet(RValue* result, QBObjectBase* self, QBObjectBase*, int, RValue* args) {
    if (NotIndexed(args[0].i64)) Value_SetBool(result, Data(self)->enabled);
}
// Switching nine-slice on or off changes which draw runs, not the mesh it would build.
void EnabledSet(RValue*, QBObjectBase* self, QBObjectBase*, int, RValue* args) {
    if (NotIndexed(args[1].i64)) Data(self)->enabled = Value_GetBool(&args[0]);
}

// False (with the error) for an index outside the five modes.
bool ModeIndexValid(int64_t index) {
    if (index >= 0 && index < kModeCount) return true;
    Runtime_Error("trying to access index %d from an array with %d elements", static_cast<int32_t>(index),
                  kModeCount);
    return false;
}

void TileModeGet(RValue* result, QBObjectBase* self, QBObjectBase*, int, RValue* args) {
    const int64_t index = args[0].i64;
    const int32_t* modes = Data(self)->tileModes;
    if (index != kWhole) {
        if (ModeIndexValid(index)) Value_SetReal(result, modes[index]);
        return;
    }
    // A new array each read: a script that changes it does not change the struct.
    RefDynamicArrayOfRValue* array = Array_CreateInValue(result);
    if (!Array_Grow(array, kModeCount)) return;
    for (int32_t i = 0; i < kModeCount; ++i) Value_SetReal(Array_GetElementPtr(array, i), modes[i]);
}

// One mode written by index is stored as given; a whole array is checked mode by mode.
void TileModeSet(RValue*, QBObjectBase* self, QBObjectBase*, int, RValue* args) {
    CNineSliceData* data = Data(self);
    const int64_t index = args[1].i64;
    if (index != kWhole) {
        if (!ModeIndexValid(index)) return;
        data->tileModes[index] = Value_GetInt32(&args[0]);
        data->meshDirty = true;
        return;
    }
    if (Value_Kind(&args[0]) != VALUE_ARRAY || args[0].arr == nullptr) return;
    RefDynamicArrayOfRValue* array = args[0].arr;
    if (array->length > 0 && array->elements == nullptr) {
        Runtime_Error("Invalid array passed to tilemode property");
        return;
    }
    if (array->length < kModeCount) {
        Runtime_Error("Array passed to tilemode property is too small - should have %d elements", kModeCount);
        return;
    }
    for (int32_t i = 0; i < kModeCount; ++i) {
        int32_t mode = Value_GetInt32(Array_GetElementPtr(array, i));
        if (mode < NINE_SLICE_STRETCH || mode > NINE_SLICE_HIDE) {
            DebugConsole_Printf(
                "Invalid mode (%d) passed to tilemode property in nineslice, defaulting to stretch mode\n",
                mode);
            mode = NINE_SLICE_STRETCH;
        }
        data->tileModes[i] = mode;
    }
    data->meshDirty = true;
}

constexpr ObjectPropertySpec kProperties[] = {
    {"left", MarginGet<&CNineSliceData::left>, MarginSet<&CNineSliceData::left>},
    {"top", MarginGet<&CNineSliceData::top>, MarginSet<&CNineSliceData::top>},
    {"right", MarginGet<&CNineSliceData::right>, MarginSet<&CNineSliceData::right>},
    {"bottom", MarginGet<&CNineSliceData::bottom>, MarginSet<&CNineSliceData::bottom>},
    {"enabled", EnabledGet, EnabledSet},
    {"tilemode", TileModeGet, TileModeSet},
};

}  // namespace

void NineSliceProperties_Setup(CNineSliceData* data) {
    GC_AddShutdownHook(ForgetPrototype);
    data->InitManaged(&g_Prototype, "NineSlice", "NineSlicePrototype", kProperties,
                      static_cast<int>(sizeof kProperties / sizeof kProperties[0]));
}
