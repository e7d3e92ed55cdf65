/*
 * Writes the reply that lets a debugger match code indices and bytecode addresses to names.
 * Debug_SendGameData puts out a short version block, then calls one writer per section, and each
 * section starts with its tag. Sections carry no byte length, so a reader can only find the next
 * one by parsing every field, and a change in field order or in the condition for leaving a field
 * out upsets all that follows. Where the number of entries is known only after filtering, a
 * placeholder is written first and patched after the loop.
 */
#include "debug/debug_game_data.h"

#include "code/code.h"
#include "code/console.h"
#include "debug/debug_serialise.h"
#include "debug/debug_wire.h"
#include "function/function_registry.h"
#include "loader/debug_side_file.h"
#include "object/event_map.h"
#include "object/object_event.h"
#include "object/object_record.h"
#include "object/object_table.h"
#include "room/room.h"
#include "room/room_table.h"
#include "script/script.h"
#include "timeline/timeline.h"

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr int32_t kScriptIdBase = 100000;

// Gives the address of the bytecode in this process, or 0 when the code or its bytecode is
// missing, so callers can pass null.
uint64_t BytecodeAddress(const CCode* code) {
    return code != nullptr && code->bytecode != nullptr ? reinterpret_cast<uintptr_t>(code->bytecode->code)
                                                        : 0;
}

void WriteCodes(DebugWriter& out) {
    out.U32(DEBUG_TAG_CODE);
    // This count is not patched afterwards: it has to agree with the number of entries the walk
    // below writes. The walk's own tally goes only to the console.
    out.U32(static_cast<uint32_t>(Code_GetListCount()));
    int32_t listed = 0;
    for (const CCode* code = Code_GetListHead(); code != nullptr; code = code->next, ++listed) {
        out.U32(static_cast<uint32_t>(code->index));
        out.Text(code->name);
    }
    DebugConsole_Printf("%d code buffers added (%d)\n", listed, out.Position());
}

struct ObjectsContext {
    DebugWriter* out;
    uint32_t count;
};

void WriteObject(CObjectKW& object, void* context) {
    auto* c = static_cast<ObjectsContext*>(context);
    DebugWriter& out = *c->out;
    out.U32(static_cast<uint32_t>(object.index));
    out.U32(object.flags);
    out.U32(static_cast<uint32_t>(object.spriteIndex));
    out.U32(static_cast<uint32_t>(object.maskIndex));
    out.U32(static_cast<uint32_t>(object.depth));
    out.U32(static_cast<uint32_t>(object.parentIndex));
    out.Text(object.GetName());
    // Each type gets a count, even 0, because the type number itself is not sent and the reader
    // takes it from the position. The whole event map is walked once per type.
    for (int32_t type = 0; type < DEBUG_EVENT_TYPES; ++type) {
        const int32_t at = out.Placeholder();
        uint32_t events = 0;
        object.events.ForEach([&](uint64_t key, CEvent* event) {
            // Entries owned by another object are left out here. An event with no code still
            // counts and goes out as kNone, address 0 and a null name.
            if (Event_KeyType(key) != type || event == nullptr || event->owner != object.index) return;
            out.U32(static_cast<uint32_t>(Event_KeySubtype(key)));
            out.U32(event->code != nullptr ? static_cast<uint32_t>(event->code->index) : kNone);
            out.U64(BytecodeAddress(event->code.get()));
            out.Text(event->code != nullptr ? event->code->name : nullptr);
            ++events;
        });
        out.Patch(at, events);
    }
    ++c->count;
}

void WriteObjects(DebugWriter& out) {
    out.U32(DEBUG_TAG_OBJECTS);
    const int32_t at = out.Placeholder();
    ObjectsContext context{&out, 0};
    Object_ForEachRecord(WriteObject, &context);
    out.Patch(at, context.count);
}

void WriteScripts(DebugWriter& out) {
    out.U32(DEBUG_TAG_SCRIPTS);
    const int32_t at = out.Placeholder();
    uint32_t count = 0;
    for (int32_t i = 0; i < Script_GetCount(); ++i) {
        const CScript* script = Script_GetByIndex(i);
        if (script == nullptr) continue;
        const CCode* code = script->code.get();
        if (code == nullptr || code->bytecode == nullptr) {
            // Without bytecode the two addresses are left out, so the name follows at once.
            out.U32(kNone);
        } else {
            // Clearing the top bit keeps a real index from equalling kNone, which would tell the
            // reader that no addresses follow.
            out.U32(static_cast<uint32_t>(code->index) & 0x7FFFFFFFu);
            out.U64(BytecodeAddress(code));
            out.U64(BytecodeAddress(code) + static_cast<uint64_t>(code->bytecode->start));
        }
        out.Text(script->name);
        ++count;
    }
    out.Patch(at, count);
}

