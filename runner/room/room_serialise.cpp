// A room's record in a saved game: its settings, the 8 background slots, the views, the
// old-style tiles, the layers and the instances of both lists.
#include <bit>

#include "code/gc.h"
#include "code/object_container.h"
#include "object/instance.h"
#include "object/instance_map.h"
#include "object/object_record.h"
#include "room/layer.h"
#include "room/layer_saved_io.h"
#include "room/room.h"

// Flags that say what the running engine has done with an instance (deleted, destroyed,
// held in the deactivated list, owned by a sequence track): a saved record never sets them,
// the reader sets the list flags from the list the record was saved in.
constexpr uint32_t kEngineOnlyFlags = INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED |
                                      INSTANCE_FLAG_DESTROYED | INSTANCE_FLAG_IN_DEACTIVATED_LIST |
                                      INSTANCE_FLAG_DESTROY_PENDING | INSTANCE_FLAG_DESTROY_RUNS_EVENT |
                                      INSTANCE_FLAGS_OWNED;

// ---- Writing --------------------------------------------------------------------------------

static void WriteSettings(SavedWriter& w, const CRoom* room) {
    w.Str(room->caption.c_str());
    w.S32(room->width);
    w.S32(room->height);
    w.S32(room->speed);
    w.Bool(room->persistent);
    w.U32(room->colour);
    w.Bool(room->showColour);
    w.Str(room->creationCodeText.has_value() ? room->creationCodeText->c_str() : "");
}

static void WriteBackground(SavedWriter& w, const RoomBackground& b) {
    w.Bool(b.visible);
    w.Bool(b.foreground);
    w.S32(b.index);
    w.F32(b.x);
    w.F32(b.y);
    w.Bool(b.tileHorizontally);
    w.Bool(b.tileVertically);
    w.F32(b.hspeed);
    w.F32(b.vspeed);
    w.F32(b.xscale);
    w.F32(b.yscale);
    w.S32(static_cast<int32_t>(b.blend));
    w.F32(b.alpha);
}

static void WriteView(SavedWriter& w, const RoomView& v) {
    w.Bool(v.enabled);
    for (float f : {v.viewX, v.viewY, v.viewWidth, v.viewHeight}) w.S32(Room_TruncateToInt32(f));
    for (int32_t i : {v.portX, v.portY, v.portWidth, v.portHeight}) w.S32(i);
    w.F32(v.angle);
    for (int32_t i : {v.borderX, v.borderY, v.hspeed, v.vspeed, v.objectToFollow, v.surfaceId, v.cameraId})
        w.S32(i);
}

static void WriteTile(SavedWriter& w, const RoomTile& t) {
    w.F32(t.x);
    w.F32(t.y);
    for (int32_t i : {t.backgroundIndex, t.sourceX, t.sourceY, t.width, t.height}) w.S32(i);
    w.F32(t.depth);
    w.S32(t.id);
    // The scales are carried as raw words; their bits travel as the floats they are.
    w.F32(std::bit_cast<float>(t.xscale));
    w.F32(std::bit_cast<float>(t.yscale));
    w.S32(static_cast<int32_t>(t.blend));
    w.F32(t.alpha);
    w.Bool(t.visible);
}

// The instances of a list that still exist: a destroyed instance awaiting removal has had
// its Destroy event and must not come back with a load.
static bool WriteInstances(IBuffer* buffer, const InstanceList& list) {
    int32_t count = 0;
    for (const CInstance* i = list.first; i != nullptr; i = i->next)
        if ((i->instanceFlags & INSTANCE_FLAG_DELETED) == 0) ++count;
    SavedWriter w(buffer);
    w.S32(count);
    bool ok = w.ok();
    for (CInstance* i = list.first; i != nullptr && ok; i = i->next)
        if ((i->instanceFlags & INSTANCE_FLAG_DELETED) == 0) ok = i->Serialise(buffer);
    return ok;
}

bool CRoom::Serialise(IBuffer* buffer) {
    if (buffer == nullptr) return false;
    SavedWriter w(buffer);
    WriteSettings(w, this);
    for (const RoomBackground& b : backgrounds) WriteBackground(w, b);
    w.Bool(viewsEnabled);
    for (const RoomView& v : views) WriteView(w, v);
    w.S32(static_cast<int32_t>(tiles.size()));
    for (const RoomTile& t : tiles) WriteTile(w, t);
    w.S32(layers.list.count);
    bool ok = w.ok();
    for (CLayer* layer = layers.list.first; layer != nullptr && ok; layer = layer->next)
        ok = Layer_Serialise(layer, buffer);
    return ok && WriteInstances(buffer, activeList) && WriteInstances(buffer, deactivatedList);
}

// ---- Reading --------------------------------------------------------------------------------

static void ReadSettings(SavedReader& r, CRoom* room) {
    room->caption = r.Str();
    room->width = r.S32();
    room->height = r.S32();
    room->speed = r.S32();
    room->persistent = r.Bool();
    room->colour = r.U32();
    room->showColour = r.Bool();
    room->creationCodeText = r.Str();
}

