// The trail benchmarks' side-by-side runs: the game's frames and the hand-made GL floor's
// (trail_copies_floor.h) take turns in rounds, so a load on the machine hits both alike. The
// floor replays, frame for frame, the instances' moves recorded while the game ran, so after
// every round both hold the same copies; an extra, untimed frame of each then draws into a
// cleared target and the two read-backs are hashed and compared.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "code/operators.h"
#include "function/function_value_array.h"
#include "graphics/draw_state.h"
#include "graphics_api/gr_device.h"
#include "graphics_api/vertex_builder.h"
#include "graphics_api/view.h"
#include "headless_device.h"
#include "object/instance.h"
#include "object/instance_map.h"
#include "qvl.h"
#include "sample_stats.h"
#include "thread_cpu.h"
#include "trail_copies_floor.h"

namespace bench {

// The trails the controller holds, in its order, with their instances (records marked gone
// are left out). False when an entry's fields are not the record's.
inline bool ReadFloorTrails(CInstance* controller, std::vector<FloorTrail>* trails,
                            std::vector<CInstance*>* instances) {
    Local list, entry, field, a, b, owner;
    Member_Get(controller, mv::trails_list, list);
    for (int32_t i = 0; i < Value_ArrayLength(&list.v); ++i) {
        Element_Get(list, i, entry);
        if (Value_Kind(&entry.v) != VALUE_OBJECT) continue;
        FloorTrail t;
        Member_Get(entry.v.obj, mv::color, field);
        t.colour0 = static_cast<uint32_t>(Value_AsReal(Element_Get(field, 0, a)));
        t.colour1 = static_cast<uint32_t>(Value_AsReal(Element_Get(field, 1, b)));
        Member_Get(entry.v.obj, mv::alpha, field);
        t.alpha0 = Value_AsReal(Element_Get(field, 0, a));
        t.alpha1 = Value_AsReal(Element_Get(field, 1, b));
        t.decay = Value_AsReal(Member_Get(entry.v.obj, mv::decay, field));
        t.interval = Value_AsReal(Member_Get(entry.v.obj, mv::interval, field));
        t.additive = Value_AsBool(Member_Get(entry.v.obj, mv::blend, field));
        Member_Get(entry.v.obj, mv::inst_index, owner);
        CInstance* inst = Instance_FindById(static_cast<int32_t>(Value_AsReal(&owner.v)));
        if (inst == nullptr) return false;
        trails->push_back(t);
        instances->push_back(inst);
    }
    return true;
}

// The view the device draws sprites through now.
inline FloorView CurrentView() {
    FloorView v;
    GR_D3D_GetMatrix(MATRIX_WORLD_VIEW_PROJECTION, v.matrix);
    v.depth = Draw_State().depth;
    return v;
}

// What the instances show now, for the controller's step: moved when x or y differs from its
// start-of-step value beyond the game's tolerance.
inline std::vector<TrailSource> SourcesOf(const std::vector<CInstance*>& instances) {
    std::vector<TrailSource> out;
    out.reserve(instances.size());
    for (CInstance* inst : instances) {
        const CSprite* sprite = Sprite_Get(inst->spriteIndex);
        const int32_t frames = sprite != nullptr && sprite->frameCount > 0 ? sprite->frameCount : 1;
        int64_t frame = static_cast<int64_t>(std::floor(inst->GetImageIndex())) % frames;
        if (frame < 0) frame += frames;
        const bool moved = std::fabs(inst->x - inst->xprevious) > MathEpsilon ||
                           std::fabs(inst->y - inst->yprevious) > MathEpsilon;
        out.push_back({inst->x, inst->y, moved, inst->spriteIndex, static_cast<int32_t>(frame),
                       inst->imageXScale, inst->imageYScale, inst->imageAngle, inst->imageAlpha});
    }
    return out;
}

// One timed frame: seconds of the timed region, seconds until its drawing is done (the timed
// region and the wait), and the calling thread's CPU seconds over both; a side that times its
// region in parts also gives each part's seconds, in its order (unused ones stay 0).
struct FrameTimes {
    static constexpr int kParts = 3;
    double timed = 0, waited = 0, cpu = 0;
    double parts[kParts] = {};
};

// Times the region, then the wait that follows it.
template <typename Region, typename Wait>
FrameTimes TimeFrame(Region region, Wait wait) {
    using Clock = std::chrono::steady_clock;
    const double cpu = ThreadCpuSeconds();
    const auto start = Clock::now();
    region();
    const auto end = Clock::now();
    wait();
    const auto done = Clock::now();
    return {std::chrono::duration<double>(end - start).count(),
            std::chrono::duration<double>(done - start).count(), ThreadCpuSeconds() - cpu};
}

// The game's side: a frame of its own (timed inside), the moves its controller saw at that
// frame, and its target's clear and read-back.
struct GameSide {
    std::function<FrameTimes(std::vector<TrailSource>* seen)> frame;
    std::function<void()> clear;
    std::function<std::vector<uint32_t>()> pixels;
};

struct RoundFigures {
    std::vector<FrameTimes> game, floor;
    int checks = 0, same = 0;
    // Over the check frames: the most pixels that differ, and the fewest and most the game drew.
    size_t mostDiffering = 0, fewestDrawn = SIZE_MAX, mostDrawn = 0;
    size_t gameCopies = 0, floorCopies = 0;
    int64_t foreign = 0;
    // The floor is only a floor of the game's frames when it drew what they drew.
    bool AllSame() const { return checks > 0 && same == checks; }
};

// rounds x frames of each side, the game first in every round (the floor replays its moves),
// then the check frame.
inline RoundFigures RunRounds(GameSide& game, TrailCopiesFloor& floor, int rounds, int frames,
                              const std::function<size_t()>& gameCopies) {
    RoundFigures out;
    std::deque<std::vector<TrailSource>> moves;
    auto floorFrame = [&] {
        FrameTimes t = TimeFrame(
            [&] {
                floor.Spawn(moves.front());
                floor.Draw();
            },
            [&] { floor.Sync(); });
        moves.pop_front();
        return t;
    };
    for (int r = 0; r < rounds; ++r) {
        for (int i = 0; i < frames; ++i) {
            moves.emplace_back();
            out.game.push_back(game.frame(&moves.back()));
        }
        for (int i = 0; i < frames; ++i) out.floor.push_back(floorFrame());
        floor.GiveBack();
        // The check: one more frame of each into a cleared target.
        game.clear();
        moves.emplace_back();
        game.frame(&moves.back());
        const std::vector<uint32_t> gamePixels = game.pixels();
        floor.Clear();
        floorFrame();
        const std::vector<uint32_t> floorPixels = floor.Pixels();
        floor.GiveBack();
        ++out.checks;
        if (Hash(gamePixels) == Hash(floorPixels)) ++out.same;
        size_t differ = 0;
        for (size_t i = 0; i < gamePixels.size() && i < floorPixels.size(); ++i)
            differ += gamePixels[i] != floorPixels[i] ? 1 : 0;
        out.mostDiffering = std::max(out.mostDiffering, differ);
        const auto drawn = static_cast<size_t>(
            std::count_if(gamePixels.begin(), gamePixels.end(), [](uint32_t p) { return p != 0; }));
        out.fewestDrawn = std::min(out.fewestDrawn, drawn);
        out.mostDrawn = std::max(out.mostDrawn, drawn);
    }
    out.gameCopies = gameCopies();
    out.floorCopies = floor.Copies();
    out.foreign = floor.Foreign();
    return out;
}

inline void PrintRounds(const RoundFigures& f, const char* timedAs) {
    auto median = [](const std::vector<FrameTimes>& v, double FrameTimes::*m) {
        std::vector<double> x;
        for (const FrameTimes& t : v) x.push_back(t.*m * 1e6);
        return Median(x);
    };
    const double g = median(f.game, &FrameTimes::timed), fl = median(f.floor, &FrameTimes::timed);
    const double gw = median(f.game, &FrameTimes::waited), fw = median(f.floor, &FrameTimes::waited);
    const double gc = median(f.game, &FrameTimes::cpu), fc = median(f.floor, &FrameTimes::cpu);
    std::printf("median us a frame over %zu frames each (%s):\n", f.game.size(), timedAs);
    std::printf("  timed region:      game %9.1f   floor %9.1f   game/floor %.2f\n", g, fl,
                fl > 0 ? g / fl : 0);
    std::printf("  with the wait:     game %9.1f   floor %9.1f   game/floor %.2f\n", gw, fw,
                fw > 0 ? gw / fw : 0);
    std::printf("  main-thread CPU:   game %9.1f   floor %9.1f   game/floor %.2f\n", gc, fc,
                fc > 0 ? gc / fc : 0);
    std::printf(
        "copies alive at the end: game %zu, floor %zu; pixels of the check frames the same in %d of %d\n",
        f.gameCopies, f.floorCopies, f.same, f.checks);
    std::printf("  (at most %zu pixels differ in a check frame; the game drew %zu to %zu pixels in one)\n",
                f.mostDiffering, f.fewestDrawn, f.mostDrawn);
    if (f.foreign != 0)
        std::printf("  the floor left out %lld copies of another sprite\n",
                    static_cast<long long>(f.foreign));
}

// The machine's load averages (1, 5 and 15 minutes), as the kernel reports them.
inline std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen + "\n";
}

