// The step's pending instance lists: instances whose activation, object or depth changed
// during a phase, and particle systems that moved. After every phase UpdateActiveLists
// applies them in a fixed order: activation changes (the room moves instances between its
// active and deactivated lists), object changes (object instance lists relinked), depth
// changes (instances moved to the layer for their depth), particle-system moves.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;

// A growable array of instances with a count, in the order they were added.
//
// A list made with a mark field keeps in that field of every instance it takes the number
// of its current filling (which Clear ends): an instance whose field holds another number
// is not in the list, so asking for it or taking it out costs no search. Removing the
// destroyed instances of a room asks the depth-change list about every one of them.
class PendingInstanceList {
public:
    explicit PendingInstanceList(int64_t CInstance::*mark = nullptr) : mark_(mark) { entries_.reserve(32); }

    int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
    // The entry at i (0 to Count() - 1), null outside.
    CInstance* At(int32_t i) const;
    bool Contains(const CInstance* instance) const;
    // The index of the first entry holding instance, or -1.
    int32_t IndexOf(const CInstance* instance) const;
    // Appends instance (null ignored).
    void Add(CInstance* instance);
    // Takes the first entry holding instance out, keeping the others' order; false when
    // none held it.
    bool Remove(const CInstance* instance);
    void Clear() {
        entries_.clear();
        ++filling_;
    }

private:
    // False only when the instance is certainly not in the list (its mark names another
    // filling); true for every instance of a list without marks.
    bool MayHold(const CInstance* instance) const;

    std::vector<CInstance*> entries_;
    int64_t CInstance::*mark_ = nullptr;
    // Starts above the mark a new instance holds, so no instance is taken for listed.
    int64_t filling_ = 1;
};

// The index of instance in the list, appending it first when the list does not hold it
// (-1 for null).
int32_t PtrList_AddUnique(PendingInstanceList* list, CInstance* instance);

// The lists (module globals).
extern PendingInstanceList ActivationChangeList;
extern PendingInstanceList PendingObjectChangeList;
extern PendingInstanceList DepthChangeList;
// Particle systems whose depth or layer changed, by index.
extern std::vector<int32_t> ParticleSystemMoveList;

// Stale flags of the cached active and deactivated instance lists that the activation
// built-ins read; set whenever an instance's deactivated bit actually changes.
extern bool CachedActiveListStale;
extern bool CachedDeactivatedListStale;
// Sets both stale flags.
void Instance_MarkCachedListsStale();

// Processes the pending lists in order (activation, object, depth, particle moves), then
// runs the audio engine's queued work. Entries appended while a list is walked are
// processed too.
void UpdateActiveLists();
// Takes a freed instance out of every pending list (and, when it waits for an activation
// change, out of the current room's lists).
void Run_ForgetInstance(CInstance* instance);
// Empties the object-change and depth-change lists (early initialisation).
void Run_ClearPendingLists();
// Lets the current room move instances whose activation changed and empties the
// activation-change list, unconditionally (room end).
void Run_FlushActivationChanges();

// Services of the particle and audio systems, installed at start-up: re-placing a particle
// system's layer element at its depth, and the audio engine's queued work. Null: nothing
// to do.
using ParticleSystemMoveHandler = void (*)(int32_t systemIndex);
using AudioQueuedWorkHandler = void (*)();
void Run_SetParticleSystemMoveHandler(ParticleSystemMoveHandler handler);
void Run_SetAudioQueuedWorkHandler(AudioQueuedWorkHandler handler);
// The handlers installed now.
ParticleSystemMoveHandler Run_GetParticleSystemMoveHandler();
AudioQueuedWorkHandler Run_GetAudioQueuedWorkHandler();
