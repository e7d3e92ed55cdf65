// Facts about the machine and the process environment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Number of processors the process may run on (at least 1).
int Host_ProcessorCount();
// Value of an environment variable, or nothing when it is not set.
std::optional<std::string> Host_GetEnv(const char* name);
// The values of count environment variables read in one pass over the environment, each
// values[i] the text of names[i] or null when it is not set or the name is empty (as getenv
// gives them, and valid as long as getenv's would be). Cheaper than a getenv each for a
// caller that checks several variables often.
void Host_GetEnvs(const char* const* names, const char** values, int count);
// The process id.
int Host_ProcessId();
// The bytes of memory the process holds for itself alone (resident pages not shared with
// other processes), or nothing when the system cannot say.
std::optional<int64_t> Host_ProcessPrivateBytes();
// Full path of the running executable, or nothing when the system cannot say.
std::optional<std::string> Host_ExecutablePath();
// True when a desktop could show windows to someone: a display is named and SDL's video
// driver is not "offscreen" or "dummy". Dialogs and the browser are never started without.
bool Host_HasDesktop();
