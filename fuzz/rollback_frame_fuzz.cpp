// Fuzz target for saved rollback frames: the input is an instance section (count and
// records) given back to a small live room of two managed instances, first with the room's
// own id list, then as detached copies. A refused frame must leave the room exactly as it
// was; an accepted one must be a room that saves again into a frame that restores again.
// Any broken invariant ends the run (abort). The replay test in tests/multiplayer runs it
// over fuzz/corpus/rollback_frame.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "code/struct.h"
#include "code/value.h"
#include "fuzz_support.h"
#include "multiplayer/rollback_deserialize.h"
#include "multiplayer/rollback_serialize.h"
#include "object/instance.h"
#include "object/instance_map.h"
#include "object/object_record.h"
#include "object/object_table.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/tick.h"

namespace rollback_frame_fuzz {

// Paths of RollbackFrameFuzz_Run that an input reached.
enum RollbackFrameFuzzPath : unsigned {
    kRollbackFrameRestored = 1,  // the frame was applied to the room
    kRollbackFrameRefused = 2,   // refused as damaged, the room untouched
    kRollbackFrameDetached = 4,  // read into detached copies
};

namespace {

constexpr size_t kMaxInput = 1 << 20;

void Require(bool condition) {
    if (!condition) std::abort();
}

// What a refused frame must leave as it was.
struct Snapshot {
    std::vector<int32_t> ids;
    std::vector<float> xs;
    std::vector<double> vars;
};

Snapshot Take(CRoom& room) {
    Snapshot s;
    for (CInstance* in = room.activeList.first; in != nullptr; in = in->next) {
        if ((in->instanceFlags & INSTANCE_FLAG_DELETED) != 0) continue;
        s.ids.push_back(in->id);
        s.xs.push_back(in->x);
        RValue* cell = in->FindVarRefByName("fuzz_value");
        s.vars.push_back(cell != nullptr && Value_Kind(cell) == VALUE_NUMBER ? cell->real : -1);
    }
    return s;
}

bool Same(const Snapshot& a, const Snapshot& b) {
    return a.ids == b.ids && a.xs == b.xs && a.vars == b.vars;
}

// Two managed instances of object 0, one holding a struct and a number.
void Populate(CRoom& room) {
    if (!Object_Exists(0)) Object_InsertRecord(std::make_unique<CObjectKW>(0));
    for (int i = 0; i < 2; ++i) {
        CInstance* in = room.CreateInstance(10.0f * i, 5.0f, 0);
        in->instanceFlags = (in->instanceFlags | INSTANCE_FLAG_MANAGED) & ~INSTANCE_FLAG_BBOX_STALE;
        in->AddReal("fuzz_value", i + 1.5, 0);
    }
    room.activeList.first->AddObject("fuzz_struct", Struct_CreateObject(), 0);
}

}  // namespace

unsigned RollbackFrameFuzz_Run(const uint8_t* data, size_t size) {
    if (data == nullptr || size > kMaxInput) return 0;
    unsigned reached = 0;
    FuzzSupport_RunQuietly([&] {
        auto room = std::make_unique<CRoom>();
        g_CurrentRoom = room.get();
        Rollback_SetFrame(0);
        Populate(*room);
        const Snapshot before = Take(*room);
        std::vector<int32_t> list{static_cast<int32_t>(before.ids.size())};
        list.insert(list.end(), before.ids.begin(), before.ids.end());

        RollbackReader in(data, size);
        std::string error;
        if (Rollback_RestoreInstances(in, &list, &error)) {
            reached |= kRollbackFrameRestored;
            RollbackWriter again;
            std::vector<int32_t> ids;
            int32_t count = 0;
            Require(Rollback_SaveInstances(again, &ids, &count));
            RollbackReader back(again.Bytes().data(), again.Bytes().size());
            Require(Rollback_RestoreInstances(back, &ids, &error));
        } else {
            reached |= kRollbackFrameRefused;
            Require(!error.empty());
            Require(Same(before, Take(*room)));
        }
        {
            RollbackDetachedInstances copies;
            RollbackReader detached(data, size);
            if (Rollback_LoadInstances(detached, copies, &error)) reached |= kRollbackFrameDetached;
        }
        room->RemoveMarkedInstances(true);
        room->Clear();
        g_CurrentRoom = nullptr;
    });
    FuzzSupport_AfterRun();
    return reached;
}

#ifndef ROLLBACK_FRAME_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RollbackFrameFuzz_Run(data, size);
    return 0;
}
#endif

}  // namespace rollback_frame_fuzz
