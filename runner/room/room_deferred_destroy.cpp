/*
 * Carries out instance destroys in two steps. Marking sets flags and the current rollback frame on
 * the instance and raises a shared count. A later pass over the room's active list destroys the
 * marks whose frame is due. The count only tells that pass whether to look; the instance flags
 * decide.
 */
#include "room/room_deferred_destroy.h"

#include <vector>

#include "object/instance.h"
#include "object/instance_commands.h"
#include "room/room.h"
#include "run/tick.h"

namespace {
int32_t g_waiting = 0;
}  // namespace

void Room_DeferDestroy(CInstance* instance, bool runDestroyEvent) {
    if (instance == nullptr || (instance->instanceFlags & INSTANCE_FLAG_DESTROY_PENDING) != 0) return;
    instance->instanceFlags |= INSTANCE_FLAG_DESTROY_PENDING;
    if (runDestroyEvent) {
        instance->instanceFlags |= INSTANCE_FLAG_DESTROY_RUNS_EVENT;
    } else {
        instance->instanceFlags &= ~static_cast<uint32_t>(INSTANCE_FLAG_DESTROY_RUNS_EVENT);
    }
    instance->destroyPendingFrame = Rollback_GetFrame();
    ++g_waiting;
}

void Room_DestroyDuePending(CRoom* room, bool includeCurrentFrame) {
    if (room == nullptr || g_waiting <= 0) return;
    // The test below is strict: with frame 10 confirmed, a mark from 9 is due and one from 10
    // waits.
    const int64_t limit = includeCurrentFrame ? Rollback_GetFrame() + 1 : Rollback_GetConfirmedFrame();
    // Taken first: Destroy events may create or destroy instances.
    std::vector<CInstance*> due;
    int32_t stillWaiting = 0;
    for (CInstance* i = room->activeList.first; i != nullptr; i = i->next) {
        if ((i->instanceFlags & (INSTANCE_FLAG_DESTROY_PENDING | INSTANCE_FLAG_DELETED)) !=
            INSTANCE_FLAG_DESTROY_PENDING)
            continue;
        if (i->destroyPendingFrame < limit) {
            due.push_back(i);
        } else {
            ++stillWaiting;
        }
    }
    // A rollback may have taken marks back: the count is set from what the room holds.
    g_waiting = stillWaiting;
    // Runs after the count is set, so a destroy deferred by one of these events adds to it instead
    // of being overwritten.
    for (CInstance* i : due)
        Instance_DestroyWithEvents(i, (i->instanceFlags & INSTANCE_FLAG_DESTROY_RUNS_EVENT) != 0);
}

int32_t Room_WaitingDestroys() {
    return g_waiting;
}

void Room_ResetWaitingDestroys() {
    g_waiting = 0;
}
