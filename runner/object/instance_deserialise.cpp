// Reading an instance's saved form (what CInstance::Serialise writes) back from a buffer.
// The bytes come from a saved-game file: every read is checked, and a short or damaged
// record stops the read without going past the buffer.
#include <cmath>

#include "buffer/buffer.h"
#include "code/value.h"
#include "code/value_serialise.h"
#include "object/instance.h"
#include "object/instance_map.h"

namespace {

// Typed reads of the saved form; after the first failed read every further read fails.
class SavedFormReader {
public:
    explicit SavedFormReader(IBuffer* buffer) : buffer_(buffer) {}
    int32_t S32() { return static_cast<int32_t>(Number(BUFFER_S32)); }
    uint32_t U32() { return static_cast<uint32_t>(Number(BUFFER_U32)); }
    float F32() { return static_cast<float>(Number(BUFFER_F32)); }
    bool Value(RValue* out) {
        ok_ = ok_ && Value_Deserialise(out, buffer_);
        return ok_;
    }
    bool ok() const { return ok_; }

private:
    double Number(int32_t type) {
        if (!ok_) return 0.0;
        RValue v{};
        Value_InitReal(&v, 0.0);
        if (buffer_->Read(type, &v) != BUFFER_OK) {
            ok_ = false;
            return 0.0;
        }
        // Unsigned 32-bit items arrive as 64-bit integers, the others as reals.
        if ((v.kind & VALUE_KIND_MASK) == VALUE_INT64) return static_cast<double>(v.i64);
        return v.real;
    }
    IBuffer* buffer_;
    bool ok_ = true;
};

// Flags that say which engine structures hold this record (the tree, the pending
// object-change list, a layer): they describe the running instance, so a saved word must
// not overwrite them.
constexpr uint32_t kKeptFlags =
    INSTANCE_FLAG_ON_LAYER | INSTANCE_FLAG_IN_COLLISION_TREE | INSTANCE_FLAG_OBJECT_CHANGE;

void ReadPathTimeLine(SavedFormReader& r, CInstance* instance) {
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

// The member variables: a count, then per variable its slot id and its value.
bool ReadMembers(SavedFormReader& r, CInstance* instance) {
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
    SavedFormReader r(buffer);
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
    spriteIndex = r.S32();
    imageIndex = r.F32();
    imageSpeed = r.F32();
    imageXScale = r.F32();
    imageYScale = r.F32();
    imageAngle = r.F32();
    imageAlpha = r.F32();
    imageBlend = r.U32();
    maskIndex = r.S32();
    depth = r.F32();
    for (float* field : {&x, &y, &xstart, &ystart, &xprevious, &yprevious, &direction, &speed, &friction,
                         &gravityDirection, &gravity, &hspeed, &vspeed})
        *field = r.F32();
    bbox.left = r.F32();
    bbox.right = r.F32();
    bbox.top = r.F32();
    bbox.bottom = r.F32();
    SetPersistent(r.S32() != 0);
    for (int32_t& alarm : alarms) alarm = r.S32();
    if (r.S32() != 0) ReadPathTimeLine(r, this);
    layerId = r.S32();
    if (!r.ok()) return false;
    return ReadMembers(r, this);
}