void WriteFunctions(DebugWriter& out) {
    out.U32(DEBUG_TAG_FUNCTIONS);
    const int32_t builtins = Function_GetCount();
    out.U32(static_cast<uint32_t>(builtins));
    for (int32_t i = 0; i < builtins; ++i) {
        const BuiltinFunction* entry = Function_GetEntry(i);
        out.Text(entry != nullptr ? entry->name : nullptr);
    }
    const int32_t at = out.Placeholder();
    uint32_t count = 0;
    const int32_t scripts = Script_GetCount();
    for (int32_t i = 0; i < scripts; ++i) {
        const CScript* script = Script_GetByIndex(i);
        if (script == nullptr || script->name == nullptr) continue;
        // Scripts without a name are skipped, so each entry carries its id: script 3 is sent as
        // 100003.
        out.S32(kScriptIdBase + i);
        out.Text(script->name);
        ++count;
    }
    out.Patch(at, count);
    // One past the highest script id, skipped scripts included: with 12 scripts the limit is
    // 100012.
    Debug_SetKnownNameLimit(kScriptIdBase + scripts);
}

void WriteRooms(DebugWriter& out) {
    out.U32(DEBUG_TAG_ROOMS);
    out.U32(static_cast<uint32_t>(g_RoomTable.size()));
    uint32_t instanceName = 0;
    for (size_t i = 0; i < g_RoomTable.size(); ++i) {
        const CRoom* room = g_RoomTable[i].get();
        // Empty room slots are written too, with a null name, kNone and no instances, so that the
        // position stays the room index.
        out.Text(room != nullptr && !room->name.empty() ? room->name.c_str() : nullptr);
        if (room != nullptr && room->creationCode != nullptr) {
            out.U32(static_cast<uint32_t>(room->creationCode->index));
            out.U64(BytecodeAddress(room->creationCode));
        } else {
            out.U32(kNone);
        }
        const int32_t at = out.Placeholder();
        uint32_t count = 0;
        if (room != nullptr && room->storedInstances != nullptr) {
            for (const RoomInstanceRecord& placed : *room->storedInstances) {
                const CCode* code = Code_GetByIndex(placed.creationCode);
                if (placed.creationCode < 0 || code == nullptr) continue;
                out.U32(static_cast<uint32_t>(code->index));
                out.U64(BytecodeAddress(code));
                // The counter runs on across rooms and moves only for instances with creation
                // code; advancing it for a skipped instance would shift the later names.
                const uint32_t offset = DebugInfo_GetInstanceOffset(instanceName++);
                out.Text(offset != 0 ? DebugSideFile_TextAt(offset) : nullptr);
                out.U32(static_cast<uint32_t>(placed.id));
                ++count;
            }
        }
        out.Patch(at, count);
    }
}

void WriteTimeLines(DebugWriter& out) {
    out.U32(DEBUG_TAG_TIMELINES);
    const int32_t tableSize = TimeLine_TableSize();
    const int32_t at = out.Placeholder();
    uint32_t count = 0;
    for (int32_t i = 0; i < tableSize; ++i) {
        const CTimeLine* timeLine = TimeLine_Data(i);
        if (timeLine == nullptr) continue;
        out.Text(TimeLine_Name(i));
        out.U32(static_cast<uint32_t>(timeLine->GetCount()));
        for (int32_t m = 0; m < timeLine->GetCount(); ++m) {
            const TimeLineEntry* entry = timeLine->GetMomentEvent(m);
            const CCode* code =
                entry != nullptr && entry->event != nullptr ? entry->event->code.get() : nullptr;
            out.U32(static_cast<uint32_t>(timeLine->GetMomentTime(m)));
            out.U32(code != nullptr ? static_cast<uint32_t>(code->index) : kNone);
            // Here the address is written even when there is no code, as 0, unlike in scripts and
            // rooms.
            out.U64(BytecodeAddress(code));
        }
        ++count;
    }
    out.Patch(at, count);
}

}  // namespace

void Debug_SendGameData(DebugWriter& out) {
    out.U32(2);
    out.U32(DEBUG_TAG_VERSION);
    out.U32(DEBUG_GAME_DATA_VERSION);
    out.U32(0);
    WriteCodes(out);
    WriteObjects(out);
    WriteScripts(out);
    WriteFunctions(out);
    WriteRooms(out);
    WriteTimeLines(out);
}
