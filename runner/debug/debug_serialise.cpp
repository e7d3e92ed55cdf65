/*
 * Turns the live state of the interpreter and the room into the flat byte stream a debugger reads.
 * Debug_WriteState and Debug_WriteIdleState are the outer layers; the section writers they call
 * send script values through Debug_WriteValue and an instance's built-in variables through
 * ReadBuiltin. The sections carry no tags, so the order of the calls is the format, and a list
 * that is switched off here still sends a zero count or a marker. Lists reserve their count with
 * Placeholder and patch it after the walk. Shared state is the known-name limit and the address
 * index that Debug_FindObject fills and Debug_ForgetObjectIndex empties.
 */
#include "debug/debug_serialise.h"

#include <cstring>
#include <string>
#include <unordered_map>

#include "code/global_struct.h"
#include "code/member_names.h"
#include "code/object.h"
#include "code/object_table.h"
#include "code/script_exception.h"
#include "code/var_hash_map.h"
#include "code/vm_run.h"
#include "debug/debug_graphics_state.h"
#include "debug/debug_messages.h"
#include "debug/debug_wire.h"
#include "debug/debugger_link.h"
#include "object/instance.h"
#include "option/header.h"
#include "room/room.h"
#include "room/room_state.h"
#include "support/ds_grid.h"
#include "support/ds_priority.h"
#include "support/ds_queue.h"
#include "support/ds_registry.h"
#include "support/ds_stack.h"
#include "variable/builtin_variable.h"

