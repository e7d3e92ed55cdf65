// Time sources: trees of timers that call a script callback after a period, a number of
// times or for ever. Three built-in roots (ids 0, 1, 2) own the trees; scripts hang their
// own sources (ids from 3, never reused) under them. Each step hands the elapsed time down
// the trees, then every tree fires its due sources. A callback may create, change or
// destroy sources, its own included, while the trees are being updated: a source whose
// callback is running is only marked, and its parent's next update destroys it.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "code/value.h"

struct QBObjectBase;
struct RefDynamicArrayOfRValue;
class CConfigurableTimeSource;

// sourceType values.
enum TimeSourceType : int32_t {
    TIME_SOURCE_PLAIN_ROOT = 0,
    TIME_SOURCE_STATEFUL_ROOT = 1,
    TIME_SOURCE_CONFIGURABLE = 2,
    TIME_SOURCE_SELF_DESTRUCTING = 3,
};
// state values.
enum TimeSourceState : int32_t {
    TIME_SOURCE_INITIAL = 0,
    TIME_SOURCE_ACTIVE = 1,
    TIME_SOURCE_PAUSED = 2,
    TIME_SOURCE_STOPPED = 3,
};
// units values.
enum TimeSourceUnits : int32_t {
    TIME_SOURCE_SECONDS = 0,  // counts microseconds of real or game time
    TIME_SOURCE_FRAMES = 1,   // counts one per step
};
// expiry values.
enum TimeSourceExpiry : int32_t {
    TIME_SOURCE_EXPIRE_NEAREST = 0,  // fire at the tick nearest to the period's end
    TIME_SOURCE_EXPIRE_AFTER = 1,    // fire once the period has passed
};

// The ids of the three roots.
constexpr int32_t TIME_SOURCE_GLOBAL_ROOT_ID = 0;
constexpr int32_t TIME_SOURCE_GAME_ROOT_ID = 1;
constexpr int32_t TIME_SOURCE_CALL_LATER_ROOT_ID = 2;

// A plain root: receives time and passes it to its children.
class CTimeSource {
public:
    // A source with this id; the id counter becomes id + 1 (roots) unless it is already past.
    CTimeSource(int32_t id, int32_t sourceType);
    virtual ~CTimeSource();
    CTimeSource(const CTimeSource&) = delete;
    CTimeSource& operator=(const CTimeSource&) = delete;

    // Given itself: destroys all children; else destroys that child when it is one.
    virtual void DestroyChild(CTimeSource* source);
    // The parent; a root is its own parent.
    virtual CTimeSource* GetParent() { return this; }
    // Receives delta (roots keep it in pendingTime until they pass it down).
    virtual void Tick(int64_t delta) { AddTime(delta); }
    // The first source of this subtree whose callback is running, or null.
    virtual CTimeSource* FindRunningCallback();
    // Marks for removal by the parent's next update (roots cannot be marked); recursive
    // also marks every descendant.
    virtual void MarkForRemoval(bool recursive);

    // Adds delta to pendingTime.
    void AddTime(int64_t delta);
    // Ticks every child with pendingTime, then clears it.
    void PropagateTime();
    // Removes marked children and fires due ones, recursively. Safe against callbacks that
    // create, change or destroy sources of this tree.
    void UpdateChildren();
    // Destroys child (found by identity) and closes the gap; nothing when absent.
    void RemoveChild(CTimeSource* child);
    // Sets every descendant's state to s (not this source's).
    void SetStateRecursive(int32_t s);
    // This source when its id matches, else a depth-first search of the children.
    CTimeSource* FindById(int32_t id);
    // A new configurable child (initial state), configured and appended. Null, nothing
    // appended, when the ids are exhausted or the configuration raised a script error
    // (a thrown error passes on). args null: no arguments.
    CConfigurableTimeSource* CreateChild(double period, int32_t units, const RValue* callback,
                                         const RValue* args, int64_t reps, int32_t expiry);
    // A new self-destructing child, active at once: one firing, or for ever with loop.
    CConfigurableTimeSource* CreateCallLater(double period, int32_t units, const RValue* callback, bool loop);
    // Sources in this subtree, this one included.
    int32_t CountTree() const;
    // True for configurable and self-destructing sources.
    bool IsConfigurable() const {
        return sourceType == TIME_SOURCE_CONFIGURABLE || sourceType == TIME_SOURCE_SELF_DESTRUCTING;
    }

    int64_t pendingTime = 0;
    std::vector<std::unique_ptr<CConfigurableTimeSource>> children;
    int32_t sourceType = TIME_SOURCE_PLAIN_ROOT;
    int32_t id = 0;
    int32_t state = TIME_SOURCE_INITIAL;  // meaningful from the stateful root down

private:
    // Fires child when it is active and due (UpdateChildren's test).
    static void FireWhenDue(CConfigurableTimeSource* child);
};

