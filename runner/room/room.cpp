#include "room/room.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "code/code.h"
#include "code/gc.h"
#include "code/object_container.h"
#include "object/collision_tree.h"
#include "object/event_dispatch.h"
#include "object/instance.h"
#include "object/instance_id.h"
#include "object/instance_map.h"
#include "option/header.h"
#include "physics/physics_world.h"
#include "room/camera.h"
#include "room/room_state.h"

int32_t g_InstanceDeletedCount = 0;
int32_t g_InstanceWaitingCount = 0;

static RoomBackgroundSizeSource g_backgroundSize = nullptr;
static RoomFrameRateSource g_frameRate = nullptr;

void Room_SetBackgroundSizeSource(RoomBackgroundSizeSource source) {
    g_backgroundSize = source;
}

bool Room_GetBackgroundSize(int32_t index, int32_t* width, int32_t* height) {
    return g_backgroundSize != nullptr && g_backgroundSize(index, width, height);
}

void Room_SetFrameRateSource(RoomFrameRateSource source) {
    g_frameRate = source;
}

double Room_GameFrameRate() {
    if (g_frameRate != nullptr) return g_frameRate();
    const float speed = Header_Get().gameSpeed;
    return speed > 0.0f ? speed : 30.0;
}

int32_t Room_TruncateToInt32(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

CRoom::CRoom() = default;

CRoom::~CRoom() {
    // Instances hold bodies in the physics world: they go first.
    FreeActiveInstances();
    FreeDeactivatedInstances();
    Layer_ClearRoom(this);
}

// ---- Clearing ---------------------------------------------------------------------------

// The view slot's values after a clear; the surface id survives it.
static void ClearView(RoomView* view) {
    const int32_t surface = view->surfaceId;
    *view = RoomView{};
    view->surfaceId = surface;
}

void CRoom::Clear() {
    caption.clear();
    speed = 30;
    width = 640;
    height = 480;
    persistent = false;
    colour = 0xC0C0C0;
    showColour = true;
    for (RoomBackground& b : backgrounds) b = RoomBackground{};
    viewsEnabled = secondViewFlag = clearDisplayBuffer = false;
    for (RoomView& v : views) ClearView(&v);
    creationCodeText.reset();
    creationCode = nullptr;
    definition.reset();
    storedTiles.reset();
    storedInstances.reset();
    physicsEnabled = false;
    gravityX = gravityY = 0;
    pixelsToMetres = 0.0f;
    tileCount = 0;
    FreeActiveInstances();
    FreeDeactivatedInstances();
    physicsWorld.reset();  // after the instances, whose bodies it holds
    createdIds.clear();
    tiles.clear();
    Layer_ClearRoom(this);
    sequenceElements.clear();
    effectLayers.clear();
    // The collision tree holds the running room's instances only: clearing a stored or
    // a spare room must not empty the tree of the room being played.
    if (this == g_CurrentRoom) {
        Collision_ResetTree();
        Collision_RebuildTree(false);
        AllObjectsQueried = false;
    }
}

// ---- Building a room from another ------------------------------------------------------

// Views of this room take copies of the source views' cameras (newer runtime).
static void CloneViewCameras(CRoom* destination, const CRoom* source) {
    for (int32_t i = 0; i < ROOM_VIEW_COUNT; ++i) {
        const int32_t id = source->views[static_cast<size_t>(i)].cameraId;
        CCamera* camera = id >= 0 ? CameraManager().CloneCamera(id) : nullptr;
        destination->views[static_cast<size_t>(i)].cameraId = camera != nullptr ? camera->GetID() : -1;
    }
}

static void CopySettings(CRoom* d, const CRoom* s) {
    d->caption = s->caption;
    d->width = s->width;
    d->height = s->height;
    d->speed = s->speed;
    d->persistent = s->persistent;
    d->colour = s->colour;
    d->showColour = s->showColour;
    d->creationCodeText = s->creationCodeText;
    d->creationCode = s->creationCode;
    d->physicsEnabled = s->physicsEnabled;
    d->gravityX = s->gravityX;
    d->gravityY = s->gravityY;
    d->pixelsToMetres = s->pixelsToMetres;
    d->backgrounds = s->backgrounds;
    d->viewsEnabled = s->viewsEnabled;
    d->secondViewFlag = s->secondViewFlag;
    d->clearDisplayBuffer = s->clearDisplayBuffer;
    for (size_t i = 0; i < d->views.size(); ++i) {
        const int32_t surface = d->views[i].surfaceId;
        const int32_t camera = d->views[i].cameraId;
        d->views[i] = s->views[i];
        d->views[i].surfaceId = surface;
        d->views[i].cameraId = camera;
    }
    if (Header_IsNewerRuntime()) CloneViewCameras(d, s);
    if (s->physicsWorld != nullptr) d->physicsWorld = s->physicsWorld->Copy();
}

// A run-time definition holding private copies of the source's tables.
static void CopyDefinitionPrivately(CRoom* d, const CRoom* s) {
    auto def = std::make_shared<RoomDefinition>();
    def->speed = s->definition != nullptr ? s->definition->speed : 30;
    def->hasInstanceList = true;
    def->hasTileList = true;
    d->definition = std::move(def);
    d->storedInstances = std::make_shared<const RoomInstanceTable>(
        s->storedInstances != nullptr ? *s->storedInstances : RoomInstanceTable{});
    d->storedTiles =
        std::make_shared<const RoomTileTable>(s->storedTiles != nullptr ? *s->storedTiles : RoomTileTable{});
    d->tileCount = s->tileCount;
}

// The run-time form of a stored tile.
static RoomTile TileFromRecord(const RoomTileRecord& r) {
    RoomTile t;
    t.x = static_cast<float>(r.x);
    t.y = static_cast<float>(r.y);
    t.backgroundIndex = r.backgroundIndex;
    t.sourceX = r.sourceX;
    t.sourceY = r.sourceY;
    t.width = r.width;
    t.height = r.height;
    t.depth = static_cast<float>(r.depth);
    t.id = r.id;
    t.xscale = r.xscale;
    t.yscale = r.yscale;
    t.blend = r.colour & 0xFFFFFFu;
    t.alpha = static_cast<float>(r.colour >> 24) / 255.0f;
    t.visible = true;
    return t;
}

static bool IsCarriedId(int32_t id) {
    const auto count =
        std::min<size_t>(static_cast<size_t>(std::max(g_PersistentCount, 0)), g_PersistentInstances.size());
    for (size_t i = 0; i < count; ++i)
        if (g_PersistentInstances[i] != nullptr && g_PersistentInstances[i]->id == id) return true;
    return false;
}

// One placed instance of the definition, made and linked into room.
static void CreatePlacedInstance(CRoom* room, const RoomInstanceRecord& r) {
    auto* inst = new CInstance(static_cast<float>(r.x), static_cast<float>(r.y), r.id, r.objectIndex, true);
    inst->creationCode = Code_GetByIndex(r.creationCode);
    inst->preCreateCode = Code_GetByIndex(r.preCreateCode);
    inst->SetImageXScale(r.xscale);
    inst->SetImageYScale(r.yscale);
    inst->imageSpeed = r.imageSpeed;
    inst->imageIndex = static_cast<float>(r.imageIndex);
    inst->SetImageBlend(r.colour & 0xFFFFFFu);
    inst->SetImageAlpha(static_cast<float>(r.colour >> 24) / 255.0f);
    inst->SetImageAngle(r.angle);
    inst->CreatePhysicsBody(room);
    CLayerElement* element = room->layers.instanceMap.Find(inst->id);
    if (element != nullptr && element->layer != nullptr) Layer_AddInstanceToLayer(room, element->layer, inst);
    if (GC_IsOn()) GCContainer_Add(inst);
    room->activeList.Append(inst);
    Instance_Register(inst);
    Collision_AddInstance(inst);
    room->createdIds.push_back(inst->id);
}

static void CreatePlacedInstances(CRoom* d, const CRoom* s) {
    if (s->definition->hasTileList && s->storedTiles != nullptr) {
        d->tiles.clear();
        for (const RoomTileRecord& r : *s->storedTiles) d->tiles.push_back(TileFromRecord(r));
        d->tileCount = static_cast<int32_t>(d->tiles.size());
    }
    // Hold the table: creating instances may run code that changes the source's table.
    const std::shared_ptr<const RoomInstanceTable> placed = s->storedInstances;
    if (placed == nullptr || placed->empty()) return;
    d->createdIds.reserve(placed->size());
    for (const RoomInstanceRecord& r : *placed) {
        if (r.objectIndex < 0 || IsCarriedId(r.id)) continue;
        CreatePlacedInstance(d, r);
    }
}

// Copies of the source's live instances (a source that is itself a running room).
static void CopyLiveInstances(CRoom* d, const InstanceList& from, bool deactivated) {
    for (CInstance* s = from.first; s != nullptr; s = s->next) {
        auto* inst = new CInstance(0.0f, 0.0f, s->id, -1, false);
        inst->CopyFrom(s, !deactivated);  // deactivated instances stay out of object lists
        if (GC_IsOn()) GCContainer_Add(inst);
        if (deactivated) {
            inst->instanceFlags |= INSTANCE_FLAG_IN_DEACTIVATED_LIST;
            d->deactivatedList.Append(inst);
        } else {
            inst->instanceFlags &= ~static_cast<uint32_t>(INSTANCE_FLAG_IN_DEACTIVATED_LIST);
            d->activeList.Append(inst);
        }
        Instance_Register(inst);
    }
}

void CRoom::CopyFrom(CRoom* source, bool clearFirst, bool createInstances) {
    if (source == nullptr || source == this) return;
    if (clearFirst) Clear();
    CopySettings(this, source);
    Layer_CopyRoomLayers(this, source);
    if (ownsDefinition) {
        CopyDefinitionPrivately(this, source);
    } else {
        definition = source->definition;
        storedInstances = source->storedInstances;
        storedTiles = source->storedTiles;
    }
    if (createInstances && source->definition != nullptr) {
        CreatePlacedInstances(this, source);
    } else if (!ownsDefinition) {
        tiles = source->tiles;
        tileCount = source->tileCount;
    }
    CopyLiveInstances(this, source->activeList, false);
    CopyLiveInstances(this, source->deactivatedList, true);
}

// ---- Definitions made at run time -------------------------------------------------------

int32_t CRoom::AddInstanceDefinition(float x, float y, int32_t objectIndex) {
    if (definition == nullptr) CreateEmptyDefinition();
    // A new table: rooms built from (or sharing) the old one keep theirs unchanged.
    auto table = std::make_shared<RoomInstanceTable>(storedInstances != nullptr ? *storedInstances
                                                                                : RoomInstanceTable{});
    RoomInstanceRecord r;
    r.x = Room_TruncateToInt32(x);
    r.y = Room_TruncateToInt32(y);
    r.objectIndex = objectIndex;
    r.id = Instance_NextId();
    r.creationCode = -1;  // outside the code table: no code
    r.preCreateCode = -1;
    table->push_back(r);
    storedInstances = std::move(table);
    definition->hasInstanceList = true;
    return r.id;
}

void CRoom::ClearInstanceDefinitions() {
    storedInstances.reset();
}

void CRoom::CreateEmptyDefinition() {
    auto def = std::make_shared<RoomDefinition>();
    def->speed = 30;
    def->hasInstanceList = true;
    def->hasTileList = true;
    definition = std::move(def);
    storedInstances = std::make_shared<const RoomInstanceTable>();
    storedTiles = std::make_shared<const RoomTileTable>();
}

// ---- Freeing ----------------------------------------------------------------------------

// Marks every instance of the list that carries none of skip as destroyed and runs its
// Clean Up event. Clean Up may create or destroy instances: the list is walked from a
// snapshot, and an instance already released since is skipped by its flags.
static void CleanUpList(const InstanceList& list, uint32_t skip) {
    std::vector<CInstance*> snapshot;
    for (CInstance* i = list.first; i != nullptr; i = i->next) snapshot.push_back(i);
    for (CInstance* i : snapshot) {
        if ((i->instanceFlags & skip) != 0) continue;
        i->instanceFlags |= INSTANCE_FLAG_DESTROYED;
        Instance_PerformEvent(i, i, EVENT_TYPE_CLEAN_UP, 0);
    }
}

// Detaches the carried persistent instances that this room's active list holds, so they
// survive the room. Only members of this room are touched: the carried list may also
// name instances already detached or living in another room.
static void DetachCarried(CRoom* room) {
    if (g_PersistentCount <= 0) return;
    const std::unordered_set<const CInstance*> carried(g_PersistentInstances.begin(),
                                                       g_PersistentInstances.end());
    std::vector<CInstance*> members;
    for (CInstance* i = room->activeList.first; i != nullptr; i = i->next)
        if (carried.count(i) != 0) members.push_back(i);
    for (CInstance* i : members) room->DetachInstance(i);
}

void CRoom::Free() {
    CRoom* previous = g_CurrentRoom;
    g_CurrentRoom = this;
    if (Header_IsNewerRuntime()) {
        CleanUpList(activeList, INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_PERSISTENT |
                                    INSTANCE_FLAG_DESTROYED);
        CleanUpList(deactivatedList,
                    INSTANCE_FLAG_DELETED | INSTANCE_FLAG_PERSISTENT | INSTANCE_FLAG_DESTROYED);
    }
    // Whatever the runtime, the carried instances must survive the room: freeing them
    // here would leave the carry naming freed instances.
    DetachCarried(this);
    // The running room is put back before clearing, so the clear leaves the collision
    // tree alone unless this room is the one being played.
    g_CurrentRoom = previous;
    ownsDefinition = false;
    caption.clear();
    creationCodeText.reset();
    Clear();
    physicsWorld.reset();
}