static void ReadBackground(SavedReader& r, RoomBackground* b) {
    b->visible = r.Bool();
    b->foreground = r.Bool();
    b->index = r.S32();
    b->x = r.F32();
    b->y = r.F32();
    b->tileHorizontally = r.Bool();
    b->tileVertically = r.Bool();
    b->hspeed = r.F32();
    b->vspeed = r.F32();
    b->xscale = r.F32();
    b->yscale = r.F32();
    b->blend = static_cast<uint32_t>(r.S32());
    b->alpha = r.F32();
}

static void ReadView(SavedReader& r, RoomView* v) {
    v->enabled = r.Bool();
    for (float* f : {&v->viewX, &v->viewY, &v->viewWidth, &v->viewHeight}) *f = static_cast<float>(r.S32());
    for (int32_t* i : {&v->portX, &v->portY, &v->portWidth, &v->portHeight}) *i = r.S32();
    v->angle = r.F32();
    for (int32_t* i :
         {&v->borderX, &v->borderY, &v->hspeed, &v->vspeed, &v->objectToFollow, &v->surfaceId, &v->cameraId})
        *i = r.S32();
}

static void ReadTile(SavedReader& r, RoomTile* t) {
    t->x = r.F32();
    t->y = r.F32();
    for (int32_t* i : {&t->backgroundIndex, &t->sourceX, &t->sourceY, &t->width, &t->height}) *i = r.S32();
    t->depth = r.F32();
    t->id = r.S32();
    t->xscale = std::bit_cast<uint32_t>(r.F32());
    t->yscale = std::bit_cast<uint32_t>(r.F32());
    t->blend = static_cast<uint32_t>(r.S32());
    t->alpha = r.F32();
    t->visible = r.Bool();
}

// A count that the bytes left could hold with records of at least minBytes each.
static bool CountFits(const IBuffer* buffer, int32_t count, int64_t minBytes) {
    return count >= 0 &&
           static_cast<int64_t>(count) * minBytes <= static_cast<int64_t>(buffer->size) - buffer->position;
}

// An instance that could not be read whole leaves every engine structure again.
static void Discard(CInstance* instance) {
    instance->ReleaseParts();
    if (!GC_IsOn()) Instance_Destroy(instance);
}

// Reads one instance record into a new instance of the list; null when cut short.
static CInstance* ReadInstance(CRoom* room, IBuffer* buffer, bool deactivated, bool current) {
    auto* instance = new CInstance(0.0f, 0.0f, 0, -1, false);
    if (!instance->Deserialise(buffer, false)) {
        Discard(instance);
        return nullptr;
    }
    // Linking to the object may have queued it for the collision tree, which holds the
    // running room's instances only: the room's loader puts them back in one rebuild.
    instance->RemoveFromCollisionTree();
    instance->instanceFlags &= ~kEngineOnlyFlags;
    instance->instanceFlags |= INSTANCE_FLAG_CONSTRUCTED | INSTANCE_FLAG_BBOX_STALE;
    if (deactivated) instance->instanceFlags |= INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_IN_DEACTIVATED_LIST;
    if (GC_IsOn()) GCContainer_Add(instance);
    (deactivated ? room->deactivatedList : room->activeList).Append(instance);
    // A new instance is in no object list yet, so it joins without the membership search
    // (which would make loading a large room quadratic).
    if (!deactivated && instance->object != nullptr) instance->object->AddInstance(instance);
    if (current) {
        Instance_Register(instance);
        Layer_AddInstance(room, instance);
        if (deactivated) Layer_UpdateInstanceOrder(room, instance);
    }
    return instance;
}

static bool ReadInstances(CRoom* room, IBuffer* buffer, bool deactivated, bool current) {
    SavedReader r(buffer);
    const int32_t count = r.S32();
    // An instance record is at least 46 four-byte items long.
    if (!r.ok() || !CountFits(buffer, count, 46 * 4)) return false;
    for (int32_t i = 0; i < count; ++i)
        if (ReadInstance(room, buffer, deactivated, current) == nullptr) return false;
    return true;
}

bool CRoom::Deserialise(IBuffer* buffer, bool current) {
    if (buffer == nullptr) return false;
    SavedReader r(buffer);
    ReadSettings(r, this);
    for (RoomBackground& b : backgrounds) ReadBackground(r, &b);
    viewsEnabled = r.Bool();
    for (RoomView& v : views) ReadView(r, &v);
    const int32_t tileTotal = r.S32();
    if (!r.ok() || !CountFits(buffer, tileTotal, 14 * 4)) return false;
    tiles.resize(static_cast<size_t>(tileTotal));
    for (RoomTile& t : tiles) ReadTile(r, &t);
    // The tiles keep their saved ids; the next-tile-id counter is the game's business.
    tileCount = tileTotal;
    const int32_t layerTotal = r.S32();
    // A layer record is at least 16 four-byte items and an empty name.
    if (!r.ok() || !CountFits(buffer, layerTotal, 16 * 4 + 1)) return false;
    for (int32_t i = 0; i < layerTotal; ++i)
        if (!Layer_ReadFromBuffer(this, buffer)) return false;
    // Layers made later at run time must not take a loaded layer's id.
    for (const CLayer* layer = layers.list.first; layer != nullptr; layer = layer->next)
        Layer_SetMaxDataId(layer->id);
    return ReadInstances(this, buffer, false, current) && ReadInstances(this, buffer, true, current);
}
