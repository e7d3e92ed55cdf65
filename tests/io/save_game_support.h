// Shared pieces of the saved-game tests: a fixture with a small running world (two live
// rooms, objects, instances with members, layers with every saved element kind, old-style
// tiles, views, cameras, globals holding arrays and a list index, the caption values and
// the virtual keys), a digest of that world as text, and a writer of saved states byte by
// byte from the format's own tables (so the engine's writer and these bytes cannot share a
// mistake).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../collector_test_support.h"
#include "../header_test_support.h"
#include "buffer/buffer.h"
#include "buffer/buffer_table.h"
#include "code/array.h"
#include "code/console.h"
#include "code/gc.h"
#include "code/global_struct.h"
#include "code/object_container.h"
#include "code/value_serialise.h"
#include "code/var_hash_map.h"
#include "datafile/chunk_header.h"
#include "datafile/image_builder.h"
#include "host/clock.h"
#include "io/input_save.h"
#include "io/save_game.h"
#include "object/collision_tree.h"
#include "object/instance.h"
#include "object/instance_id.h"
#include "object/instance_map.h"
#include "object/object_record.h"
#include "object/object_table.h"
#include "option/header.h"
#include "room/camera.h"
#include "room/layer.h"
#include "room/layer_pool.h"
#include "room/room.h"
#include "room/room_state.h"
#include "room/room_table.h"
#include "run/frame_loop.h"
#include "run/pending_lists.h"
#include "run/room_flow.h"
#include "run/window_proc.h"
#include "sprite/sprite.h"
#include "support/ds_list.h"
#include "support/ds_registry.h"
#include "variable/global_variables.h"

namespace savegametest {

// Builds a small game world, turns it into text and writes saved states by hand, so that
// saved-game tests can compare the world before and after a load. SaveGameTest resets the engine's
// global state around each test; its BuildWorld fills that state and ChangeWorld disturbs it.
// WorldDigest then walks the same globals, rooms, layers and instances and gives one string to
// compare. Apart from that, WriteState turns the knobs of a StateSpec into bytes through
// StateBytes, and LoadBytes puts such bytes in a table buffer, queues the load and applies it. The
// global struct gets kGlobals slots, and the digest and the default StateSpec use the same number.
constexpr uint32_t kGlobals = 4;
// Member slot ids the instances use.
constexpr int32_t kSlotHealth = 3;
constexpr int32_t kSlotName = 7;
constexpr int32_t kSlotBag = 12;

// ---- Values --------------------------------------------------------------------------------

inline RValue Number(double d) {
    RValue v{};
    Value_InitReal(&v, d);
    return v;
}
inline RValue Text(const char* text) {
    RValue v{};
    Value_InitString(&v, text);
    return v;
}
// Takes over the items: each is copied as a plain struct into the grown array and none is
// destroyed here, so the array becomes the holder of their strings and inner arrays. A caller must
// not destroy or reuse a value it has passed in.
inline RValue ArrayOf(std::vector<RValue> items) {
    RValue v{};
    v.kind = VALUE_ARRAY;
    v.arr = Array_Create();
    EXPECT_TRUE(Array_Grow(v.arr, static_cast<int32_t>(items.size())));
    for (size_t i = 0; i < items.size(); ++i) v.arr->elements[i] = items[i];  // moved in
    return v;
}
// Stores value (moved in) into a cell, releasing what it held.
inline void Store(RValue* cell, RValue value) {
    // The old contents go before the new ones are written, so value must not be a plain copy of
    // what this same cell holds, or it would be released just before being stored.
    Value_Destroy(cell);
    *cell = value;
}

// A value as text: kind and contents, arrays recursively.
inline void DescribeValue(std::ostringstream& out, const RValue& v) {
    // The whole kind word is printed, while the switch looks at Value_Kind, so a difference in the
    // kind word shows even when the contents match. Reals use the stream's default six significant
    // digits: 1234567 prints as 1.23457e+06, and smaller differences do not show.
    out << "k" << v.kind << ":";
    switch (Value_Kind(&v)) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            out << v.real;
            break;
        case VALUE_STRING:
            out << "'" << (v.str != nullptr ? v.str->text : "") << "'";
            break;
        case VALUE_ARRAY:
            out << "[";
            for (int32_t i = 0; v.arr != nullptr && i < v.arr->length; ++i) {
                DescribeValue(out, v.arr->elements[i]);
                out << ",";
            }
            out << "]";
            break;
        case VALUE_INT32:
            out << v.i32;
            break;
        case VALUE_INT64:
        case VALUE_PTR:
        case VALUE_REF:
            out << v.i64;
            break;
        // Kinds not listed above have only their kind word in the text; their payload is not
        // compared.
        default:
            break;
    }
}

