// Reading an instance's saved form (what CInstance::Serialise writes) back from a buffer.
// The bytes come from a saved-game file: every read is checked, and a short or damaged
// record stops the read without going past the buffer.
#include "buffer/buffer.h"
#include "code/value.h"
#include "io/save_game_bytes.h"
#include "object/instance.h"
#include "object/instance_map.h"

namespace {

// Flags that say which engine structures hold this record (the tree, the pending
// object-change list, a layer): they describe the running instance, so a saved word must
// not overwrite them.
constexpr uint32_t kKeptFlags =
    INSTANCE_FLAG_ON_LAYER | INSTANCE_FLAG_IN_COLLISION_TREE | INSTANCE_FLAG_OBJECT_CHANGE;

void ReadPathTimeLine(SavedBytes& r, CInstance* instance) {
    PathTimeLineState* p = instance->GetPathTimeLine();
    p->pathIndex = r.S32();
    p->pathPosition = r.F32();
    p->pathPositionPrevious = r.F32();
    p->pathSpeed = r.F32();
    p->pathScale = r.F32();
    p->pathOrientation = r.F32();
    p->pathEndAction = r.S32();
    p->pathXOrigin = r.F32();
    p->pathYOrigin = r.F32();
    p->timelineIndex = r.S32();
    p->timelinePositionPrevious = r.F32();
    p->timelinePosition = r.F32();
    p->timelineSpeed = r.F32();
}

// The record's fixed run, from the sprite index through the 12 alarms: 40 four-byte items.
constexpr int32_t kFixedRunBytes = 40 * 4;

template <class Reader>
void ReadFixedRun(Reader& r, CInstance& i) {
    i.spriteIndex = r.S32();
    for (float* field :
         {&i.imageIndex, &i.imageSpeed, &i.imageXScale, &i.imageYScale, &i.imageAngle, &i.imageAlpha})
        *field = r.F32();
    i.imageBlend = r.U32();
    i.maskIndex = r.S32();
    i.depth = r.F32();
    for (float* field : {&i.x, &i.y, &i.xstart, &i.ystart, &i.xprevious, &i.yprevious, &i.direction, &i.speed,
                         &i.friction, &i.gravityDirection, &i.gravity, &i.hspeed, &i.vspeed})
        *field = r.F32();
    for (float* field : {&i.bbox.left, &i.bbox.right, &i.bbox.top, &i.bbox.bottom}) *field = r.F32();
    i.SetPersistent(r.S32() != 0);
    for (int32_t& alarm : i.alarms) alarm = r.S32();
}

// The member variables: a count, then per variable its slot id and its value.
bool ReadMembers(SavedBytes& r, CInstance* instance) {
    const int32_t count = r.S32();
    if (!r.ok() || count < 0) return false;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t slotId = r.S32();
        if (!r.ok() || slotId < 0) return false;
        RValue value{};
        Value_InitReal(&value, 0.0);
        if (!r.Value(&value)) return false;
        if (instance->slots == nullptr) instance->CreateVarMap();
        RValue* cell = instance->FindOrAllocSlot(slotId);
        if (cell == nullptr) {
            Value_Destroy(&value);
            return false;
        }
        Value_Destroy(cell);
        *cell = value;  // the read value's reference moves into the cell
    }
    return true;
}

// Stores a new id, keeping the instance-id map (when the instance is in it) keyed right.
void SetId(CInstance* instance, int32_t id) {
    if (instance->id == id) return;
    const bool registered = Instance_Unregister(instance);
    instance->id = id;
    if (registered) Instance_Register(instance);
}

}  // namespace

bool CInstance::Deserialise(IBuffer* buffer, bool link) {
    if (buffer == nullptr) return false;
    SavedBytes r(buffer);
    const int32_t savedId = r.S32();
    const uint32_t savedFlags = r.U32();
    const int32_t savedObject = r.S32();
    if (!r.ok()) return false;
    SetId(this, savedId);
    instanceFlags = (savedFlags & ~kKeptFlags) | (instanceFlags & kKeptFlags);
    LinkToObject(savedObject, link && (savedFlags & INSTANCE_FLAG_DEACTIVATED) == 0);
    // Linking applies the object's solid, visible and persistent settings; the saved
    // instance's own flags win.
    instanceFlags = (savedFlags & ~kKeptFlags) | (instanceFlags & kKeptFlags);
    frameCountSeen = -1.0f;
    // The fixed run is read in place in one piece when the buffer allows (the usual case).
    if (const unsigned char* run = r.Block(kFixedRunBytes)) {
        SavedBlock block(run);
        ReadFixedRun(block, *this);
    } else {
        ReadFixedRun(r, *this);
    }
    if (r.S32() != 0) ReadPathTimeLine(r, this);
    layerId = r.S32();
    if (!r.ok()) return false;
    return ReadMembers(r, this);
}
