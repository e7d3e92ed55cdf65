// Facts about the machine and the process environment.
#pragma once

#include <optional>
#include <string>

// Number of processors the process may run on (at least 1).
int Host_ProcessorCount();
// Value of an environment variable, or nothing when it is not set.
std::optional<std::string> Host_GetEnv(const char* name);
// The process id.
int Host_ProcessId();
// Full path of the running executable, or nothing when the system cannot say.
std::optional<std::string> Host_ExecutablePath();
// True when a desktop could show windows to someone: a display is named and SDL's video
// driver is not "offscreen" or "dummy". Dialogs and the browser are never started without.
bool Host_HasDesktop();