// ---- The digest ----------------------------------------------------------------------------

// Flags an instance's record can be compared by (the stale box and the tree membership are
// the engine's bookkeeping of the moment).
constexpr uint32_t kComparedFlags = ~(INSTANCE_FLAG_BBOX_STALE | INSTANCE_FLAG_IN_COLLISION_TREE);

// One line of text for an instance. running says whether its room is the current one, which
// decides whether the engine's lookup structures are checked as well.
inline void DescribeInstance(std::ostringstream& out, CInstance* i, bool running) {
    out << " inst " << i->id << " f" << (i->instanceFlags & kComparedFlags) << " o" << i->objectIndex << " s"
        << i->spriteIndex;
    for (float f :
         {i->imageIndex, i->imageSpeed, i->imageXScale, i->imageYScale, i->imageAngle,       i->imageAlpha,
          i->depth,      i->x,          i->y,           i->xstart,      i->ystart,           i->xprevious,
          i->yprevious,  i->direction,  i->speed,       i->friction,    i->gravityDirection, i->gravity,
          i->hspeed,     i->vspeed})
        out << " " << f;
    out << " b" << i->imageBlend << " m" << i->maskIndex << " L" << i->layerId << " a";
    for (int32_t a : i->alarms) out << a << ",";
    // Printed only when the instance has this record, so a load that creates one where there was
    // none, or loses one, changes the digest.
    if (i->pathTimeLine != nullptr)
        out << " path" << i->pathTimeLine->pathIndex << "/" << i->pathTimeLine->pathPosition << "/"
            << i->pathTimeLine->timelineIndex;
    // Collected in a map ordered by slot first, because the order in which ForEach visits the
    // members may differ between two hash maps with the same contents.
    std::map<int32_t, std::string> members;
    if (i->members != nullptr)
        i->members->ForEach([&](int32_t slot, RValue* cell) {
            std::ostringstream text;
            DescribeValue(text, *cell);
            members[slot] = text.str();
        });
    for (const auto& [slot, text] : members) out << " $" << slot << "=" << text;
    // Instances of a kept room are in no structure but the room's own lists, so these checks would
    // say nothing useful there. For the running room they show that the id finds this very object
    // and that its object's instance list contains it.
    if (running) {
        out << " map" << (Instance_FindById(i->id) == i);
        out << " objlist" << (i->object != nullptr && i->object->instances.Contains(i));
    }
    out << "\n";
}

// Writes the layer's own fields, then its elements in list order, then the ids of its instances.
// The "found" part is 1 only if looking the id up in the room gives back this same layer, which
// ties the lookup to the list being walked.
inline void DescribeLayer(std::ostringstream& out, CRoom* room, const CLayer* layer) {
    out << " layer " << layer->id << " '" << (layer->name != nullptr ? layer->name : "") << "' d"
        << layer->depth << " " << layer->x << " " << layer->y << " " << layer->hspeed << " " << layer->vspeed
        << " v" << layer->visible << " dyn" << layer->dynamic << " sh" << layer->shader << " found"
        << (Layer_GetFromID(room, layer->id) == layer) << "\n";
    std::vector<int32_t> instances;
    for (const CLayerElement* e = layer->elements.first; e != nullptr; e = e->next) {
        // Instance elements are set aside and listed sorted by id, so their order within the layer
        // does not affect the digest. For the other kinds the order does count.
        if (e->kind == LAYER_ELEMENT_INSTANCE) {
            instances.push_back(e->instanceId);
            continue;
        }
        out << "  el" << e->kind << " s" << e->spriteIndex << " " << e->x << " " << e->y << " " << e->xscale
            << " " << e->angle << " " << e->blend << " " << e->alpha << " ts" << e->tileSet << " " << e->width
            << "x" << e->height << " " << e->left << "," << e->top << " tm" << e->tileMask;
        // Cells are read as one flat run of width times height words, so a 3 by 2 map prints six
        // of them. A tilemap without cells prints just its size.
        if (e->kind == LAYER_ELEMENT_TILEMAP && e->cells != nullptr)
            for (int32_t c = 0; c < e->width * e->height; ++c) out << " c" << e->cells[c];
        if (e->background != nullptr)
            out << " bg" << e->background->spriteIndex << "/" << e->background->blend << "/"
                << e->background->xscale << "/" << e->background->vtiled;
        out << "\n";
    }
    std::sort(instances.begin(), instances.end());
    out << "  on";
    for (int32_t id : instances) out << " " << id;
    out << "\n";
}

