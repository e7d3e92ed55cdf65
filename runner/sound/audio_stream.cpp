/*
 * Creates and destroys the records of streamed files, and records from capture devices. A stream
 * is only a sound record with a resolved path; playing it is left to the voice code. For
 * recording, the device list is read first, a device is started by its index in that list, and
 * each tick then moves waiting samples into a new buffer and posts an event. Recordings sit in
 * slots whose index is the script's handle, so stopping one empties its slot without shifting the
 * others.
 */
#include "sound/audio_stream.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "buffer/buffer.h"
#include "buffer/buffer_table.h"
#include "code/console.h"
#include "networking/async_event.h"
#include "sound/al.h"
#include "sound/audio_sound.h"
#include "sound/audio_voice.h"
#include "support/load_save.h"

namespace {

constexpr int32_t kRecordingRate = 16000;
constexpr int32_t kRecordingFormat = 0x1101;
// Size of the capture buffer in samples: 32000 at 16000 per second holds 2 seconds between two
// ticks.
constexpr int32_t kCaptureSamples = 32000;

// One open capture device. Destroying the record does not close the device; Audio_StopRecording
// does that first.
struct SRecordingInfo {
    int32_t sampleRate = 0;
    int32_t format = 0;
    std::string deviceName;
    bool recording = false;
    ALCdevice_struct* device = nullptr;
};

// A device index is a position in this list, so a new enumeration can change which device an index
// means.
std::vector<std::string> g_Recorders;
std::vector<std::unique_ptr<SRecordingInfo>> g_Recordings;

// A file of the save area, else of the bundle, as a full path; empty when neither has it.
std::string StreamPath(const char* fileName) {
    // Zero-filled, because neither branch writes to it when the file is not found.
    char path[2048] = {};
    if (LoadSave_SaveFileExists(fileName)) {
        LoadSave_SavePath(path, sizeof path, fileName);
    } else if (LoadSave_FileExists(fileName)) {
        LoadSave_BundlePath(path, sizeof path, fileName);
    }
    return path;
}

}  // namespace

int32_t Audio_CreateStream(const char* fileName) {
    const std::string path = fileName != nullptr ? StreamPath(fileName) : std::string();
    if (path.empty()) {
        DebugConsole_Printf("audio_create_stream : could not file file '%s'\n",
                            fileName != nullptr ? fileName : "");
        return -1;
    }
    auto& table = Audio_StreamSounds();
    auto free = std::find(table.begin(), table.end(), nullptr);
    // A destroyed stream still has its record, so its slot is not null and is passed over here. A
    // new stream in slot 2 gets id 300002.
    if (free == table.end()) free = table.insert(table.end(), nullptr);
    auto stream = std::make_unique<cAudio_Sound>();
    stream->streamed = true;
    stream->compressed = true;
    stream->channels = 1;
    stream->length = 0.0f;
    stream->name = path;
    // With the path already set, Audio_ResolveStreamPath returns at once and does not search the
    // bundle for this name.
    stream->path = path;
    *free = std::move(stream);
    return kAudioStreamBase + static_cast<int32_t>(free - table.begin());
}

int32_t Audio_DestroyStream(int32_t id) {
    if (!Audio_IsStreamId(id)) {
        DebugConsole_Printf("audio_destroy_stream : Invalid stream id: %d\n", id);
        return -1;
    }
    cAudio_Sound* stream = Audio_GetSound(id);
    // A stream that was already destroyed also resolves to null, so destroying it twice gives -1
    // the second time.
    if (stream == nullptr) return -1;
    // The voices are stopped while the id still resolves. Once the record is marked destroyed,
    // Audio_GetSound returns null and Audio_StopVoice would no longer see an Ogg sound to hand to
    // the Ogg player.
    for (auto& voice : Audio_Voices()) {
        if (voice->soundId == id) Audio_StopVoice(voice.get(), true);
    }
    // The record stays in its slot: an Ogg channel ending the stream may still read it.
    stream->destroyed = true;
    return 1;
}

// ---- Recording ------------------------------------------------------------------------------

int32_t Audio_EnumerateRecorders() {
    g_Recorders.clear();
    // The layer returns the names back to back, each ended by a zero, with an empty name closing
    // the list. For "Mic", "Line" the pointer moves on by 4 and then 5 bytes and stops at the
    // final zero.
    const char* list = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    while (list != nullptr && *list != '\0') {
        g_Recorders.emplace_back(list);
        list += g_Recorders.back().size() + 1;
    }
    return static_cast<int32_t>(g_Recorders.size());
}

int32_t Audio_GetRecorderInfo(int32_t index) {
    const auto count = static_cast<int32_t>(g_Recorders.size());
    if (index < 0 || index > count) {
        DebugConsole_Printf("audio_get_recorder_info: device %d not available\n", index);
        return -1;
    }
    // An index equal to the count gets its own message but fails like the others; it must not
    // reach the list access below.
    if (index == count) {
        DebugConsole_Printf("audio_get_recorder_info: device %d no longer attached\n", index);
        return -1;
    }
    const int32_t map = AsyncEvent_CreateMap();
    AsyncEvent_MapAddString(map, "name", g_Recorders[static_cast<size_t>(index)].c_str());
    AsyncEvent_MapAddReal(map, "index", index);
    AsyncEvent_MapAddReal(map, "data_format", 4);
    AsyncEvent_MapAddReal(map, "sample_rate", kRecordingRate);
    AsyncEvent_MapAddReal(map, "channels", 0);
    return map;
}

