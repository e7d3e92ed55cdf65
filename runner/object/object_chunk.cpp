#include "object/object_chunk.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "code/code.h"
#include "object/object_event.h"
#include "object/object_record.h"
#include "option/header.h"

namespace {

// Word positions of an entry (from its start, in words).
constexpr uint32_t kPhysicsWord = 9;       // format 6 and later; the event table before
constexpr uint32_t kPointCountWord = 17;   // physics point count
constexpr uint32_t kPointsWord = 18;       // points before format 9
constexpr uint32_t kPointsWordFrom9 = 21;  // points from format 9
constexpr uint32_t kActionCodeWord = 8;    // the code index inside an action record

float AsFloat(uint32_t word) {
    float f = 0.0f;
    static_assert(sizeof f == sizeof word);
    std::memcpy(&f, &word, sizeof f);
    return f;
}

// The code count of the loaded compiled game, or -1 when none is loaded.
int32_t CompiledCodeCount() {
    const CompiledCodeInfo* info = CompiledCode_GetInfo();
    return info != nullptr ? info->codeCount : -1;
}

// The sprite word: with bits 28 to 30 clear, bit 31 is a marker and not part of the index.
int32_t SpriteIndexOf(uint32_t word) {
    if ((word & 0x70000000u) != 0) return static_cast<int32_t>(word);
    Object_AddSpriteMarker(word & 0x80000000u);
    return static_cast<int32_t>(word & 0x7FFFFFFFu);
}

bool ReadFlags(ImageReader& r, uint32_t entry, CObjectKW& o) {
    uint32_t w[9] = {};
    static const char* const kFields[9] = {"name",  "sprite",     "visible",      "managed",   "solid",
                                           "depth", "persistent", "parent index", "mask index"};
    for (uint32_t i = 1; i < 9; ++i)
        if (!r.RecordWord(entry, i, &w[i], kFields[i])) return false;
    o.spriteIndex = SpriteIndexOf(w[1]);
    o.flags &= ~(OBJECT_DEF_VISIBLE | OBJECT_DEF_SOLID | OBJECT_DEF_PERSISTENT | OBJECT_DEF_MANAGED);
    if (w[2] != 0) o.flags |= OBJECT_DEF_VISIBLE;
    if (w[3] != 0) {
        o.flags |= OBJECT_DEF_MANAGED;
        Object_SetAnyManaged();
    }
    if (w[4] != 0) o.flags |= OBJECT_DEF_SOLID;
    if (w[6] != 0) o.flags |= OBJECT_DEF_PERSISTENT;
    o.depth = static_cast<int32_t>(w[5]);
    o.parentIndex = static_cast<int32_t>(w[7]);
    o.maskIndex = static_cast<int32_t>(w[8]);
    return true;
}

// The physics block; *eventWord is where the event table starts (in words from the entry).
bool ReadPhysics(ImageReader& r, uint32_t entry, int32_t version, CObjectKW& o, uint64_t* eventWord) {
    if (version < 6) {
        *eventWord = kPhysicsWord;
        return true;
    }
    uint32_t w[21] = {};
    const uint32_t last = version >= 9 ? kPointsWordFrom9 : kPointsWord;
    for (uint32_t i = kPhysicsWord; i < last; ++i)
        if (!r.RecordWord(entry, i, &w[i], "physics block")) return false;
    o.physicsEnabled = w[9] != 0;
    o.sensor = w[10] != 0;
    o.shape = static_cast<int32_t>(w[11]);
    o.density = AsFloat(w[12]);
    o.restitution = AsFloat(w[13]);
    o.collisionGroup = static_cast<int32_t>(w[14]);
    o.linearDamping = AsFloat(w[15]);
    o.angularDamping = AsFloat(w[16]);
    const auto count = static_cast<int32_t>(w[kPointCountWord]);
    if (count < 0) return r.Fail("is " + std::to_string(count) + ", below 0", "physics point count");
    if (version >= 9) {
        o.friction = AsFloat(w[18]);
        o.awake = w[19] != 0;
        o.kinematic = w[20] != 0;
    }
    const uint64_t points = uint64_t{entry} + uint64_t{last} * 4;
    // The last point's word must lie inside the image before the array is sized by count.
    uint32_t probe = 0;
    if (count > 0 && (!r.TakeEntries(uint64_t(count), "physics points") ||
                      !r.Word(points + (uint64_t(count) * 8) - 4, &probe, "physics points")))
        return false;
    o.physicsPointCount = count;
    o.physicsPoints.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        uint32_t x = 0, y = 0;
        if (!r.Word(points + uint64_t(i) * 8, &x, "physics point") ||
            !r.Word(points + uint64_t(i) * 8 + 4, &y, "physics point"))
            return false;
        o.physicsPoints[static_cast<size_t>(i)] = PhysicsPoint{AsFloat(x), AsFloat(y)};
    }
    *eventWord = last + uint64_t(count) * 2;
    return true;
}

// An offset a record field names: 0 (the container's own header) or one beyond 32 bits
// never leads to a record.
bool RecordOffset(ImageReader& r, uint64_t offset, const char* what) {
    if (offset != 0 && offset <= UINT32_MAX) return true;
    return r.Fail("is " + std::to_string(offset) + ", which names no record", what);
}

// One event entry of type `type`.
bool ReadEvent(ImageReader& r, uint32_t eventEntry, int32_t type, CObjectKW& o) {
    uint32_t subtype = 0;
    int32_t codeIndex = -1;
    if (!EventRecord_Read(r, eventEntry, "event entry offset", &subtype, &codeIndex)) return false;
    auto event = std::make_unique<CEvent>(o.index);
    event->Load(codeIndex);
    o.AddOwnEvent(type, static_cast<int32_t>(subtype), std::move(event));
    return true;
}

