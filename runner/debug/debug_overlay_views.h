// The audio debug views the overlay draws while their flag bits are set: the playing
// voices, and the synchronised-audio group chosen by audio_sync_group_debug.
#pragma once

void Audio_DrawDebug();
void AudioSync_DrawDebug();
