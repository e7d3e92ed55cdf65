/*
 * Keeps the table of gamepad slots and answers button and axis queries from it. Once per step a
 * device's raw inputs go through Gamepad_ApplyFixedDevice or Gamepad_ApplyRawDevice, which lay
 * them out, store them with Update and then mark the slot connected. Update keeps the step before,
 * and pressed and released are found by comparing the two. Scripts' layout constants are first
 * turned into slot codes by Gamepad_MapButton and Gamepad_MapAxis, whose tables must agree with
 * the order in which the values were stored.
 */
#include "io/gamepad.h"

#include <algorithm>
#include <cmath>

#include "code/console.h"
#include "networking/async_event.h"
#include "support/ds_map.h"

namespace {

constexpr int32_t kSystemEvent = 75;
constexpr size_t kDescriptionMax = 512;

// Owns the slots. Pointers handed out by Gamepad_Slot stay good until Gamepad_SetCount or
// Gamepad_Shutdown clears the table.
std::vector<std::unique_ptr<CGamepad>> g_slots;
GamepadEventPoster g_poster = nullptr;

void PostConnection(const char* type, int32_t padIndex) {
    // A poster that has been set takes the event instead of the asynchronous queue, so no map is
    // created for it.
    if (g_poster != nullptr) {
        g_poster(type, padIndex);
        return;
    }
    // Two entries follow the count, each a key, a number and a text; the pad index goes in as a
    // number with a null text.
    const int32_t map =
        CreateDsMap(2, "event_type", 0.0, type, "pad_index", static_cast<double>(padIndex), nullptr);
    AsyncEvent_Post(map, kSystemEvent);
}

// An index outside the values reads 0, so queries for inputs a device lacks need no check of their
// own.
float At(const std::vector<float>& values, int32_t index) {
    return index >= 0 && index < static_cast<int32_t>(values.size()) ? values[static_cast<size_t>(index)]
                                                                     : 0.0f;
}

// Copies values into a vector of the same length as into, missing values 0.
template <class T>
void Fill(std::vector<T>& into, const std::vector<T>& from) {
    // Values beyond the length of into are dropped, so a slot has to be resized before Update when
    // a device brings more inputs.
    for (size_t i = 0; i < into.size(); ++i) into[i] = i < from.size() ? from[i] : T{};
}

// Buttons and axes of the Xbox-style slots for the constants 0x8001..0x8014.
constexpr int32_t kFixedButtons[16] = {12, 13, 14, 15, 8, 9, 10, 11, 5, 4, 6, 7, 0, 1, 2, 3};
// The vertical axes are stored negated by Gamepad_ApplyFixedDevice, and the inverted flag undoes
// this on reading: a mapped value of 1 is stored as -1 and AxisValue returns 1.
constexpr int32_t kFixedAxes[4] = {0, 1 | GAMEPAD_CODE_INVERTED, 2, 3 | GAMEPAD_CODE_INVERTED};

// A mapped slot's standard buttons are the mapping keys a..dpright in key order, then back.
constexpr int32_t kMappedButtonsBeforeBack = GMK_DPRIGHT + 1;
// The half-axis keys are left out because looking up a whole stick axis tries its halves as well.
constexpr int32_t kMappedAxisKeys[4] = {GMK_LEFTX, GMK_LEFTY, GMK_RIGHTX, GMK_RIGHTY};

// Which raw inputs of one kind the mapping's entries use.
std::vector<bool> UsedInputs(const GamepadMapping& mapping, int32_t kind, size_t count) {
    // Entries that point past the device's inputs are skipped, so the result has exactly count
    // flags and can be indexed alongside the raw values.
    std::vector<bool> used(count, false);
    for (const GamepadMappingEntry& entry : mapping.entries)
        if (entry.kind == kind && entry.index >= 0 && static_cast<size_t>(entry.index) < count)
            used[static_cast<size_t>(entry.index)] = true;
    return used;
}

// Needs used to be as long as raw. With four raw inputs of which 0 and 2 are used, inputs 1 and 3
// are appended in that order.
template <class T>
void AppendUnused(std::vector<T>& out, const std::vector<T>& raw, const std::vector<bool>& used) {
    for (size_t i = 0; i < raw.size(); ++i)
        if (!used[i]) out.push_back(raw[i]);
}

}  // namespace

CGamepad::CGamepad(int32_t buttons, int32_t axes, int32_t hats) {
    ResizeWithHats(buttons, axes, hats);
}

