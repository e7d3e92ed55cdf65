// The step's pending instance lists and their processing after every phase.
#include "run/pending_lists.h"

#include <algorithm>

#include "debug/profiler.h"
#include "object/instance.h"
#include "platform/installed_services.h"
#include "room/layer.h"
#include "room/room.h"
#include "room/room_state.h"

// Work that other code queues on instances and particle systems waits here until UpdateActiveLists
// applies it in a fixed order: activation, object, depth, particle moves, then the audio callback.
// The lists hold plain pointers that the processing dereferences, so Run_ForgetInstance takes an
// instance out of them. Everything is shared global state without a lock.
PendingInstanceList ActivationChangeList;
PendingInstanceList PendingObjectChangeList;
// Built with a mark member, so an instance records the filling it was last added in and most
// lookups can skip the search.
PendingInstanceList DepthChangeList(&CInstance::depthChangeFilling);
std::vector<int32_t> ParticleSystemMoveList;

bool CachedActiveListStale = true;
bool CachedDeactivatedListStale = true;

static ParticleSystemMoveHandler g_particleMoveHandler = nullptr;
static AudioQueuedWorkHandler g_audioQueuedWork = nullptr;

CInstance* PendingInstanceList::At(int32_t i) const {
    if (i < 0 || i >= Count()) return nullptr;
    return entries_[static_cast<size_t>(i)];
}

// False proves absence; true only means a search is needed. Lists without a mark and null pointers
// always go on to the search. With a mark the instance itself is read, so it must still be alive.
bool PendingInstanceList::MayHold(const CInstance* instance) const {
    return mark_ == nullptr || instance == nullptr || instance->*mark_ == filling_;
}

int32_t PendingInstanceList::IndexOf(const CInstance* instance) const {
    if (!MayHold(instance)) return -1;
    const auto it = std::find(entries_.begin(), entries_.end(), instance);
    return it == entries_.end() ? -1 : static_cast<int32_t>(it - entries_.begin());
}

bool PendingInstanceList::Contains(const CInstance* instance) const {
    return IndexOf(instance) >= 0;
}

// Null is refused here, which is why a search for null finds nothing.
void PendingInstanceList::Add(CInstance* instance) {
    if (instance == nullptr) return;
    entries_.push_back(instance);
    if (mark_ != nullptr) instance->*mark_ = filling_;
}

// The mark stays after a removal: the instance may be listed twice (Add takes duplicates),
// and a mark that outlives its entry costs only the search it would have cost anyway.
bool PendingInstanceList::Remove(const CInstance* instance) {
    if (!MayHold(instance)) return false;
    const auto it = std::find(entries_.begin(), entries_.end(), instance);
    if (it == entries_.end()) return false;
    // Only the first match goes: removing A from [A, B, A] leaves [B, A].
    entries_.erase(it);
    return true;
}

// Returns the entry's position, or -1 for a null argument. With [A, B] listed, adding A gives 0
// and adding C gives 2.
int32_t PtrList_AddUnique(PendingInstanceList* list, CInstance* instance) {
    if (list == nullptr || instance == nullptr) return -1;
    const int32_t index = list->IndexOf(instance);
    if (index >= 0) return index;
    list->Add(instance);
    return list->Count() - 1;
}

void Instance_MarkCachedListsStale() {
    CachedActiveListStale = true;
    CachedDeactivatedListStale = true;
}

// Each instance queued by instance_change leaves its previous object's lists and joins
// its current object's. The count is re-read so entries added meanwhile are done too.
static void ProcessObjectChanges() {
    for (int32_t i = 0; i < PendingObjectChangeList.Count(); ++i) {
        CInstance* instance = PendingObjectChangeList.At(i);
        instance->RelinkObject();
        instance->instanceFlags &= ~static_cast<uint32_t>(INSTANCE_FLAG_OBJECT_CHANGE);
    }
    PendingObjectChangeList.Clear();
}

static void ProcessDepthChanges() {
    for (int32_t i = 0; i < DepthChangeList.Count(); ++i) Layer_MoveInstanceDepth(DepthChangeList.At(i));
    DepthChangeList.Clear();
}

static void ProcessParticleMoves() {
    // Indexing with the size read again each turn lets the handler append systems during the loop;
    // growth could invalidate iterators.
    for (size_t i = 0; i < ParticleSystemMoveList.size(); ++i) {
        const int32_t system = ParticleSystemMoveList[i];
        if (g_particleMoveHandler != nullptr) g_particleMoveHandler(system);
    }
    // Emptied even without a handler, so moves queued before one is set are dropped.
    ParticleSystemMoveList.clear();
}

void UpdateActiveLists() {
    if (g_ProfilerActive) Profiler::Push(PROFILER_KIND_REGION, PROFILE_UpdateActiveLists);
    if (ActivationChangeList.Count() > 0) Run_FlushActivationChanges();
    ProcessObjectChanges();
    ProcessDepthChanges();
    ProcessParticleMoves();
    // The audio engine's queued work (none until an audio engine installs it).
    if (g_audioQueuedWork != nullptr) g_audioQueuedWork();
    if (g_ProfilerActive) Profiler::Pop();
}

// Without a current room the queued changes are discarded unapplied.
void Run_FlushActivationChanges() {
    if (g_CurrentRoom != nullptr) g_CurrentRoom->UpdateActiveLists();
    ActivationChangeList.Clear();
}

// Must run while the instance is still alive, since the depth list reads its mark. The room is
// told only while activation changes are pending.
void Run_ForgetInstance(CInstance* instance) {
    if (instance == nullptr) return;
    if (ActivationChangeList.Count() > 0) {
        ActivationChangeList.Remove(instance);
        if (g_CurrentRoom != nullptr) g_CurrentRoom->ForgetInstance(instance);
    }
    if (DepthChangeList.Count() > 0) DepthChangeList.Remove(instance);
    if (PendingObjectChangeList.Count() > 0) PendingObjectChangeList.Remove(instance);
}

// Activation changes and particle moves are left queued; their own processing empties those lists.
void Run_ClearPendingLists() {
    PendingObjectChangeList.Clear();
    DepthChangeList.Clear();
}

// Passing null turns the call off again.
void Run_SetParticleSystemMoveHandler(ParticleSystemMoveHandler handler) {
    InstalledServices_Note(__func__);
    g_particleMoveHandler = handler;
}

void Run_SetAudioQueuedWorkHandler(AudioQueuedWorkHandler handler) {
    InstalledServices_Note(__func__);
    g_audioQueuedWork = handler;
}

ParticleSystemMoveHandler Run_GetParticleSystemMoveHandler() {
    return g_particleMoveHandler;
}

AudioQueuedWorkHandler Run_GetAudioQueuedWorkHandler() {
    return g_audioQueuedWork;
}
