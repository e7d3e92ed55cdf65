// Room layers and their elements: every room keeps an ordered list of layers (ascending
// depth from the head), every layer a list of elements of eight kinds. Layers and
// elements come from process-wide pools, so instances moving between depth layers and
// elements made by scripts allocate nothing once the pools have grown. A room finds its
// layers, elements and instance elements by id through three RoomLayerMaps.
//
// Element order within a layer, front to back: instance elements of active instances
// (newest first), then every other element (newest first), then instance elements of
// deactivated instances (in the order they were appended). Drawing and the draw-event
// passes rely on these three runs.
//
// Instances go on layers only under the header's newer-runtime flag.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "code/value.h"
#include "room/layer_map.h"

class CInstance;
class ImageReader;
class IBuffer;
struct CRoom;
struct CLayer;
struct CLayerElement;
struct LayerEffectInfo;
class Layer_GCProxy;

// Kinds of layer element.
enum LayerElementKind : uint32_t {
    LAYER_ELEMENT_UNDEFINED = 0,
    LAYER_ELEMENT_BACKGROUND = 1,
    LAYER_ELEMENT_INSTANCE = 2,
    LAYER_ELEMENT_OLD_TILEMAP = 3,  // never created by this runner; only copied
    LAYER_ELEMENT_SPRITE = 4,
    LAYER_ELEMENT_TILEMAP = 5,
    LAYER_ELEMENT_PARTICLE_SYSTEM = 6,
    LAYER_ELEMENT_TILE = 7,
    LAYER_ELEMENT_SEQUENCE = 8,
};
constexpr uint32_t LAYER_ELEMENT_KIND_COUNT = 9;  // kinds 0 to 8

// A tilemap cell: bits 0-18 the tile index (0 empty), bit 28 mirror, 29 flip, 30 rotate.
using TileData = uint32_t;
constexpr TileData TILE_INDEX_MASK = 0x7FFFF;
constexpr TileData TILE_MIRROR = 1u << 28;
constexpr TileData TILE_FLIP = 1u << 29;
constexpr TileData TILE_ROTATE = 1u << 30;

// The data of a background element (made with the element, freed with it).
struct LayerBackgroundData {
    bool visible = true;
    bool foreground = false;  // kept and copied; drawing ignores it
    int32_t spriteIndex = -1;
    bool htiled = false;
    bool vtiled = false;
    float xscale = 1.0f;
    float yscale = 1.0f;
    bool stretch = false;
    uint32_t blend = 0xFFFFFF;  // 24-bit, red in the low byte
    float alpha = 1.0f;
    float imageIndex = 0.0f;
    float imageSpeed = 0.0f;
    int32_t speedType = 0;  // 1: frames per game frame, else frames per second
};

// One tile of an old-style tilemap: a region of the first frame of a sprite, placed,
// scaled and tinted like a tile element.
struct LegacyTile {
    float x = 0;
    float y = 0;
    int32_t spriteIndex = -1;
    int32_t left = 0;  // the region of the sprite
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    float xscale = 1;
    float yscale = 1;
    uint32_t blend = 0xFFFFFF;
    float alpha = 1;
    bool visible = true;
};

// The old-style tilemap's data. No room or script makes this kind; a room that holds one
// copies it with the room and draws its tiles as tile elements are drawn.
struct LayerOldTilemapData {
    std::vector<LegacyTile> tiles;
};

// One layer element. The header is common to every kind; the kind's data follows. A
// record that leaves its pool carries its kind's defaults (LayerElement_ResetKindData).
struct CLayerElement {
    // ---- Header ----
    uint32_t kind = LAYER_ELEMENT_UNDEFINED;
    int32_t id = -1;  // -1 while the record is in its pool
    CLayer* layer = nullptr;
    CLayerElement* next = nullptr;  // the layer's list, or the pool's free list
    CLayerElement* prev = nullptr;
    // An instance element's instance (kind data, kept beside the links: a layer's draw
    // reads the kind, layer, links and instance of every element each frame, and these 40
    // bytes then share one line unless the record starts late in a line).
    CInstance* instance = nullptr;
    bool runtimeDataReady = false;
    const char* name = nullptr;  // into the game data, into nameStorage, or null
    std::string nameStorage;     // the element's own copy of its name, when it has one