void CGamepad::SetConnected(bool connected) {
    // Posted before the flag changes and before the values are cleared, so a poster that looks at
    // the slot still sees its former state.
    if (connected != connected_) PostConnection(connected ? "gamepad discovered" : "gamepad lost", index);
    connected_ = connected;
    if (connected) return;
    // Current and previous values are both cleared; with a threshold above 0, a button held at the
    // moment of loss therefore gives no release afterwards.
    std::fill(buttons_.begin(), buttons_.end(), 0.0f);
    std::fill(previousButtons_.begin(), previousButtons_.end(), 0.0f);
    std::fill(axes_.begin(), axes_.end(), 0.0f);
    std::fill(previousAxes_.begin(), previousAxes_.end(), 0.0f);
    std::fill(hats_.begin(), hats_.end(), 0u);
    std::fill(previousHats_.begin(), previousHats_.end(), 0u);
}

void CGamepad::RepostDiscovered() const {
    if (connected_) PostConnection("gamepad discovered", index);
}

void CGamepad::Update(const std::vector<float>& buttons, const std::vector<float>& axes) {
    // The current values must be saved before they are overwritten. A second update within one
    // step would make both sets equal for a held button and lose its press.
    previousButtons_ = buttons_;
    previousAxes_ = axes_;
    Fill(buttons_, buttons);
    Fill(axes_, axes);
}

void CGamepad::UpdateWithHats(const std::vector<float>& buttons, const std::vector<float>& axes,
                              const std::vector<uint32_t>& hats) {
    // Plain Update leaves the hats alone, so their previous values are saved here.
    Update(buttons, axes);
    previousHats_ = hats_;
    Fill(hats_, hats);
}

void CGamepad::Resize(int32_t buttons, int32_t axes) {
    // Negative counts become 0. Previous and current lists keep equal lengths, and added inputs
    // start at 0 in both, so a button that is down when it first appears counts as pressed.
    buttons_.resize(static_cast<size_t>(std::max(buttons, 0)));
    previousButtons_.resize(buttons_.size());
    axes_.resize(static_cast<size_t>(std::max(axes, 0)));
    previousAxes_.resize(axes_.size());
}

void CGamepad::ResizeWithHats(int32_t buttons, int32_t axes, int32_t hats) {
    Resize(buttons, axes);
    hats_.resize(static_cast<size_t>(std::max(hats, 0)));
    previousHats_.resize(hats_.size());
}

uint32_t CGamepad::HatValue(int32_t hat) const {
    return hat >= 0 && hat < HatCount() ? hats_[static_cast<size_t>(hat)] : 0u;
}

void CGamepad::SetGUID(const uint8_t (&guid)[16]) {
    // Drops a mapping parsed for this slot, so the database decides again. What the lookup returns
    // stays owned by the database and is valid until GamepadMapping_ClearDatabase.
    ownedMapping_.reset();
    guid_ = GamepadMapping_GUIDText(guid);
    mapping_ = GamepadMapping_FindByGUID(guid_);
    if (mapping_ == nullptr) DebugConsole_Printf("No gamepad mapping found for GUID %s\n", guid_.c_str());
}

bool CGamepad::SetMappingText(const std::string& text) {
    // Replaces whatever mapping was in use, even when parsing fails: both pointers are then null
    // and the slot is treated as unmapped. The GUID is kept.
    ownedMapping_ = GamepadMapping_Parse(text);
    mapping_ = ownedMapping_.get();
    return mapping_ != nullptr;
}

void CGamepad::ClearMapping() {
    ownedMapping_.reset();
    mapping_ = nullptr;
}

std::string CGamepad::GetMappingText() const {
    return mapping_ != nullptr ? GamepadMapping_ToText(*mapping_) : std::string();
}

void CGamepad::SetDescription(const std::string& text) {
    description_ = text.substr(0, kDescriptionMax);
}

void CGamepad::SetVibration(float left, float right) {
    // NaN reads as no vibration rather than passing the clamp.
    vibrationLeft_ = std::isnan(left) ? 0.0f : std::clamp(left, 0.0f, 1.0f);
    vibrationRight_ = std::isnan(right) ? 0.0f : std::clamp(right, 0.0f, 1.0f);
}

