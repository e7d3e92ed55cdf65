// The object and room asset built-ins: object_exists ... object_event_add over the object
// table, and room_exists ... room_instance_clear over the stored rooms. Main thread only.
#pragma once

#include "function/function_registry.h"

// The handler of one of these built-ins by name, or null for any other name.
BuiltinHandler ObjectRoomFunctions_Handler(const char* name);
