#include "variable/builtin_variable.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <utility>

#include "code/console.h"
#include "code/member_names.h"
#include "code/script_error.h"
#include "code/str_hash_map.h"
#include "code/value.h"
#include "host/message_box.h"
#include "multiplayer/rollback_builtins.h"
#include "platform/timing.h"
#include "variable/global_variables.h"
#include "variable/instance_variables.h"

namespace {

// Slots of the name map when it is made.
constexpr uint32_t kNameMapCapacity = 128;
constexpr const char* kUnknownBuiltin = "<unknown built-in variable>";

// The part of the table that lookups do not read.
struct BuiltinNames {
    std::unique_ptr<StrHashMap> names;  // name -> id; keys are the entries' own copies
    int32_t changes = 0;
};

// The names, made on first use and kept for the whole process.
BuiltinNames& Names() {
    static BuiltinNames* names = new BuiltinNames;
    return *names;
}

// Frees every entry's name and the map; the table is empty.
void Table_Empty(BuiltinVariableTable& t) {
    for (int32_t i = 0; i < t.count; ++i) Code_Free(t.entries[i].name);
    std::memset(static_cast<void*>(t.entries), 0, sizeof t.entries);
    t.count = 0;
    t.fastIdCount = 0;
    t.imageAlphaId = -1;
    t.imageBlendId = -1;
    t.imageXScaleId = -1;
    t.depthId = -1;
    t.spriteIndexId = -1;
    t.imageIndexId = -1;
    Names().names.reset();
    ++Names().changes;
}

// Says a registration was refused: on the output console, and in a message box (which
// never blocks where no one could answer it).
void Table_Refuse(const char* text) {
    OutputConsole_Printf("%s\n", text);
    const MessageBoxButton ok{0, "OK"};
    MessageBox_Show("", text, &ok, 1);
}

}  // namespace

constinit BuiltinVariableTable g_BuiltinVariables{};

const char* const g_BuiltinFastNames[BUILTIN_FAST_ID_COUNT] = {
    "x",      "y",         "xprevious", "yprevious", "xstart",  "ystart",           "hspeed",
    "vspeed", "direction", "speed",     "friction",  "gravity", "gravity_direction"};

// True when the table's first entries are the instance group's hot variables in their
// order, read and written by the standard getters and setters' rules.
static bool Table_HasFastIds(const BuiltinVariableTable& t) {
    if (t.count < BUILTIN_FAST_ID_COUNT || t.firstGlobalId < BUILTIN_FAST_ID_COUNT) return false;
    for (int32_t id = 0; id < BUILTIN_FAST_ID_COUNT; ++id) {
        if (std::strcmp(t.entries[id].name, g_BuiltinFastNames[id]) != 0 || !t.entries[id].canSet)
            return false;
    }
    return true;
}

// ---- The table ---------------------------------------------------------------------------

void Variable_BuiltIn_Init() {
    BuiltinVariableTable& t = g_BuiltinVariables;
    Table_Empty(t);
    Names().names = std::make_unique<StrHashMap>(kNameMapCapacity);
    t.firstGlobalId = 0;
    Variable_BuiltIn_RegisterInstance();
    Variable_BuiltIn_RegisterGlobals();
}

void Variable_BuiltIn_RegisterInstance() {
    // ---- Instance group (variable/instance_variables.cpp) ----
    // The variables of the instance running the code, in the group's fixed order.
    Variable_RegisterInstanceVariables();
    // ---- end of the instance group ----
}

void Variable_BuiltIn_RegisterGlobals() {
    g_BuiltinVariables.firstGlobalId = g_BuiltinVariables.count;
    g_BuiltinVariables.fastIdCount = Table_HasFastIds(g_BuiltinVariables) ? BUILTIN_FAST_ID_COUNT : 0;
    g_BuiltinVariables.imageAlphaId = Variable_StandardImageAlphaId();
    g_BuiltinVariables.imageBlendId = Variable_StandardImageBlendId();
    g_BuiltinVariables.imageXScaleId = Variable_StandardImageXScaleId();
    g_BuiltinVariables.depthId = Variable_StandardDepthId();
    g_BuiltinVariables.spriteIndexId = Variable_StandardSpriteIndexId();
    g_BuiltinVariables.imageIndexId = Variable_StandardImageIndexId();
    // ---- Global group (variable/global_variables_*.cpp) ----
    Variable_RegisterGlobalVariables();
    // Then the rollback group.
    Rollback_RegisterVariables();
}

