// The camera manager: the slot table of cameras, the view slots of the current room, the
// active camera and the instance camera and layer scripts run on.
#include "code/gc.h"
#include "code/gc_roots.h"
#include "object/instance.h"
#include "object/object_table.h"
#include "room/camera.h"
#include "room/room.h"
#include "room/room_state.h"

// Owns the cameras in a table where a camera's id is its slot, and hands out raw pointers to them.
// New cameras go through FreeSlot and Place; lookups try the last slot used, then the view slots,
// then the whole table. The active camera and the view slots are borrowed pointers, so a single
// camera must leave through DestroyCamera, which clears them first. StartRoom and EndRoom bracket
// the life of the script instance and of room-instance cameras.
CCameraManager& CameraManager() {
    static CCameraManager manager;
    return manager;
}

CCamera* CCameraManager::GetCamera(int32_t id) {
    const int32_t capacity = GetCapacity();
    if (cachedIndex_ >= 0 && cachedIndex_ < capacity && table_[cachedIndex_] != nullptr &&
        table_[cachedIndex_]->GetID() == id)
        return table_[cachedIndex_].get();
    // A hit here leaves cachedIndex_ alone, since these entries hold pointers and not table
    // positions.
    for (CCamera* camera : viewSlots_)
        if (camera != nullptr && camera->GetID() == id) return camera;
    if (id == -1) return nullptr;
    for (int32_t slot = 0; slot < capacity; ++slot) {
        if (table_[slot] != nullptr && table_[slot]->GetID() == id) {
            cachedIndex_ = slot;
            return table_[slot].get();
        }
    }
    return nullptr;
}

int32_t CCameraManager::IndexOf(int32_t id) {
    if (id == -1) return -1;
    const int32_t capacity = GetCapacity();
    // The id is compared again because the cached slot may since have been emptied or refilled.
    if (cachedIndex_ >= 0 && cachedIndex_ < capacity && table_[cachedIndex_] != nullptr &&
        table_[cachedIndex_]->GetID() == id)
        return cachedIndex_;
    for (int32_t slot = 0; slot < capacity; ++slot) {
        if (table_[slot] != nullptr && table_[slot]->GetID() == id) {
            cachedIndex_ = slot;
            return slot;
        }
    }
    return -1;
}

// The first empty slot from the reserved start; the table doubles when there is none.
int32_t CCameraManager::FreeSlot() {
    const int32_t capacity = GetCapacity();
    for (int32_t slot = reservedStart_; slot < capacity; ++slot)
        if (table_[slot] == nullptr) return slot;
    // The old capacity is the first new slot: a full table of 4 grows to 8 and returns 4. Only the
    // owning pointers move, so camera pointers held elsewhere stay valid.
    table_.resize(static_cast<size_t>(capacity) * 2);
    return capacity;
}

// The slot must exist and be empty: the assignment would free an occupant without clearing the
// active and view pointers to it.
void CCameraManager::Place(std::unique_ptr<CCamera> camera, int32_t slot) {
    camera->SetID(slot);
    table_[slot] = std::move(camera);
    // ReserveLoadedSlots takes its start from this index, so after loading it must run before a
    // lookup moves it.
    cachedIndex_ = slot;
}

CCamera* CCameraManager::CreateCamera() {
    auto camera = std::make_unique<CCamera>();
    camera->Reset();
    // Taken before the move, which leaves the local pointer null.
    CCamera* made = camera.get();
    Place(std::move(camera), FreeSlot());
    return made;
}

CCamera* CCameraManager::CreateFromRoomView(const CameraViewDefinition& view) {
    CCamera* camera = CreateCamera();
    camera->SetViewX(static_cast<float>(view.viewX));
    camera->SetViewY(static_cast<float>(view.viewY));
    camera->SetViewWidth(static_cast<float>(view.viewWidth));
    camera->SetViewHeight(static_cast<float>(view.viewHeight));
    camera->SetSpeed(static_cast<float>(view.speedX), static_cast<float>(view.speedY));
    camera->SetBorder(static_cast<float>(view.borderX), static_cast<float>(view.borderY));
    camera->SetViewAngle(0);
    camera->SetTarget(view.followObject);
    // Built around the centre: x 100 with width 640 gives 420. The fresh camera's projection has
    // no perspective, so the orthographic build fits.
    camera->Build2DView(camera->GetViewX() + camera->GetViewWidth() / 2,
                        camera->GetViewY() + camera->GetViewHeight() / 2);
    return camera;
}

