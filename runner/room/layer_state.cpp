// The layer record of a saved room state: the layer's own fields, then its background,
// tilemap, sprite and tile elements (instances, sequences and particle systems come back
// through their own records).
#include <vector>

#include "room/layer.h"
#include "room/layer_internal.h"
#include "room/layer_pool.h"
#include "room/layer_saved_io.h"
#include "room/room_state.h"

// A script value as saved: its script index, -1 for a method (not restorable) or none.
static int32_t SavedScript(const RValue& script) {
    if (Value_Kind(&script) == VALUE_OBJECT) return -1;
    return Value_GetInt32(&script);
}

// The effect as saved: -1 when undefined or an object, else its integer value.
static int32_t SavedEffect(const RValue& effect) {
    const uint32_t kind = Value_Kind(&effect);
    if (kind == VALUE_UNDEFINED || kind == VALUE_OBJECT) return -1;
    return Value_GetInt32(&effect);
}

// The elements of one kind in list order.
static std::vector<const CLayerElement*> ElementsOfKind(const CLayer* layer, uint32_t kind) {
    std::vector<const CLayerElement*> out;
    for (const CLayerElement* e = layer->elements.first; e != nullptr; e = e->next)
        if (e->kind == kind) out.push_back(e);
    return out;
}

// An element without background data writes the defaults of LayerBackgroundData, so the record
// always has the same 13 fields that ReadBackground takes back in this order.
static void WriteBackground(SavedWriter& w, const CLayerElement* e) {
    LayerBackgroundData d;
    if (e->background != nullptr) d = *e->background;
    w.Bool(d.visible);
    w.Bool(d.foreground);
    w.S32(d.spriteIndex);
    w.Bool(d.htiled);
    w.Bool(d.vtiled);
    w.F32(d.xscale);
    w.F32(d.yscale);
    w.Bool(d.stretch);
    w.S32(static_cast<int32_t>(d.blend));
    w.F32(d.alpha);
    w.F32(d.imageIndex);
    w.F32(d.imageSpeed);
    w.S32(d.speedType);
}

static void WriteTilemap(SavedWriter& w, const CLayerElement* e) {
    w.S32(e->tileSet);
    w.Str(e->name);
    w.F32(e->x);
    w.F32(e->y);
    w.S32(e->width);
    w.S32(e->height);
    w.F32(e->animationFrame);
    // The record holds no cell count of its own: ReadTilemap works it out from the width and
    // height written above. A 3 by 2 map with cells writes 6 words here and none in the loop
    // below; without cells this count is 0 and the loop below writes all 6.
    const size_t cells =
        e->cells != nullptr ? static_cast<size_t>(e->width) * static_cast<size_t>(e->height) : 0;
    for (size_t i = 0; i < cells; ++i) w.U32(e->cells[i]);
    // A tilemap without cells still writes its count of them, as zeroes.
    const size_t expected = e->width > 0 && e->height > 0 ? static_cast<size_t>(e->width) * e->height : 0;
    for (size_t i = cells; i < expected; ++i) w.U32(0);
    w.U32(e->tileMask);
}

static void WriteSprite(SavedWriter& w, const CLayerElement* e) {
    w.S32(e->spriteIndex);
    w.F32(e->imageSpeed);
    w.S32(e->speedType);
    w.F32(e->xscale);
    w.F32(e->yscale);
    w.F32(e->angle);
    // Signed here and cast back in ReadSprite, which leaves the 32 bits as they were; the tile
    // record writes its blend unsigned, so each reader has to match its own writer.
    w.S32(static_cast<int32_t>(e->blend));
    w.F32(e->alpha);
    w.F32(e->x);
    w.F32(e->y);
}

static void WriteTile(SavedWriter& w, const CLayerElement* e) {
    w.Bool(e->tileVisible);
    w.S32(e->spriteIndex);
    w.F32(e->x);
    w.F32(e->y);
    w.S32(e->width);
    w.S32(e->height);
    w.F32(e->xscale);
    w.F32(e->yscale);
    w.F32(e->angle);
    w.U32(e->blend);
    w.F32(e->alpha);
    w.S32(e->left);
    w.S32(e->top);
}

