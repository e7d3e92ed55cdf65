// The getters and setters of the global group, shared between the files that define them
// and the registrar that orders them.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <span>

#include "variable/builtin_variable.h"

// One variable of the global group: its name, getter and setter (null: read-only).
struct GlobalVariableDef {
    const char* name;
    BuiltinGetter getter;
    BuiltinSetter setter;
};

// The room, transition, instance, view and background variables, in registration order,
// each list a contiguous run of the group.
std::span<const GlobalVariableDef> GlobalVariables_RoomHead();  // room .. transition_steps
std::span<const GlobalVariableDef> GlobalVariables_RoomBody();  // instance_count .. view_camera
// The mouse and keyboard variables: mouse_x .. keyboard_string.
std::span<const GlobalVariableDef> GlobalVariables_Input();
// The fixed values and the game's own variables: each run of the group in order.
std::span<const GlobalVariableDef> GlobalVariables_Relative();         // argument_relative
std::span<const GlobalVariableDef> GlobalVariables_ScriptArguments();  // argument .. argument_count
std::span<const GlobalVariableDef> GlobalVariables_Fixed();            // debug_mode .. infinity
std::span<const GlobalVariableDef> GlobalVariables_Game();             // score .. program_directory
std::span<const GlobalVariableDef> GlobalVariables_Tail();             // cursor_sprite .. audio_bus_main
// The names the platform layer adds to the group: os_type, os_version.
std::span<const GlobalVariableDef> GlobalVariables_Os();
