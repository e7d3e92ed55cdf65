// The built-in variable table: the variables the runner itself provides to scripts
// (x, room, mouse_x ...), each a name with a getter and, when writable, a setter. An
// entry's index is the variable's id (below 10000, so a slot id below 10000 always means
// a built-in variable). Ids below the first global id form the instance group (they act
// on the instance running the code); ids from it on form the global group (self is
// ignored). Names are found through a hash map and compared by text, so a member name
// whose hash merely equals a built-in's is never taken for it.
//
// Also here: the conversions every getter and setter follows (numbers to integers,
// flags and 32-bit floats), so each variable states only its rule.
//
// Main thread only. The table is filled at start-up, before any game code runs.
//
// Every variable access of compiled code passes through the lookups and conversions
// here, so the short ones are inline (at the end of this header). The instance group's
// first thirteen variables (x, y, the motion fields) and image_alpha and image_blend are the
// ones game code touches most: a read or a write of a number reaches the field without the
// call through the table, with exactly the setter's effects.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "code/member_names.h"
#include "code/object.h"
#include "code/value.h"
#include "code/value_convert.h"
#include "object/instance.h"

// Entries the table can hold.
constexpr int32_t BUILTIN_VARIABLE_MAX = 500;

// Produces the variable's value into out (which holds nothing counted); false on failure.
using BuiltinGetter = bool (*)(CInstance* self, int32_t arrayIndex, RValue* out);
// Takes a new value; false on failure.
using BuiltinSetter = bool (*)(CInstance* self, int32_t arrayIndex, RValue* value);

// One entry of the table.
struct BuiltinVariable {
    char* name;            // the script-visible name (the table's own copy)
    BuiltinGetter getter;  // produces the value
    BuiltinSetter setter;  // takes a new value; null for a read-only variable
    bool canSet;           // true exactly when there is a setter
};

// ---- The table ---------------------------------------------------------------------------

// Start-up: a new name map, an empty table, then both groups registered (instance group,
// then the global group after recording the first global id). Run again on a relaunch,
// it gives every name the same id as before.
void Variable_BuiltIn_Init();
// The registrars of the instance group and of the global group (the second records the
// first global id before it registers anything).
void Variable_BuiltIn_RegisterInstance();
void Variable_BuiltIn_RegisterGlobals();
// Appends an entry whose id is the count before the call. A full table (500 entries) shows
// "INTERNAL ERROR: Adding too many variables" and adds nothing; a null name or getter is
// refused with a message too. False when nothing was added.
bool Variable_AddBuiltin(const char* name, BuiltinGetter getter, BuiltinSetter setter);
// The id of the built-in variable called name (hash and text equal), or -1.
int32_t Variable_FindBuiltinId(const char* name);
// The entry's name, or "<unknown built-in variable>" for an id outside the table.
const char* Variable_GetBuiltinName(int32_t id);
// The entry of id, or null outside the table.
inline const BuiltinVariable* Variable_GetBuiltinEntry(int32_t id);
// Reads variable id into out (first made unset, so out must hold nothing counted): the
// getter's result; false for an id outside the table.
inline bool Variable_GetBuiltin(CInstance* self, int32_t id, int32_t arrayIndex, RValue* out);
// Writes variable id: the setter's result; false for an id outside the table or a
// read-only variable (nothing changes).
inline bool Variable_SetBuiltin(CInstance* self, int32_t id, int32_t arrayIndex, RValue* value);

// How the table's part of a read or a write ended.
enum BuiltinTableResult : int32_t {
    BUILTIN_TABLE_FALSE = 0,   // no such entry, no setter, or the accessor said false
    BUILTIN_TABLE_TRUE = 1,    // the accessor said true
    BUILTIN_TABLE_RAISED = 2,  // the accessor raised an error, held for Variable_RethrowHeld
};
// The table's part of a read: out made unset, then the entry's getter. Never throws: an
// error the getter raises is held and reported as BUILTIN_TABLE_RAISED. Marked cold for
// the callers' sake (their hot-variable path stays straight), though every other
// variable comes here.
[[gnu::noinline, gnu::cold]] BuiltinTableResult Variable_GetBuiltinFromTable(CInstance* self, int32_t id,
                                                                             int32_t arrayIndex,
                                                                             RValue* out) noexcept;
// The table's part of a write: the entry's setter, errors held as for a read.
[[gnu::noinline, gnu::cold]] BuiltinTableResult Variable_SetBuiltinFromTable(CInstance* self, int32_t id,
                                                                             int32_t arrayIndex,
                                                                             RValue* value) noexcept;
// Throws again the error the last BUILTIN_TABLE_RAISED answer of this thread held.
[[noreturn, gnu::noinline, gnu::cold]] void Variable_RethrowHeld();
// Shutdown: frees every name and the name map; the table is empty (count 0).
void Variable_FreeBuiltins();

