/*
 * Prints the state of the sound system as outlined text lines below y = 110. One view walks the
 * voice list twice, first to count the active voices for its heading and then to give each a line.
 * The other asks for the chosen sync group and prints one or two lines about it. Both only read
 * the audio state and start at the same height.
 */
#include "debug/debug_overlay_views.h"

#include "debug/debug_overlay.h"
#include "sound/audio_voice.h"
#include "sound/ogg_audio.h"
#include "sound/sound_chunks.h"

namespace {
constexpr uint32_t kViewWhite = 0xFFFFFFFFu;
constexpr uint32_t kShadow = 0xFF000000u;
constexpr float kTop = 110.0f;
}  // namespace

void Audio_DrawDebug() {
    float y = kTop;
    const float step = DebugOverlay_LineHeight();
    int32_t active = 0;
    for (const auto& voice : Audio_Voices()) active += voice != nullptr && voice->active ? 1 : 0;
    Debug_DrawTextShadowed(10, y, kShadow, kViewWhite, "Audio Voices %d", active);
    y += step;
    for (const auto& voice : Audio_Voices()) {
        if (voice == nullptr || !voice->active) continue;
        // A sound without a name is shown as "?", since a null must not reach %s.
        const char* name = Audio_GetName(voice->soundId);
        Debug_DrawTextShadowed(10, y, kShadow, kViewWhite, "%d\t%s\tgain %.2f\tpitch %.2f%s", voice->voiceId,
                               name != nullptr ? name : "?", static_cast<double>(voice->GetGain()),
                               static_cast<double>(voice->GetPitch()), voice->loop ? "\tloop" : "");
        y += step;
    }
}

void AudioSync_DrawDebug() {
    const int32_t group = OggAudio_SyncGroupDebug();
    Debug_DrawTextShadowed(10, kTop, kShadow, kViewWhite, "Audio Sync Count %d Debug %d, %d channels, %d fails",
                           OggAudio_SyncGroupCount(), group, OggAudio_SyncGroupSounds(group),
                           OggAudio_SyncGroupFails(group));
    // A group that does not exist gets the heading alone.
    if (!OggAudio_SyncGroupExists(group)) return;
    Debug_DrawTextShadowed(10, kTop + DebugOverlay_LineHeight(), kShadow, kViewWhite, "state %d position %.3f",
                           OggAudio_SyncGroupState(group), OggAudio_SyncGroupPosition(group));
}