// A button's value, or for an axis code how far the axis is pushed out of the dead zone
// on the code's side (0 inside it).
float CGamepad::Counted(int32_t code, bool previous) const {
    const std::vector<float>& buttons = previous ? previousButtons_ : buttons_;
    if ((code & GAMEPAD_CODE_OTHER_KIND) == 0) return At(buttons, code);
    // Removes the flags to get the axis number: code 0x3002 is the negative half of axis 2.
    const int32_t index = code & ~(GAMEPAD_CODE_OTHER_KIND | GAMEPAD_CODE_NEGATIVE | GAMEPAD_CODE_INVERTED);
    const float v = At(previous ? previousAxes_ : axes_, index);
    // Gives a positive amount for the negative side: with a dead zone of 0.2, -0.6 counts as 0.6
    // and -0.2 as 0. The value is not rescaled as in AxisValue.
    if ((code & GAMEPAD_CODE_NEGATIVE) != 0) return v < -deadZone ? std::fabs(v) : 0.0f;
    return v > deadZone ? v : 0.0f;
}

bool CGamepad::ButtonDown(int32_t code) const {
    if (code < 0) return false;
    // Missing buttons read 0, which would count as down with a threshold of 0, so they are refused
    // here.
    if ((code & GAMEPAD_CODE_OTHER_KIND) == 0 && code >= ButtonCount()) return false;
    return Counted(code, false) >= threshold;
}

bool CGamepad::ButtonPressed(int32_t code) const {
    // True only for the step that crosses the threshold: at 0.5, going from 0.4 to 0.5 is a press,
    // and staying at 0.5 is not.
    return code >= 0 && Counted(code, false) >= threshold && Counted(code, true) < threshold;
}

bool CGamepad::ButtonReleased(int32_t code) const {
    return code >= 0 && Counted(code, false) < threshold && Counted(code, true) >= threshold;
}

float CGamepad::ButtonValue(int32_t code) const {
    return code < 0 ? 0.0f : Counted(code, false);
}

float CGamepad::AxisValue(int32_t code) const {
    if (code < 0) return 0;
    // A button read as an axis returns its stored value; neither dead zone nor inversion applies.
    if ((code & GAMEPAD_CODE_OTHER_KIND) != 0)
        return At(buttons_,
                  code & ~(GAMEPAD_CODE_OTHER_KIND | GAMEPAD_CODE_NEGATIVE | GAMEPAD_CODE_INVERTED));
    float v = At(axes_, code & ~GAMEPAD_CODE_INVERTED);
    // Rescales what lies outside the dead zone so the value grows from 0 without a jump: with 0.2,
    // an input of 0.6 gives (0.6 - 0.2) / 0.8 = 0.5 and 1 stays 1. A dead zone of 1 or more would
    // make the divisor 0 or negative, so the sign alone is returned.
    if (deadZone > 0) {
        const float sign = v < 0 ? -1.0f : 1.0f;
        if (std::fabs(v) < deadZone)
            v = 0;
        else
            v = deadZone >= 1 ? sign : sign * (std::fabs(v) - deadZone) / (1 - deadZone);
    }
    return (code & GAMEPAD_CODE_INVERTED) != 0 ? -v : v;
}

void Gamepad_SetCount(int32_t n) {
    // The old slots go without a "gamepad lost" event, along with their mappings and settings.
    g_slots.clear();
    for (int32_t i = 0; i < std::max(n, 0); ++i) {
        // The fixed sizes must match the 16 buttons and 4 axes built in Gamepad_ApplyFixedDevice,
        // which does not resize the slot.
        g_slots.push_back(i < kGamepadFixedSlots ? std::make_unique<CGamepad>(16, 4)
                                                 : std::make_unique<CGamepad>(0, 0));
        g_slots.back()->index = i;
    }
}

int32_t Gamepad_Count() {
    return static_cast<int32_t>(g_slots.size());
}

CGamepad* Gamepad_Slot(int32_t index) {
    return index >= 0 && index < Gamepad_Count() ? g_slots[static_cast<size_t>(index)].get() : nullptr;
}

void Gamepad_Shutdown() {
    g_slots.clear();
}

void Gamepad_SetEventPosterForTest(GamepadEventPoster poster) {
    g_poster = poster;
}

int32_t Gamepad_MapButton(int32_t slot, int32_t constant) {
    if (constant < GAMEPAD_CONSTANT_BASE) return constant;
    // Constant 0x8001 gives n = 0, which is button 12 in slots 0..3 and button 0 in later ones. A
    // constant outside the sixteen gives 0 in a fixed slot and comes back unchanged elsewhere.
    const int32_t n = constant - GAMEPAD_CONSTANT_BASE - 1;
    if (slot >= 0 && slot < kGamepadFixedSlots) return n >= 0 && n < 16 ? kFixedButtons[n] : 0;
    return n >= 0 && n < 16 ? n : constant;
}