// Entries in use (ids 0 to count - 1).
inline int32_t Variable_GetBuiltinCount();
// The first id of the global group.
inline int32_t Variable_GetFirstGlobalId();
// True for an id of the instance group (0 <= id < first global id).
inline bool Variable_IsInstanceBuiltin(int32_t id);
// Slots of the name map (128 when made, doubling as names are added).
uint32_t Variable_GetBuiltinMapCapacity();
// A count that grows whenever the table changes (an entry added, the table emptied), so
// cached failed name lookups know to ask again.
int32_t Variable_BuiltinChangeCount();

// ---- The hot instance variables ----------------------------------------------------------

// Ids of the instance group's first variables, fixed by its registration order; each is a
// 32-bit float field of the instance.
enum BuiltinFastId : int32_t {
    BUILTIN_ID_X = 0,
    BUILTIN_ID_Y,
    BUILTIN_ID_XPREVIOUS,
    BUILTIN_ID_YPREVIOUS,
    BUILTIN_ID_XSTART,
    BUILTIN_ID_YSTART,
    BUILTIN_ID_HSPEED,
    BUILTIN_ID_VSPEED,
    BUILTIN_ID_DIRECTION,
    BUILTIN_ID_SPEED,
    BUILTIN_ID_FRICTION,
    BUILTIN_ID_GRAVITY,
    BUILTIN_ID_GRAVITY_DIRECTION,
    BUILTIN_FAST_ID_COUNT
};
// The names the table must hold at those ids for the fast path to be used.
extern const char* const g_BuiltinFastNames[BUILTIN_FAST_ID_COUNT];
// True for an id served by the fast path: below BUILTIN_FAST_ID_COUNT while the table
// holds the instance group as registered (a table filled any other way has no fast path).
inline bool Variable_IsFastId(int32_t id);
// The field behind fast id id (0 <= id < BUILTIN_FAST_ID_COUNT).
inline float CInstance::*Variable_FastField(int32_t id);
// Writes f into fast id id of instance with its setter's effects: x and y move the
// instance (SetPosition), the speeds and direction recompute the other pair, the rest
// store the field.
inline void Variable_SetFastField(CInstance* instance, int32_t id, float f);
// More hot variables, whose ids depend on the group's order: image_alpha and image_blend,
// which every drawn sprite's tint and fade write, and image_xscale, image_yscale,
// image_angle, depth, sprite_index and image_index, which effects read and write all the
// time and which a copy of an instance's look (a trail piece) takes one by one. Read and
// written directly while the table holds the group's own accessors for them
// (Variable_BuiltIn_RegisterGlobals checks; sprite_index is only read directly).
// The hot read of id on instance (an instance): out := the value, true; false for any other id.
inline bool Variable_GetHot(CInstance* instance, int32_t id, RValue* out);
// The hot write of id on instance (an instance) with the setter's effects, true; false, with
// nothing done, for any other id and for a value the setter would convert (not a number, and
// for image_blend a number below 0 or not a number).
inline bool Variable_SetHot(CInstance* instance, int32_t id, const RValue* value);

// ---- Conversions of getters and setters --------------------------------------------------

// A setter's incoming value as a number: a real directly, any other kind through
// Value_GetReal (which raises its error for a value without a number).
inline double Variable_ValueToNumber(const RValue* value);
// Rounded to the nearest integer, halves to the even neighbour; NaN or a result outside
// the signed 32-bit range gives -2147483648.
int32_t Variable_RoundToInt32(double d);
// Truncated toward zero; NaN or outside the signed 32-bit range gives -2147483648.
int32_t Variable_TruncToInt32(double d);
// Narrowed to single precision (round to nearest; beyond the float range an infinity).
inline float Variable_NarrowToFloat(double d);
// Variable_NarrowToFloat's rule for a number outside the float range, or NaN.
float Variable_NarrowBeyondFloat(double d);
// Flag rule R: the number rounded to a 32-bit integer is 1 or more.
bool Variable_FlagRuleR(double d);
// Flag rule S: the number narrowed to single precision, then rounded, is not 0.
bool Variable_FlagRuleS(double d);
// Flag rule H: the number is greater than 0.5.
bool Variable_FlagRuleH(double d);
// The slot a multi-slot variable uses: arrayIndex when 0 <= arrayIndex < slotCount, else 0
// (the no-index marker included).
inline int32_t Variable_SlotIndex(int32_t arrayIndex, int32_t slotCount);
// A getter's number result (kind real).
inline void Variable_ReturnNumber(RValue* out, double d);
// A getter's result for a field stored as a 32-bit float: the float widened back.
inline void Variable_ReturnFloat(RValue* out, float f);

