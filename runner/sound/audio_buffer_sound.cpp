/*
 * Copies byte ranges of engine buffers into AL buffers and plays them singly or chained on a
 * queue's voice. Audio_QueueBufferSound builds a buffer sound with Audio_CreateBufferSound and
 * queues its AL buffer; Audio_TickQueues later finds the processed ones, and HandBack unqueues
 * each, frees its sound and posts the playback event. Both kinds of sound live in tables where a
 * null entry is a free slot and an id is the table's base plus the slot. The users count of the
 * engine buffer goes up when a buffer sound is stored and down when it is freed, so the two must
 * stay paired.
 */
#include "sound/audio_buffer_sound.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "buffer/buffer.h"
#include "buffer/buffer_table.h"
#include "code/console.h"
#include "code/script_error.h"
#include "networking/async_event.h"
#include "platform/memory_manager.h"
#include "run/command_line.h"
#include "sound/al.h"
#include "sound/audio_main.h"
#include "sound/audio_sound.h"
#include "sound/audio_voice.h"

namespace {

constexpr int32_t kBufferSoundGrowth = 16;

// Checked before AlFormat is reached, because AlFormat treats anything but 1 as mono and would let
// a bad value through silently.
bool ValidChannels(int32_t channels) {
    return channels >= 0 && channels <= 2;
}

// The channels argument is a code, not a count: 0 and 2 both give mono data, as OpenAL positions
// only mono buffers in space. Signed 16-bit with code 2 gives AL_FORMAT_MONO16.
int32_t AlFormat(int32_t format, int32_t channels) {
    const bool stereo = channels == 1;
    if (format == kAudioFormatU8) return stereo ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8;
    return stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
}

// The first empty slot of the buffer sound table, growing it by 16 when full.
size_t FreeBufferSoundSlot() {
    auto& table = Audio_BufferSounds();
    auto free = std::find(table.begin(), table.end(), nullptr);
    if (free != table.end()) return static_cast<size_t>(free - table.begin());
    // The old size is the index of the first new slot: a full table of 16 grows to 32 and slot 16
    // is returned.
    const size_t slot = table.size();
    table.resize(slot + kBufferSoundGrowth);
    return slot;
}

// Grows by a single slot when no entry is null. The slot is not reserved: it stays null until the
// caller stores into it, so two calls in a row give the same index.
template <typename Table>
size_t FreeSlot(Table& table) {
    auto free = std::find(table.begin(), table.end(), nullptr);
    if (free != table.end()) return static_cast<size_t>(free - table.begin());
    table.emplace_back();
    return table.size() - 1;
}

// The buffer sound id whose AL buffer is `buffer`, or -1.
int32_t BufferSoundOf(uint32_t buffer) {
    // OpenAL hands back only a buffer name, so the owning sound is found by a linear search; the
    // cast matches the signed alBuffer field.
    const auto& table = Audio_BufferSounds();
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i] != nullptr && table[i]->alBuffer == static_cast<int32_t>(buffer))
            return kAudioBufferSoundBase + static_cast<int32_t>(i);
    }
    return -1;
}

void PostPlayback(int32_t queueId, int32_t bufferIndex, bool shutdown) {
    const int32_t map = AsyncEvent_CreateMap();
    AsyncEvent_MapAddReal(map, "queue_id", queueId);
    AsyncEvent_MapAddReal(map, "buffer_id", bufferIndex);
    AsyncEvent_MapAddReal(map, "queue_shutdown", shutdown ? 1 : 0);
    AsyncEvent_Post(map, ASYNC_EVENT_AUDIO_PLAYBACK);
}

