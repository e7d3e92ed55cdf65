// Process environment and run-time switches.
#pragma once

#include <optional>
#include <string>

// Value of an environment variable as UTF-8, or nothing when it is not set.
std::optional<std::string> GetEnvUTF8(const char* name);

// Release mode: the built-in variants that validate their arguments (on at start)
// or the fast ones. The built-in registry installs the hook that swaps handlers.
using ValidationSwapFunction = void (*)(bool validating);
void Runtime_SetValidationMode(bool validating);
bool Runtime_IsValidating();
void Runtime_SetValidationSwapHook(ValidationSwapFunction hook);
