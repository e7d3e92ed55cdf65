// Shared pieces of the video tests: a session that records what the player asks of it and
// lets the test play the decoder's part, and a recorder of the asynchronous video events.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/video_session.h"
#include "networking/async_event.h"
#include "support/ds_map.h"
#include "video/video_builtins.h"
#include "video/video_player.h"

namespace videotest {

// What a fake session was asked and what it answers.
struct FakeSessionScript {
    int32_t openStatus = HOST_VIDEO_OK;
    int32_t startStatus = HOST_VIDEO_OK;
    HostVideoStreams streams;
    std::vector<std::string> calls;  // "open PATH", "start", "start_at N", "pause", "close"
    HostVideoListener* listener = nullptr;
    int64_t time = 0;
    std::vector<int16_t> audio;
};

class FakeSession final : public HostVideoSession {
public:
    FakeSession(FakeSessionScript* script, HostVideoListener* listener) : script_(script) {
        script_->listener = listener;
    }
    int32_t Open(const std::string& path, HostVideoStreams* streams) override {
        script_->calls.push_back("open " + path);
        *streams = script_->streams;
        return script_->openStatus;
    }
    int32_t Start() override {
        script_->calls.push_back("start");
        return script_->startStatus;
    }
    int32_t StartAt(uint64_t position) override {
        script_->calls.push_back("start_at " + std::to_string(position));
        return HOST_VIDEO_OK;
    }
    int32_t Pause() override {
        script_->calls.push_back("pause");
        return HOST_VIDEO_OK;
    }
    int32_t Close() override {
        script_->calls.push_back("close");
        return HOST_VIDEO_OK;
    }
    bool GetTime(int64_t* time) override {
        *time = script_->time;
        return true;
    }
    void TakeAudio(std::vector<int16_t>* out) override { out->swap(script_->audio); }

private:
    FakeSessionScript* script_;
};

// The "type" of every video event dispatched since Install.
inline std::vector<std::string>& Events() {
    static std::vector<std::string> events;
    return events;
}

inline void RecordEvent(int32_t eventNumber) {
    if (eventNumber != VIDEO_ASYNC_EVENT) return;
    std::string type = "<no map>";
    if (CDS_Map* map = DsMap_Get(AsyncEvent_GetAsyncLoad())) {
        RValue key{};
        Value_InitString(&key, "type");
        CDS_MapEntry* entry = map->FindValue(&key);
        Value_Destroy(&key);
        type = entry != nullptr && Value_Kind(&entry->value) == VALUE_STRING && entry->value.str != nullptr
                   ? entry->value.str->text
                   : "<no type>";
    }
    Events().push_back(type);
}

// The video events posted so far, dispatched now.
inline std::vector<std::string> DispatchEvents() {
    Http_DispatchCompleted();
    std::vector<std::string> out;
    out.swap(Events());
    return out;
}

inline void InstallEventRecorder() {
    Events().clear();
    AsyncEvent_SetPerformAll(RecordEvent);
}

inline void UninstallEventRecorder() {
    Http_DispatchCompleted();
    AsyncEvent_SetPerformAll(nullptr);
    Events().clear();
}

}  // namespace videotest
