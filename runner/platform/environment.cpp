/*
 * Forwards environment lookups to the host and keeps the validation switch, relaying settings to
 * an installed hook.
 */
#include "platform/environment.h"

#include <atomic>

#include "host/system.h"
#include "platform/installed_services.h"

namespace {
std::atomic<bool> g_Validating{true};
ValidationSwapFunction g_SwapHook = nullptr;
}  // namespace

std::optional<std::string> GetEnvUTF8(const char* name) { return Host_GetEnv(name); }

void Runtime_SetValidationMode(bool validating) {
    g_Validating = validating;
    if (g_SwapHook != nullptr) g_SwapHook(validating);
}

bool Runtime_IsValidating() { return g_Validating; }

// Installing a hook does not call it; it hears only of later settings.
void Runtime_SetValidationSwapHook(ValidationSwapFunction hook) {
    InstalledServices_Note(__func__);
    g_SwapHook = hook;
}