// Unqueues one processed buffer, frees its buffer sound and reports it.
void HandBack(CNoise* voice, int32_t reportedQueueId, bool shutdown) {
    uint32_t id = 0;
    alSourceUnqueueBuffers(voice->Source(), 1, &id);
    const int32_t sound = BufferSoundOf(id);
    int32_t bufferIndex = -1;
    if (sound >= 0) {
        // Read before the free, which destroys the sound that holds the index.
        bufferIndex = Audio_GetSound(sound)->sourceBuffer;
        Audio_FreeBufferSound(sound);
    }
    // Posted only while the voice still plays a queue. The buffer index stays -1 when no buffer
    // sound owns the unqueued AL buffer.
    if (Audio_IsQueueId(voice->soundId)) PostPlayback(reportedQueueId, bufferIndex, shutdown);
}

// The value starts at 0 because a failed OpenAL query leaves it unwritten; the callers' loops then
// see nothing processed.
int32_t SourceInt(uint32_t source, int32_t parameter) {
    int32_t value = 0;
    alGetSourcei(source, parameter, &value);
    return value;
}

}  // namespace

int32_t Audio_CreateBufferSound(int32_t bufferIndex, int32_t format, int32_t rate, int32_t offset,
                                int32_t length, int32_t channels) {
    if (format != kAudioFormatU8 && format != kAudioFormatS16) {
        Runtime_Error("audio_create_buffer_sound: unsupported format (use buffer_u8,buffer_s16)");
        return -1;
    }
    IBuffer* buffer = Buffer_Get(bufferIndex);
    if (buffer == nullptr) {
        DebugConsole_Printf("audio_create_buffer_sound: Invalid buffer id: %d\n", bufferIndex);
        return -1;
    }
    if (buffer->IsGrow()) {
        DebugConsole_Printf("audio_create_buffer_sound: unsupported buffer type (buffer_grow)\n");
        return -1;
    }
    if (buffer->size == 0) {
        DebugConsole_Printf("audio_create_buffer_sound: not queueing data, buffer %d is empty\n",
                            bufferIndex);
        return -1;
    }
    // Out-of-range rates are pulled in rather than refused: 96000 becomes 48000. The clamped rate
    // also feeds the duration below.
    rate = std::clamp(rate, 8000, 48000);
    if (!ValidChannels(channels)) {
        Runtime_Error("audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d");
        return -1;
    }
    offset = std::max(offset, 0);
    // Added in 64 bits, so a large offset plus a large length cannot wrap around and pass the
    // check.
    if (int64_t{offset} + length > buffer->size) {
        DebugConsole_Printf(
            "audio_create_buffer_sound: not enough data in buffer to create sound with offset %d length %d",
            offset, length);
        return -1;
    }
    // A length of 0 means the rest of the buffer: size 1000 with offset 200 gives 800 bytes.
    if (length == 0) length = buffer->size - offset;

    // The slot is only chosen here and filled at the very end, so the error returns in between
    // leave it null and free for the next call.
    const size_t slot = FreeBufferSoundSlot();
    auto sound = std::make_unique<cAudio_Sound>();
    uint32_t id = 0;
    alGenBuffers(1, &id);
    if (Audio_CheckALError("Audio_CreateBufferSound(1)") != AL_NO_ERROR || id == 0) return -1;
    sound->alBuffer = static_cast<int32_t>(id);
    // The samples are copied into a block the layer's buffer owns, so resizing or freeing the
    // engine buffer can never leave a playing source reading released memory.
    void* copy = length > 0 ? MemoryManager::Alloc(static_cast<size_t>(length), "Files/Sound/Audio_Buffer",
                                                   __LINE__, false)
                            : nullptr;
    if (copy != nullptr) std::memcpy(copy, buffer->data + offset, static_cast<size_t>(length));
    alBufferData(id, AlFormat(format, channels), copy, length, rate);
    if (Audio_CheckALError("Audio_CreateBufferSound(2)") != AL_NO_ERROR) {
        // The AL buffer did not take the block, so it is still this function's to free.
        MemoryManager::Free(copy);
        DebugConsole_Printf(
            "audio_create_buffer_sound: can't create buffer from this data - please check the parameters");
        return -1;
    }
    alBufferRelease(id);
    // Turns the channel code into a real count: code 1 gives 2 channels, codes 0 and 2 give 1.
    const int32_t soundChannels = channels == 1 ? 2 : 1;
    const int32_t bytesPerSample = format == kAudioFormatU8 ? 1 : 2;
    sound->channels = soundChannels;
    sound->sampleRate = rate;
    // Duration in seconds: 176400 bytes of 16-bit stereo at 44100 Hz is 176400 / (44100 * 2 * 2) =
    // 1.0.
    sound->length =
        static_cast<float>(static_cast<double>(length) / (static_cast<double>(rate) * soundChannels * bytesPerSample));
    sound->sourceBuffer = bufferIndex;
    // Counted only once creation can no longer fail; Audio_FreeBufferSound takes it back.
    ++buffer->users;
    Audio_BufferSounds()[slot] = std::move(sound);
    return kAudioBufferSoundBase + static_cast<int32_t>(slot);
}

