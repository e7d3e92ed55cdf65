// The camera and view built-ins: creating, destroying and applying cameras, reading and
// writing their view rectangle, follow settings, scripts and matrices, and the current
// room's eight views (forwarded to the view_* built-in array variables).
//
// Main thread only.
#pragma once

// Registers the 47 built-ins (at start-up, before the data file is read).
void Camera_Register();