// The device's screen texture, top row first.
inline std::vector<uint32_t> ScreenPixels(int w, int h) {
    VertexBuilder_Flush();
    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    GR_D3D_Device()->ReadPixels(GR_D3D_ScreenTexture()->handle, 0, 0, w, h, out.data());
    return out;
}

// The floor's copies grown from the moves the game's frames saw before the rounds, then the
// rounds on the game's w x h screen; copies is the game's list of copies, counted at the end.
inline RoundFigures GrowAndRunRounds(TrailCopiesFloor& floor,
                                     const std::vector<std::vector<TrailSource>>& grown,
                                     const std::function<FrameTimes(std::vector<TrailSource>*)>& gameFrame,
                                     const std::vector<CInstance*>& copies, int rounds, int frames, int w,
                                     int h) {
    for (const auto& seen : grown) {
        floor.Spawn(seen);
        floor.Draw();
    }
    floor.Sync();
    floor.GiveBack();
    GameSide game{gameFrame, [] { GR_D3D_Clear(0, 1.0f, 1); }, [w, h] { return ScreenPixels(w, h); }};
    return RunRounds(game, floor, rounds, frames, [&copies] {
        return static_cast<size_t>(std::count_if(copies.begin(), copies.end(), [](CInstance* c) {
            return (c->instanceFlags & INSTANCE_FLAG_DELETED) == 0;
        }));
    });
}

}  // namespace bench
