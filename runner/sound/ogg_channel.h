// One Ogg decoder feeding an AL source through two buffers that take turns on two 16 KB
// halves of one decode block. A stream thread's channel drives its voice's source; a sync
// group's channels have no source and only decode. Each owner (stream thread or sync group)
// has its own "OggMutex" and error text; decoding runs outside the lock, queueing and
// uploading under it.
#pragma once

#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/mutex.h"
#include "sound/audio_ogg.h"
#include "sound/tremor_module.h"
#include "support/load_save.h"

struct cAudio_Sound;
struct CNoise;

constexpr int32_t kOggHalfBytes = 16384;

// Command bits a channel receives from the main thread.
enum OggCommand : uint8_t {
    kOggPlay = 0x01,
    kOggLoop = 0x02,
    kOggPendingPause = 0x04,
    kOggStop = 0x08,
    kOggOffset = 0x10,
};

// Channel states.
enum OggState : int32_t {
    kOggClosed = 0,
    kOggOpening = 1,
    kOggOpened = 2,
    kOggPlaying = 3,
    kOggLooping = 4,
    kOggDraining = 5,
};

// The lock and error text shared by a stream thread's or a sync group's channels.
class OggWorker {
public:
    OggWorker();
    ~OggWorker();
    OggWorker(const OggWorker&) = delete;
    OggWorker& operator=(const OggWorker&) = delete;

    Mutex* Lock() { return &mutex_; }
    // Appends to the error text (at most 2,047 characters are kept).
    [[gnu::format(printf, 2, 3)]] void AppendError(const char* format, ...);
    // Moves a pending error text out; false when none is pending.
    bool TakeError(std::string* text);

private:
    Mutex mutex_;
    std::string error_;
    bool errorPending_ = false;
};

// {frame offset within a queued buffer, stream position at that offset}.
struct OggMarker {
    int64_t offset;
    int64_t position;
};

struct SOggChannel {
    SOggChannel() = default;
    ~SOggChannel();
    SOggChannel(const SOggChannel&) = delete;
    SOggChannel& operator=(const SOggChannel&) = delete;

    // Makes the two AL buffers and the decode block; source 0 for a sync group channel.
    void InitAL(uint32_t sourceId, int32_t voice);
    // Opens the decoder on the sound's bytes (a streamed sound's file is read whole first).
    bool OpenDecoder(OggWorker& worker, cAudio_Sound* playing);
    void ClearDecoder();
    // Starts playing an opened channel from its start offset.
    void Start(OggWorker& worker);
    // Decodes into the current half and gives it to the buffer; the bytes put in.
    int32_t Fill(OggWorker& worker, uint32_t buffer, bool looping);
    // Refills the processed buffers; ends the channel once its source has drained.
    void Update(OggWorker& worker, bool looping);
    // Stops the source and unqueues its buffers; the decoder is cleared.
    void Close(OggWorker& worker);
    // Moves an open channel to a time in milliseconds and restarts its buffers.
    void Seek(OggWorker& worker);
    // Loop points in seconds, turned into frames against the stream.
    void SetLoopStart(double seconds);
    void SetLoopEnd(double seconds);
    void SetLooping(bool flag);
    // The stream position in frames of the source's current play offset (markers), or -1.
    int64_t PlayedPosition();

    OggVorbis_File file{};
    bool decoderOpen = false;
    OggMemorySource memory;
    LoadSaveBlock fileBytes;  // a file stream's bytes
    int32_t channels = 0;
    int32_t rate = 0;
    std::unique_ptr<uint8_t[]> block;  // two halves of kOggHalfBytes
    int32_t half = 0;
    uint32_t buffers[2] = {};
    bool haveBuffers = false;
    uint32_t source = 0;
    int32_t voiceIndex = -1;
    cAudio_Sound* sound = nullptr;
    CNoise* voice = nullptr;
    int32_t state = kOggClosed;
    bool loop = false;
    int32_t startOffsetMs = 0;
    int64_t decodePosition = 0;
    int64_t total = 0;
    int64_t loopStart = 0;
    int64_t loopEnd = 0;  // 0: the end of the stream
    std::deque<std::vector<OggMarker>> markers;
    bool active = false;
    uint8_t command = 0;
    cAudio_Sound* pendingSound = nullptr;
    CNoise* pendingVoice = nullptr;
    uint32_t listenerMask = 1;
    float startOffsetSeconds = 0.0f;
    float lastGain = 1.0f;
    int64_t playPosition = 0;
    int64_t syncLength = std::numeric_limits<int64_t>::max();
    int32_t refills = 0;

private:
    void ReadStreamInfo();
    // Queues the first one or two buffers and plays; false when nothing decoded.
    bool PrimeAndPlay(OggWorker& worker);
    void UnqueueAll(OggWorker& worker);
};