inline void DescribeRoom(std::ostringstream& out, CRoom* room) {
    // Decided by address, not by the room's index or caption: g_CurrentRoom must point at the
    // object held in g_LiveRooms for the instance lookups to be checked.
    const bool running = room == g_CurrentRoom;
    out << "room '" << room->caption << "' " << room->width << "x" << room->height << " sp" << room->speed
        << " p" << room->persistent << " c" << room->colour << " sc" << room->showColour << " running"
        << running << "\n";
    for (const RoomBackground& b : room->backgrounds)
        out << " bg" << b.visible << b.foreground << " " << b.index << " " << b.x << " " << b.y << " "
            << b.xscale << " " << b.blend << " " << b.alpha << "\n";
    out << " views" << room->viewsEnabled << "\n";
    for (const RoomView& v : room->views)
        out << " view" << v.enabled << " " << v.viewX << " " << v.viewY << " " << v.viewWidth << " "
            << v.portX << " " << v.angle << " " << v.objectToFollow << " cam" << v.cameraId << "\n";
    for (const RoomTile& t : room->tiles)
        out << " tile" << t.id << " " << t.x << " " << t.depth << " " << t.xscale << " " << t.blend << " "
            << t.alpha << " " << t.visible << "\n";
    for (const CLayer* l = room->layers.list.first; l != nullptr; l = l->next) DescribeLayer(out, room, l);
    // The stored count is printed beside the instances reached through the links, so a count that
    // disagrees with the list shows up in the text.
    out << " active " << room->activeList.count << "\n";
    for (CInstance* i = room->activeList.first; i != nullptr; i = i->next) DescribeInstance(out, i, running);
    out << " deactivated " << room->deactivatedList.count << "\n";
    for (CInstance* i = room->deactivatedList.first; i != nullptr; i = i->next)
        DescribeInstance(out, i, running);
}

// The whole saved world as text.
inline std::string WorldDigest() {
    std::ostringstream out;
    out << "caption " << g_Caption.gameId << " " << g_Caption.score << " " << g_Caption.showScore
        << g_Caption.captionSwitchA << " '" << g_Caption.scoreCaption << "' " << g_Caption.lives
        << g_Caption.showLives << " '" << g_Caption.livesCaption << "' " << g_Caption.health
        << g_Caption.showHealth << " '" << g_Caption.healthCaption << "'\n";
    out << "game " << g_CursorSprite << " " << g_FrameCount << " " << g_DrawingEnabled << " "
        << RoomChangeCode << " " << g_TransitionKind << " room" << g_CurrentRoomIndex << " ids"
        << InstanceIdCounter << "\n";
    // The loop below reads kGlobals slots without a check, so a global struct with at least that
    // many must exist when the digest is taken.
    QBObjectBase* global = GlobalStruct_Get();
    for (uint32_t i = 0; i < kGlobals; ++i) {
        out << "global" << i << " ";
        DescribeValue(out, global->slots[i]);
        out << "\n";
    }
    CCameraManager& cameras = CameraManager();
    for (int32_t id = 0; id < cameras.GetCapacity(); ++id) {
        CCamera* c = cameras.GetCamera(id);
        // Free camera slots are skipped, and each camera prints its own id, so a camera that comes
        // back under another id still changes the text.
        if (c == nullptr) continue;
        out << "camera " << c->GetID() << " " << c->GetViewX() << " " << c->GetViewY() << " "
            << c->GetViewWidth() << " " << c->GetViewAngle() << " t" << c->GetTarget() << " "
            << c->GetViewMat().m[12] << "\n";
    }
    out << "live rooms " << g_LiveRooms.size() << "\n";
    for (size_t r = 0; r < g_LiveRooms.size(); ++r) {
        out << "slot " << r << ": ";
        // An empty slot is written out rather than skipped, because a room's place in g_LiveRooms
        // is part of what is compared.
        if (g_LiveRooms[r] == nullptr) {
            out << "none\n";
            continue;
        }
        DescribeRoom(out, g_LiveRooms[r].get());
    }
    for (const VirtualKeySlot& k : IO_VirtualKeys())
        if (k.flags != 0)
            out << "vk" << k.id << " " << k.flags << " " << k.x << " " << k.right << " " << k.key << "\n";
    // The total catches instances that are registered by id but hang in no room's list, such as
    // leftovers of the world before a load.
    out << "ids in map " << Instance_GetMapCount() << "\n";
    return out.str();
}

// ---- A saved state written from the format's tables ----------------------------------------

using Bytes = std::vector<uint8_t>;

