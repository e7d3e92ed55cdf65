#include "function/function_gamepad.h"

#include <string>

#include "code/argument_check.h"
#include "code/console.h"
#include "code/script_error.h"
#include "code/value.h"
#include "function/function_registry.h"
#include "host/joystick.h"
#include "io/gamepad.h"
#include "io/gamepad_mapping_table.h"
#include "platform/environment.h"
#include "support/load_save.h"

namespace {

#define GAMEPAD_ARGS RValue *result, QBObjectBase *, QBObjectBase *, int argc, RValue *args

// The slot of the first argument, null when it is missing or out of range.
CGamepad* PadOf(int argc, RValue* args) {
    return argc >= 1 ? Gamepad_Slot(Arg_GetInt32(args, 0)) : nullptr;
}

// The second argument as the slot's button or axis code.
int32_t ButtonCode(int argc, RValue* args) {
    return argc >= 2 ? Gamepad_MapButton(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1)) : -1;
}
int32_t AxisCode(int argc, RValue* args) {
    return argc >= 2 ? Gamepad_MapAxis(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1)) : -1;
}

void IsSupported(GAMEPAD_ARGS) {
    (void)argc, (void)args;
    Value_SetReal(result, Gamepad_Count() > kGamepadFixedSlots ? 1.0 : 0.0);
}
void DeviceCount(GAMEPAD_ARGS) {
    (void)argc, (void)args;
    Value_SetReal(result, Gamepad_Count());
}
void IsConnected(GAMEPAD_ARGS) {
    const CGamepad* pad = PadOf(argc, args);
    Value_SetReal(result, pad != nullptr && pad->Connected() ? 1.0 : 0.0);
}
void Description(GAMEPAD_ARGS) {
    const CGamepad* pad = PadOf(argc, args);
    Value_SetString(result, pad != nullptr ? pad->Description().c_str() : "");
}
// The threshold or the dead zone: read (0 out of range) and set (0..1, else the error).
template <float CGamepad::*Field>
void GetSetting(GAMEPAD_ARGS) {
    const CGamepad* pad = PadOf(argc, args);
    Value_SetReal(result, pad != nullptr ? pad->*Field : 0.0);
}
template <float CGamepad::*Field>
void SetSetting(GAMEPAD_ARGS) {
    (void)result;
    CGamepad* pad = PadOf(argc, args);
    if (pad == nullptr || argc < 2) return;
    const float value = Arg_GetFloat(args, 1);
    if (!(value >= 0.0f && value <= 1.0f))
        Runtime_Error(Field == &CGamepad::threshold ? "Button threshold is outside the accepted range"
                                                    : "Axis dead zone is outside the accepted range");
    pad->*Field = value;
}

template <int32_t (CGamepad::*Count)() const>
void CountWhileConnected(GAMEPAD_ARGS) {
    const CGamepad* pad = PadOf(argc, args);
    Value_SetReal(result, pad != nullptr && pad->Connected() ? (pad->*Count)() : 0);
}

