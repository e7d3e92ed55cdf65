// A sync group: streams decoded in step on one thread (or by the main thread's polling) and
// mixed with clamping into 16-bit blocks that play on the group's own unspatialised source.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/thread.h"
#include "sound/ogg_channel.h"

class COggSyncGroup : public OggWorker {
public:
    enum Command : int32_t { kNone = 0, kStop = 1, kStart = 2, kPause = 3, kResume = 4 };

    COggSyncGroup(int32_t index, bool loop, int32_t capacity);
    ~COggSyncGroup();

    // Channels, mix block, source and buffers; starts "Ogg Sync Thread" unless polling.
    void Create(bool polling);
    // Adds a sound; the channel index (the capacity when it is full).
    int32_t AddSound(cAudio_Sound* sound);
    void SetCommand(Command command);
    // 0 stopped, 1 playing, 2 paused.
    int32_t GetState();
    double Position();
    // One pass of the group's work; true when the group ends.
    bool Service();
    // Stops the thread (or the polling service) and frees the AL objects and channels.
    void Stop();
    bool Failed() const { return failed_.load(); }
    uint32_t Source() const { return source_; }
    int32_t Fails() const { return fails_; }
    int32_t Index() const { return index_; }
    int32_t SoundCount() const { return added_; }
    bool Threaded() const { return threadStarted_; }

private:
    static int ThreadMain(ThreadRecord* record);
    void StartPlaying();
    void StopPlaying();
    int32_t FillChannel(SOggChannel& channel, bool looping);
    void MixAll();
    void UpdateTrackPosition();
    void QueueMix(uint32_t buffer);
    void CloseAll();
    uint8_t* MixBuffer(int32_t which);

    int32_t index_;
    bool loop_;
    int32_t capacity_;
    int32_t added_ = 0;
    int32_t activeCount_ = 0;
    std::atomic<bool> failed_{false};
    std::atomic<bool> stop_{false};
    bool threadStarted_ = false;
    bool stopped_ = false;
    std::vector<std::unique_ptr<SOggChannel>> channels_;
    std::vector<uint8_t> snapshot_;
    int32_t command_ = kNone;
    int64_t trackPosition_ = 0;
    int32_t fails_ = 0;
    int32_t rate_ = 44100;
    int32_t format_ = 0;
    std::unique_ptr<uint8_t[]> mixBlock_;
    uint32_t buffers_[2] = {};
    uint32_t source_ = 0;
    int32_t mixHalf_ = 0;
    ThreadRecord thread_;
};
