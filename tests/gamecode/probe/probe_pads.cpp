/*
 * Keeps scripted joysticks that the gamepad poll reads in place of the host's. ProbePads_Install
 * hands the poll a pointer to the devices in the one shared Pads object, and ProbePads_Set changes
 * them there.
 */
#include "probe_pads.h"

#include <algorithm>
#include <iterator>

#include "host/joystick.h"
#include "io/gamepad_mapping.h"
#include "io/gamepad_poll.h"

namespace {

// An Xbox 360 pad on USB (bus, vendor, product and version words as the mapping table's
// rows spell them).
constexpr uint8_t kPadGuid[16] = {0x03, 0, 0, 0, 0x5e, 0x04, 0, 0, 0x8e, 0x02, 0, 0, 0x14, 0x01, 0, 0};
constexpr int32_t kFixedSlots = 4;

struct Pads {
    HostScriptedPads devices;
    bool attached[kFixedSlots] = {};
};

Pads& ThePads() {
    // The gamepad poll keeps a pointer to the devices until the runner's shutdown stops it.
    static Pads pads;
    return pads;
}

}  // namespace

bool ProbePads_Install(std::string* error) {
    // Tested first, so a failed install leaves the poll unstarted.
    if (GamepadMapping_FindByGUID(GamepadMapping_GUIDText(kPadGuid)) == nullptr) {
        *error = "the gamepad mapping table does not know the scripted Xbox 360 pad";
        return false;
    }
    Gamepad_StartWithBackend(&ThePads().devices);
    return true;
}

bool ProbePads_Set(int32_t slot, const std::vector<float>& axes, const std::vector<float>& buttons,
                   const std::vector<uint32_t>& hats, std::string* error) {
    Pads& pads = ThePads();
    if (slot < 0 || slot >= kFixedSlots) {
        *error = "pad slot " + std::to_string(slot) + " is not a fixed slot (0 to 3)";
        return false;
    }
    // Slot 2 with only pad 0 attached is refused, and the message names pad 1.
    for (int32_t lower = 0; lower < slot; ++lower) {
        if (pads.attached[lower]) continue;
        *error = "pad " + std::to_string(slot) + " comes before pad " + std::to_string(lower) +
                 ": fixed slots are taken lowest first";
        return false;
    }
    // Built afresh on each call, so axes, buttons and hats replace the former ones whole; nothing
    // is merged.
    HostJoystickState state;
    state.id = slot;
    std::copy(std::begin(kPadGuid), std::end(kPadGuid), state.guid);
    state.name = "Probe pad " + std::to_string(slot);
    state.axes = axes;
    state.buttons = buttons;
    state.hats = hats;
    state.xboxStyle = true;
    pads.devices.Set(state);
    pads.attached[slot] = true;
    return true;
}
