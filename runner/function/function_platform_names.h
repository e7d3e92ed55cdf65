// Built-in names of other platforms (consoles, phones, store app models, web pages), so
// that scripts written for them load and run here: each name answers a fixed result and
// ignores its arguments. The retired Windows 8 and Windows app-model names also print a
// notice on every call.
#pragma once

#include <cstdint>
#include <span>

// The names answered with 0, with -1, and with 0 and each notice.
std::span<const char* const> PlatformNames_Zero();
std::span<const char* const> PlatformNames_MinusOne();
std::span<const char* const> PlatformNames_Win8();
std::span<const char* const> PlatformNames_Uwp();

// Registers the 0 and -1 names (with any number of arguments).
void PlatformNames_Register();
// Registers the Windows 8 and Windows app-model names; runs right after the platform group.
void Platform_RegisterWin8();