// The event table at word eventWord of the entry: T type lists, each of M event entries.
bool ReadEvents(ImageReader& r, uint32_t entry, uint64_t eventWord, CObjectKW& o) {
    const uint64_t table = uint64_t{entry} + eventWord * 4;
    uint32_t types = 0;
    if (!RecordOffset(r, table, "event table") ||
        !r.List(static_cast<uint32_t>(table), UINT32_MAX, &types, "event type count"))
        return false;
    for (uint32_t t = 0; t < types; ++t) {
        uint32_t list = 0, count = 0;
        if (!r.Word(table + 4 + uint64_t{t} * 4, &list, "event list offset") ||
            !r.List(list, UINT32_MAX, &count, "event count"))
            return false;
        for (uint32_t e = 0; e < count; ++e) {
            uint32_t eventEntry = 0;
            if (!r.Word(uint64_t{list} + 4 + uint64_t{e} * 4, &eventEntry, "event entry offset") ||
                !ReadEvent(r, eventEntry, static_cast<int32_t>(t), o))
                return false;
        }
    }
    return true;
}

// The parent indices must not loop (every ancestor walk relies on it): each chain is
// followed once, marking the objects on it.
bool CheckParentChains(ImageReader& r, int32_t count) {
    enum : uint8_t { kUnseen, kOnPath, kDone };
    // Parent indices from 100000 on never link a parent.
    const int32_t limit = std::min(count, 100000);
    std::vector<uint8_t> state(static_cast<size_t>(limit), kUnseen);
    std::vector<int32_t> path;
    for (int32_t start = 0; start < limit; ++start) {
        path.clear();
        int32_t i = start;
        while (i >= 0 && i < limit && state[static_cast<size_t>(i)] == kUnseen) {
            const CObjectKW* o = Object_FindRecord(i);
            if (o == nullptr) break;
            state[static_cast<size_t>(i)] = kOnPath;
            path.push_back(i);
            i = o->parentIndex;
        }
        if (i >= 0 && i < limit && state[static_cast<size_t>(i)] == kOnPath) {
            r.SetContext("object " + std::to_string(i));
            return r.Fail("leads back to the object itself", "parent chain");
        }
        for (int32_t p : path) state[static_cast<size_t>(p)] = kDone;
    }
    return true;
}

bool Refused(ImageReader& r, std::string* error) {
    Object_InitTable();
    if (error != nullptr) *error = "damaged data file: " + r.Error();
    return false;
}

}  // namespace

bool EventRecord_Read(ImageReader& r, uint32_t record, const char* recordWhat, uint32_t* subtype,
                      int32_t* codeIndex) {
    uint32_t actions = 0, action = 0;
    if (!RecordOffset(r, record, recordWhat) || !r.RecordWord(record, 0, subtype, "subtype") ||
        !r.RecordWord(record, 1, &actions, "action count") ||
        !r.RecordWord(record, 2, &action, "action offset"))
        return false;
    *codeIndex = -1;
    if (actions == 0) return true;
    uint32_t word = 0;
    if (!RecordOffset(r, action, "action offset") ||
        !r.RecordWord(action, kActionCodeWord, &word, "code index"))
        return false;
    *codeIndex = static_cast<int32_t>(word);
    const int32_t codeCount = CompiledCodeCount();
    if (*codeIndex != -1 && codeCount >= 0 && (*codeIndex < 0 || *codeIndex >= codeCount))
        return r.Fail(
            std::to_string(*codeIndex) + " names no code (the game has " + std::to_string(codeCount) + ")",
            "code index");
    return true;
}

bool CObjectKW::LoadFromChunk(ImageReader& r, uint32_t entry, int32_t formatVersion) {
    Clear();
    const char* text = nullptr;
    if (!r.RecordText(entry, 0, &text, "name")) return false;
    SetName(text);
    uint64_t eventWord = 0;
    return ReadFlags(r, entry, *this) && ReadPhysics(r, entry, formatVersion, *this, &eventWord) &&
           ReadEvents(r, entry, eventWord, *this);
}

bool Object_LoadChunk(ImageSpan image, size_t payloadOffset, size_t payloadSize, int32_t formatVersion,
                      std::string* error) {
    Object_InitTable();
    ImageReader r(image, payloadOffset, payloadSize, "OBJT");
    uint32_t count = 0;
    // An empty payload inside the image holds no objects (the loader passes none over).
    const bool empty = payloadSize == 0 && !r.Failed();
    if (!empty && !r.PayloadWord(0, &count, "object count")) return Refused(r, error);
    // Every entry offset must lie inside the chunk before the table is sized by the count.
    if (count > payloadSize / 4 - 1) {
        r.Fail("is " + std::to_string(count) + ", more entries than the chunk holds", "object count");
        return Refused(r, error);
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = 0;
        r.SetContext("object " + std::to_string(i));
        if (!r.PayloadWord(uint64_t{i} + 1, &entry, "entry offset")) return Refused(r, error);
        if (entry == 0) continue;
        auto record = std::make_unique<CObjectKW>(static_cast<int32_t>(i));
        if (!record->LoadFromChunk(r, entry, formatVersion)) return Refused(r, error);
        Object_InsertRecord(std::move(record));
    }
    Object_SetCount(static_cast<int32_t>(count));
    if (!CheckParentChains(r, static_cast<int32_t>(count))) return Refused(r, error);
    Object_ResolveInheritance();
    Object_AddInternal();
    return true;
}

bool OBJT_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error) {
    return Object_LoadChunk(image, payloadOffset, payloadSize, Header_FormatVersion(), error);
}