// The game root: a root with a state, active from creation.
class CStatefulTimeSource : public CTimeSource {
public:
    CStatefulTimeSource(int32_t id, int32_t sourceType);
    // Active here and in every descendant.
    virtual void Start();
    // Active becomes paused, here and in every descendant.
    void Pause();
    // Paused becomes active, here and in every descendant.
    void Resume();
};

// A script source: period, units, callback with arguments, repetitions and expiry.
class CConfigurableTimeSource : public CStatefulTimeSource {
public:
    // Takes the next id of the id counter; initial state, not configured.
    explicit CConfigurableTimeSource(CTimeSource* parent);
    ~CConfigurableTimeSource() override;

    void DestroyChild(CTimeSource* source) override;
    CTimeSource* GetParent() override { return parent; }
    // Keeps delta; counts it (seconds) or one (frames) while active; ticks every child.
    void Tick(int64_t delta) override;
    CTimeSource* FindRunningCallback() override;
    void MarkForRemoval(bool recursive) override;
    // Reloads a finished source's repetitions, then active here and in every descendant.
    void Start() override;
    // Counts the firing, stops after the last repetition, and calls the callback.
    virtual void Fire();

    // Checks and stores the configuration (script errors and console warnings), then
    // returns the source and its descendants to the initial state. False, the source
    // unchanged, when a check raised a script error that returned. args null: no arguments.
    bool Configure(double period, int32_t units, const RValue* callback, const RValue* args, int64_t reps,
                   int32_t expiry);
    // Stops early (a finished source keeps its state), here and in every descendant.
    void Stop();
    // Back to the initial state with the configured repetitions (descendants: state only).
    void Reset();
    // True when an active source is due: its period has passed, or, with expiry 0 in
    // seconds, the period's end is nearer to this tick than to the next one.
    bool IsDue() const;

    int64_t elapsed = 0;
    int64_t period = 0;
    bool markedForRemoval = false;
    CTimeSource* parent = nullptr;
    QBObjectBase* callbackProxy = nullptr;          // TSCallback_GCProxy of an object callback
    RValue callback{};                              // unset when none
    RefDynamicArrayOfRValue* argsHolder = nullptr;  // private clone of the argument array
    std::vector<RValue*> argPointers;               // each value of argsHolder, in order
    int32_t argCount = 0;
    int32_t units = TIME_SOURCE_SECONDS;
    int64_t reps = 1;
    int64_t repsRemaining = 0;
    int64_t repsCompleted = 0;
    int32_t expiry = TIME_SOURCE_EXPIRE_AFTER;
    bool callbackRunning = false;

protected:
    // Repetition and elapsed bookkeeping of a firing; true when repetitions are left.
    bool CountFiring();
    // Calls the callback with the global struct as self and other; the result is dropped.
    // A script error nothing caught ends the game (the uncaught-exception path).
    void CallCallback();

private:
    // Takes a new callback value (with its proxy for an object) after releasing the old.
    void StoreCallback(const RValue* value);
    // Takes a private clone of the argument array (null: none) after releasing the old.
    void StoreArguments(const RValue* args);
    void ReleaseCallback();
    void ReleaseArguments();
};

// A call_later source: removed after its last firing instead of stopped.
class CSelfDestructingTimeSource : public CConfigurableTimeSource {
public:
    explicit CSelfDestructingTimeSource(CTimeSource* parent);
    void Fire() override;
};

// ---- The roots (null until TimeSource_InitRoots) -------------------------------------------
CTimeSource* TimeSource_GlobalRoot();        // id 0: the frame's real time
CStatefulTimeSource* TimeSource_GameRoot();  // id 1: the step's delta_time
CTimeSource* TimeSource_CallLaterRoot();     // id 2: call_later sources, real time

// Builds the three roots (game root first, then 0, then 2), replacing any previous roots
// and their trees; the id counter then stands at 3.
void TimeSource_InitRoots();
// Destroys the roots and every source under them. Must run while the collector still
// exists (the sources hand their callbacks and arguments back to it).
void TimeSource_FreeRoots();
// The frame's measured real time (microseconds) for roots 0 and 2 (the frame loop's addRootTime).
void TimeSource_AddRootTime(int64_t elapsed);
// The time-source phase of the step with the tick's delta_time (run/tick.h).
void TimeSource_StepAll();
// The phase itself: roots 0 and 2 pass their real time down, root 1 receives gameDelta
// (microseconds) and passes it down; then roots 0, 2 and 1 update, in that order.
void TimeSource_StepWithDelta(int64_t gameDelta);
// The source with this id under root 0 or root 1 (a user source marked for removal counts
// as missing), or null.
CTimeSource* TimeSource_Find(int32_t id);
// Sources in the three trees, the roots excluded.
int32_t TimeSource_Count();
// True when no id is left for a new source (creation then fails).
bool TimeSource_IdsExhausted();