// ---- Inline definitions --------------------------------------------------------------------

// The entries and the two numbers every lookup reads. A plain array with a constant
// initial state, so it exists before any start-up code runs and never needs tearing
// down; the names map and the rest of the table live in the source file.
struct BuiltinVariableTable {
    BuiltinVariable entries[BUILTIN_VARIABLE_MAX];
    int32_t count;          // entries in use
    int32_t firstGlobalId;  // the first id of the global group
    uint32_t fastIdCount;   // BUILTIN_FAST_ID_COUNT while the fast ids name the instance
                            // group's first variables, else 0
    int32_t imageAlphaId = -1;  // image_alpha's id while it has the group's own accessors, else -1
    int32_t imageBlendId = -1;  // image_blend's likewise
    // image_xscale's id while it, image_yscale and image_angle follow one another with the
    // group's own accessors (plain float reads, writes through the instance's setters), else -1
    int32_t imageXScaleId = -1;
    int32_t depthId = -1;        // depth's id while it has the group's own accessors, else -1
    int32_t spriteIndexId = -1;  // sprite_index's likewise (read directly; written by the table)
    int32_t imageIndexId = -1;   // image_index's likewise (read through the instance's rescale)
};
extern BuiltinVariableTable g_BuiltinVariables;

// True for an instance (self may be any managed object passed as an instance; the base
// sits at offset 0, and this never claims an instance before the kind says so).
inline bool Variable_IsInstanceObject(const CInstance* self) {
    const auto* object = reinterpret_cast<const QBObjectBase*>(self);
    return object != nullptr && object->objectKind == OBJECT_KIND_INSTANCE;
}

inline bool Variable_IsFastId(int32_t id) {
    return static_cast<uint32_t>(id) < g_BuiltinVariables.fastIdCount;
}

inline float CInstance::*Variable_FastField(int32_t id) {
    static constexpr float CInstance::*kFields[BUILTIN_FAST_ID_COUNT] = {&CInstance::x,
                                                                         &CInstance::y,
                                                                         &CInstance::xprevious,
                                                                         &CInstance::yprevious,
                                                                         &CInstance::xstart,
                                                                         &CInstance::ystart,
                                                                         &CInstance::hspeed,
                                                                         &CInstance::vspeed,
                                                                         &CInstance::direction,
                                                                         &CInstance::speed,
                                                                         &CInstance::friction,
                                                                         &CInstance::gravity,
                                                                         &CInstance::gravityDirection};
    return kFields[id];
}

inline void Variable_SetFastField(CInstance* instance, int32_t id, float f) {
    switch (id) {
        case BUILTIN_ID_X:
            instance->SetPosition(f, instance->y);
            return;
        case BUILTIN_ID_Y:
            instance->SetPosition(instance->x, f);
            return;
        case BUILTIN_ID_HSPEED:
            instance->SetHSpeed(f);
            return;
        case BUILTIN_ID_VSPEED:
            instance->SetVSpeed(f);
            return;
        case BUILTIN_ID_DIRECTION:
            instance->SetDirection(f);
            return;
        case BUILTIN_ID_SPEED:
            instance->SetSpeed(f);
            return;
        default:
            instance->*Variable_FastField(id) = f;
            return;
    }
}

inline const BuiltinVariable* Variable_GetBuiltinEntry(int32_t id) {
    const BuiltinVariableTable& t = g_BuiltinVariables;
    return id >= 0 && id < t.count && id < VARIABLE_BUILTIN_LIMIT ? &t.entries[id] : nullptr;
}

// The table's part is out of line, cold and cannot throw, and a held error is thrown again
// from a call that never returns. A call that may throw, made inside a function with
// cleanups (every compiled function has its frame), makes the compiler keep each value
// live across it in memory for the whole loop around it, so every hot read in that loop
// would pay a store and a reload on its values' chain; across a call that cannot throw,
// the values stay in registers and are saved only around the rare call itself. The
// price: a read of any other variable makes one call more (the getter is called, not
// jumped to), a smaller cost than what the hot reads gain.
inline bool Variable_GetHot(CInstance* instance, int32_t id, RValue* out) {
    if (Variable_IsFastId(id)) [[likely]] {
        Value_InitReal(out, static_cast<double>(instance->*Variable_FastField(id)));
        return true;
    }
    const BuiltinVariableTable& t = g_BuiltinVariables;
    if (id < 0) return false;
    if (id == t.imageAlphaId) {
        Value_InitReal(out, static_cast<double>(instance->imageAlpha));
        return true;
    }
    if (id == t.imageBlendId) {
        Value_InitReal(out, static_cast<double>(instance->imageBlend));
        return true;
    }
    if (const uint32_t image = static_cast<uint32_t>(id - t.imageXScaleId);
        t.imageXScaleId >= 0 && image < 3) {
        const float f = image == 0   ? instance->imageXScale
                        : image == 1 ? instance->imageYScale
                                     : instance->imageAngle;
        Value_InitReal(out, static_cast<double>(f));
        return true;
    }
    if (id == t.depthId) {
        Value_InitReal(out, static_cast<double>(instance->depth));
        return true;
    }
    if (id == t.spriteIndexId) {
        Value_InitReal(out, static_cast<double>(instance->spriteIndex));
        return true;
    }
    if (id == t.imageIndexId) {
        Value_InitReal(out, static_cast<double>(instance->GetImageIndex()));
        return true;
    }
    return false;
}

