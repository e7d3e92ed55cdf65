// Destroys deferred by a rollback session: a managed instance destroyed inside a session is
// only marked (with the rollback frame of the call) and stays in the room, skipped by
// events and queries, until its frame is confirmed; a rollback to an earlier frame can then
// take it back. The room's end-of-phase removal carries the destroy out.
//
// Main thread only.
#pragma once

#include <cstdint>

class CInstance;
class CRoom;

// Marks the instance's destroy as pending at the current rollback frame, to run its
// Destroy event then or only its Clean Up; an instance already pending keeps its mark.
void Room_DeferDestroy(CInstance* instance, bool runDestroyEvent);
// Destroys the room's pending instances whose frame lies below the limit: the confirmed
// rollback frame, or the current frame + 1 with includeCurrentFrame (every one of them).
void Room_DestroyDuePending(CRoom* room, bool includeCurrentFrame);
// Marks waiting to be carried out (it may count marks a rollback has since taken back).
int32_t Room_WaitingDestroys();
// Forgets every waiting mark (a new game).
void Room_ResetWaitingDestroys();