// Appends items one after another with no padding, which is why BufferOf makes its buffer with
// alignment 1. Each method returns the object, so a record can be written as one chain in field
// order.
class StateBytes {
public:
    StateBytes& S16(int16_t v) { return Raw(&v, 2); }
    StateBytes& S32(int32_t v) { return Raw(&v, 4); }
    StateBytes& U32(uint32_t v) { return Raw(&v, 4); }
    StateBytes& F32(float v) { return Raw(&v, 4); }
    StateBytes& F64(double v) { return Raw(&v, 8); }
    // The closing zero byte ends the text for the reader, so a zero inside text would end it early
    // and shift everything after it.
    StateBytes& Str(const std::string& text) {
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
        return *this;
    }
    StateBytes& Repeat(int32_t v, int32_t n) {
        for (int32_t i = 0; i < n; ++i) S32(v);
        return *this;
    }
    Bytes bytes;

private:
    // Copies the value's memory as it lies, so the bytes come out in the byte order of the machine
    // running the test.
    StateBytes& Raw(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
        return *this;
    }
};

// The knobs of a hand-written state; the defaults make a sound state of one room holding
// one layer and `instances` instances of object 0.
struct StateSpec {
    int32_t tag = 852;
    int32_t score = 77;
    int32_t currentRoom = 0;
    // Unlike most other counts this one is not capped in WriteState: that many globals are really
    // written, and none when it is negative.
    int32_t globalCount = static_cast<int32_t>(kGlobals);
    uint32_t globalKind = VALUE_NUMBER;
    bool globalArray = false;  // global 0 is an array of arrayLength numbers
    int32_t arrayLength = 0;
    // Counts such as this one go into the bytes unchanged while the records written are capped,
    // here at 4. A test can thus claim a million entries, or a negative number, and still get a
    // short state.
    int32_t cameraSlots = 0;
    int32_t cameraId = 0;
    int32_t roomCount = 1;
    // Lies above the ids the default records use: active instances count up from 100001,
    // deactivated ones from 100050, with at most 16 of each written per room.
    int32_t idCounter = 100100;
    // Written as given and not raised for secondLayerId, so a sound state with a second layer
    // needs 2 here.
    int32_t layerCount = 1;
    int32_t secondLayerId = -1;  // >= 0: a second layer with this id
    bool tilemap = false;        // the layer holds one tilemap of width x height
    int32_t tilemapWidth = 0;
    int32_t tilemapHeight = 0;
    int32_t instances = 2;
    int32_t firstInstanceId = 100001;
    // Used for the active instances only; the deactivated ones are written with just the visible
    // flag.
    uint32_t instanceFlags = INSTANCE_FLAG_VISIBLE | INSTANCE_FLAG_CREATED;
    int32_t memberSlot = kSlotHealth;
    int32_t memberCount = 1;
    int32_t deactivated = 0;
    int32_t inputTag = 852;
    int32_t inputSlots = 0;
    bool terminateCaption = true;
};

// Writes one instance in the format's field order. The fixed part takes 184 bytes and each member
// 16, so the default single member makes a record of 200 bytes. Adding or dropping one item here
// shifts all that follows in the state.
inline void WriteInstanceRecord(StateBytes& b, const StateSpec& s, int32_t id, uint32_t flags) {
    b.S32(id).U32(flags).S32(0).S32(-1);
    b.F32(0).F32(1).F32(1).F32(1).F32(0).F32(1).U32(0xFFFFFF).S32(-1).F32(0);
    // Gives the floats different values within a record and between neighbours, so swapped fields
    // can be noticed: id 100001 gets 1 to 13, id 100002 gets 2 to 14.
    for (int32_t i = 0; i < 13; ++i) b.F32(static_cast<float>(id % 100 + i));
    b.F32(0).F32(0).F32(0).F32(0).S32(0).Repeat(-1, 12).S32(0).S32(10);
    b.S32(s.memberCount);
    // Members take consecutive slots from memberSlot, at most 8 of them, while the count before
    // them is written in full.
    for (int32_t m = 0; m < std::min(s.memberCount, 8); ++m)
        b.S32(s.memberSlot + m).U32(VALUE_NUMBER).F64(id + 0.5);
}

