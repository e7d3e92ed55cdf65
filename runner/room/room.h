// Rooms: the stage instances live on. A CRoom is both the stored form of a room read from
// the data file (one per room of the room table) and the running room built from it with
// CopyFrom when the room starts. The running room keeps its instances in two intrusive
// lists (active and deactivated), its layers, its 8 background and 8 view slots, its old
// style tiles and, when the room has physics, its physics world.
//
// The placed-instance and tile tables of a room's definition are shared between the stored
// room and the rooms built from it (shared ownership), so a table is freed exactly once,
// whoever drops it last; a room that changes its table (room_instance_add) makes a new one
// and leaves the tables other rooms hold untouched.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "room/instance_list.h"
#include "room/layer.h"

class CInstance;
class CCode;
class CPhysicsWorld;
class IBuffer;
class ImageReader;

// Number of background and view slots of every room.
constexpr int32_t ROOM_BACKGROUND_COUNT = 8;
constexpr int32_t ROOM_VIEW_COUNT = 8;

// One of the 8 old-style background slots of a room.
struct RoomBackground {
    bool visible = false;
    bool foreground = false;
    int32_t index = -1;  // background asset, -1 none
    float x = 0.0f;
    float y = 0.0f;
    bool tileHorizontally = true;
    bool tileVertically = true;
    float hspeed = 0.0f;
    float vspeed = 0.0f;
    float xscale = 1.0f;
    float yscale = 1.0f;
    uint32_t blend = 0xFFFFFF;
    float alpha = 1.0f;
};

// One of the 8 view slots of a room.
struct RoomView {
    bool enabled = false;
    float viewX = 0.0f;
    float viewY = 0.0f;
    float viewWidth = 640.0f;
    float viewHeight = 480.0f;
    int32_t portX = 0;
    int32_t portY = 0;
    int32_t portWidth = 640;
    int32_t portHeight = 480;
    float angle = 0.0f;
    int32_t borderX = 32;
    int32_t borderY = 32;
    int32_t hspeed = -1;
    int32_t vspeed = -1;
    int32_t objectToFollow = -1;
    int32_t surfaceId = -1;  // kept across a clear
    int32_t cameraId = -1;
};

// A placed instance of a room's definition. The two code fields are positions in the
// run-time room code table (Code_GetByIndex), registered when the entry was read; a
// position outside the table means no code.
struct RoomInstanceRecord {
    int32_t x = 0;
    int32_t y = 0;
    int32_t objectIndex = -1;  // negative: the record is skipped
    int32_t id = 0;
    int32_t creationCode = -1;
    float xscale = 1.0f;
    float yscale = 1.0f;
    float imageSpeed = 1.0f;
    int32_t imageIndex = 0;
    uint32_t colour = 0xFFFFFFFF;  // low 24 bits blend, top byte alpha
    float angle = 0.0f;
    int32_t preCreateCode = -1;
};

// An old-style tile as the definition stores it.
struct RoomTileRecord {
    int32_t x = 0;
    int32_t y = 0;
    int32_t backgroundIndex = -1;
    int32_t sourceX = 0;
    int32_t sourceY = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    int32_t id = 0;
    uint32_t xscale = 0;  // carried unchanged (raw words)
    uint32_t yscale = 0;
    uint32_t colour = 0xFFFFFFFF;
};

// An old-style tile of a running room.
struct RoomTile {
    float x = 0.0f;
    float y = 0.0f;
    int32_t backgroundIndex = -1;
    int32_t sourceX = 0;
    int32_t sourceY = 0;
    int32_t width = 0;
    int32_t height = 0;
    float depth = 0.0f;
    int32_t id = 0;
    uint32_t xscale = 0;
    uint32_t yscale = 0;
    uint32_t blend = 0xFFFFFF;
    float alpha = 1.0f;
    bool visible = true;
};