CCamera* CCameraManager::CloneCamera(int32_t id) {
    CCamera* source = GetCamera(id);
    if (source == nullptr) return nullptr;
    // May grow the table, but source stays valid because the camera itself does not move.
    CCamera* camera = CreateCamera();
    camera->SetViewX(source->GetViewX());
    camera->SetViewY(source->GetViewY());
    camera->SetViewWidth(source->GetViewWidth());
    camera->SetViewHeight(source->GetViewHeight());
    camera->SetSpeed(source->GetSpeedX(), source->GetSpeedY());
    camera->SetBorder(source->GetBorderX(), source->GetBorderY());
    camera->SetViewAngle(source->GetViewAngle());
    camera->SetTarget(source->GetTarget());
    // Going through the setters gives the clone its own collector proxy when a script is callable.
    camera->SetBeginScript(&source->GetBeginScript());
    camera->SetEndScript(&source->GetEndScript());
    camera->SetUpdateScript(&source->GetUpdateScript());
    // Copied instead of rebuilt from the rectangle, so matrices set by hand survive; each call
    // also refreshes the products and inverses.
    camera->SetViewMat(source->GetViewMat());
    camera->SetProjMat(source->GetProjMat());
    // Marks the clone for removal in EndRoom, unless the persistence taken from the source spares
    // it.
    camera->SetRoomInstance(true);
    camera->SetPersistentRoom(source->IsPersistentRoom());
    return camera;
}

void CCameraManager::DestroyCamera(int32_t id) {
    const int32_t slot = IndexOf(id);
    if (slot < 0) return;
    CCamera* camera = table_[slot].get();
    if (active_ == camera) active_ = nullptr;
    // No view slot may keep naming it, with or without a room to refresh them from.
    for (CCamera*& view : viewSlots_)
        if (view == camera) view = nullptr;
    table_[slot].reset();
    if (cachedIndex_ == slot) cachedIndex_ = -1;
    // Runs after the slot is empty, so a room view still naming this id resolves to null.
    RefreshViewSlots();
}

CCamera* CCameraManager::SetActiveCamera(int32_t id) {
    active_ = id == -1 ? nullptr : GetCamera(id);
    return active_;
}

void CCameraManager::RefreshViewSlots() {
    if (g_CurrentRoom == nullptr) return;
    viewSlots_[0] = nullptr;
    // All entries are cleared before the first lookup, because GetCamera itself searches
    // viewSlots_ and would read old pointers. View n sits at n + 1, so ROOM_VIEW_COUNT must stay
    // below kViewSlots.
    for (int32_t view = 0; view < ROOM_VIEW_COUNT; ++view) viewSlots_[view + 1] = nullptr;
    viewSlots_[0] = defaultCameraId_ == -1 ? nullptr : GetCamera(defaultCameraId_);
    for (int32_t view = 0; view < ROOM_VIEW_COUNT; ++view) {
        const int32_t cameraId = g_CurrentRoom->views[view].cameraId;
        viewSlots_[view + 1] = cameraId == -1 ? nullptr : GetCamera(cameraId);
    }
}

void CCameraManager::StartRoom() {
    // The instance is in no room list: a root of its own while it stands, or the collector
    // would free it under the next camera script.
    if (scriptInstance_ == nullptr) {
        scriptInstance_ = new CInstance(0.0f, 0.0f, 0, Object_GetInternalIndex(), false);
        GCRoots_Register(scriptInstance_);
    }
    RefreshViewSlots();
}

void CCameraManager::DropScriptInstance() {
    if (scriptInstance_ == nullptr) return;
    // The root goes first, so the instance is no longer registered when it is destroyed or left to
    // the collector.
    GCRoots_Unregister(scriptInstance_);
    // With the collector on it frees the instance once nothing refers to it.
    if (!GC_IsOn()) Instance_Destroy(scriptInstance_);
    scriptInstance_ = nullptr;
}

void CCameraManager::EndRoom() {
    DropScriptInstance();
    // Slots below the reserved start are not visited. DestroyCamera empties entries without
    // shrinking the table, so the loop can go on.
    for (int32_t slot = reservedStart_; slot < GetCapacity(); ++slot) {
        const CCamera* camera = table_[slot].get();
        if (camera != nullptr && camera->IsRoomInstance() && !camera->IsPersistentRoom())
            DestroyCamera(camera->GetID());
    }
    // Must follow the loop, since each DestroyCamera refills the view slots from the room that is
    // ending.
    for (CCamera*& view : viewSlots_) view = nullptr;
}

void CCameraManager::DestroyAll() {
    // Resets the entries directly, since DestroyCamera would refresh the view slots each time; the
    // borrowed pointers are cleared right after, with no lookup between. The table keeps its size.
    for (std::unique_ptr<CCamera>& camera : table_) camera.reset();
    for (CCamera*& view : viewSlots_) view = nullptr;
    active_ = nullptr;
    DropScriptInstance();
    cachedIndex_ = -1;
    // No camera is left to protect: a new load starts reserving from slot 0 again.
    reservedStart_ = 0;
}

void CCameraManager::InsertCamera(std::unique_ptr<CCamera> camera, int32_t id) {
    if (camera == nullptr) return;
    if (id < 0) {
        Place(std::move(camera), FreeSlot());
        return;
    }
    if (id >= GetCapacity()) {
        size_t grown = table_.size() * 2;
        // Doubling is used when it reaches the id, otherwise the id plus 16: from 4 entries, id 5
        // grows the table to 8 and id 20 to 36.
        if (static_cast<size_t>(id) >= grown) grown = static_cast<size_t>(id) + 16;
        table_.resize(grown);
    }
    // Frees the occupant through DestroyCamera so that no active or view pointer still names it
    // when Place fills the slot.
    if (table_[id] != nullptr) DestroyCamera(table_[id]->GetID());
    Place(std::move(camera), id);
}