template <bool (CGamepad::*Check)(int32_t) const>
void ButtonCheck(GAMEPAD_ARGS) {
    const CGamepad* pad = PadOf(argc, args);
    Value_SetReal(result, pad != nullptr && (pad->*Check)(ButtonCode(argc, args)) ? 1.0 : 0.0);
}
void ButtonValue(GAMEPAD_ARGS) {
    const CGamepad* pad = PadOf(argc, args);
    Value_SetReal(result, pad != nullptr ? pad->ButtonValue(ButtonCode(argc, args)) : 0.0);
}
void AxisValue(GAMEPAD_ARGS) {
    const CGamepad* pad = PadOf(argc, args);
    Value_SetReal(result, pad != nullptr ? pad->AxisValue(AxisCode(argc, args)) : 0.0);
}
void HatValue(GAMEPAD_ARGS) {
    const CGamepad* pad = PadOf(argc, args);
    Value_SetReal(result, pad != nullptr && argc >= 2 ? pad->HatValue(Arg_GetInt32(args, 1)) : 0);
}
void RemoveMapping(GAMEPAD_ARGS) {
    (void)result;
    if (CGamepad* pad = PadOf(argc, args)) pad->ClearMapping();
}
void TestMapping(GAMEPAD_ARGS) {
    (void)result;
    CGamepad* pad = PadOf(argc, args);
    if (pad != nullptr && argc >= 2) pad->SetMappingText(Arg_GetString(args, 1));
}
void GetMapping(GAMEPAD_ARGS) {
    const CGamepad* pad = PadOf(argc, args);
    if (pad == nullptr) return Value_SetString(result, "device index out of range");
    Value_SetString(result, pad->Mapping() != nullptr ? pad->GetMappingText().c_str() : "no mapping");
}
void GetGuid(GAMEPAD_ARGS) {
    const CGamepad* pad = PadOf(argc, args);
    if (pad == nullptr) return Value_SetString(result, "device index out of range");
    Value_SetString(result, pad->GetGUID().empty() ? "none" : pad->GetGUID().c_str());
}
void SetVibration(GAMEPAD_ARGS) {
    (void)result;
    CGamepad* pad = PadOf(argc, args);
    if (pad != nullptr && argc >= 3) pad->SetVibration(Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}
void AddMappingFromString(GAMEPAD_ARGS) {
    (void)result;
    if (argc < 1) return;
    const char* text = Arg_GetString(args, 0);
    if (!GamepadMapping_AddFromString(text))
        OutputConsole_Printf("Unable to parse mapping string - %s\n", text);
}
// A whole file of mappings from the save area, else the bundle; -1 when there is neither.
int32_t AddMappingFile(const char* name) {
    int32_t size = 0;
    LoadSaveBlock block = LoadSave_ReadSaveFile(name, &size);
    if (block == nullptr) block = LoadSave_ReadBundleFile(name, &size);
    if (block == nullptr) return -1;
    return GamepadMapping_ParseDatabase(std::string_view(block.get(), static_cast<size_t>(size)));
}
void AddMappingFromFile(GAMEPAD_ARGS) {
    const int32_t added = argc >= 1 ? AddMappingFile(Arg_GetString(args, 0)) : -1;
    Value_SetReal(result, added < 0 ? 0 : added);
}
void HardwareMappings(GAMEPAD_ARGS) {
    (void)argc, (void)args;
    Value_SetString(result, GamepadMapping_DatabaseText().c_str());
}
void SetColour(GAMEPAD_ARGS) {
    (void)result, (void)argc, (void)args;
}
// The slots made here have no options: setting and getting one always fails.
void SetOption(GAMEPAD_ARGS) {
    const char* name = argc >= 2 ? Arg_GetString(args, 1) : "";
    OutputConsole_Printf("Failed to set option '%s' for gamepad %d.\n", name,
                         argc >= 1 ? Arg_GetInt32(args, 0) : -1);
    Value_SetReal(result, 0.0);
}
void GetOption(GAMEPAD_ARGS) {
    const char* name = argc >= 2 ? Arg_GetString(args, 1) : "";
    OutputConsole_Printf("Could not get option '%s' for gamepad %d.\n", name,
                         argc >= 1 ? Arg_GetInt32(args, 0) : -1);
    Value_SetUndefined(result);
}

constexpr BuiltinRow kGamepadRows[] = {
    {"gamepad_is_supported", IsSupported, 0},
    {"gamepad_get_device_count", DeviceCount, 0},
    {"gamepad_is_connected", IsConnected, 1},
    {"gamepad_get_description", Description, 1},
    {"gamepad_get_button_threshold", GetSetting<&CGamepad::threshold>, 1},
    {"gamepad_set_button_threshold", SetSetting<&CGamepad::threshold>, 2},
    {"gamepad_get_axis_deadzone", GetSetting<&CGamepad::deadZone>, 1},
    {"gamepad_set_axis_deadzone", SetSetting<&CGamepad::deadZone>, 2},
    {"gamepad_button_count", CountWhileConnected<&CGamepad::ButtonCount>, 1},
    {"gamepad_button_check", ButtonCheck<&CGamepad::ButtonDown>, 2},
    {"gamepad_button_check_pressed", ButtonCheck<&CGamepad::ButtonPressed>, 2},
    {"gamepad_button_check_released", ButtonCheck<&CGamepad::ButtonReleased>, 2},
    {"gamepad_button_value", ButtonValue, 2},
    {"gamepad_axis_count", CountWhileConnected<&CGamepad::AxisCount>, 1},
    {"gamepad_axis_value", AxisValue, 2},
    {"gamepad_hat_count", CountWhileConnected<&CGamepad::HatCount>, 1},
    {"gamepad_hat_value", HatValue, 2},
    {"gamepad_remove_mapping", RemoveMapping, 1},
    {"gamepad_test_mapping", TestMapping, 2},
    {"gamepad_get_mapping", GetMapping, 1},
    {"gamepad_get_guid", GetGuid, 1},
    {"gamepad_set_vibration", SetVibration, 3},
    {"gamepad_add_hardware_mapping_from_string", AddMappingFromString, 1},
    {"gamepad_add_hardware_mapping_from_file", AddMappingFromFile, 1},
    {"gamepad_get_hardware_mappings", HardwareMappings, 0},
    {"gamepad_set_color", SetColour, 2},
    {"gamepad_set_colour", SetColour, 2},
    {"gamepad_set_option", SetOption, 3},
    {"gamepad_get_option", GetOption, 2},
};

// The rows of the file named by an environment variable, when it names one that reads.
void AddMappingFileNamedBy(const char* variable) {
    const std::optional<std::string> file = GetEnvUTF8(variable);
    if (!file.has_value() || file->empty()) return;
    int32_t size = 0;
    if (LoadSaveBlock block = LoadSave_ReadWholeFile(file->c_str(), &size))
        GamepadMapping_ParseDatabase(std::string_view(block.get(), static_cast<size_t>(size)));
}

// The runner's own rows and every mapping SDL knows.
void LoadBuiltinRows() {
    GamepadMapping_ParseDatabase(kGamepadMappingTable);
    GamepadMapping_ParseDatabase(HostJoystick_SdlMappings());
}

// Whether the environment names mappings of its own (SDL's list then holds them too).
bool EnvironmentNamesMappings() {
    for (const char* name :
         {"SDL_GAMECONTROLLERCONFIG", "SDL_GAMECONTROLLERCONFIG_FILE", "RUNNER_GAMECONTROLLERDB"})
        if (GetEnvUTF8(name).has_value()) return true;
    return false;
}

// Later sources hide earlier rows for the same device: the runner's own rows, every mapping
// SDL knows, the rows in the environment as SDL's own programs read them (every line of
// SDL_GAMECONTROLLERCONFIG, then the file SDL_GAMECONTROLLERCONFIG_FILE names), the
// runner's file variable, and last the game's own "gamecontrollerdb.txt" (save area, else
// beside the game). The sources that do not depend on the game are read into an empty
// database only: every load of a data file registers the built-ins again, and the database
// keeps its rows (connected pads point at them), so reading them again would only pile up
// copies of thousands of rows. Without mappings named by the environment, the built-in
// rows wait for the database's first use (a pad seen, a mapping asked for): reading SDL's
// starts its controller subsystem, milliseconds of every start-up that most runs never
// need. The environment is read now either way, as it stands at registration.
void LoadDatabase() {
    if (GamepadMapping_DatabaseEmpty()) {
        if (!EnvironmentNamesMappings()) {
            GamepadMapping_DeferRows(LoadBuiltinRows);
        } else {
            LoadBuiltinRows();
            if (const std::optional<std::string> rows = GetEnvUTF8("SDL_GAMECONTROLLERCONFIG"))
                GamepadMapping_ParseDatabase(*rows);
            AddMappingFileNamedBy("SDL_GAMECONTROLLERCONFIG_FILE");
            AddMappingFileNamedBy("RUNNER_GAMECONTROLLERDB");
        }
    }
    AddMappingFile("gamecontrollerdb.txt");
}

}  // namespace

void Gamepad_Register() {
    Function_AddRows(kGamepadRows);
    LoadDatabase();
}