bool Variable_AddBuiltin(const char* name, BuiltinGetter getter, BuiltinSetter setter) {
    BuiltinVariableTable& t = g_BuiltinVariables;
    BuiltinNames& n = Names();
    if (t.count >= BUILTIN_VARIABLE_MAX) {
        Table_Refuse("INTERNAL ERROR: Adding too many variables");
        return false;
    }
    if (name == nullptr || getter == nullptr) {
        Table_Refuse("INTERNAL ERROR: built-in variable without a name or getter");
        return false;
    }
    if (n.names == nullptr) n.names = std::make_unique<StrHashMap>(kNameMapCapacity);
    char* copy = Code_StrDup(name);
    if (copy == nullptr || !n.names->Insert(copy, t.count)) {
        Code_Free(copy);
        Table_Refuse("INTERNAL ERROR: out of memory adding a built-in variable");
        return false;
    }
    t.entries[t.count] = BuiltinVariable{copy, getter, setter, setter != nullptr};
    ++t.count;
    ++n.changes;
    return true;
}

int32_t Variable_FindBuiltinId(const char* name) {
    const BuiltinNames& n = Names();
    int32_t id = -1;
    if (name == nullptr || n.names == nullptr || !n.names->Find(name, &id)) return -1;
    return id;
}

// The error a table accessor raised, until Variable_RethrowHeld throws it again.
static thread_local std::exception_ptr t_heldError;

// Holds the error being handled (called from a catch block).
static void Table_HoldError() noexcept {
    t_heldError = std::current_exception();
}

BuiltinTableResult Variable_GetBuiltinFromTable(CInstance* self, int32_t id, int32_t arrayIndex,
                                                RValue* out) noexcept {
    Value_InitUnset(out);
    const BuiltinVariable* entry = Variable_GetBuiltinEntry(id);
    if (entry == nullptr) return BUILTIN_TABLE_FALSE;
    try {
        return entry->getter(self, arrayIndex, out) ? BUILTIN_TABLE_TRUE : BUILTIN_TABLE_FALSE;
    } catch (...) {
        Table_HoldError();
    }
    return BUILTIN_TABLE_RAISED;
}

BuiltinTableResult Variable_SetBuiltinFromTable(CInstance* self, int32_t id, int32_t arrayIndex,
                                                RValue* value) noexcept {
    const BuiltinVariable* entry = Variable_GetBuiltinEntry(id);
    if (entry == nullptr || entry->setter == nullptr) return BUILTIN_TABLE_FALSE;
    try {
        return entry->setter(self, arrayIndex, value) ? BUILTIN_TABLE_TRUE : BUILTIN_TABLE_FALSE;
    } catch (...) {
        Table_HoldError();
    }
    return BUILTIN_TABLE_RAISED;
}

void Variable_RethrowHeld() {
    // Moved out first, so nothing is held once the error is on its way.
    std::exception_ptr error = std::move(t_heldError);
    std::rethrow_exception(error);
}

const char* Variable_GetBuiltinName(int32_t id) {
    const BuiltinVariable* entry = Variable_GetBuiltinEntry(id);
    return entry != nullptr ? entry->name : kUnknownBuiltin;
}

void Variable_FreeBuiltins() {
    Table_Empty(g_BuiltinVariables);
}

uint32_t Variable_GetBuiltinMapCapacity() {
    const BuiltinNames& n = Names();
    return n.names != nullptr ? n.names->capacity : 0;
}

int32_t Variable_BuiltinChangeCount() {
    return Names().changes;
}

// ---- Conversions -------------------------------------------------------------------------

int32_t Variable_RoundToInt32(double d) {
    if (std::isnan(d)) return INT32_MIN;
    double r = std::floor(d);
    const double fraction = d - r;  // exact: 0 <= fraction < 1
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
    if (r < -2147483648.0 || r > 2147483647.0) return INT32_MIN;
    return static_cast<int32_t>(r);
}

float Variable_NarrowBeyondFloat(double d) {
    // Beyond the largest float by half a unit or more, round-to-nearest gives the
    // infinity; short of that it gives the largest float.
    constexpr double kOverflow = 0x1.ffffffp127;
    if (d >= kOverflow) return std::numeric_limits<float>::infinity();
    if (d <= -kOverflow) return -std::numeric_limits<float>::infinity();
    if (d > FLT_MAX) return FLT_MAX;
    if (d < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(d);  // NaN stays NaN
}

int32_t Variable_TruncToInt32(double d) {
    return Real_TruncToInt32(d);
}

bool Variable_FlagRuleR(double d) {
    return Variable_RoundToInt32(d) >= 1;
}

bool Variable_FlagRuleS(double d) {
    return Variable_RoundToInt32(static_cast<double>(Variable_NarrowToFloat(d))) != 0;
}

bool Variable_FlagRuleH(double d) {
    return d > 0.5;
}
