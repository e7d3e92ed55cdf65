// The platform group of built-ins ("Quib.."): hashing and Base64 of texts and files, the
// operating system's and the display's answers, the pause event that follows the window's
// deactivation, and the calls of cloud, analytics, power and orientation services that this
// platform does not have (they check their arguments and do nothing). URL opening is in
// function_url.h, the names of other platforms in function_platform_names.h.
#pragma once

#include <cstdint>

// Adds the group's real handlers to the built-in table.
void Platform_Register();

// The pause event: the window procedure asks for it when the window loses the activation;
// Run_UpdatePauseEvent (once a tick, after the input update) makes it active for exactly
// the next tick, and os_is_paused reads it.
void PauseEvent_Request();
void Run_UpdatePauseEvent();
bool PauseEvent_IsActive();
// Hooks the pause event into the window procedure and the tick's input update (after
// whatever input update is installed); both flags cleared.
void PauseEvent_Install();

// The DPI os built-ins answer: the display's, or 96 when the display cannot say.
float Display_GetDpiX();
float Display_GetDpiY();
// The index of a new ds_map describing the graphics adapter and device (os_get_info's
// first entries), built under "DsMutex".
int32_t OS_CreateInfoMap();