using RoomInstanceTable = std::vector<RoomInstanceRecord>;
using RoomTileTable = std::vector<RoomTileRecord>;

// What a room keeps of the entry it was read from (or of the run-time definition made by
// room_add and room_duplicate).
struct RoomDefinition {
    uint32_t entryOffset = 0;  // file offset of the ROOM entry; 0 for a run-time one
    int32_t speed = 30;
    bool hasInstanceList = false;  // the entry's instance-list word is non-zero
    bool hasTileList = false;      // the entry's tile-list word is non-zero
    int16_t formatLevel = 0;
};

struct CRoom {
    // A cleared room (defaults below) with empty layer maps of 128 slots.
    CRoom();
    // Frees what the room still owns (Free is the orderly way, with its events).
    ~CRoom();
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    // ---- Definition -----------------------------------------------------------------
    // Back to the defaults: frees every instance, the tiles, the layers, the created ids
    // and the definition's tables; for the running room the collision tree is rebuilt.
    void Clear();
    // Reads the ROOM entry at entryOffset through the chunk's checked reader; false (the
    // failure recorded in reader) when an offset, count or text lies outside the image or
    // a list holds more than 8 backgrounds or views.
    bool LoadFromChunk(ImageReader& reader, uint32_t entryOffset);
    // Builds this room from source; clearFirst clears it first, createInstances makes the
    // placed instances (skipping those carried in as persistent).
    void CopyFrom(CRoom* source, bool clearFirst, bool createInstances);
    // Appends a placed instance to the definition (room_instance_add); returns its id.
    int32_t AddInstanceDefinition(float x, float y, int32_t objectIndex);
    // Drops the definition's placed instances (room_instance_clear).
    void ClearInstanceDefinitions();
    // Gives the room an empty run-time definition (room_add).
    void CreateEmptyDefinition();
    // Orderly end: under the newer runtime Clean Up for the instances neither deleted nor
    // persistent and carried instances detached; then everything released.
    void Free();

    // ---- Instances (room_instances.cpp) ----------------------------------------------
    // A new instance with the next id at (x, y) of objectIndex, placed by depth or on a
    // layer (null when the layer is null, or when the rollback guard refuses a managed
    // object with its error in the depth and layer forms); no event runs.
    CInstance* CreateInstanceAtDepth(float x, float y, float depth, int32_t objectIndex);
    CInstance* CreateInstanceOnLayer(float x, float y, CLayer* layer, int32_t objectIndex);
    CInstance* CreateInstance(float x, float y, int32_t objectIndex);
    // Links an already constructed instance into the room (lists, id map, layer, tree).
    void AddInstance(CInstance* instance);
    // End-of-phase removal of destroyed instances, after the destroys a rollback session
    // deferred whose frame is confirmed (or, with includeCurrentFrame, all of them).
    void RemoveMarkedInstances(bool includeCurrentFrame);
    // Moves instances whose deactivated bit changed between the two lists.
    void UpdateActiveLists();
    // Takes an instance out of the room (layer, id map, list) and frees it.
    void RemoveInstance(CInstance* instance, bool releaseFromCollector);
    // As RemoveInstance, but the instance survives (persistent instances carried on).
    void DetachInstance(CInstance* instance);
    // Unlinks an instance freed elsewhere from whichever list holds it.
    void ForgetInstance(CInstance* instance);
    // Free every instance of a list (the lists end empty).
    void FreeActiveInstances();
    void FreeDeactivatedInstances();
    // Frees the active instances of managed objects (a rollback session takes over).
    void FreeManagedInstances();
    // Runs Clean Up on every persistent active instance (game end).
    void CleanUpPersistentInstances();