int32_t Audio_FreeBufferSound(int32_t id) {
    auto& table = Audio_BufferSounds();
    // Subtracted in 64 bits so that a very negative id cannot overflow; ids below the base give a
    // negative slot and are refused.
    const int64_t slot = int64_t{id} - kAudioBufferSoundBase;
    if (slot < 0 || slot >= static_cast<int64_t>(table.size()) || table[static_cast<size_t>(slot)] == nullptr)
        return 0;
    // Voices stop before the sound they play is destroyed. A queue's voice carries the queue's id,
    // not this one, so freeing a played piece from HandBack does not stop the queue.
    for (auto& voice : Audio_Voices()) {
        if (voice->soundId == id) Audio_StopVoice(voice.get(), true);
    }
    // Moving the pointer out empties the slot at once, while the sound itself lives until the
    // function returns and can still be read below.
    std::unique_ptr<cAudio_Sound> sound = std::move(table[static_cast<size_t>(slot)]);
    if (IBuffer* buffer = Buffer_Get(sound->sourceBuffer)) {
        if (--buffer->users < 0) {
            DebugConsole_Printf("Decrementing buffer ref count to less than zero\n");
            buffer->users = 0;
        }
    }
    return 1;
}

int32_t Audio_CreatePlayQueue(int32_t format, int32_t rate, int32_t channels) {
    if (!ValidChannels(channels)) {
        Runtime_Error("audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d");
        return -1;
    }
    if (format != kAudioFormatU8 && format != kAudioFormatS16) {
        Runtime_Error("audio_create_play_queue: unsupported format (use buffer_u8,buffer_s16)");
        return -1;
    }
    auto& table = Audio_QueueSounds();
    const size_t slot = FreeSlot(table);
    auto queue = std::make_unique<cAudio_Sound>();
    queue->isQueue = true;
    // A queue has no AL buffer of its own; each queued piece brings one.
    queue->alBuffer = -1;
    queue->channels = 1;
    queue->length = 0.0f;
    queue->sampleRate = std::clamp(rate, 1000, 48000);
    // Stored once and applied to each piece queued later, since OpenAL refuses to mix formats on
    // one source's queue.
    queue->queueFormat = format;
    queue->queueChannels = channels;
    table[slot] = std::move(queue);
    const int32_t id = kAudioQueueBase + static_cast<int32_t>(slot);
    DebugConsole_Printf("create queue %d\n", id);
    return id;
}