// Works on the list of the last Audio_EnumerateRecorders call; before that call the list is empty
// and every index fails.
int32_t Audio_StartRecording(int32_t deviceIndex) {
    const auto count = static_cast<int32_t>(g_Recorders.size());
    if (deviceIndex < 0 || deviceIndex > count) {
        DebugConsole_Printf("audio_start_recording: device %d out of range\n", deviceIndex);
        return -1;
    }
    if (deviceIndex == count) {
        DebugConsole_Printf("audio_start_recording: device %d not available\n", deviceIndex);
        return -1;
    }
    const std::string& name = g_Recorders[static_cast<size_t>(deviceIndex)];
    // Compared by name rather than by index, since the list may have been read again after the
    // recording began.
    for (const auto& record : g_Recordings) {
        if (record != nullptr && record->deviceName == name && record->recording) {
            DebugConsole_Printf("audio_start_recording: device %d already recording\n", deviceIndex);
            return -1;
        }
    }
    ALCdevice_struct* device =
        alcCaptureOpenDevice(name.c_str(), kRecordingRate, AL_FORMAT_MONO16, kCaptureSamples);
    Audio_CheckALError("alcCaptureOpenDevice");
    if (device == nullptr) {
        DebugConsole_Printf("audio_start_recording : Unable to open recording device '%s'\n", name.c_str());
        return -1;
    }
    // The record is made only after the device has opened, so the failure paths above leave the
    // table unchanged.
    auto record = std::make_unique<SRecordingInfo>();
    record->sampleRate = kRecordingRate;
    record->format = kRecordingFormat;
    record->deviceName = name;
    record->device = device;
    alcCaptureStart(device);
    Audio_CheckALError("alcCaptureStart");
    record->recording = true;
    // Takes a slot emptied by Audio_StopRecording before growing the table; the indices of running
    // recordings stay as they are.
    auto free = std::find(g_Recordings.begin(), g_Recordings.end(), nullptr);
    if (free == g_Recordings.end()) free = g_Recordings.insert(g_Recordings.end(), nullptr);
    *free = std::move(record);
    return static_cast<int32_t>(free - g_Recordings.begin());
}

int32_t Audio_StopRecording(int32_t recordingIndex) {
    const bool exists = recordingIndex >= 0 && static_cast<size_t>(recordingIndex) < g_Recordings.size() &&
                        g_Recordings[static_cast<size_t>(recordingIndex)] != nullptr &&
                        g_Recordings[static_cast<size_t>(recordingIndex)]->recording;
    if (!exists) {
        DebugConsole_Printf("audio_stop_recording : recorder %d is not currently recording\n",
                            recordingIndex);
        return -1;
    }
    // Moving the record out empties the slot for reuse, while the local pointer keeps it alive
    // until the device is closed.
    std::unique_ptr<SRecordingInfo> record = std::move(g_Recordings[static_cast<size_t>(recordingIndex)]);
    alcCaptureStop(record->device);
    alcCaptureCloseDevice(record->device);
    return 0;
}

// Hands over whatever has gathered in each running recording. The test is strict: at 16000 samples
// a second, 1600 waiting samples are left for a later tick, while 2000 (0.125 s) become a buffer
// of 4000 bytes.
void Audio_TickRecordings() {
    for (size_t i = 0; i < g_Recordings.size(); ++i) {
        SRecordingInfo* record = g_Recordings[i].get();
        if (record == nullptr || !record->recording) continue;
        int32_t waiting = 0;
        alcGetIntegerv(record->device, ALC_CAPTURE_SAMPLES, 1, &waiting);
        if (static_cast<double>(waiting) / record->sampleRate <= 0.1) continue;
        // The device was opened as 16-bit mono, so each sample takes two bytes.
        const int32_t bytes = 2 * waiting;
        const int32_t index = Buffer_Create(bytes, BUFFER_FAST, 0);
        IBuffer* buffer = Buffer_Get(index);
        // Nothing has been taken from the device yet, so the samples keep waiting there for the
        // next tick.
        if (buffer == nullptr) continue;
        alcCaptureSamples(record->device, buffer->data, waiting);
        buffer->used = std::min(bytes, buffer->size);
        const int32_t map = AsyncEvent_CreateMap();
        AsyncEvent_MapAddReal(map, "buffer_id", index);
        // The recording's slot, the same number Audio_StartRecording returned, which lets a script
        // tell its recordings apart.
        AsyncEvent_MapAddReal(map, "channel_index", static_cast<double>(i));
        AsyncEvent_MapAddReal(map, "data_len", bytes);
        AsyncEvent_PostWithBuffer(map, index, ASYNC_EVENT_AUDIO_RECORDING);
    }
}

void Audio_StopAllRecordings() {
    // Stopping empties a slot but does not shrink the table, so the indices hold during the loop.
    // Slots already empty only log a message.
    for (size_t i = 0; i < g_Recordings.size(); ++i) Audio_StopRecording(static_cast<int32_t>(i));
    g_Recordings.clear();
}