    // ---- Kind data (only the fields of `kind` mean anything) ----
    // Background.
    std::unique_ptr<LayerBackgroundData> background;
    // Instance.
    int32_t instanceId = -1;
    // Sprite, particle system, tile and sequence share the placement fields below.
    int32_t spriteIndex = -1;        // sprite and tile
    float sequenceHeadPosition = 0;  // sprite
    float sequenceHeadDirection = 1;
    float imageIndex = 0;
    float imageSpeed = 1;
    int32_t speedType = 0;
    float xscale = 1;
    float yscale = 1;
    float angle = 0;  // degrees; a tile's rotation (kept, not drawn)
    uint32_t blend = 0xFFFFFFFF;
    float alpha = 1;
    float x = 0;
    float y = 0;
    // Tilemap (tile set, x, y above).
    int32_t tileSet = -1;  // background index
    int32_t width = 0;     // tilemap: cells; tile: pixels
    int32_t height = 0;
    float animationFrame = 0;
    const TileData* cells = nullptr;    // width x height, row after row: in the game data or cellStorage
    std::vector<TileData> cellStorage;  // the cells when they are the element's own
    uint32_t tileMask = 0x7FFFFFFF;
    // Particle system.
    int32_t particleSystem = -1;  // the system made for the element, -1 until created
    int32_t particleAsset = -1;   // the particle system asset, -1 none
    // Tile.
    bool tileVisible = false;
    int32_t left = 0;  // the tile's region of its sprite
    int32_t top = 0;
    // Sequence.
    int32_t sequenceIndex = -1;
    int32_t sequenceInstanceId = -1;
    float speedScale = 1;
    uint32_t playback = 0;  // the room data's playback word, kept and copied
    float headPosition = 0;
    uint32_t changeFlags = 0;
    // Old-style tilemap.
    std::unique_ptr<LayerOldTilemapData> oldTilemap;
};

// The elements of a layer (a list that owns nothing: records return to their pools).
struct LayerElementList {
    CLayerElement* first = nullptr;
    CLayerElement* last = nullptr;
    int32_t count = 0;
};

// One parameter of a layer's effect description.
struct LayerEffectParam {
    std::string name;
    int32_t type = 1;                   // 1 number or colour, 4 sampler
    std::vector<float> numbers;         // type 1: one per number, four per colour
    std::vector<std::string> samplers;  // type 4: texture or sprite names
    int32_t ValueCount() const { return static_cast<int32_t>(type == 4 ? samplers.size() : numbers.size()); }
};

// A layer's effect as the room data describes it.
struct LayerEffectInfo {
    std::string type;  // the effect type's name
    std::vector<LayerEffectParam> params;
    bool flag = true;  // set when built; cleared for layers of the effect type
};

struct CLayer {
    int32_t id = -1;
    int32_t depth = 0;  // lower depths are drawn later (on top)
    float x = 0, y = 0;
    float hspeed = 0, vspeed = 0;
    bool visible = true;
    bool beingDestroyed = false;
    bool dynamic = false;        // made at run time for a depth
    const char* name = nullptr;  // into the game data, into nameStorage, or null
    RValue beginScript;          // script index (number) or method; real -1 none
    RValue endScript;
    bool effectEnabled = true;   // the effect runs its layer callbacks (taken at each effects step)
    bool effectEnabled2 = true;  // what layer_enable_fx last asked for (pending until the step)
    RValue effect;               // undefined unless an effect value was attached
    std::unique_ptr<LayerEffectInfo> effectInfo;
    int32_t shader = -1;
    LayerElementList elements;
    CLayer* next = nullptr;  // the room's list, or the pool's free list
    CLayer* prev = nullptr;
    Layer_GCProxy* gcProxy = nullptr;
    std::string nameStorage;

    CLayer();
    // Releases what the layer owns: its name copy, scripts, effect value and description,
    // and its collector proxy. Elements are not touched (they belong to their pools).
    void Free();
};

// A room's layers, head = lowest depth.
struct LayerList {
    CLayer* first = nullptr;
    CLayer* last = nullptr;
    int32_t count = 0;
    // The depth layer an instance was last put on by depth: instances made one after
    // another at one depth ask for it each time. Only a hint (Layer_AddInstance checks it
    // before use); cleared when that layer leaves the list.
    CLayer* depthLayerHint = nullptr;
};

