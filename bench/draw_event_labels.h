// Names what is drawing for a DrawCostDevice: the game's Draw events (every compiled function
// whose trace name holds "_Draw_") are routed through trampolines that set the device's label
// to the event's trace name while the outermost of them runs. Draws outside any of them keep
// the label null (the runner's own: layers, tiles, sprites of instances without a Draw
// event, the application surface's copy).
//
// Main thread only; for benchmarks that look into a frame, never for timings.
#pragma once

#include <cstring>
#include <utility>

#include "draw_cost_device.h"
#include "game.h"
#include "qvl.h"

namespace bench {

namespace draw_event_labels {

constexpr int kSlots = 160;

struct Slot {
    const char* name = nullptr;
    CompiledFunction original = nullptr;
};
inline Slot g_slots[kSlots];
inline DrawCostDevice* g_device = nullptr;
inline int g_depth = 0;

template <int N>
RValue* Labelled(QVL_PARAMS) {
    if (g_depth++ == 0) g_device->SetLabel(g_slots[N].name);
    RValue* out = g_slots[N].original(self, other, result, argc, args);
    if (--g_depth == 0) g_device->SetLabel(nullptr);
    return out;
}

template <int... N>
int Install(DrawCostDevice* device, std::integer_sequence<int, N...>) {
    g_device = device;
    const CompiledFunction trampolines[] = {Labelled<N>...};
    int32_t count = 0;
    auto* table = const_cast<CompiledFunctionEntry*>(Game_GetFunctionTable(&count));
    int used = 0;
    for (int32_t i = 0; i < count && used < kSlots; ++i) {
        if (table[i].name == nullptr || table[i].function == nullptr ||
            std::strstr(table[i].name, "_Draw_") == nullptr)
            continue;
        g_slots[used] = {table[i].name, table[i].function};
        table[i].function = trampolines[used++];
    }
    return used;
}

}  // namespace draw_event_labels

// Labels the device's draws by the Draw event that makes them; the number of events routed.
inline int LabelDrawEvents(DrawCostDevice* device) {
    return draw_event_labels::Install(device, std::make_integer_sequence<int, draw_event_labels::kSlots>());
}

}  // namespace bench
