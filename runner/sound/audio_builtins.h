// The script functions of the audio engine, registered in one table, and the start-up
// status event.
#pragma once

#include <cstdint>

struct AudioPlayParams;
struct QBObjectBase;

// Adds the audio built-ins to the function table, in their fixed order.
void Audio_Register();
// Posts the asynchronous system event {"event_type": "audio_system_status", "status":
// "available"} once at start-up.
void Audio_PostSystemStatus();
// A play request from the members of a struct.
AudioPlayParams AudioPlayParams_FromStruct(QBObjectBase* members);
// Adds a streamed or compressed sound to a sync group; the channel index or -1.
int32_t Audio_PlayInSyncGroup(int32_t group, int32_t soundId);
// The audio debug view (16 voices, 32 sync groups, 0 off) and the group it shows.
int32_t Audio_GetDebugView();
