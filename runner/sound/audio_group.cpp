/*
 * Loads and unloads groups of sounds from their own data files and tracks each group's state,
 * progress and gain. Starting a load reads and binds the file on the calling thread, then prepares
 * the sounds on a worker, or inline when no worker runs. AudioGroup_Update completes both
 * directions: it announces a load once the worker has ended and frees a group's data once its
 * voices are idle. Records must be created before sounds are assigned to them, and a group without
 * assigned sounds is not loaded. Group 0 is never loaded or unloaded here and always reports as
 * loaded.
 */
#include "sound/audio_group.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "code/console.h"
#include "networking/async_event.h"
#include "platform/mutex.h"
#include "sound/audio_sound.h"
#include "sound/audio_voice.h"
#include "sound/sound_chunks.h"

namespace {

// SetState indexes this by the state value, so the order must follow AudioGroupState.
constexpr const char* kStateNames[] = {"Unloaded", "Loading...", "Loaded", "Unloading..."};
// The group file: an 8-byte container header, then the AUDO chunk's header and body.
constexpr int32_t kAudoHeader = 8;
// The 8-byte container header plus the chunk's 4-byte tag and 4-byte size.
constexpr int32_t kAudoBody = 16;

std::vector<std::unique_ptr<AudioGroupRecord>> g_Groups;
bool g_UseLoadThread = true;

void SetState(AudioGroupRecord* record, AudioGroupState state) {
    record->state = state;
    DebugConsole_Printf("Audio group %d -> %s\n", record->index, kStateNames[state]);
}

// Runs on the worker or directly from AudioGroup_StartLoad, and walks record->sounds without a
// lock, so that list must not change during a load.
int LoadThreadMain(ThreadRecord* thread) {
    auto* record = static_cast<AudioGroupRecord*>(thread->data);
    for (cAudio_Sound* sound : record->sounds) {
        Audio_PrepareSound(sound, record->index);
        AudioGroup_ProgressStep(record);
    }
    return 0;
}

uint32_t ReadWord(const char* p) {
    uint32_t value = 0;
    // Copying avoids an unaligned read; the bytes are taken in the machine's own order.
    std::memcpy(&value, p, 4);
    return value;
}

// Reads and checks the group's file; binds its sounds to the entries. False when refused.
bool ReadGroupFile(AudioGroupRecord* record) {
    char fileName[128];
    std::snprintf(fileName, sizeof fileName, "audiogroup%d.dat", record->index);
    int32_t size = 0;
    LoadSaveBlock image = LoadSave_ReadBundleFile(fileName, &size);
    if (image == nullptr) {
        DebugConsole_Printf("Failed to load %s\n", fileName);
        return false;
    }
    std::string error;
    if (!AudioGroup_BindFile(reinterpret_cast<const uint8_t*>(image.get()), size, record->index, &error)) {
        DebugConsole_Printf("Format error loading %s\n", fileName);
        if (!error.empty()) DebugConsole_Printf("%s\n", error.c_str());
        return false;
    }
    // The record takes the block over only after binding succeeds; a refused file is released on
    // return.
    record->image = std::move(image);
    record->imageSize = size;
    return true;
}

void AnnounceLoaded(AudioGroupRecord* record) {
    // The state changes before the event is posted, so a handler asking AudioGroup_IsLoaded gets
    // true.
    SetState(record, kAudioGroupLoaded);
    if (record->threadStarted) Thread_Join(record->loadThread.get());
    const int32_t map = AsyncEvent_CreateMap();
    AsyncEvent_MapAddString(map, "type", "audiogroup_load");
    AsyncEvent_MapAddReal(map, "group_id", record->index);
    AsyncEvent_Post(map, ASYNC_EVENT_SAVE_LOAD);
}

void FinishUnload(AudioGroupRecord* record) {
    for (cAudio_Sound* sound : record->sounds) {
        // Buffers are released and data pointers cleared before the image they were bound from is
        // freed.
        Audio_ReleaseBuffer(sound);
        sound->audioData = nullptr;
        sound->compressedData = nullptr;
        sound->compressedSize = 0;
    }
    record->image.reset();
    record->imageSize = 0;
    SetState(record, kAudioGroupUnloaded);
}

}  // namespace

bool AudioGroup_BindFile(const uint8_t* bytes, int64_t size, int32_t index, std::string* error) {
    // Hardened: the chunk must lie inside the file, not only be non-empty.
    const bool headerFits = size >= kAudoBody + 4;
    const uint32_t chunkSize = headerFits ? ReadWord(reinterpret_cast<const char*>(bytes) + 12) : 0;
    // A failed size test ends the check before the tag is read. In a 100-byte file the chunk may
    // claim at most 84 bytes, what is left after the first 16.
    if (!headerFits || std::memcmp(bytes + kAudoHeader, "AUDO", 4) != 0 || chunkSize == 0 ||
        chunkSize > static_cast<uint64_t>(size - kAudoBody)) {
        return false;
    }
    const ImageSpan span{bytes, static_cast<size_t>(size)};
    if (Audio_BindGroupData(span, kAudoBody, chunkSize, index, error)) return true;
    // Binding may have stopped partway, so the group's data pointers are cleared before the caller
    // drops the file.
    for (auto& sound : Audio_AssetSounds()) {
        if (sound != nullptr && sound->group == index) sound->audioData = nullptr;
    }
    return false;
}

void AudioGroup_CreateRecords(const std::vector<std::string>& names) {
    // Waits for running loads first, since their threads hold pointers to the old records.
    AudioGroup_FreeAll();
    for (size_t i = 0; i < names.size(); ++i) {
        auto record = std::make_unique<AudioGroupRecord>();
        record->index = static_cast<int32_t>(i);
        record->name = names[i];
        g_Groups.push_back(std::move(record));
    }
}

