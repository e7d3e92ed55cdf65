/*
 * Supplies joystick states to the runner from two backends. The SDL one opens devices as they
 * appear, drops them when they go and reads their raw buttons, axes and hats on each Poll; the
 * scripted one returns the states it was given and records rumble strengths for later reading.
 * Both know a device by its id, not by its place in a list. Apart from them,
 * HostJoystick_SdlMappings turns SDL's controller mappings into text rows, using an SDL subsystem
 * it starts and stops itself.
 */
#include "host/joystick.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace {

// Maps SDL's -32768 to exactly -1.0 and 32767 to just under 1.0.
constexpr float kAxisScale = 1.0f / 32768.0f;
// How long one rumble request lasts; the runner sends the strengths every step.
constexpr Uint32 kRumbleMs = 100;

// Owns the open handles and the joystick subsystem, which HostJoystick_OpenSdl must have started
// before making one of these.
class SdlJoysticks : public HostJoystickBackend {
public:
    // The handles are closed while the subsystem still runs; quitting it first would leave them
    // invalid.
    ~SdlJoysticks() override {
        for (auto& [id, joystick] : open_) SDL_JoystickClose(joystick);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    void Poll(std::vector<HostJoystickState>& devices) override {
        // Refreshes SDL's view of all open devices, so the reads below do not depend on an event
        // loop running.
        SDL_JoystickUpdate();
        OpenNew();
        devices.clear();
        for (auto it = open_.begin(); it != open_.end();) {
            // A device that has gone is left out of this very poll. Its xbox_ entry is erased
            // before the open_ one, since the key is read through the iterator, and erase returns
            // the next position to go on from.
            if (!SDL_JoystickGetAttached(it->second)) {
                SDL_JoystickClose(it->second);
                xbox_.erase(it->first);
                it = open_.erase(it);
                continue;
            }
            devices.push_back(Read(it->first, it->second));
            ++it;
        }
    }

    void Rumble(int32_t id, float low, float high) override {
        const auto found = open_.find(id);
        // An id that is unknown or already unplugged is ignored. Each request runs out after
        // kRumbleMs, so the motors stop by themselves when the calls stop.
        if (found == open_.end()) return;
        SDL_JoystickRumble(found->second, Strength(low), Strength(high), kRumbleMs);
    }

private:
    static Uint16 Strength(float value) {
        // Clamps before the cast, because converting a float outside the Uint16 range is
        // undefined. A value of 0.5 gives 32767 and 2.0 gives 65535.
        return static_cast<Uint16>(std::clamp(value, 0.0f, 1.0f) * 65535.0f);
    }

    void OpenNew() {
        const int count = SDL_NumJoysticks();
        for (int i = 0; i < count; ++i) {
            // The index i shifts as devices come and go, while the instance id stays with a device
            // as long as it is plugged in, so the id is the key. It is negative when the index is
            // no longer valid.
            const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
            if (id < 0 || open_.count(id) != 0) continue;
            // A device that fails to open is not recorded, so the next Poll tries it again.
            if (SDL_Joystick* joystick = SDL_JoystickOpen(i)) {
                open_[id] = joystick;
                // Only SDL's classification of the device is used, never its mapping.
                const SDL_GameControllerType type = SDL_GameControllerTypeForIndex(i);
                if (type == SDL_CONTROLLER_TYPE_XBOX360 || type == SDL_CONTROLLER_TYPE_XBOXONE)
                    xbox_.insert(id);
            }
        }
    }

    HostJoystickState Read(int32_t id, SDL_Joystick* joystick) const {
        HostJoystickState state;
        state.id = id;
        state.xboxStyle = xbox_.count(id) != 0;
        const SDL_JoystickGUID guid = SDL_JoystickGetGUID(joystick);
        std::memcpy(state.guid, guid.data, sizeof state.guid);
        // Bytes 2 and 3 hold a checksum of the device's name that mapping files leave 0.
        state.guid[2] = state.guid[3] = 0;
        const char* name = SDL_JoystickName(joystick);
        // SDL returns null for a device without a name, and a std::string must not be assigned
        // from null.
        state.name = name != nullptr ? name : "";
        // The SDL counts are negative on an error; the max turns that into an empty list.
        for (int b = 0; b < std::max(SDL_JoystickNumButtons(joystick), 0); ++b)
            state.buttons.push_back(SDL_JoystickGetButton(joystick, b) != 0 ? 1.0f : 0.0f);
        for (int a = 0; a < std::max(SDL_JoystickNumAxes(joystick), 0); ++a)
            state.axes.push_back(std::max(SDL_JoystickGetAxis(joystick, a) * kAxisScale, -1.0f));
        // SDL's hat bits are the runner's: 1 up, 2 right, 4 down, 8 left.
        for (int h = 0; h < std::max(SDL_JoystickNumHats(joystick), 0); ++h)
            state.hats.push_back(SDL_JoystickGetHat(joystick, h) & 0x0Fu);
        return state;
    }

    // Keyed by instance id. The map's order makes Poll list the devices by rising id.
    std::map<int32_t, SDL_Joystick*> open_;
    std::set<int32_t> xbox_;  // ids of the Xbox-style devices among them
};

}  // namespace