template <class Write>
static void WriteElements(SavedWriter& w, const CLayer* layer, uint32_t kind, Write write) {
    // Gathered first because the count goes in front of the elements, and the layer's list mixes
    // the kinds.
    const std::vector<const CLayerElement*> elements = ElementsOfKind(layer, kind);
    w.S32(static_cast<int32_t>(elements.size()));
    for (const CLayerElement* e : elements) write(w, e);
}

// The record has no tags or field sizes, so the order and type of these writes are the format: a
// field added, dropped or moved here needs the same change in Layer_ReadFromBuffer, or every later
// value is read from the wrong place. A refused write is only reported by the result at the end.
bool Layer_Serialise(CLayer* layer, IBuffer* buffer) {
    if (layer == nullptr || buffer == nullptr) return false;
    SavedWriter w(buffer);
    w.S32(layer->id);
    w.Str(layer->name);
    w.S32(layer->depth);
    w.F32(layer->x);
    w.F32(layer->y);
    w.F32(layer->hspeed);
    w.F32(layer->vspeed);
    w.Bool(layer->visible);
    w.Bool(layer->dynamic);
    w.S32(SavedScript(layer->beginScript));
    w.S32(SavedScript(layer->endScript));
    w.S32(SavedEffect(layer->effect));
    w.S32(layer->shader);
    WriteElements(w, layer, LAYER_ELEMENT_BACKGROUND, WriteBackground);
    WriteElements(w, layer, LAYER_ELEMENT_TILEMAP, WriteTilemap);
    WriteElements(w, layer, LAYER_ELEMENT_SPRITE, WriteSprite);
    WriteElements(w, layer, LAYER_ELEMENT_TILE, WriteTile);
    return w.ok();
}

// ---- Reading --------------------------------------------------------------------------------

static bool ReadBackground(SavedReader& r, CLayerElement* e) {
    // The element must already have its background data when it comes from the pool; nothing is
    // allocated here.
    LayerBackgroundData& d = *e->background;
    d.visible = r.Bool();
    d.foreground = r.Bool();
    d.spriteIndex = r.S32();
    d.htiled = r.Bool();
    d.vtiled = r.Bool();
    d.xscale = r.F32();
    d.yscale = r.F32();
    d.stretch = r.Bool();
    d.blend = static_cast<uint32_t>(r.S32());
    d.alpha = r.F32();
    d.imageIndex = r.F32();
    d.imageSpeed = r.F32();
    d.speedType = r.S32();
    return r.ok();
}

static bool ReadTilemap(SavedReader& r, CLayerElement* e) {
    e->tileSet = r.S32();
    e->nameStorage = r.Str();
    // The name points into the element's own string, so nameStorage must not change without
    // setting it again.
    e->name = e->nameStorage.c_str();
    e->x = r.F32();
    e->y = r.F32();
    e->width = r.S32();
    e->height = r.S32();
    e->animationFrame = r.F32();
    // Checked before the sizes are used: a negative one would become a huge count in the cast
    // below. The product is taken in 64 bits, as 65536 by 65536 would not fit in 32 and could slip
    // under the limit.
    if (!r.ok() || e->width < 0 || e->height < 0 || int64_t{e->width} * e->height > TILEMAP_MAX_CELLS)
        return false;
    const size_t cells = static_cast<size_t>(e->width) * static_cast<size_t>(e->height);
    // Grown as the cells are read: a damaged size cannot allocate more than the buffer holds.
    for (size_t i = 0; i < cells && r.ok(); ++i) e->cellStorage.push_back(r.U32());
    // Set only after the loop, since growing the vector can move its storage.
    e->cells = e->cellStorage.data();
    e->tileMask = r.U32();
    return r.ok();
}

static bool ReadSprite(SavedReader& r, CLayerElement* e) {
    e->spriteIndex = r.S32();
    e->imageSpeed = r.F32();
    e->speedType = r.S32();
    e->xscale = r.F32();
    e->yscale = r.F32();
    e->angle = r.F32();
    e->blend = static_cast<uint32_t>(r.S32());
    e->alpha = r.F32();
    e->x = r.F32();
    e->y = r.F32();
    return r.ok();
}

static bool ReadTile(SavedReader& r, CLayerElement* e) {
    e->tileVisible = r.Bool();
    e->spriteIndex = r.S32();
    e->x = r.F32();
    e->y = r.F32();
    e->width = r.S32();
    e->height = r.S32();
    e->xscale = r.F32();
    e->yscale = r.F32();
    e->angle = r.F32();
    e->blend = r.U32();
    e->alpha = r.F32();
    e->left = r.S32();
    e->top = r.S32();
    return r.ok();
}

