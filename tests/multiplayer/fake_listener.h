// A session listener over a tiny game held in memory, for the session, backend and ring
// tests: the game is a frame counter, a running sum of player 1's first input byte and,
// when asked, a value that changes on every read like a clock. Its states are those three
// numbers as bytes; it records every call the backends make.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "multiplayer/rollback_session.h"

class FakeListener : public SessionListener {
public:
    RollbackSession* session = nullptr;  // the session RunFrame reads its inputs from
    int32_t inputBytes = 1;              // bytes ReadFrameInputs is asked for
    bool clockDependent = false;         // the state holds a value that never repeats
    int32_t frames = 0;                  // frames simulated
    int32_t sum = 0;                     // sum of player 1's first input byte
    uint32_t clock = 0;                  // advanced on every store when clockDependent
    std::vector<uint8_t> lastInputs;     // the inputs of the last simulated frame
    std::vector<RollbackEvent> events;
    int32_t stores = 0, restores = 0, releases = 0, dumps = 0, diffs = 0, runs = 0;
    int32_t liveBlocks = 0;

    bool StoreState(uint8_t** state, int32_t* stateSize, uint8_t** instances,
                    int32_t* instancesSize) override {
        ++stores;
        if (clockDependent) ++clock;
        const int32_t values[3] = {frames, sum, static_cast<int32_t>(clock)};
        *state = AllocBlock(sizeof values);
        std::memcpy(*state, values, sizeof values);
        *stateSize = sizeof values;
        *instances = AllocBlock(4);
        std::memset(*instances, 0, 4);
        *instancesSize = 4;
        return true;
    }
    bool RestoreState(const uint8_t* state, int32_t stateSize, const uint8_t*, int32_t) override {
        ++restores;
        int32_t values[3] = {};
        if (stateSize != sizeof values) return false;
        std::memcpy(values, state, sizeof values);
        frames = values[0];
        sum = values[1];
        // The clock is read, never restored: that is what makes such a game diverge.
        return true;
    }
    bool PackState(const uint8_t*, int32_t, uint8_t**, int32_t*) override { return false; }
    bool UnpackState(const uint8_t*, int32_t, uint8_t**, int32_t*) override { return false; }
    bool DumpState(const char*, const uint8_t*, int32_t) override {
        ++dumps;
        return false;
    }
    bool DiffStates(const uint8_t*, int32_t, const uint8_t*, int32_t) override {
        ++diffs;
        return true;
    }
    uint8_t* AllocBlock(int32_t size) override {
        ++liveBlocks;
        return new uint8_t[static_cast<size_t>(size)];
    }
    void ReleaseBlock(uint8_t* block) override {
        ++releases;
        --liveBlocks;
        delete[] block;
    }
    // One frame: the inputs of all players, the game advanced, the frame finished.
    bool RunFrame() override {
        ++runs;
        lastInputs.assign(static_cast<size_t>(inputBytes), 0);
        int32_t flags = 0;
        if (session->ReadFrameInputs(lastInputs.data(), inputBytes, &flags) != ROLLBACK_OK) return false;
        ++frames;
        sum += lastInputs.empty() ? 0 : lastInputs[0];
        session->FinishFrame();
        return true;
    }
    bool HandleEvent(const RollbackEvent& event) override {
        events.push_back(event);
        return true;
    }
    bool PlayersReady() override { return true; }
};