// One of SDL's mapping texts as a database row: one line, ending in ",", with a platform.
static std::string SdlMappingRow(const char* text) {
    // The trailing comma is put on first because the platform field is joined straight to it:
    // "id,name,a:b0" becomes "id,name,a:b0,platform:Linux,". A row that already names a platform
    // keeps it.
    std::string row = text;
    std::erase_if(row, [](char c) { return c == '\r' || c == '\n'; });
    if (row.empty()) return row;
    if (row.back() != ',') row.push_back(',');
    if (row.find(",platform:") == std::string::npos) row += "platform:Linux,";
    return row;
}

std::string HostJoystick_SdlMappings() {
    // SDL counts the starts of a subsystem, so this start and the quit at the end balance out and
    // joysticks opened elsewhere keep working.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return "";
    std::string rows;
    const int count = SDL_GameControllerNumMappings();
    for (int i = 0; i < count; ++i) {
        char* text = SDL_GameControllerMappingForIndex(i);
        if (text == nullptr) continue;
        const std::string row = SdlMappingRow(text);
        // The text belongs to the caller and is freed once the row holds its own copy.
        SDL_free(text);
        if (!row.empty()) rows += row + "\n";
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    return rows;
}

std::unique_ptr<HostJoystickBackend> HostJoystick_OpenSdl() {
    // The runner reads raw devices only: SDL's own controller mapping stays out of it.
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return nullptr;
    // From here the object has the duty to quit the subsystem, which its destructor does.
    return std::make_unique<SdlJoysticks>();
}

// Replaces the whole state of a device with the same id, or adds it as a new one, so each id
// occurs once in devices_.
void HostScriptedPads::Set(const HostJoystickState& state) {
    for (HostJoystickState& device : devices_) {
        if (device.id != state.id) continue;
        device = state;
        return;
    }
    devices_.push_back(state);
}

void HostScriptedPads::Unplug(int32_t id) {
    // Removes only the device; the strengths recorded for its id can still be read afterwards.
    std::erase_if(devices_, [id](const HostJoystickState& d) { return d.id == id; });
}

void HostScriptedPads::Poll(std::vector<HostJoystickState>& devices) {
    devices = devices_;
}

// Keeps just the latest strengths for each id, exactly as given and without clamping. Like the SDL
// backend, it ignores an id that is not plugged in.
void HostScriptedPads::Rumble(int32_t id, float low, float high) {
    if (std::none_of(devices_.begin(), devices_.end(),
                     [id](const HostJoystickState& d) { return d.id == id; }))
        return;
    for (Rumbled& r : rumbles_) {
        if (r.id != id) continue;
        r.low = low;
        r.high = high;
        return;
    }
    rumbles_.push_back(Rumbled{id, low, high});
}

float HostScriptedPads::RumbleLow(int32_t id) const {
    for (const Rumbled& r : rumbles_)
        if (r.id == id) return r.low;
    // An id that has never been rumbled reads the same as one set to 0.
    return 0;
}

float HostScriptedPads::RumbleHigh(int32_t id) const {
    for (const Rumbled& r : rumbles_)
        if (r.id == id) return r.high;
    return 0;
}
