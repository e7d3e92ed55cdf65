// The two legacy joysticks: Mouse events 16..19 and 21..28 (joystick 1) and 31..34 and
// 36..43 (joystick 2) in every step while a direction or button holds. They read the first
// two mapped gamepad slots (4 and 5), so "-nodirectinput", which starts no gamepad back end,
// leaves them silent.
#include "io/gamepad.h"
#include "io/input_state.h"
#include "object/event_lists.h"
#include "object/event_dispatch.h"

namespace {

constexpr int32_t kLegacyJoysticks = 2;
constexpr int32_t kLegacyButtons = 8;
constexpr int32_t kSubtypeBase[kLegacyJoysticks] = {16, 31};  // Left; Right, Up, Down follow
constexpr int32_t kButtonOffset = 5;                          // Button 1 is base + 5
// A legacy axis runs 0..65535; these thresholds tell a direction from the centre.
constexpr float kAxisLow = 20000.0f;
constexpr float kAxisHigh = 44000.0f;
constexpr float kAxisHalfRange = 32767.5f;

enum class Probe { Pending, Done };

int32_t g_eventObjects = -1;  // objects with a joystick event; -1 until the first poll
Probe g_probe = Probe::Pending;
uint32_t g_present = 0;  // bit 0 joystick 1, bit 1 joystick 2

bool IsJoystickSubtype(int32_t subtype) {
    for (int32_t base : kSubtypeBase)
        if (subtype >= base && subtype <= base + kButtonOffset + kLegacyButtons - 1 && subtype != base + 4)
            return true;
    return false;
}

int32_t CountEventObjects() {
    int32_t count = 0;
    for (int32_t subtype = kSubtypeBase[0]; subtype <= kSubtypeBase[1] + kButtonOffset + kLegacyButtons; ++subtype)
        if (IsJoystickSubtype(subtype)) count += EventLists_Count(EVENT_TYPE_MOUSE, subtype);
    return count;
}

const CGamepad* LegacyPad(int32_t joystick) {
    const CGamepad* pad = Gamepad_Slot(kGamepadFixedSlots + joystick);
    return pad != nullptr && pad->Connected() ? pad : nullptr;
}

float LegacyAxis(const CGamepad& pad, int32_t axis) {
    return (pad.AxisValue(axis) + 1.0f) * kAxisHalfRange;
}

void PollOne(const CGamepad& pad, int32_t base) {
    const float x = LegacyAxis(pad, 0);
    const float y = LegacyAxis(pad, 1);
    if (x < kAxisLow) IO_PerformMouseEvent(base);
    if (x > kAxisHigh) IO_PerformMouseEvent(base + 1);
    if (y < kAxisLow) IO_PerformMouseEvent(base + 2);
    if (y > kAxisHigh) IO_PerformMouseEvent(base + 3);
    for (int32_t button = 0; button < kLegacyButtons; ++button)
        if (pad.ButtonDown(button)) IO_PerformMouseEvent(base + kButtonOffset + button);
}

void ProbeNow() {
    g_present = 0;
    for (int32_t joystick = 0; joystick < kLegacyJoysticks; ++joystick)
        if (LegacyPad(joystick) != nullptr) g_present |= 1u << joystick;
    g_probe = Probe::Done;
}

}  // namespace

void Joystick_Poll() {
    if (g_eventObjects < 0) g_eventObjects = CountEventObjects();
    if (g_eventObjects == 0) return;
    if (g_probe == Probe::Pending) ProbeNow();
    for (int32_t joystick = 0; joystick < kLegacyJoysticks; ++joystick) {
        if ((g_present & (1u << joystick)) == 0) continue;
        // A device that left since the probe reads as centred with nothing pressed.
        if (const CGamepad* pad = LegacyPad(joystick)) PollOne(*pad, kSubtypeBase[joystick]);
    }
}

void Joystick_Probe() {
    // The device notice comes from the window's message pump, before the tick's input update
    // gives a new device its slot: the next poll re-tests.
    g_probe = Probe::Pending;
}

void Joystick_ResetForRun() {
    g_eventObjects = -1;
    g_probe = Probe::Pending;
    g_present = 0;
}