// Rebuilds the lists from scratch, so it can be called again; sounds naming an unknown group are
// left out. The count taken here decides whether a group can load and scales its progress.
void AudioGroup_AssignSounds() {
    for (auto& record : g_Groups) record->sounds.clear();
    for (auto& sound : Audio_AssetSounds()) {
        if (sound == nullptr) continue;
        if (AudioGroupRecord* record = AudioGroup_Get(sound->group)) record->sounds.push_back(sound.get());
    }
    for (auto& record : g_Groups) record->soundCount = static_cast<int32_t>(record->sounds.size());
}

AudioGroupRecord* AudioGroup_Get(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(g_Groups.size())) return nullptr;
    return g_Groups[static_cast<size_t>(index)].get();
}

int32_t AudioGroup_Count() {
    return static_cast<int32_t>(g_Groups.size());
}

const char* AudioGroup_Name(int32_t index) {
    const AudioGroupRecord* record = AudioGroup_Get(index);
    return record != nullptr ? record->name.c_str() : "<undefined>";
}

bool AudioGroup_StartLoad(int32_t index) {
    // Index 0 is turned into null here and so refused like an unknown group.
    AudioGroupRecord* record = index >= 1 ? AudioGroup_Get(index) : nullptr;
    if (record == nullptr || record->soundCount < 1 || record->state != kAudioGroupUnloaded) return false;
    if (!ReadGroupFile(record)) return false;
    SetState(record, kAudioGroupLoading);
    record->loadedCount = 0;
    if (record->loadThread == nullptr) {
        record->loadThread = std::make_unique<ThreadRecord>();
        // Made once and kept for later loads. It must exist before the thread starts, because
        // AudioGroup_ProgressStep locks it.
        Mutex_Create(&record->loadThread->termMutex, "TermMutex");
    }
    record->threadStarted = g_UseLoadThread && Thread_Start(record->loadThread.get(), LoadThreadMain, record,
                                                            "Audio group load thread", ThreadPriority_Normal);
    if (!record->threadStarted) {
        // Thread_Start did not supply the record, so it is set by hand for the inline run. The
        // state stays Loading until the next AudioGroup_Update, so completion is announced the
        // same way in both cases.
        record->loadThread->data = record;
        LoadThreadMain(record->loadThread.get());
    }
    return true;
}

// Only begins the unload: the voices are told to stop, and the data stays until AudioGroup_Update
// finds the group idle.
bool AudioGroup_StartUnload(int32_t index) {
    AudioGroupRecord* record = index >= 1 ? AudioGroup_Get(index) : nullptr;
    if (record == nullptr || record->state != kAudioGroupLoaded) return false;
    SetState(record, kAudioGroupUnloading);
    Audio_StopGroup(index);
    return true;
}

bool AudioGroup_IsLoaded(int32_t index) {
    if (index == 0) return true;
    const AudioGroupRecord* record = AudioGroup_Get(index);
    return record != nullptr && record->state == kAudioGroupLoaded;
}

int32_t AudioGroup_GetProgress(int32_t index) {
    AudioGroupRecord* record = AudioGroup_Get(index);
    if (index == 0 || (record != nullptr && record->state == kAudioGroupLoaded)) return 100;
    if (record == nullptr || record->state != kAudioGroupLoading) return 0;
    // Pairs with the lock in AudioGroup_ProgressStep, which may be writing from the load thread.
    MutexGuard hold(&record->loadThread->termMutex);
    return record->progress;
}

void AudioGroup_ProgressStep(AudioGroupRecord* record) {
    ++record->loadedCount;
    Mutex* mutex = record->loadThread != nullptr ? &record->loadThread->termMutex : nullptr;
    if (mutex != nullptr) Mutex_Lock(mutex);
    // Integer division rounds down: with 3 sounds the steps are 33, 66 and 100.
    record->progress = record->soundCount > 0 ? record->loadedCount * 100 / record->soundCount : 100;
    if (mutex != nullptr) Mutex_Unlock(mutex);
}

void AudioGroup_SetGain(AudioGroupRecord* record, float gain, float milliseconds) {
    // A negative gain becomes 0, and a negative time becomes 0, which makes the fader jump at
    // once.
    record->gain.Set(std::max(gain, 0.0f), std::max(milliseconds, 0.0f));
}

float AudioGroup_GainOf(int32_t index) {
    const AudioGroupRecord* record = AudioGroup_Get(index);
    // An unknown group gives 1, which leaves a gain multiplied by it unchanged.
    return record != nullptr ? record->gain.Get() : 1.0f;
}

void AudioGroup_Update() {
    for (size_t i = 1; i < g_Groups.size(); ++i) {
        AudioGroupRecord* record = g_Groups[i].get();
        if (record->state == kAudioGroupUnloading && Audio_GroupIsIdle(record->index)) {
            FinishUnload(record);
        } else if (record->state == kAudioGroupLoading && record->loadThread != nullptr &&
                   !record->loadThread->running.load()) {
            AnnounceLoaded(record);
        }
    }
    // Includes group 0, which the loop above skips, so its gain can fade as well.
    for (auto& record : g_Groups) record->gain.Update();
}

void AudioGroup_FreeAll() {
    for (auto& record : g_Groups) {
        if (record->loadThread == nullptr) continue;
        // The thread uses both the mutex and the record, so it must end before either is
        // destroyed.
        Thread_Join(record->loadThread.get());
        Mutex_Destroy(&record->loadThread->termMutex);
    }
    g_Groups.clear();
}

// Read when a load starts, so a load already under way is not affected.
void AudioGroup_UseLoadThread(bool use) {
    g_UseLoadThread = use;
}