int32_t Audio_QueueBufferSound(int32_t queueId, int32_t bufferIndex, int32_t offset, int32_t length) {
    if (g_CommandLineOptions.noAudio || !Audio_IsRunning()) return -1;
    cAudio_Sound* queue = Audio_IsQueueId(queueId) ? Audio_GetSound(queueId) : nullptr;
    if (queue == nullptr) {
        DebugConsole_Printf("audio_queue_buffer_sound: Invalid queue id: %d\n", queueId);
        return -1;
    }
    const int32_t soundId = Audio_CreateBufferSound(bufferIndex, queue->queueFormat, queue->sampleRate,
                                                    offset, length, queue->queueChannels);
    const cAudio_Sound* sound = Audio_GetSound(soundId);
    // A failed creation returns -1, which the second test catches whatever Audio_GetSound gives
    // for that id.
    if (sound == nullptr || soundId < kAudioBufferSoundBase) {
        DebugConsole_Printf("audio_queue_buffer_sound: Invalid buffer sound id: %d\n", soundId);
        return -1;
    }
    // A voice that has since been given to another sound is no longer the queue's.
    if (queue->queueVoice != nullptr && queue->queueVoice->soundId != queueId) queue->queueVoice = nullptr;
    if (queue->queueVoice == nullptr) {
        const AudioPlayParams params = AudioPlayParams::Plain(queueId, 10.0f, false);
        CNoise* voice = Audio_AllocVoice(queueId, 10.0f);
        if (voice == nullptr) {
            DebugConsole_Printf("audio_queue_buffer_sound: Failed to find free voice\n");
            // Without a voice nothing would ever hand this sound back, so it is freed here, which
            // also unpins the engine buffer.
            Audio_FreeBufferSound(soundId);
            return -1;
        }
        Audio_InitVoice(voice, params);
        queue->queueVoice = voice;
    }
    const auto buffer = static_cast<uint32_t>(sound->alBuffer);
    const uint32_t source = queue->queueVoice->Source();
    alSourceQueueBuffers(source, 1, &buffer);
    Audio_CheckALError("audio_queue_buffer_sound (queueing buffer)");
    // A looping source never reports its buffers as processed, so with looping on no piece would
    // be handed back.
    alSourcei(source, AL_LOOPING, 0);
    return queue->queueVoice->voiceId;
}

void Audio_UnqueueProcessed(CNoise* voice, int32_t queueId, bool shutdown) {
    if (voice == nullptr) return;
    // The count is read once; a buffer that finishes during the loop waits for the next call.
    for (int32_t processed = SourceInt(voice->Source(), AL_BUFFERS_PROCESSED); processed > 0; --processed)
        HandBack(voice, queueId, shutdown);
}

int32_t Audio_FreePlayQueue(int32_t queueId) {
    auto& table = Audio_QueueSounds();
    const int64_t slot = int64_t{queueId} - kAudioQueueBase;
    if (slot < 0 || slot >= static_cast<int64_t>(table.size()) || table[static_cast<size_t>(slot)] == nullptr)
        return 0;
    CNoise* voice = table[static_cast<size_t>(slot)]->queueVoice;
    // A voice that now plays another sound is left alone, and only the queue's table entry goes.
    if (voice != nullptr && voice->soundId == queueId) {
        const uint32_t source = voice->Source();
        // Stopping a source marks its whole queue as processed, but has no effect on one that was
        // never started. Playing it first makes the stop count in both cases, so the loop below
        // reaches the pieces that were never heard.
        alSourcePlay(source);
        alSourceStop(source);
        for (int32_t processed = SourceInt(source, AL_BUFFERS_PROCESSED); processed > 0; --processed)
            HandBack(voice, static_cast<int32_t>(slot), true);
        // Stopped only after the loop, which still needs the voice's source and sound id.
        Audio_StopVoice(voice, true);
    }
    // The slot is null again, so a later Audio_CreatePlayQueue can give out the same id.
    table[static_cast<size_t>(slot)].reset();
    return 1;
}

// Walks the voices rather than the queues, so a queue without a voice costs nothing and a voice
// taken over by another sound is skipped.
void Audio_TickQueues() {
    for (auto& voice : Audio_Voices()) {
        if (Audio_IsQueueId(voice->soundId)) Audio_UnqueueProcessed(voice.get(), voice->soundId, false);
    }
}
