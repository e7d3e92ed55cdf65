// Gamepad slots: what the gamepad built-ins read. Each slot holds its buttons (0..1),
// axes (-1..1) and hats (bit masks 1 up, 2 right, 4 down, 8 left) with the previous step's
// values, its GUID and mapping, threshold, dead zone, vibration and description. Slots 0..3
// stand for Xbox-style pads with a fixed layout; slots from 4 on for other controllers,
// whose raw inputs a controller mapping (io/gamepad_mapping.h) turns into the standard
// layout. Back ends (a host joystick back end, a scripted one in tests) fill the slots
// once per live input step through Gamepad_ApplyRawDevice or Gamepad_ApplyFixedDevice.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/gamepad_mapping.h"

// Flag bits of an input code handed to a slot's queries.
constexpr int32_t GAMEPAD_CODE_OTHER_KIND = 0x1000;  // an axis for a button query, a button for an axis query
constexpr int32_t GAMEPAD_CODE_NEGATIVE = 0x2000;    // the negative half of that axis
constexpr int32_t GAMEPAD_CODE_INVERTED = 0x8000;    // axis queries: the value negated
// The first of the built-ins' standard-layout constants (face button 1).
constexpr int32_t GAMEPAD_CONSTANT_BASE = 0x8000;
// Slots 0..3 have the fixed Xbox-style layout.
constexpr int32_t kGamepadFixedSlots = 4;

class CGamepad {
public:
    CGamepad(int32_t buttons, int32_t axes, int32_t hats = 0);

    // Posts "gamepad discovered" or "gamepad lost" when the flag changes; a slot that is (or
    // stays) disconnected has every value zeroed.
    void SetConnected(bool connected);
    bool Connected() const { return connected_; }
    // Posts "gamepad discovered" again when connected (game restart).
    void RepostDiscovered() const;

    // New values: the current ones become the previous ones (missing values read 0).
    void Update(const std::vector<float>& buttons, const std::vector<float>& axes);
    void UpdateWithHats(const std::vector<float>& buttons, const std::vector<float>& axes,
                        const std::vector<uint32_t>& hats);
    // New counts, values kept where they still exist.
    void Resize(int32_t buttons, int32_t axes);
    void ResizeWithHats(int32_t buttons, int32_t axes, int32_t hats);
    int32_t ButtonCount() const { return static_cast<int32_t>(buttons_.size()); }
    int32_t AxisCount() const { return static_cast<int32_t>(axes_.size()); }
    int32_t HatCount() const { return static_cast<int32_t>(hats_.size()); }
    uint32_t HatValue(int32_t hat) const;

    // The GUID's text and the database mapping for it ("No gamepad mapping found for GUID"
    // on the debug console when there is none). An owned mapping is dropped.
    void SetGUID(const uint8_t (&guid)[16]);
    // The GUID text, empty when none was set.
    const std::string& GetGUID() const { return guid_; }
    // gamepad_test_mapping: a mapping parsed for this slot alone; false (and no mapping)
    // when the text has none.
    bool SetMappingText(const std::string& text);
    void ClearMapping();
    const GamepadMapping* Mapping() const { return mapping_; }
    // The mapping as text, empty without one.
    std::string GetMappingText() const;

    void SetDescription(const std::string& text);  // kept to 512 bytes
    const std::string& Description() const { return description_; }
    // Each strength clamped to 0..1.
    void SetVibration(float left, float right);
    float VibrationLeft() const { return vibrationLeft_; }
    float VibrationRight() const { return vibrationRight_; }

    float threshold = 0.5f;  // a button counts as down from this value
    float deadZone = 0.0f;   // axis values inside it read 0

    // The queries on an input code (see the GAMEPAD_CODE_ flags).
    bool ButtonDown(int32_t code) const;
    bool ButtonPressed(int32_t code) const;
    bool ButtonReleased(int32_t code) const;
    float ButtonValue(int32_t code) const;
    float AxisValue(int32_t code) const;

    // The slot's index in the table (-1 when it is not in it).
    int32_t index = -1;

private:
    float Counted(int32_t code, bool previous) const;

    bool connected_ = false;
    std::vector<float> buttons_, previousButtons_, axes_, previousAxes_;
    std::vector<uint32_t> hats_, previousHats_;
    std::string guid_;
    const GamepadMapping* mapping_ = nullptr;
    std::unique_ptr<GamepadMapping> ownedMapping_;
    std::string description_;
    float vibrationLeft_ = 0;
    float vibrationRight_ = 0;
};

// ---- The slot table ---------------------------------------------------------------------
// Makes the table n slots long: slots 0..3 with 16 buttons and 4 axes, the others empty
// until a device takes them (all disconnected).
void Gamepad_SetCount(int32_t n);
int32_t Gamepad_Count();
// The slot, null outside the table.
CGamepad* Gamepad_Slot(int32_t index);
// Deletes every slot.
void Gamepad_Shutdown();
// Where connection events go: null posts the asynchronous System Event (the normal path).
using GamepadEventPoster = void (*)(const char* type, int32_t padIndex);
void Gamepad_SetEventPosterForTest(GamepadEventPoster poster);

// The standard-layout constant (0x8001..0x8014) as the slot's own button or axis code;
// codes below 0x8000 pass unchanged.
int32_t Gamepad_MapButton(int32_t slot, int32_t constant);
int32_t Gamepad_MapAxis(int32_t slot, int32_t constant);

// One raw device as a back end sees it.
struct GamepadRawDevice {
    std::vector<float> buttons;
    std::vector<float> axes;  // -1..1
    std::vector<uint32_t> hats;
};
// A step's raw values into a mapped or unmapped slot, which then counts as connected: with
// a mapping 17 standard buttons and 4 standard axes, then the raw inputs the mapping does
// not use; without one the raw values as they are.
void Gamepad_ApplyRawDevice(CGamepad& pad, const GamepadRawDevice& raw);
// A step's values of an Xbox-style device into a fixed slot (0..3), which then counts as
// connected: its mapping gives the standard inputs, laid out as the fixed slots keep them
// (buttons: d-pad up, down, left, right, start, back, stick presses, shoulders, triggers as
// a byte over 256, A, B, X, Y; axes: the sticks, vertical ones up-positive).
void Gamepad_ApplyFixedDevice(CGamepad& pad, const GamepadMapping& mapping, const GamepadRawDevice& raw);
