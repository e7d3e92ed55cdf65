/*
 * Owns the three root sources and drives them once per step. Real time gathers in roots 0 and 2
 * between steps, while root 1 gets its delta during the step itself. The accessors return null
 * until TimeSource_InitRoots has run and again after TimeSource_FreeRoots.
 */
#include <memory>

#include "run/tick.h"
#include "timesource/time_source.h"
#include "timesource/time_source_ids.h"

namespace {
struct Roots {
    std::unique_ptr<CTimeSource> global;        // id 0
    std::unique_ptr<CStatefulTimeSource> game;  // id 1
    std::unique_ptr<CTimeSource> callLater;     // id 2
};
Roots& TheRoots() {
    static Roots roots;
    return roots;
}
}  // namespace

CTimeSource* TimeSource_GlobalRoot() {
    return TheRoots().global.get();
}

CStatefulTimeSource* TimeSource_GameRoot() {
    return TheRoots().game.get();
}

CTimeSource* TimeSource_CallLaterRoot() {
    return TheRoots().callLater.get();
}

void TimeSource_FreeRoots() {
    Roots& roots = TheRoots();
    roots.callLater.reset();
    roots.global.reset();
    roots.game.reset();
}

void TimeSource_InitRoots() {
    TimeSource_FreeRoots();
    // The counter never moves backwards by itself, so a second init must reset it. From 0, taking
    // ids 1, 0 and 2 moves it to 2, 2 and 3.
    TimeSourceIds_Restart();
    Roots& roots = TheRoots();
    // This order leaves the id counter at 3 for the first script source.
    roots.game = std::make_unique<CStatefulTimeSource>(TIME_SOURCE_GAME_ROOT_ID, TIME_SOURCE_STATEFUL_ROOT);
    // Pause changes only active sources, so a root left in the initial state would not pause with
    // its descendants.
    roots.game->state = TIME_SOURCE_ACTIVE;
    roots.global = std::make_unique<CTimeSource>(TIME_SOURCE_GLOBAL_ROOT_ID, TIME_SOURCE_PLAIN_ROOT);
    roots.callLater = std::make_unique<CTimeSource>(TIME_SOURCE_CALL_LATER_ROOT_ID, TIME_SOURCE_PLAIN_ROOT);
}

// Calls add up until the next step: two calls with 8000 hand the children 16000 at once.
void TimeSource_AddRootTime(int64_t elapsed) {
    Roots& roots = TheRoots();
    if (roots.global != nullptr) roots.global->AddTime(elapsed);
    if (roots.callLater != nullptr) roots.callLater->AddTime(elapsed);
}

void TimeSource_StepWithDelta(int64_t gameDelta) {
    Roots& roots = TheRoots();
    if (roots.global == nullptr || roots.game == nullptr || roots.callLater == nullptr) return;
    // Time reaches all three trees before any callback runs. A source that a root 0 callback
    // creates and starts under root 1 is still visited in this step, but with elapsed 0, so it is
    // not due.
    roots.global->PropagateTime();
    roots.callLater->PropagateTime();
    roots.game->AddTime(gameDelta);
    roots.game->PropagateTime();
    roots.global->UpdateChildren();
    roots.callLater->UpdateChildren();
    roots.game->UpdateChildren();
}

void TimeSource_StepAll() {
    TimeSource_StepWithDelta(Run_GetTickDelta());
}

CTimeSource* TimeSource_Find(int32_t id) {
    // The call-later tree is not searched, so an id from it gives null.
    for (CTimeSource* root : {TimeSource_GlobalRoot(), static_cast<CTimeSource*>(TimeSource_GameRoot())}) {
        if (root == nullptr) continue;
        CTimeSource* found = root->FindById(id);
        if (found == nullptr) continue;
        if (found->IsConfigurable() && static_cast<CConfigurableTimeSource*>(found)->markedForRemoval)
            return nullptr;
        return found;
    }
    return nullptr;
}

int32_t TimeSource_Count() {
    int32_t count = 0;
    for (CTimeSource* root : {TimeSource_GlobalRoot(), static_cast<CTimeSource*>(TimeSource_GameRoot()),
                              TimeSource_CallLaterRoot()})
        if (root != nullptr) count += root->CountTree() - 1;
    return count;
}

bool TimeSource_IdsExhausted() {
    return !TimeSourceIds_Available();
}