inline bool Variable_SetHot(CInstance* instance, int32_t id, const RValue* value) {
    if (value == nullptr || Value_Kind(value) != VALUE_NUMBER) return false;
    if (Variable_IsFastId(id)) [[likely]] {
        Variable_SetFastField(instance, id, Variable_NarrowToFloat(value->real));
        return true;
    }
    const BuiltinVariableTable& t = g_BuiltinVariables;
    if (id < 0) return false;
    if (id == t.imageAlphaId) {
        instance->SetImageAlpha(Variable_NarrowToFloat(value->real));
        return true;
    }
    // The setter's colour rule for a number not below 0: the low 32 bits of its truncation.
    if (id == t.imageBlendId && value->real >= 0.0) {
        instance->SetImageBlend(static_cast<uint32_t>(static_cast<uint64_t>(Real_TruncToInt64(value->real))));
        return true;
    }
    if (const uint32_t image = static_cast<uint32_t>(id - t.imageXScaleId);
        t.imageXScaleId >= 0 && image < 3) {
        const float f = Variable_NarrowToFloat(value->real);
        if (image == 0) {
            instance->SetImageXScale(f);
        } else if (image == 1) {
            instance->SetImageYScale(f);
        } else {
            instance->SetImageAngle(f);
        }
        return true;
    }
    if (id == t.depthId) {
        instance->SetDepth(Variable_NarrowToFloat(value->real));
        return true;
    }
    if (id == t.imageIndexId) {
        instance->imageIndex = Variable_NarrowToFloat(value->real);
        return true;
    }
    return false;
}

inline bool Variable_GetBuiltin(CInstance* self, int32_t id, int32_t arrayIndex, RValue* out) {
    if (Variable_IsInstanceObject(self) && Variable_GetHot(self, id, out)) [[likely]]
        return true;
    const BuiltinTableResult result = Variable_GetBuiltinFromTable(self, id, arrayIndex, out);
    if (result == BUILTIN_TABLE_RAISED) [[unlikely]]
        Variable_RethrowHeld();
    return result == BUILTIN_TABLE_TRUE;
}

inline bool Variable_SetBuiltin(CInstance* self, int32_t id, int32_t arrayIndex, RValue* value) {
    // A number written to a hot variable of an instance; anything else (a value to convert,
    // which may raise) takes the setter.
    if (Variable_IsInstanceObject(self) && Variable_SetHot(self, id, value)) [[likely]]
        return true;
    const BuiltinTableResult result = Variable_SetBuiltinFromTable(self, id, arrayIndex, value);
    if (result == BUILTIN_TABLE_RAISED) [[unlikely]]
        Variable_RethrowHeld();
    return result == BUILTIN_TABLE_TRUE;
}

inline int32_t Variable_GetBuiltinCount() {
    return g_BuiltinVariables.count;
}

inline int32_t Variable_GetFirstGlobalId() {
    return g_BuiltinVariables.firstGlobalId;
}

inline bool Variable_IsInstanceBuiltin(int32_t id) {
    return id >= 0 && id < g_BuiltinVariables.firstGlobalId;
}

inline double Variable_ValueToNumber(const RValue* value) {
    return Value_AsReal(value);
}

inline float Variable_NarrowToFloat(double d) {
    // Within the float range the cast rounds to nearest; numbers beyond it (where the cast
    // would be undefined) and NaN take the out-of-line rule. One test on the hot path.
    if (std::fabs(d) <= static_cast<double>(FLT_MAX)) [[likely]]
        return static_cast<float>(d);
    return Variable_NarrowBeyondFloat(d);
}

inline int32_t Variable_SlotIndex(int32_t arrayIndex, int32_t slotCount) {
    return arrayIndex >= 0 && arrayIndex < slotCount ? arrayIndex : 0;
}

inline void Variable_ReturnNumber(RValue* out, double d) {
    Value_InitReal(out, d);
}

inline void Variable_ReturnFloat(RValue* out, float f) {
    Value_InitReal(out, static_cast<double>(f));
}