inline void WriteLayerRecord(StateBytes& b, const StateSpec& s, int32_t id) {
    b.S32(id).Str("hand").S32(0).F32(0).F32(0).F32(0).F32(0).S32(1).S32(0).S32(-1).S32(-1).S32(-1).S32(-1);
    b.S32(0);  // backgrounds
    if (s.tilemap) {
        b.S32(1).S32(0).Str("map").F32(0).F32(0).S32(s.tilemapWidth).S32(s.tilemapHeight).F32(0);
        // Multiplied in 64 bits because the sizes may be absurd on purpose: 65536 by 65536 does
        // not fit in 32. At most 64 cells are written, and none when the product is zero or
        // negative.
        const int64_t cells = int64_t{s.tilemapWidth} * s.tilemapHeight;
        for (int64_t c = 0; c < cells && c < 64; ++c) b.U32(static_cast<uint32_t>(c));
        b.U32(0x7FFFFFFF);
    } else {
        b.S32(0);
    }
    b.S32(0).S32(0);  // sprites, tiles
}

// Writes the state from front to back: game and caption values, globals, cameras, rooms with their
// layers and instances, then the input part. The layout is spelled out by hand and must follow the
// format itself, not the engine's writer, or a mistake shared by both would go unseen.
inline Bytes WriteState(const StateSpec& s) {
    StateBytes b;
    b.S32(s.tag).S32(5).S32(s.currentRoom).S32(-1).S32(0).S32(s.score).S32(1).S32(1);
    if (s.terminateCaption) {
        b.Str("Score: ");
    } else {
        b.bytes.insert(b.bytes.end(), {'S', 'c'});
        return b.bytes;  // the text runs to the end of the bytes
    }
    b.S32(3).S32(0).Str("").F64(50).S32(1).Str("").S32(-1).S32(9).S32(1);
    b.S32(s.globalCount);
    for (int32_t g = 0; g < s.globalCount; ++g) {
        if (g == 0 && s.globalArray) {
            b.U32(VALUE_ARRAY).S32(s.arrayLength);
            for (int32_t e = 0; e < std::min(s.arrayLength, 8); ++e) b.U32(VALUE_NUMBER).F64(e);
            continue;
        }
        b.U32(s.globalKind);
        // The kind is masked for this test, so a number with extra bits in its kind word still
        // gets its 8 bytes. For other kinds only the kind word is written, with no payload.
        if ((s.globalKind & VALUE_KIND_MASK) == VALUE_NUMBER) b.F64(g);
    }
    b.S32(0);  // global flags
    b.S32(s.cameraSlots);
    for (int32_t c = 0; c < s.cameraSlots && c < 4; ++c) {
        // Each slot starts with a 1 for a camera being present, then its id; with cameraId 5 and
        // two slots the ids are 5 and 6. The 105 floats that follow are all zero.
        b.S32(1).S32(s.cameraId + c);
        for (int32_t f = 0; f < 6 * 16 + 9; ++f) b.F32(0);
        b.S32(-1).S32(-1).S32(-1).S32(-1).S32(1).S32(0);
    }
    b.S32(s.roomCount).S32(s.idCounter).S32(10000000);
    for (int32_t r = 0; r < std::min(s.roomCount, 4); ++r) {
        b.S32(1).Str("hand room").S32(320).S32(240).S32(30).S32(0).U32(0).S32(1).Str("");
        // Zeros written as 32-bit integers serve for float fields too, since a float zero has the
        // same bits. The two blocks hold 104 and 136 words.
        b.Repeat(0, 8 * 13).S32(0).Repeat(0, 8 * 17).S32(0);
        b.S32(s.layerCount);
        // The first layer has id 10 in each room, so setting secondLayerId to 10 gives a duplicate
        // within the room. Instance ids also start again at firstInstanceId for each room, so more
        // than one room repeats them.
        if (s.layerCount >= 1) WriteLayerRecord(b, s, 10);
        if (s.secondLayerId >= 0) WriteLayerRecord(b, s, s.secondLayerId);
        b.S32(s.instances);
        for (int32_t i = 0; i < std::min(s.instances, 16); ++i)
            WriteInstanceRecord(b, s, s.firstInstanceId + i, s.instanceFlags);
        b.S32(s.deactivated);
        for (int32_t i = 0; i < std::min(s.deactivated, 16); ++i)
            WriteInstanceRecord(b, s, 100050 + i, INSTANCE_FLAG_VISIBLE);
    }
    b.S32(s.inputTag).S32(s.inputSlots);
    for (int32_t k = 0; k < std::min(s.inputSlots, 128); ++k) {
        // Only the first slot has nonzero flags; the others carry their index and the same
        // numbers, but WorldDigest skips keys whose flags are 0.
        b.S16(k == 0 ? 3 : 0).S16(static_cast<int16_t>(k));
        b.S32(10).S32(20).S32(30).S32(40).S32(20).S32(20).S32(0).S32(0).S32(65).S32(0);
    }
    return b.bytes;
}

