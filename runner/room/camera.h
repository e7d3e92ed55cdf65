// Cameras: what part of the room a view shows. A camera keeps a view rectangle with an
// angle, what it follows (an object's first usable instance or an instance by id) with
// borders and speed limits, three optional scripts and six matrices derived from them.
// Every camera belongs to the one camera manager, whose slot table gives each camera its
// id (its slot index); the manager also knows the default camera, the active camera and
// the cameras of the current room's eight views, and saves and restores all cameras.
//
// Matrices are 16 floats, row-major, transforming row vectors (translation in elements
// 12 to 14), left-handed; view-projection = view x projection.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "code/value.h"
#include "room/camera_matrix.h"

class IBuffer;
class CInstance;
class Camera_GCProxy;

// A ROOM entry's view record as the room reader hands it over (the entry's 32-bit words).
struct CameraViewDefinition {
    int32_t visible = 0;
    int32_t viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0;
    int32_t portX = 0, portY = 0, portWidth = 0, portHeight = 0;
    int32_t borderX = 0, borderY = 0;
    int32_t speedX = 0, speedY = 0;
    int32_t followObject = -1;
};

// The view area a camera hands the drawing code: what GR_Set_View_Area keeps, and the
// rectangle outside which drawing is culled.
struct CameraViewArea {
    float x = 0, y = 0, width = 0, height = 0, angle = 0;
    float cullLeft = 0, cullTop = 0, cullRight = 0, cullBottom = 0;
};

class CCamera {
public:
    CCamera();
    ~CCamera();
    CCamera(const CCamera&) = delete;
    CCamera& operator=(const CCamera&) = delete;

    // Every field back to its default (scripts -1, identity matrices, id -1).
    void Reset();
    // Makes this camera the one drawing goes through: rebuilds a dirty camera, computes the
    // view area and cull rectangle (into *area), and gives the projection with y flipped
    // (into *deviceProjection) for the device; Camera_BeginOnDevice (graphics) hands them on.
    void Begin(CameraViewArea* area, Matrix4* deviceProjection);
    // Per-step follow: runs the update script, else follows the target within its
    // borders, clamped to the room and limited by the speeds.
    void Update();
    // Rebuild the view and projection around a centre (orthographic / perspective).
    void Build2DView(float cx, float cy);
    void Build3DView(float cx, float cy);
    // Rebuilds from the view rectangle (perspective when the projection has one).
    void ApplyViewChanges();
    // Store the matrix and its inverse, then recompute view-projection and its inverse.
    void SetViewMat(const Matrix4& m);
    void SetProjMat(const Matrix4& m);
    // The 2-D flag: no perspective and no exchange between the axes.
    void UpdateIs2D();
    // Runs a script value with the manager's script instance; false when it is -1.
    bool RunScript(const RValue* script);
    bool RunBeginScript() { return RunScript(&beginScript_); }
    bool RunEndScript() { return RunScript(&endScript_); }
    // Store a script reference (number or callable); raise "<name> :: invalid script
    // reference" for anything else and keep the old value.
    void SetBeginScript(const RValue* value);
    void SetEndScript(const RValue* value);
    void SetUpdateScript(const RValue* value);
    const RValue& GetBeginScript() const { return beginScript_; }
    const RValue& GetEndScript() const { return endScript_; }
    const RValue& GetUpdateScript() const { return updateScript_; }
    // Copies the matrices and the view rectangle and angle of other.
    void CopyState(const CCamera& other);

    int32_t GetID() const { return id_; }
    void SetID(int32_t id) { id_ = id; }
    float GetViewX() const { return viewX_; }
    float GetViewY() const { return viewY_; }
    float GetViewWidth() const { return viewWidth_; }
    float GetViewHeight() const { return viewHeight_; }
    float GetViewAngle() const { return angle_; }
    // Store without touching the dirty flag or the matrices.
    void SetViewX(float v) { viewX_ = v; }
    void SetViewY(float v) { viewY_ = v; }
    void SetViewWidth(float v) { viewWidth_ = v; }
    void SetViewHeight(float v) { viewHeight_ = v; }
    void SetViewAngle(float v) { angle_ = v; }
    float GetSpeedX() const { return speedX_; }
    float GetSpeedY() const { return speedY_; }
    float GetBorderX() const { return borderX_; }
    float GetBorderY() const { return borderY_; }
    void SetSpeed(float sx, float sy) { speedX_ = sx, speedY_ = sy; }
    void SetBorder(float bx, float by) { borderX_ = bx, borderY_ = by; }
    int32_t GetTarget() const { return target_; }
    void SetTarget(int32_t target) { target_ = target; }
    bool Is2D() const { return is2D_; }
    bool IsDirty() const { return dirty_; }
    void SetDirty(bool dirty) { dirty_ = dirty; }
    bool IsRoomInstance() const { return roomInstance_; }
    void SetRoomInstance(bool on) { roomInstance_ = on; }
    bool IsPersistentRoom() const { return persistentRoom_; }
    void SetPersistentRoom(bool on) { persistentRoom_ = on; }
    const Matrix4& GetViewMat() const { return view_; }
    const Matrix4& GetProjMat() const { return projection_; }
    const Matrix4& GetViewProjMat() const { return viewProjection_; }
    const Matrix4& GetInvViewMat() const { return inverseView_; }
    const Matrix4& GetInvProjMat() const { return inverseProjection_; }
    const Matrix4& GetInvViewProjMat() const { return inverseViewProjection_; }