using LayerIdMap = RoomLayerMap<CLayer>;
using LayerElementIdMap = RoomLayerMap<CLayerElement>;

// What a room holds of its layers. CRoom has one of these as its `layers` member.
struct RoomLayers {
    LayerList list;
    LayerIdMap layerMap;                   // layer id -> layer
    LayerElementIdMap elementMap;          // element id -> element
    LayerElementIdMap instanceMap;         // instance id -> its instance element
    CLayerElement* lastElement = nullptr;  // one-entry cache of Layer_GetElementFromID
};

// ---- Lookups (null room or no match: null / -1) -------------------------------------

// The layer with that id.
CLayer* Layer_GetFromID(CRoom* room, int32_t id);
// The first layer from the head whose name equals name without regard to case.
CLayer* Layer_GetFromName(CRoom* room, const char* name);
// The element with that id (through the one-entry cache); *outLayer gets its layer.
CLayerElement* Layer_GetElementFromID(CRoom* room, int32_t elementId, CLayer** outLayer = nullptr);
// The layer id of the instance's element, -1 when it has none.
int32_t Layer_GetInstanceLayerID(CRoom* room, int32_t instanceId);
// True when the layer's begin / end script names a script or is a method.
bool Layer_HasScriptBegin(const CLayer* layer);
bool Layer_HasScriptEnd(const CLayer* layer);

// ---- Layers ----------------------------------------------------------------------------

// A new named layer at depth (inserted after the layers of equal depth) with a fresh id;
// without a room the layer is only made.
CLayer* Layer_Create(CRoom* room, int32_t depth, const char* name);
// A new nameless dynamic layer at depth.
CLayer* Layer_CreateDepthLayer(CRoom* room, int32_t depth);
// Destroys the layer with its elements; its instances are destroyed with their events.
void Layer_Destroy(CRoom* room, int32_t layerId);
// Moves the layer to a new depth; with allowMerge a dynamic layer may merge into a
// dynamic layer already at that depth.
void Layer_SetDepth(CRoom* room, CLayer* layer, int32_t depth, bool allowMerge);
// Stores a script reference (number or method) as the layer's begin / end script;
// raises "<name> :: invalid script reference" for anything else.
void Layer_SetScriptBegin(CLayer* layer, const RValue* value);
void Layer_SetScriptEnd(CLayer* layer, const RValue* value);
// Attaches an effect value (a copy, held through the layer's collector proxy).
void Layer_SetEffect(CLayer* layer, const RValue* value);
// Raises the highest layer id seen in game data (run-time ids start above it).
void Layer_SetMaxDataId(int32_t id);

// ---- Elements --------------------------------------------------------------------------

// A record of that kind from its pool, with the kind's defaults (id -1, no layer).
CLayerElement* LayerElement_New(uint32_t kind);
// Gives the element the next element id and inserts it; -1 when an argument is null.
int32_t Layer_AddElement(CRoom* room, CLayer* layer, CLayerElement* element, bool initRuntime);
// As Layer_AddElement on the first layer at depth (a dynamic one when depthLayersOnly;
// one is made when none matches then). -1 when no layer fits.
int32_t Layer_AddElementAtDepth(CRoom* room, int32_t depth, CLayerElement* element, bool initRuntime,
                                bool depthLayersOnly);
// Links the element into the layer (by its kind's run, or at the tail with append) and
// enters it in the room's maps.
void Layer_InsertElement(CRoom* room, CLayer* layer, CLayerElement* element, bool append);
// Frees the element with that id; destroys its instance when asked, and an emptied
// dynamic layer when asked.
void Layer_DeleteElement(CRoom* room, int32_t elementId, bool destroyEmptyDepthLayer, bool destroyInstance);
// Takes the element out of the layer and the maps and returns it to its pool.
void Layer_FreeElement(CRoom* room, CLayer* layer, CLayerElement* element, bool destroyInstance);
// Resizes a tilemap (sizes below 1 become 1), keeping the overlapping cells. False (and
// unchanged) for a non-tilemap or more than TILEMAP_MAX_CELLS cells.
bool Tilemap_Resize(CLayerElement* tilemap, int32_t width, int32_t height);
// The most cells a tilemap may have (a script asking for more is refused, not allocated).
constexpr int64_t TILEMAP_MAX_CELLS = int64_t{1} << 26;
// A tilemap cell's own writable storage (copied out of the game data on first write);
// null outside the map.
TileData* Tilemap_CellForWrite(CLayerElement* tilemap, int32_t cx, int32_t cy);