// ---- The fixture ---------------------------------------------------------------------------

// Reads a header chunk with the newer runtime (instances go on layers).
inline void UseNewerHeader() {
    datafile::Gen8Chunk h;
    h.formatVersion = 15;
    h.runtimeGeneration = 2;
    // Lists the two room indices that BuildWorld fills.
    h.roomOrder = {0, 1};
    TestHeader_Use(h);
}

// Gives each test a clean engine with a global struct, three object records and console capture
// running, but no rooms; a test calls BuildWorld or AddRoom for those. Nearly all the state is
// global, so tests sharing this fixture cannot run at the same time in one process.
class SaveGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestCollector_Reset();
        Instance_SetEngineHooks(InstanceEngineHooks{});
        Object_ResetTable();
        Sprite_ResetTable();
        LayerPool_ResetAll();
        UseNewerHeader();
        ResetWorldState();
        global_ = GlobalStruct_Create(kGlobals, 4);
        // Objects 0, 1 and 2 must exist before a world is built, because AddInstance is called
        // with those indices and the digest follows i->object.
        for (int32_t i = 0; i < 3; ++i) {
            auto record = std::make_unique<CObjectKW>(i);
            Object_InsertRecord(std::move(record));
        }
        // TearDown ends this capture, so a test that ends it early to read or drop the output has
        // to begin another before it returns.
        Console_BeginCapture();
    }

    void TearDown() override {
        (void)Console_EndCapture();
        // Rooms and their instances are cleared first, while the global struct and the object
        // records still exist.
        ResetWorldState();
        // The struct of the run (a test may have replaced the fixture's).
        QBObjectBase* global = GlobalStruct_Get();
        // The slots' values are released by hand before the struct is dropped. The loop uses the
        // struct's own slotCount, since a replacement need not have kGlobals slots, and does
        // nothing when there is no struct.
        for (uint32_t i = 0; global != nullptr && i < global->slotCount; ++i)
            Value_Destroy(&global->slots[i]);
        GlobalStruct_Clear();
        Instance_DeleteAll();
        Object_FreeTable();
        Sprite_ResetTable();
        LayerPool_ResetAll();
        TestCollector_Restore();
        Header_Reset();
    }

    // Runs at both ends of a test, so one that stopped halfway leaves nothing to the next. It
    // touches neither the global struct nor the object table, which SetUp and TearDown handle
    // themselves.
    static void ResetWorldState() {
        LoadGame_Reset();
        for (std::unique_ptr<CRoom>& room : g_LiveRooms)
            if (room != nullptr) room->Clear();
        g_LiveRooms.clear();
        // g_CurrentRoom is a plain pointer to a room owned by g_LiveRooms, so it has to be dropped
        // along with them.
        g_CurrentRoom = nullptr;
        g_CurrentRoomIndex = -1;
        RoomChangeCode = -1;
        Room_ResetTable();
        // A fixed starting point makes instance ids the same in each test; BuildWorld relies on it
        // when it names 100001 as a camera target.
        Instance_SetIdCounter(100000);
        Run_ClearPendingLists();
        ActivationChangeList.Clear();
        Collision_FreeAll();
        CameraManager().DestroyAll();
        Buffer_FreeAll();
        DsTables_ResetForTest();
        IO_ResetVirtualKeys();
        g_Caption = RunnerCaption{};
        g_CursorSprite = -1;
        g_TransitionKind = 0;
        g_FrameCount = 0;
        g_DrawingEnabled = true;
    }

    // A live room in slot index; running makes it the current room.
    CRoom* AddRoom(int32_t index, bool running) {
        // Slots skipped over stay null: adding room 1 to an empty list leaves slot 0 without a
        // room.
        if (g_LiveRooms.size() <= static_cast<size_t>(index))
            g_LiveRooms.resize(static_cast<size_t>(index) + 1);
        // A room already in this slot is destroyed here, so earlier pointers to it must not be
        // used again.
        g_LiveRooms[static_cast<size_t>(index)] = std::make_unique<CRoom>();
        CRoom* room = g_LiveRooms[static_cast<size_t>(index)].get();
        if (running) {
            g_CurrentRoom = room;
            g_CurrentRoomIndex = index;
        }
        return room;
    }

    // A layer with one element of every saved kind.
    static CLayer* AddFullLayer(CRoom* room, int32_t depth, const char* name) {
        CLayer* layer = Layer_Create(room, depth, name);
        layer->x = 1.5f;
        layer->hspeed = -2;
        CLayerElement* bg = LayerElement_New(LAYER_ELEMENT_BACKGROUND);
        bg->background->spriteIndex = 4;
        bg->background->blend = 0x123456;
        bg->background->vtiled = true;
        Layer_AddElement(room, layer, bg, true);
        CLayerElement* map = LayerElement_New(LAYER_ELEMENT_TILEMAP);
        Tilemap_Resize(map, 3, 2);
        // Each cell gets its own value, so a mixed-up row or column shows: c = 4 is column 1, row
        // 1 and holds 0x10000004. The map has to be resized first, as that gives it the cells.
        for (int32_t c = 0; c < 6; ++c) *Tilemap_CellForWrite(map, c % 3, c / 3) = 0x10000000u + c;
        map->tileSet = 2;
        Layer_AddElement(room, layer, map, true);
        CLayerElement* sprite = LayerElement_New(LAYER_ELEMENT_SPRITE);
        sprite->spriteIndex = 6;
        sprite->x = 12;
        sprite->angle = 30;
        Layer_AddElement(room, layer, sprite, true);
        CLayerElement* tile = LayerElement_New(LAYER_ELEMENT_TILE);
        tile->spriteIndex = 1;
        tile->width = 16;
        tile->left = 8;
        tile->blend = 0xFF00FF00u;
        Layer_AddElement(room, layer, tile, true);
        return layer;
    }

    // An instance with a few members, one of them an array, in the room.
    static CInstance* AddInstance(CRoom* room, CLayer* layer, float x, float y, int32_t object) {
        // Without a layer the room is left to place the instance by itself, which covers the other
        // way an instance can come to be on a layer.
        CInstance* i = layer != nullptr ? room->CreateInstanceOnLayer(x, y, layer, object)
                                        : room->CreateInstance(x, y, object);
        i->SetSpeed(3);
        i->SetDirection(45);
        i->SetAlarm(2, 30);
        i->GetPathTimeLine()->pathIndex = 1;
        Store(i->FindOrAllocSlot(kSlotHealth), Number(x + 0.25));
        Store(i->FindOrAllocSlot(kSlotName), Text("inst"));
        // An array inside an array with a text at the bottom makes saving and loading go through
        // nested values, not just flat ones.
        Store(i->FindOrAllocSlot(kSlotBag), ArrayOf({Number(1), ArrayOf({Text("deep")})}));
        return i;
    }

    // The world: room 0 kept (persistent, not running) and room 1 running, with layers,
    // tiles, views, a deactivated instance, cameras, globals and the caption values.
    void BuildWorld(int32_t extraInstances = 0) {
        CRoom* kept = AddRoom(0, false);
        kept->caption = "kept";
        kept->persistent = true;
        AddFullLayer(kept, 100, "KeptLayer");
        // A kept room's instances are in no engine structure but its lists.
        auto* keptInstance = new CInstance(4, 4, Instance_NextId(), 0, false);
        // This instance is made directly instead of through the room's create methods, so it is
        // handed to the collector by hand.
        GCContainer_Add(keptInstance);
        Store(keptInstance->FindOrAllocSlot(kSlotName), Text("kept"));
        kept->activeList.Append(keptInstance);
        CRoom* room = AddRoom(1, true);
        room->caption = "running";
        room->width = 800;
        room->colour = 0x102030;
        room->backgrounds[2].visible = true;
        room->backgrounds[2].index = 5;
        room->backgrounds[2].x = 7.5f;
        room->viewsEnabled = true;
        room->views[1].enabled = true;
        room->views[1].viewX = 64;
        room->views[1].portWidth = 320;
        room->views[1].angle = 15;
        RoomTile tile;
        tile.id = 10000005;
        tile.x = 32;
        tile.depth = 1000;
        tile.xscale = 0x3F800000u;
        room->tiles.push_back(tile);
        room->tileCount = 1;
        CLayer* layer = AddFullLayer(room, 0, "Instances");
        AddFullLayer(room, -50, "Front");
        // By default this gives instances at (0, 5), (10, 6) and (20, 7) of objects 0, 1 and 0.
        // extraInstances continues the same pattern for tests that need a larger state.
        for (int32_t k = 0; k < 3 + extraInstances; ++k) AddInstance(room, layer, 10.0f * k, 5.0f + k, k % 2);
        AddInstance(room, nullptr, 90, 90, 2);  // on a depth layer of its own
        AddInstance(room, layer, 50, 50, 1)->SetDeactivated(true);
        // Called after the deactivated mark is set, so that the room's active and deactivated
        // lists reflect it before anything is saved or described.
        room->UpdateActiveLists();
        CCamera* camera = CameraManager().CreateCamera();
        camera->SetViewX(11);
        camera->SetViewWidth(320);
        camera->SetTarget(100001);
        room->views[1].cameraId = camera->GetID();
        CameraManager().CreateCamera()->SetViewAngle(20);
        const int32_t list = DsList_Create();
        Store(&global_->slots[0], Number(3.5));
        Store(&global_->slots[1], ArrayOf({Text("a"), ArrayOf({Number(2)})}));
        Store(&global_->slots[2], Text("hello"));
        // The global holds the list's index as an ordinary number; the list itself is left empty.
        Store(&global_->slots[3], Number(list));
        g_Caption.score = 1200;
        g_Caption.showScore = true;
        g_Caption.scoreCaption = "Points: ";
        g_Caption.lives = 3;
        g_Caption.health = 62.5;
        g_Caption.healthCaption = "HP";
        g_Caption.gameId = 42;
        g_CursorSprite = 3;
        g_FrameCount = 999;
        IO_VirtualKeys()[4].flags = VIRTUAL_KEY_IN_USE;
        IO_VirtualKeys()[4].x = 10;
        IO_VirtualKeys()[4].right = 60;
        IO_VirtualKeys()[4].key = 32;
    }

    // Changes a little of everything the state holds.
    void ChangeWorld() {
        // Needs the world from BuildWorld: a current room with active instances, a room in slot 0
        // and the fixture's global struct.
        CRoom* room = g_CurrentRoom;
        room->activeList.first->SetPosition(-400, -400);
        Store(room->activeList.first->FindOrAllocSlot(kSlotHealth), Text("changed"));
        // The mark and the deleted count are raised together, by hand, before the room is asked to
        // remove marked instances.
        room->activeList.last->instanceFlags |= INSTANCE_FLAG_DELETED;
        ++g_InstanceDeletedCount;
        room->RemoveMarkedInstances(false);
        AddInstance(room, nullptr, 1, 1, 0);
        room->caption = "other";
        room->tiles.clear();
        Layer_Create(room, 7, "New");
        // Empties the slot without shortening the list, so the digest now says "slot 0: none" and
        // a load has to bring the kept room back.
        g_LiveRooms[0].reset();
        Store(&global_->slots[1], Number(-1));
        CameraManager().DestroyCamera(0);
        g_Caption.score = 5;
        g_Caption.scoreCaption = "x";
        g_FrameCount = 3;
        IO_VirtualKeys()[4].flags = 0;
    }

    // A buffer of the table holding bytes (used = size = the byte count).
    static int32_t BufferOf(const Bytes& bytes) {
        const int32_t index = Buffer_Create(static_cast<int32_t>(bytes.size()), BUFFER_FIXED, 1);
        IBuffer* buffer = Buffer_Get(index);
        // Skipped for an empty state, whose data pointer may be null; the result is then a buffer
        // of size 0. Writing moves the position to the end, so the seek below puts it back for the
        // reader.
        if (!bytes.empty()) buffer->WriteBytes(bytes.data(), 1, static_cast<int32_t>(bytes.size()));
        buffer->Seek(0, 0);
        return index;
    }

    // The written bytes of a buffer of the table.
    static Bytes Written(int32_t index) {
        const IBuffer* buffer = Buffer_Get(index);
        // Copies up to used, not size, because a grow buffer may have more room than was written.
        return Bytes(buffer->data, buffer->data + buffer->used);
    }

    // Saves the world into a new grow buffer of the table; its index.
    static int32_t SaveToNewBuffer() {
        // Starts at 64 bytes, far less than a world takes, so saving also has to grow the buffer.
        // It stays in the table until the caller frees it or ResetWorldState frees them all.
        const int32_t index = Buffer_Create(64, BUFFER_GROW, 1);
        EXPECT_TRUE(SaveGame_ToBuffer(index));
        return index;
    }

    // Queues bytes as a buffer load and applies it; the result of the apply (a raised error
    // passes through, the buffer freed either way).
    static bool LoadBytes(const Bytes& bytes) {
        const int32_t index = BufferOf(bytes);
        // This only queues the load; the bytes are needed until LoadGame_Apply is done, so the
        // buffer is freed after it and not here.
        EXPECT_TRUE(LoadGame_FromBuffer(index));
        try {
            const bool applied = LoadGame_Apply();
            Buffer_Free(index);
            return applied;
        } catch (...) {
            Buffer_Free(index);
            throw;
        }
    }

    // The struct SetUp created, through which BuildWorld and ChangeWorld store globals. Once a
    // test has replaced the run's struct, GlobalStruct_Get is the one to ask.
    QBObjectBase* global_ = nullptr;
};

}  // namespace savegametest
