/*
 * Keeps the records of playable sounds in four tables and turns an id into a record by subtracting
 * the table's base to get a slot. The tables own the records and are handed out by reference, so
 * other code fills them directly. A slot may be null, which every lookup and loop has to expect.
 * Records live on the heap, so a record pointer stays good when its table grows, but not after
 * Audio_ClearSounds.
 */
#include "sound/audio_sound.h"

#include "sound/al.h"
#include "support/load_save.h"

namespace {

std::vector<std::unique_ptr<cAudio_Sound>> g_Assets;
std::vector<std::unique_ptr<cAudio_Sound>> g_BufferSounds;
std::vector<std::unique_ptr<cAudio_Sound>> g_Queues;
std::vector<std::unique_ptr<cAudio_Sound>> g_Streams;

cAudio_Sound* Lookup(const std::vector<std::unique_ptr<cAudio_Sound>>& table, int64_t slot) {
    if (slot < 0 || slot >= static_cast<int64_t>(table.size())) return nullptr;
    return table[static_cast<size_t>(slot)].get();
}

}  // namespace

cAudio_Sound::~cAudio_Sound() {
    // Tested as a signed number first, because -1 also means no buffer and would become a huge
    // name once cast.
    if (alBuffer > 0) {
        const auto id = static_cast<uint32_t>(alBuffer);
        if (alIsBuffer(id)) alDeleteBuffers(1, &id);
    }
}

cAudio_Sound* Audio_GetSound(int32_t id) {
    const auto assets = static_cast<int64_t>(g_Assets.size());
    if (id >= 0 && id <= assets) return Lookup(g_Assets, id);
    // Slots past the end of a table give null, so id 200003 fails here as slot 100003 in a smaller
    // table and is then found as queue slot 3.
    if (cAudio_Sound* sound = Lookup(g_BufferSounds, int64_t{id} - kAudioBufferSoundBase)) return sound;
    if (cAudio_Sound* sound = Lookup(g_Queues, int64_t{id} - kAudioQueueBase)) return sound;
    cAudio_Sound* stream = Lookup(g_Streams, int64_t{id} - kAudioStreamBase);
    return stream != nullptr && !stream->destroyed ? stream : nullptr;
}

bool Audio_IsQueueId(int32_t id) {
    return id >= kAudioQueueBase && id < kAudioStreamBase;
}

bool Audio_IsStreamId(int32_t id) {
    return id >= kAudioStreamBase && id < kAudioVoiceBase;
}

std::vector<std::unique_ptr<cAudio_Sound>>& Audio_AssetSounds() {
    return g_Assets;
}
std::vector<std::unique_ptr<cAudio_Sound>>& Audio_BufferSounds() {
    return g_BufferSounds;
}
std::vector<std::unique_ptr<cAudio_Sound>>& Audio_QueueSounds() {
    return g_Queues;
}
std::vector<std::unique_ptr<cAudio_Sound>>& Audio_StreamSounds() {
    return g_Streams;
}

void Audio_UpdateSoundGains() {
    for (auto* table : {&g_Assets, &g_BufferSounds, &g_Queues}) {
        for (auto& sound : *table) {
            if (sound != nullptr) sound->gain.Update();
        }
    }
}

void Audio_ClearSounds() {
    g_Assets.clear();
    g_BufferSounds.clear();
    g_Queues.clear();
    g_Streams.clear();
}

void Audio_ResolveStreamPath(cAudio_Sound* sound) {
    if (!sound->streamed || !sound->path.empty()) return;
    char path[1024];
    if (LoadSave_BundlePath(path, sizeof path, sound->name.c_str()) == 0 && path[0] != '\0' &&
        File_Exists(path))
        sound->path = path;
}