    // One saved camera record; Deserialise returns false when the record is cut short.
    bool Serialise(IBuffer* buffer) const;
    bool Deserialise(IBuffer* buffer);

    // The collector's view of the camera (marks the script values).
    Camera_GCProxy* GetProxy() const { return proxy_; }

private:
    void SetScript(RValue* slot, const RValue* value, const char* name);
    void RebuildAround(float cx, float cy);
    bool FollowTarget(float* outX, float* outY);

    Camera_GCProxy* proxy_ = nullptr;
    Matrix4 projection_, view_, viewProjection_;
    Matrix4 inverseProjection_, inverseView_, inverseViewProjection_;
    float viewX_ = 0, viewY_ = 0, viewWidth_ = 0, viewHeight_ = 0;
    float speedX_ = 0, speedY_ = 0, borderX_ = 0, borderY_ = 0;
    float angle_ = 0;
    int32_t target_ = -1;
    int32_t id_ = -1;
    RValue beginScript_, endScript_, updateScript_;
    bool is2D_ = true;
    bool dirty_ = false;
    bool roomInstance_ = false;
    bool persistentRoom_ = false;

    friend class Camera_GCProxy;
};

// Raises "<name> :: invalid script reference" unless value is a number, integer, bool or
// callable object (what the camera and layer script setters accept). False when refused
// (the raise returns while errors are trapped: the caller then keeps its old value).
bool Camera_CheckScriptValue(const RValue* value, const char* name);

class CCameraManager {
public:
    static constexpr int32_t kViewSlots = 9;  // [0] the default camera, [1..8] views 0..7

    // The camera with that id, or null.
    CCamera* GetCamera(int32_t id);
    // Its slot, or -1.
    int32_t IndexOf(int32_t id);
    // A camera with defaults in the first empty slot from the reserved start (the table
    // doubles when full); its id is its slot.
    CCamera* CreateCamera();
    // A camera for a room definition's view.
    CCamera* CreateFromRoomView(const CameraViewDefinition& view);
    // A room-instance copy of camera id (null when absent).
    CCamera* CloneCamera(int32_t id);
    void DestroyCamera(int32_t id);
    // Active camera := the camera of id (none for -1 or an unknown id).
    CCamera* SetActiveCamera(int32_t id);
    CCamera* GetActiveCamera() const { return active_; }
    // Re-reads the view slots from the current room's views and the default camera id.
    void RefreshViewSlots();
    // Room start: makes the script instance when missing; refreshes the view slots.
    void StartRoom();
    // Room end: drops the script instance; destroys room-instance cameras whose room is
    // not persistent; empties the view slots.
    void EndRoom();
    // Destroys every camera; the manager starts over.
    void DestroyAll();
    // Places a read camera at id (-1: the first free slot), replacing what was there.
    void InsertCamera(std::unique_ptr<CCamera> camera, int32_t id);
    // The camera table's saved form; Deserialise replaces every camera (false when the
    // record is cut short or its count impossible; the manager is left empty then).
    bool Serialise(IBuffer* buffer) const;
    bool Deserialise(IBuffer* buffer);

    // After the rooms of the data file are read: later cameras never take their slots.
    void ReserveLoadedSlots() { reservedStart_ = cachedIndex_ < 0 ? 0 : cachedIndex_; }
    void SetDefaultCameraId(int32_t id) { defaultCameraId_ = id; }
    int32_t GetDefaultCameraId() const { return defaultCameraId_; }
    int32_t GetCapacity() const { return static_cast<int32_t>(table_.size()); }
    CCamera* GetViewSlot(int32_t slot) const {
        return slot >= 0 && slot < kViewSlots ? viewSlots_[slot] : nullptr;
    }
    // The instance camera and layer scripts run on (null until a room starts).
    CInstance* GetScriptInstance() const { return scriptInstance_; }
    void DropScriptInstance();

private:
    int32_t FreeSlot();
    void Place(std::unique_ptr<CCamera> camera, int32_t slot);

    CCamera* active_ = nullptr;
    CInstance* scriptInstance_ = nullptr;
    std::vector<std::unique_ptr<CCamera>> table_ = std::vector<std::unique_ptr<CCamera>>(1);
    CCamera* viewSlots_[kViewSlots] = {};
    int32_t reservedStart_ = 0;
    int32_t cachedIndex_ = -1;
    int32_t defaultCameraId_ = -1;
};

// The one camera manager of the process.
CCameraManager& CameraManager();