namespace {

int32_t g_KnownNameLimit = 0;

// All 32 bits set: the marker for no instance, no path, no timeline and a call stack that was not
// asked for.
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr int32_t kGlobalIdBase = 100000;

enum class Field { F32, U32, S32 };

struct InstanceField {
    const char* name;
    Field type;
    int32_t index = 0;  // array index (alarms)
};

// Fields 1 to 80 of the instance layout, in order (alarms 23-34 and the physics block are
// handled where they fall).
const InstanceField kHead[] = {
    {"id", Field::U32},
    {"object_index", Field::U32},
    {"x", Field::F32},
    {"y", Field::F32},
    {"direction", Field::F32},
    {"friction", Field::F32},
    {"gravity", Field::F32},
    {"gravity_direction", Field::F32},
    {"hspeed", Field::F32},
    {"vspeed", Field::F32},
    {"speed", Field::F32},
    {"xprevious", Field::F32},
    {"yprevious", Field::F32},
    {"sprite_index", Field::U32},
    {"image_alpha", Field::F32},
    {"image_angle", Field::F32},
    {"image_blend", Field::U32},
    {"image_index", Field::F32},
    {"image_number", Field::U32},
    {"image_speed", Field::F32},
    {"image_xscale", Field::F32},
    {"image_yscale", Field::F32},
};
// path_index must stay first: Debug_WriteInstance writes entry 0 as kNone itself when there is no
// path data and loops over the rest from 1.
const InstanceField kPath[] = {
    {"path_index", Field::U32},       {"path_position", Field::F32}, {"path_positionprevious", Field::F32},
    {"path_endaction", Field::U32},   {"path_scale", Field::F32},    {"path_speed", Field::F32},
    {"path_orientation", Field::F32},
};
const InstanceField kMiddle[] = {
    {"xstart", Field::F32},        {"ystart", Field::F32},         {"persistent", Field::U32},
    {"depth", Field::F32},         {"visible", Field::U32},        {"mask_index", Field::S32},
    {"solid", Field::U32},         {"bbox_top", Field::F32},       {"bbox_bottom", Field::F32},
    {"bbox_left", Field::F32},     {"bbox_right", Field::F32},     {"sprite_width", Field::F32},
    {"sprite_height", Field::F32}, {"sprite_xoffset", Field::F32}, {"sprite_yoffset", Field::F32},
};
const InstanceField kPhysics[] = {
    {"phy_active", Field::U32},
    {"phy_fixed_rotation", Field::U32},
    {"phy_angular_velocity", Field::F32},
    {"phy_linear_velocity_x", Field::F32},
    {"phy_linear_velocity_y", Field::F32},
    {"phy_speed_x", Field::F32},
    {"phy_speed_y", Field::F32},
    {"phy_position_x", Field::F32},
    {"phy_position_y", Field::F32},
    {"phy_rotation", Field::F32},
    {"phy_bullet", Field::U32},
    {"phy_com_x", Field::F32},
    {"phy_com_y", Field::F32},
    {"phy_dynamic", Field::U32},
    {"phy_kinematic", Field::U32},
    {"phy_inertia", Field::F32},
    {"phy_mass", Field::F32},
    {"phy_sleeping", Field::U32},
};
// The order and types here are repeated by hand in Debug_WriteInstance for an instance without
// timeline data, so change both together.
const InstanceField kTimeline[] = {
    {"timeline_index", Field::U32},    {"timeline_running", Field::U32}, {"timeline_speed", Field::F32},
    {"timeline_position", Field::F32}, {"timeline_loop", Field::U32},
};

// The built-in variable's value as a number (0 when it reads nothing or undefined).
double ReadBuiltin(CInstance* instance, const char* name, int32_t index) {
    const int32_t id = Variable_FindBuiltinId(name);
    if (id < 0) return 0.0;
    RValue v{};
    // Unset from the start, so the Value_Destroy at the end has a valid value to work on even when
    // the getter raises before storing one.
    Value_InitUnset(&v);
    double result = 0.0;
    bool read = false;
    try {
        read = Variable_GetBuiltin(instance, id, index, &v);
    } catch (const QBQVLException&) {
        read = false;  // a getter that raises reads as 0 here
    }
    if (read) {
        switch (Value_Kind(&v)) {
            case VALUE_NUMBER:
            case VALUE_BOOL:
                result = v.real;
                break;
            case VALUE_INT32:
                result = v.i32;
                break;
            case VALUE_INT64:
                result = static_cast<double>(v.i64);
                break;
            case VALUE_REF:  // an instance reference: the id in the low 32 bits
                // The upper half is cut off before the sign is applied: 0x04000001000186A1 keeps
                // 0x000186A1, which is id 100001.
                result = static_cast<int32_t>(static_cast<uint32_t>(v.i64));
                break;
            case VALUE_OBJECT:
                // Other object kinds have no instance id, and reading one through the CInstance
                // cast would be invalid, so they give 0.
                result = v.obj != nullptr && v.obj->objectKind == OBJECT_KIND_INSTANCE
                             ? static_cast<CInstance*>(v.obj)->id
                             : 0;
                break;
            default:
                break;
        }
    }
    Value_Destroy(&v);
    return result;
}

void WriteField(DebugWriter& out, const InstanceField& field, double value) {
    switch (field.type) {
        case Field::F32:
            out.F32(static_cast<float>(value));
            break;
        case Field::U32:
            // The step through int64_t matters for negatives, since converting a negative double
            // straight to unsigned is undefined: -4 becomes 0xFFFFFFFC.
            out.U32(static_cast<uint32_t>(static_cast<int64_t>(value)));
            break;
        case Field::S32:
            out.S32(static_cast<int32_t>(value));
            break;
    }
}

template <size_t N>
void WriteFields(DebugWriter& out, CInstance* instance, const InstanceField (&fields)[N]) {
    for (const InstanceField& f : fields) WriteField(out, f, ReadBuiltin(instance, f.name, f.index));
}

// Keeps the layout's length when a block has no source: kPhysics has 18 entries of four bytes, so
// 72 zero bytes take the place of its values.
template <size_t N>
void WriteZeros(DebugWriter& out, const InstanceField (&fields)[N]) {
    for (const InstanceField& f : fields) WriteField(out, f, 0.0);
}

bool IsSet(const RValue* cell) {
    return cell != nullptr && Value_Kind(cell) != VALUE_UNSET;
}

// Calls f(id, cell) for every set member of the object: its slot array, then its map.
template <class F>
void ForEachMember(QBObjectBase* object, F f) {
    if (object->slots != nullptr)
        for (uint32_t i = 0; i < object->slotCount; ++i)
            if (IsSet(&object->slots[i])) f(static_cast<int32_t>(i), &object->slots[i]);
    if (object->members != nullptr)
        object->members->ForEach([&](int32_t id, RValue* cell) {
            if (IsSet(cell)) f(id, cell);
        });
}

}  // namespace

int32_t Debug_KnownNameLimit() {
    return g_KnownNameLimit;
}

void Debug_SetKnownNameLimit(int32_t limit) {
    g_KnownNameLimit = limit;
}