// Reads a count and that many elements of kind into *out; false when cut short.
template <class Read>
static bool ReadElements(SavedReader& r, uint32_t kind, std::vector<CLayerElement*>* out, Read read) {
    const int32_t count = r.S32();
    // A negative count fails the record; a count of 0 is a valid empty section.
    if (!r.ok() || count < 0) return false;
    for (int32_t i = 0; i < count; ++i) {
        CLayerElement* e = LayerPool_TakeElement(kind);
        // Listed before its fields are read, so that an element cut off halfway is also handed
        // back by ReturnAll.
        out->push_back(e);
        if (!read(r, e) || !r.ok()) return false;
    }
    return true;
}

// Undoes a read that will not be kept. The elements have not joined the layer yet, so freeing the
// layer would not reach them and they go back to the pool one by one.
static void ReturnAll(CLayer* layer, std::vector<CLayerElement*>& elements) {
    for (CLayerElement* e : elements) LayerPool_ReturnElement(e);
    layer->Free();
    LayerPool_ReturnLayer(layer);
}

// The element read last gets the next element ids in reading order, and joins the layer.
static void AdoptElements(CRoom* room, CLayer* layer, const std::vector<CLayerElement*>& elements) {
    const bool current = room != nullptr && room == g_CurrentRoom;
    for (CLayerElement* e : elements) {
        // The record carries no element ids, so a restored element does not keep the id it had
        // when saved.
        e->id = Layer_TakeElementId();
        Layer_InsertElement(room, layer, e, false);
        // Runtime set-up is done only for the running room, and after the insertion, when the
        // element has its id and its layer.
        if (current && e->kind != LAYER_ELEMENT_TILE) LayerElement_InitRuntime(room, layer, e);
    }
}

// Reads what Layer_Serialise wrote. The layer and its elements stay outside the room until the
// whole record has been read, so a record cut short leaves the room unchanged. True means the
// record was complete, not that a layer was added.
bool Layer_ReadFromBuffer(CRoom* room, IBuffer* buffer) {
    if (buffer == nullptr) return false;
    SavedReader r(buffer);
    CLayer* layer = LayerPool_TakeLayer();
    layer->id = r.S32();
    layer->nameStorage = r.Str();
    layer->name = layer->nameStorage.c_str();
    layer->depth = r.S32();
    layer->x = r.F32();
    layer->y = r.F32();
    layer->hspeed = r.F32();
    layer->vspeed = r.F32();
    layer->visible = r.Bool();
    layer->dynamic = r.Bool();
    RValue value{};
    Value_InitReal(&value, r.S32());
    Layer_SetScriptBegin(layer, &value);
    Value_InitReal(&value, r.S32());
    Layer_SetScriptEnd(layer, &value);
    // The value last held the end script's real; clearing all 64 bits first keeps its remains out
    // of the 32-bit integer set next.
    value.i64 = 0;
    value.i32 = r.S32();
    value.kind = VALUE_INT32;
    Layer_SetEffect(layer, &value);
    layer->shader = r.S32();
    std::vector<CLayerElement*> elements;
    // The sections come in the order they were written, and the first failure stops the rest;
    // elements from earlier sections are still in the vector for ReturnAll.
    const bool read = r.ok() && ReadElements(r, LAYER_ELEMENT_BACKGROUND, &elements, ReadBackground) &&
                      ReadElements(r, LAYER_ELEMENT_TILEMAP, &elements, ReadTilemap) &&
                      ReadElements(r, LAYER_ELEMENT_SPRITE, &elements, ReadSprite) &&
                      ReadElements(r, LAYER_ELEMENT_TILE, &elements, ReadTile);
    // Looked up after the reading, so the buffer has moved past this record even when there is no
    // room to take it.
    RoomLayers* layers = Room_GetLayers(room);
    if (!read || layers == nullptr) {
        // Without a room the record is read and dropped.
        ReturnAll(layer, elements);
        return read;
    }
    // The layer enters the room before its elements do, so they are inserted and initialised on a
    // layer the room already has.
    Layer_InsertByDepth(layers, layer);
    AdoptElements(room, layer, elements);
    return true;
}
