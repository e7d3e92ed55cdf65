#include "io/gamepad_poll.h"

#include <algorithm>
#include <map>
#include <vector>

#include "io/gamepad.h"
#include "io/gamepad_mapping.h"

namespace {

struct GamepadPoll {
    std::unique_ptr<HostJoystickBackend> owned;
    HostJoystickBackend* backend = nullptr;
    std::map<int32_t, int32_t> slotOfDevice;  // device id -> slot
    std::vector<int32_t> freeSlots;           // mapped slots; the top is the back
    std::vector<bool> fixedTaken = std::vector<bool>(kGamepadFixedSlots, false);
};

bool IsFixed(int32_t slot) {
    return slot >= 0 && slot < kGamepadFixedSlots;
}

// The mapping that gives an Xbox-style device its standard inputs, or null.
const GamepadMapping* FixedMapping(const HostJoystickState& device) {
    return device.xboxStyle ? GamepadMapping_FindByGUID(GamepadMapping_GUIDText(device.guid)) : nullptr;
}

GamepadPoll g_poll;

void Release(int32_t deviceId, int32_t slot) {
    if (CGamepad* pad = Gamepad_Slot(slot)) {
        pad->SetConnected(false);
        pad->SetDescription("");
    }
    if (IsFixed(slot)) {
        g_poll.fixedTaken[static_cast<size_t>(slot)] = false;
    } else {
        g_poll.freeSlots.push_back(slot);
    }
    g_poll.slotOfDevice.erase(deviceId);
}

// The lowest free fixed slot for an Xbox-style device the mapping database knows, -1
// when it is not one or all four are taken.
int32_t AssignFixed(const HostJoystickState& device) {
    if (FixedMapping(device) == nullptr) return -1;
    for (int32_t slot = 0; slot < kGamepadFixedSlots; ++slot) {
        if (g_poll.fixedTaken[static_cast<size_t>(slot)]) continue;
        g_poll.fixedTaken[static_cast<size_t>(slot)] = true;
        g_poll.slotOfDevice[device.id] = slot;
        Gamepad_Slot(slot)->SetDescription("XInput STANDARD GAMEPAD");
        return slot;
    }
    return -1;
}

// A slot for a new device: a fixed one for an Xbox-style pad, else (or when the four are
// taken) a mapped one; -1 when all are taken.
int32_t Assign(const HostJoystickState& device) {
    const int32_t fixed = AssignFixed(device);
    if (fixed >= 0) return fixed;
    if (g_poll.freeSlots.empty()) return -1;
    const int32_t slot = g_poll.freeSlots.back();
    g_poll.freeSlots.pop_back();
    g_poll.slotOfDevice[device.id] = slot;
    CGamepad& pad = *Gamepad_Slot(slot);
    pad.SetGUID(device.guid);
    pad.SetDescription(pad.Mapping() != nullptr ? pad.Mapping()->name : device.name);
    return slot;
}

bool Attached(const std::vector<HostJoystickState>& devices, int32_t id) {
    return std::any_of(devices.begin(), devices.end(),
                       [id](const HostJoystickState& d) { return d.id == id; });
}

}  // namespace

void Gamepad_StartWithBackend(HostJoystickBackend* backend) {
    g_poll.backend = backend;
    g_poll.slotOfDevice.clear();
    g_poll.freeSlots.clear();
    g_poll.fixedTaken.assign(kGamepadFixedSlots, false);
    const int32_t mapped = backend != nullptr ? kGamepadMappedSlots : 0;
    Gamepad_SetCount(kGamepadFixedSlots + mapped);
    // Slot 4 on top, then 5, and so on.
    for (int32_t i = mapped - 1; i >= 0; --i) g_poll.freeSlots.push_back(kGamepadFixedSlots + i);
}

void Gamepad_Start(std::unique_ptr<HostJoystickBackend> backend) {
    g_poll.owned = std::move(backend);
    Gamepad_StartWithBackend(g_poll.owned.get());
}

void Gamepad_Update() {
    if (g_poll.backend == nullptr) return;
    std::vector<HostJoystickState> devices;
    g_poll.backend->Poll(devices);
    for (const auto& [id, slot] : std::map<int32_t, int32_t>(g_poll.slotOfDevice))
        if (!Attached(devices, id)) Release(id, slot);
    for (const HostJoystickState& device : devices) {
        const auto known = g_poll.slotOfDevice.find(device.id);
        const int32_t slot = known != g_poll.slotOfDevice.end() ? known->second : Assign(device);
        CGamepad* pad = Gamepad_Slot(slot);
        if (pad == nullptr) continue;
        const GamepadRawDevice raw{device.buttons, device.axes, device.hats};
        const GamepadMapping* fixed = IsFixed(slot) ? FixedMapping(device) : nullptr;
        if (fixed != nullptr) {
            Gamepad_ApplyFixedDevice(*pad, *fixed, raw);
        } else if (IsFixed(slot)) {
            pad->SetConnected(false);  // its mapping left the database
        } else {
            Gamepad_ApplyRawDevice(*pad, raw);
        }
        g_poll.backend->Rumble(device.id, pad->VibrationLeft(), pad->VibrationRight());
    }
}

void Gamepad_PostDiscovered() {
    for (int32_t i = 0; i < Gamepad_Count(); ++i) Gamepad_Slot(i)->RepostDiscovered();
}

void Gamepad_Stop() {
    Gamepad_Shutdown();
    g_poll = GamepadPoll{};
}