void Debug_WriteValue(DebugWriter& out, const RValue* value) {
    // The kind word goes out whole, but the payload is chosen with its top four bits masked off,
    // so bits set there do not change the layout. A kind without a case sends the word alone.
    out.U32(value->kind);
    switch (value->kind & 0x0FFFFFFFu) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            out.F64(value->real);
            break;
        case VALUE_STRING:
            out.Text(value->str != nullptr && value->str->text != nullptr ? value->str->text : "<null>");
            break;
        case VALUE_ARRAY:
        case VALUE_PTR:
        case VALUE_INT64:
        case VALUE_REF:
            out.U64(static_cast<uint64_t>(value->i64));
            break;
        case VALUE_OBJECT:
            out.U64(reinterpret_cast<uintptr_t>(value->obj));
            out.S32(value->obj != nullptr ? value->obj->objectKind : 0);
            break;
        case VALUE_INT32:
            out.S32(value->i32);
            break;
        default:
            break;
    }
}

void Debug_WriteSelfOther(DebugWriter& out, QBObjectBase* object) {
    if (object != nullptr && object->objectKind == OBJECT_KIND_INSTANCE) {
        out.U32(static_cast<uint32_t>(static_cast<CInstance*>(object)->id));
        return;
    }
    out.U32(kNone);
    RValue v{};
    if (object != nullptr) {
        v.kind = VALUE_OBJECT;
        v.obj = object;
    } else {
        v.kind = VALUE_UNSET;
    }
    Debug_WriteValue(out, &v);
}

void Debug_WriteInstance(DebugWriter& out, CInstance* instance) {
    WriteFields(out, instance, kHead);
    for (int32_t i = 0; i < INSTANCE_ALARM_COUNT; ++i)
        out.U32(static_cast<uint32_t>(static_cast<int64_t>(ReadBuiltin(instance, "alarm", i))));
    // pathTimeLine backs both the path block here and the timeline block below; without it each
    // block is filled with fixed values of the same total size.
    if (instance->pathTimeLine == nullptr) {
        out.U32(kNone);
        for (size_t i = 1; i < std::size(kPath); ++i) WriteField(out, kPath[i], 0.0);
    } else {
        WriteFields(out, instance, kPath);
    }
    WriteFields(out, instance, kMiddle);
    if (instance->physicsBody == nullptr) {
        WriteZeros(out, kPhysics);
    } else {
        WriteFields(out, instance, kPhysics);
    }
    if (instance->pathTimeLine == nullptr) {
        out.U32(kNone);
        out.U32(0);
        out.F32(-1.0f);
        out.F32(-1.0f);
        out.U32(0);
    } else {
        WriteFields(out, instance, kTimeline);
    }
    if (Header_IsNewerRuntime()) out.F32(static_cast<float>(ReadBuiltin(instance, "layer", 0)));
    RValue sequence{};
    // Stays undefined when the name has no built-in id, so a value is still sent in this place.
    Value_InitUndefined(&sequence);
    const int32_t id = Variable_FindBuiltinId("sequence_instance");
    if (id >= 0) Variable_GetBuiltinFromTable(instance, id, 0, &sequence);
    Debug_WriteValue(out, &sequence);
    Value_Destroy(&sequence);
    Debug_WriteInstanceVariables(out, instance);
}

// Ids below the limit go as numbers, others as -1 and the name: with a limit of 100005, id 100004
// is sent as itself and 100005 as -1 and its text. A null object gives a count of 0.
void Debug_WriteInstanceVariables(DebugWriter& out, QBObjectBase* object) {
    const int32_t at = out.Placeholder();
    uint32_t count = 0;
    if (object != nullptr) {
        ForEachMember(object, [&](int32_t id, RValue* cell) {
            if (id < g_KnownNameLimit) {
                out.S32(id);
            } else {
                out.S32(-1);
                out.Text(Variable_GetNameById(id));
            }
            Debug_WriteValue(out, cell);
            ++count;
        });
    }
    out.Patch(at, count);
}

// Unlike Debug_WriteInstanceVariables, this sends the bare id for each member, so the receiver
// must be able to resolve it. When disabled or given null it still sends a count of 0, which keeps
// the sections after it in place.
void Debug_WriteStructMembers(DebugWriter& out, QBObjectBase* object, bool enabled) {
    const int32_t at = out.Placeholder();
    uint32_t count = 0;
    if (enabled && object != nullptr) {
        ForEachMember(object, [&](int32_t id, RValue* cell) {
            out.S32(id);
            Debug_WriteValue(out, cell);
            ++count;
        });
    }
    out.Patch(at, count);
}