    // ---- Saved games (room_serialise.cpp) ---------------------------------------------
    // Appends the room's saved record: settings, 8 backgrounds, views, old-style tiles,
    // layers, then the active and the deactivated instances (destroyed ones left out).
    // False when the buffer refused a write.
    bool Serialise(IBuffer* buffer);
    // Reads a saved record into this new, empty room. current: the room is the running
    // room, so its instances also enter the instance-id map and their layers. Flags that
    // only the running engine may set (deleted, list and tree membership) are not taken
    // from the record. False when the record is cut short.
    bool Deserialise(IBuffer* buffer, bool current);

    // ---- Per-step work (room_step.cpp) -----------------------------------------------
    // Moves every background slot by its speeds.
    void ScrollBackgrounds();
    // Advances layer positions and element animation.
    void UpdateLayers();
    // Effect layers and sequence elements of the room.
    int32_t* AddEffectLayer(int32_t layerId);
    void RemoveEffectLayer(int32_t layerId);
    void ClearEffectLayers() { effectLayers.clear(); }
    void AddSequenceElement(int32_t elementId);
    void RemoveSequenceElement(int32_t elementId);

    // ---- Fields ------------------------------------------------------------------------
    std::string caption;
    int32_t speed = 30;
    int32_t width = 640;
    int32_t height = 480;
    bool persistent = false;
    uint32_t colour = 0xC0C0C0;
    bool showColour = true;
    std::array<RoomBackground, ROOM_BACKGROUND_COUNT> backgrounds;
    bool viewsEnabled = false;
    bool secondViewFlag = false;
    bool clearDisplayBuffer = false;
    std::array<RoomView, ROOM_VIEW_COUNT> views;
    std::optional<std::string> creationCodeText;  // an empty text when the game has code
    CCode* creationCode = nullptr;                // owned by the code table
    bool physicsEnabled = false;
    int32_t gravityX = 0;
    int32_t gravityY = 0;
    float pixelsToMetres = 0.0f;
    InstanceList activeList;
    InstanceList deactivatedList;
    std::vector<int32_t> createdIds;  // ids of the placed instances made when built
    std::shared_ptr<RoomDefinition> definition;
    std::unique_ptr<CPhysicsWorld> physicsWorld;
    int32_t tileCount = 0;
    std::vector<RoomTile> tiles;
    std::shared_ptr<const RoomTileTable> storedTiles;
    std::shared_ptr<const RoomInstanceTable> storedInstances;
    std::string name;
    bool ownsDefinition = false;  // room_duplicate: private definition and tables
    RoomLayers layers;
    std::vector<int32_t> sequenceElements;
    std::vector<int32_t> effectLayers;
};

// Instances destroyed since the last removal, and deferred destroys not yet carried out.
extern int32_t g_InstanceDeletedCount;
extern int32_t g_InstanceWaitingCount;

// More deletions than this in one removal pass rebuild the collision tree instead of
// taking the instances out one by one.
constexpr int32_t ROOM_TREE_REBUILD_THRESHOLD = 250;

// The frame count of a sprite asset: 0 when it does not exist, 1 for a skeleton sprite
// (skeleton data is not loaded by this runner), else its frame count.
int32_t Sprite_GetFrameCount(int32_t spriteIndex);

// ---- Services of systems the room reads, installed when they exist ---------------------
// The size of a background asset (stretched room backgrounds); false when the index names
// no background. Null (the default): no background exists.
using RoomBackgroundSizeSource = bool (*)(int32_t index, int32_t* width, int32_t* height);
void Room_SetBackgroundSizeSource(RoomBackgroundSizeSource source);
// Asks the installed source; false without one.
bool Room_GetBackgroundSize(int32_t index, int32_t* width, int32_t* height);
// The game's frame rate (layer animation, the physics world's update rate). Null (the
// default): the header's game speed, else 30.
using RoomFrameRateSource = double (*)();
void Room_SetFrameRateSource(RoomFrameRateSource source);
double Room_GameFrameRate();

// A float truncated toward zero into 32 bits, saturating (NaN gives 0), so values read
// from a data file never reach an undefined conversion.
int32_t Room_TruncateToInt32(float value);