int32_t Gamepad_MapAxis(int32_t slot, int32_t constant) {
    if (constant < GAMEPAD_CONSTANT_BASE) return constant;
    // The axis constants begin at 0x8011. For 0x8012, n is 1: a fixed slot returns axis 1 with the
    // inverted flag, a later slot plain axis 1.
    const int32_t n = constant - GAMEPAD_CONSTANT_BASE - 0x11;
    if (slot >= 0 && slot < kGamepadFixedSlots) return n >= 0 && n < 4 ? kFixedAxes[n] : 0;
    return n >= 0 && n < 4 ? n : constant;
}

void Gamepad_ApplyFixedDevice(CGamepad& pad, const GamepadMapping& mapping, const GamepadRawDevice& raw) {
    // Only borrows the device's arrays, so raw must not change while state is in use.
    const GamepadRawState state{raw.axes.data(),    static_cast<int32_t>(raw.axes.size()),
                                raw.buttons.data(), static_cast<int32_t>(raw.buttons.size()),
                                raw.hats.data(),    static_cast<int32_t>(raw.hats.size())};
    auto value = [&](int32_t key) { return getMappedPadValueForMappingInput(mapping, key, state); };
    // A trigger is a byte over 256 in a fixed slot.
    auto trigger = [&](int32_t key) { return std::floor(std::clamp(value(key), 0.0f, 1.0f) * 255.0f) / 256.0f; };
    // This order is what kFixedButtons indexes; changing one means changing the other. A trigger
    // at 0.5 becomes 127 / 256, about 0.496, and so stays just under the default threshold.
    const std::vector<float> buttons = {
        value(GMK_DPUP),         value(GMK_DPDOWN),        value(GMK_DPLEFT),    value(GMK_DPRIGHT),
        value(GMK_START),        value(GMK_BACK),          value(GMK_LEFTSTICK), value(GMK_RIGHTSTICK),
        value(GMK_LEFTSHOULDER), value(GMK_RIGHTSHOULDER), trigger(GMK_LEFTTRIGGER), trigger(GMK_RIGHTTRIGGER),
        value(GMK_A),            value(GMK_B),             value(GMK_X),         value(GMK_Y)};
    // Fixed slots keep their vertical axes up-positive (the codes turn them round again).
    const std::vector<float> axes = {value(GMK_LEFTX), -value(GMK_LEFTY), value(GMK_RIGHTX), -value(GMK_RIGHTY)};
    // Values go in before the slot is marked connected, so they are in place when the discovered
    // event is posted.
    pad.Update(buttons, axes);
    pad.SetConnected(true);
}

void Gamepad_ApplyRawDevice(CGamepad& pad, const GamepadRawDevice& raw) {
    const GamepadMapping* mapping = pad.Mapping();
    if (mapping == nullptr) {
        // Sized anew each step, because an unmapped slot takes its counts from whatever device is
        // feeding it.
        pad.ResizeWithHats(static_cast<int32_t>(raw.buttons.size()), static_cast<int32_t>(raw.axes.size()),
                           static_cast<int32_t>(raw.hats.size()));
        pad.UpdateWithHats(raw.buttons, raw.axes, raw.hats);
    } else {
        const GamepadRawState state{raw.axes.data(),    static_cast<int32_t>(raw.axes.size()),
                                    raw.buttons.data(), static_cast<int32_t>(raw.buttons.size()),
                                    raw.hats.data(),    static_cast<int32_t>(raw.hats.size())};
        std::vector<float> buttons;
        std::vector<float> axes;
        // The keys up to dpright become buttons 0..15 and back becomes 16, because its key number
        // lies after the axis keys.
        for (int32_t key = 0; key < kMappedButtonsBeforeBack; ++key)
            buttons.push_back(getMappedPadValueForMappingInput(*mapping, key, state));
        buttons.push_back(getMappedPadValueForMappingInput(*mapping, GMK_BACK, state));
        for (int32_t key : kMappedAxisKeys)
            axes.push_back(getMappedPadValueForMappingInput(*mapping, key, state));
        // Unused raw inputs follow the standard ones: 12 raw buttons of which the mapping uses 10
        // leave two more, numbered 17 and 18.
        AppendUnused(buttons, raw.buttons, UsedInputs(*mapping, GAMEPAD_ENTRY_BUTTON, raw.buttons.size()));
        AppendUnused(axes, raw.axes, UsedInputs(*mapping, GAMEPAD_ENTRY_AXIS, raw.axes.size()));
        // Must come before Update, which would otherwise drop the values beyond the slot's old
        // length.
        pad.Resize(static_cast<int32_t>(buttons.size()), static_cast<int32_t>(axes.size()));
        pad.Update(buttons, axes);
    }
    pad.SetConnected(true);
}