void Debug_WriteObjectMembers(DebugWriter& out, QBObjectBase* object) {
    const int32_t at = out.Placeholder();
    uint32_t count = 0;
    // The chain is walked at most this far (a prototype loop cannot hold the service).
    constexpr int kChainLimit = 64;
    int depth = 0;
    for (QBObjectBase* o = object; o != nullptr && depth < kChainLimit; o = o->prototype, ++depth) {
        // Only an object reached through the chain can be taken for the root; one that starts the
        // walk without a prototype is still listed. For a chain of object, A and root, the members
        // of object and A are sent.
        if (o->prototype == nullptr && o != object) break;  // the root object prototype
        if (o->className != nullptr && std::strcmp(o->className, "[[Method]]") == 0) continue;
        ForEachMember(o, [&](int32_t id, RValue* cell) {
            // Names are not merged along the chain: a member that hides one of its prototype's is
            // sent first and the hidden one after it.
            out.Text(Variable_GetNameById(id));
            Debug_WriteValue(out, cell);
            ++count;
        });
    }
    out.Patch(at, count);
}

void Debug_WriteGlobals(DebugWriter& out, bool enabled) {
    const int32_t at = out.Placeholder();
    uint32_t count = 0;
    QBObjectBase* global = GlobalStruct_Get();
    if (enabled && global != nullptr) {
        ForEachMember(global, [&](int32_t id, RValue* cell) {
            // Ids below the base are left out; the others are made relative to it, so 100007 goes
            // out as 7. Each return in this callback skips one member and leaves count alone.
            if (id < kGlobalIdBase) return;
            if (Value_Kind(cell) == VALUE_OBJECT &&
                (cell->obj == nullptr || cell->obj->objectKind == OBJECT_KIND_METHOD ||
                 cell->obj->objectKind == OBJECT_KIND_CONTAINER))
                return;
            out.S32(id - kGlobalIdBase);
            Debug_WriteValue(out, cell);
            ++count;
        });
    }
    out.Patch(at, count);
}

void Debug_WriteInstanceIds(DebugWriter& out, bool enabled) {
    const int32_t at = out.Placeholder();
    uint32_t count = 0;
    if (enabled && g_CurrentRoom != nullptr) {
        for (CInstance* inst = g_CurrentRoom->activeList.first; inst != nullptr; inst = inst->next) {
            out.U32(static_cast<uint32_t>(inst->id));
            out.U32(static_cast<uint32_t>(inst->objectIndex));
            ++count;
        }
    }
    out.Patch(at, count);
}

void Debug_WriteDsCounts(DebugWriter& out) {
    out.U32(static_cast<uint32_t>(DsTables_Lists().Length()));
    out.U32(static_cast<uint32_t>(DsTables_Stacks().Length()));
    out.U32(static_cast<uint32_t>(DsTables_Maps().Length()));
    out.U32(static_cast<uint32_t>(DsTables_Queues().Length()));
    out.U32(static_cast<uint32_t>(DsTables_Priorities().Length()));
    out.U32(static_cast<uint32_t>(DsTables_Grids().Length()));
}

void Debug_WriteConsoleText(DebugWriter& out) {
    out.Text(Debug_TakeCapturedText().c_str());
}

namespace {

struct CallStackWalk {
    DebugWriter* out;
    uint32_t frames = 0;
    int32_t run = -1;
    int32_t inRun = 0;  // script frames written for the run
};

// Called by VM_WalkFrames for each frame. It relies on the frames of one run arriving together, as
// the counter behind the limit restarts whenever runIndex changes.
void WriteFrame(const VMFrameView& frame, void* context) {
    auto* walk = static_cast<CallStackWalk*>(context);
    if (frame.runIndex != walk->run) {
        walk->run = frame.runIndex;
        walk->inRun = 0;
    }
    // The innermost run's position is the state's own; every other run's is an entry.
    if (frame.runTop && frame.runIndex == 0) return;
    // The post-increment lets counts 0 to 99 through and drops the 101st script frame of a run.
    // Frames with runTop set do not use up the limit. Leaving before any write keeps walk->frames
    // equal to the number of records sent.
    if (!frame.runTop && walk->inRun++ >= DEBUG_CALL_STACK_FRAMES) return;
    DebugWriter& out = *walk->out;
    out.U64(reinterpret_cast<uintptr_t>(
        frame.code != nullptr && frame.code->bytecode != nullptr ? frame.code->bytecode->code : nullptr));
    out.U32(static_cast<uint32_t>(frame.offset));
    Debug_WriteSelfOther(out, frame.self);
    Debug_WriteSelfOther(out, frame.other);
    const int32_t argc = frame.args != nullptr && frame.argCount > 0 ? frame.argCount : 0;
    out.U32(static_cast<uint32_t>(argc));
    for (int32_t i = 0; i < argc; ++i) Debug_WriteValue(out, &frame.args[i]);
    Debug_WriteStructMembers(out, frame.locals, true);
    ++walk->frames;
}

}  // namespace

