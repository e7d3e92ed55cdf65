// The runner's own controller mappings, loaded first into the database: common pads as the
// Linux joystick drivers report them (GUIDs in the form the host's joystick layer gives).
#pragma once

extern const char* const kGamepadMappingTable;
