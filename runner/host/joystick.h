// Raw game controllers: what a joystick back end reports per step. The SDL back end reads
// devices through SDL's joystick API only (raw buttons, axes and hats with the device's
// GUID); turning them into a standard layout is the runner's own mapping code. The scripted
// back end stands in for devices in tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One attached device's state.
struct HostJoystickState {
    int32_t id = 0;  // stays the same while the device stays attached
    uint8_t guid[16] = {};
    std::string name;
    std::vector<float> buttons;  // 0 or 1
    std::vector<float> axes;     // -1..1, the device's own directions (vertical: down positive)
    std::vector<uint32_t> hats;  // 1 up, 2 right, 4 down, 8 left
    // An Xbox-style controller: the kind the runner keeps in its four fixed slots.
    bool xboxStyle = false;
};

class HostJoystickBackend {
public:
    virtual ~HostJoystickBackend() = default;
    // The devices attached now, each with its state.
    virtual void Poll(std::vector<HostJoystickState>& devices) = 0;
    // Sets the two motors' strengths (0..1) of an attached device; unknown ids are ignored.
    virtual void Rumble(int32_t id, float low, float high) = 0;
};

// Every controller mapping SDL itself knows on this system (its own list, and what SDL
// read from its environment), one database row per line: "GUID,name,items," with
// "platform:Linux," added where SDL leaves the platform out. "" when SDL's game controller
// subsystem cannot start. SDL only lends the rows: the runner maps the devices itself.
std::string HostJoystick_SdlMappings();

// SDL's joystick back end; null when SDL's joystick subsystem cannot start.
std::unique_ptr<HostJoystickBackend> HostJoystick_OpenSdl();

// Devices as a test scripts them.
class HostScriptedPads : public HostJoystickBackend {
public:
    // Attaches a device, or replaces the state of the attached one with the same id.
    void Set(const HostJoystickState& state);
    void Unplug(int32_t id);
    void Poll(std::vector<HostJoystickState>& devices) override;
    void Rumble(int32_t id, float low, float high) override;
    // The last strengths sent to a device (0, 0 when none were).
    float RumbleLow(int32_t id) const;
    float RumbleHigh(int32_t id) const;

private:
    struct Rumbled {
        int32_t id;
        float low, high;
    };
    std::vector<HostJoystickState> devices_;
    std::vector<Rumbled> rumbles_;
};