// ---- Instances -------------------------------------------------------------------------

// Puts the instance on its recorded layer, else on a dynamic layer at its depth.
void Layer_AddInstance(CRoom* room, CInstance* instance);
// Puts the instance on the given layer (reusing the element placed for it by room data).
void Layer_AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* instance);
// Takes the instance off its layer.
void Layer_RemoveInstance(CRoom* room, CInstance* instance);
// Takes the instance off the given layer (refused when its element is elsewhere).
void Layer_RemoveInstanceFromLayer(CRoom* room, CLayer* layer, CInstance* instance);
// After the instance's depth changed: moves it (or its lone depth layer) to the new depth.
void Layer_UpdateInstanceDepth(CRoom* room, CInstance* instance);
// Layer_UpdateInstanceDepth in the current room (the pending depth-change list calls it).
void Layer_MoveInstanceDepth(CInstance* instance);
// Keeps the instance's element in its run after an activation change: a deactivated
// instance's element goes to the tail, an active one's to the head.
void Layer_UpdateInstanceOrder(CRoom* room, CInstance* instance);
// Layer_UpdateInstanceOrder in the current room for an instance whose activation changed.
void Layer_MoveInstanceElement(CInstance* instance, bool active);

// ---- Run-time data ---------------------------------------------------------------------

// Gives an element its run-time data once (binds an instance element to its instance).
void LayerElement_InitRuntime(CRoom* room, CLayer* layer, CLayerElement* element);
// Releases an element's run-time data (unbinds an instance element).
void LayerElement_FreeRuntime(CRoom* room, CLayerElement* element);

// ---- Rooms -----------------------------------------------------------------------------

// Builds the room's layers from a ROOM entry's layer list (file offset listOffset, 0 none)
// through the ROOM reader's checked reader. False (the failure recorded in reader) when an
// offset, count or text lies outside the image or a record is malformed; the layers read
// before the failure stay in the room (Layer_ClearRoom frees them).
bool Layer_LoadRoomLayers(CRoom* room, ImageReader& reader, uint32_t listOffset);
// Replaces the destination's layers with copies of the source's (element ids kept).
void Layer_CopyRoomLayers(CRoom* destination, CRoom* source);
// At room start: binds instance elements, puts loose instances on layers, keeps the
// deactivated instances' elements at the tail.
void Layer_PrepareRoom(CRoom* room);
// At room end: releases every element's run-time data.
void Layer_EndRoom(CRoom* room);
// Frees every layer and element of the room (no instance is destroyed) and the maps'
// storage (re-initialised before reuse).
void Layer_ClearRoom(CRoom* room);
// Appends one layer's saved record; false when the buffer refused a write.
bool Layer_Serialise(CLayer* layer, IBuffer* buffer);
// Reads one saved layer record into the room; false (nothing added) when the record is
// cut short or a count is impossible.
bool Layer_ReadFromBuffer(CRoom* room, IBuffer* buffer);
// The same (the room-state reader's name for it).
inline bool Layer_Deserialise(CRoom* room, IBuffer* buffer) {
    return Layer_ReadFromBuffer(room, buffer);
}

// The room's layer state (the `layers` member of CRoom); null for a null room.
RoomLayers* Room_GetLayers(CRoom* room);

// How instances are destroyed with their Destroy event when their layer or instance element
// is destroyed (the room's instance destruction). Until one is installed they are only
// marked deleted (flag 0x1), for the room's removal pass to take out.
using LayerInstanceDestroyer = void (*)(CInstance* instance);
void Layer_SetInstanceDestroyer(LayerInstanceDestroyer destroyer);

// The element id the next element will get (ids are process-wide and never repeat;
// LayerPool_ResetAll in room/layer_pool.h restarts them for tests).
int32_t Layer_NextElementId();