void Debug_WriteCallStack(DebugWriter& out, bool enabled) {
    if (!enabled) {
        out.U32(kNone);
        return;
    }
    // The interpreter's stack holds typed entries, not script values: none are listed.
    out.U32(0);
    const int32_t at = out.Placeholder();
    CallStackWalk walk{&out};
    VM_WalkFrames(WriteFrame, &walk);
    out.Patch(at, walk.frames);
}

// Each bit of flags turns on one section: 0x1 instance ids, 0x2 graphics, 0x4 textures, 0x8
// globals, 0x10 locals, 0x20 the full self instance, 0x40 the call stack. With 0x18 the locals and
// globals are listed. Console text, data-structure counts and error text are sent whatever the
// flags.
void Debug_WriteState(DebugWriter& out, int32_t flags) {
    VMPosition at;
    if (VM_GetCurrentPosition(&at)) {
        out.U64(reinterpret_cast<uintptr_t>(
            at.code != nullptr && at.code->bytecode != nullptr ? at.code->bytecode->code : nullptr));
        out.U32(static_cast<uint32_t>(at.offset));
        Debug_WriteSelfOther(out, at.self);
        Debug_WriteSelfOther(out, at.other);
        Debug_WriteStructMembers(out, at.locals, (flags & 0x10) != 0);
        // The leading 1 or 0 tells the receiver whether an instance layout follows, since self may
        // be null or another kind of object even when the bit is set.
        if ((flags & 0x20) != 0 && at.self != nullptr && at.self->objectKind == OBJECT_KIND_INSTANCE) {
            out.U32(1);
            Debug_WriteInstance(out, static_cast<CInstance*>(at.self));
        } else {
            out.U32(0);
        }
        Debug_WriteCallStack(out, (flags & 0x40) != 0);
    } else {
        // All ones in place of the code address means there is no current position; everything
        // from the offset to the call stack is then absent, and the globals come next.
        out.U64(~uint64_t{0});
    }
    Debug_WriteGlobals(out, (flags & 0x8) != 0);
    Debug_WriteConsoleText(out);
    Debug_WriteDsCounts(out);
    Debug_WriteInstanceIds(out, (flags & 0x1) != 0);
    Debug_WriteGraphicsState(out, (flags & 0x2) != 0);
    Debug_WriteTextureLists(out, (flags & 0x4) != 0);
    out.Text(Debug_GetErrorText().c_str());
    Debug_SetErrorText("");
}

// A shorter fixed order without position, console text, graphics or error text, so captured text
// and a pending error are left for a later Debug_WriteState.
void Debug_WriteIdleState(DebugWriter& out, int32_t flags) {
    Debug_WriteGlobals(out, (flags & 0x8) != 0);
    Debug_WriteDsCounts(out);
    Debug_WriteInstanceIds(out, (flags & 0x1) != 0);
}

namespace {
// The live objects by address, built on the first lookup of a request.
std::unordered_map<uint64_t, QBObjectBase*> g_ObjectIndex;
// Kept apart from the map's own emptiness, so an empty object table is not scanned again on every
// lookup.
bool g_ObjectIndexBuilt = false;
}  // namespace

void Debug_ForgetObjectIndex() {
    g_ObjectIndex.clear();
    g_ObjectIndexBuilt = false;
}

// The address is only compared with the keys and not followed, so a number that matches no indexed
// object yields null. The first call scans the whole table and later ones use the map as it was
// then, so Debug_ForgetObjectIndex has to run before objects that were freed since could be looked
// up.
QBObjectBase* Debug_FindObject(uint64_t address) {
    if (address == 0) return nullptr;
    if (!g_ObjectIndexBuilt) {
        const int32_t capacity = GCObjectTable_Capacity();
        for (int32_t i = 0; i < capacity; ++i)
            if (QBObjectBase* object = GCObjectTable_Get(i))
                g_ObjectIndex[reinterpret_cast<uintptr_t>(object)] = object;
        g_ObjectIndexBuilt = true;
    }
    const auto it = g_ObjectIndex.find(address);
    return it != g_ObjectIndex.end() ? it->second : nullptr;
}
