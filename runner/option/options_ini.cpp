#include "option/options_ini.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/ini_file.h"
#include "extension/dll_function.h"
#include "platform/timing.h"
#include "run/command_line.h"

static IniOptions g_IniOptions;
static PreGraphicsCall g_PreGraphicsCall = Extension_PreGraphicsInit;

const IniOptions& IniOptions_Get() {
    return g_IniOptions;
}

void IniOptions_Reset() {
    g_IniOptions = IniOptions{};
}

void IniOptions_SetPreGraphicsCall(PreGraphicsCall call) {
    g_PreGraphicsCall = call != nullptr ? call : Extension_PreGraphicsInit;
}

int32_t IniOptions_ParseSwitch(const char* text) {
    if (text == nullptr) return 0;
    if (std::strcmp(text, "True") == 0) return 1;
    if (std::strcmp(text, "False") == 0) return 0;
    const long long value = std::strtoll(text, nullptr, 10);
    return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

// The switch value of section's key; false when the key is missing.
static bool ReadSwitch(const CIniFile& ini, const char* section, const char* key, int32_t* out) {
    const IniKey* found = ini.FindValue(section, key);
    if (found == nullptr) return false;
    *out = IniOptions_ParseSwitch(found->value.c_str());
    return true;
}

// Sets *flag from the key when the key is present (missing keys leave it unchanged).
static void ReadFlag(const CIniFile& ini, const char* key, bool* flag) {
    int32_t value = 0;
    if (ReadSwitch(ini, "DEFAULT", key, &value)) *flag = value != 0;
}

// Every section naming a pre-graphics library gets its call, with its argument or "".
static void RunPreGraphicsCalls(const CIniFile& ini) {
    for (const IniSection* s = ini.Sections(); s != nullptr; s = s->next.get()) {
        const IniKey* file = ini.FindValue(s->name, "PreGraphicsInitFile");
        // Only the first section of a name is searched; later ones of that name are shadowed.
        if (file == nullptr || ini.FindSection(s->name) != s) continue;
        const IniKey* arg = ini.FindValue(s->name, "PreGraphicsInitArg");
        g_PreGraphicsCall(file->value.c_str(), "PreGraphicsInitialisation",
                          arg != nullptr ? arg->value.c_str() : "");
    }
}

// The [Windows] keys, each only when its command-line switch was not given.
static void ReadWindowsSection(const CIniFile& ini) {
    CommandLineOptions& options = g_CommandLineOptions;
    int32_t value = 0;
    if (!options.vertexBufferChoiceMade && ReadSwitch(ini, "Windows", "VertexBufferMethod", &value)) {
        if (value == 0) {
            options.vertexBufferFirst = true;
            options.vertexBufferSecond = false;
        } else if (value == 1) {
            options.vertexBufferFirst = false;
            options.vertexBufferSecond = false;
        } else if (value == 2) {
            options.vertexBufferFirst = false;
            options.vertexBufferSecond = true;
        }
    }
    if (!options.manualVsync && ReadSwitch(ini, "Windows", "AlternateSyncMethod", &value)) {
        options.manualVsync = value != 0;
    }
    if (!options.sleepMarginGiven && ReadSwitch(ini, "Windows", "SleepMargin", &value)) {
        Timing_SetSleepMargin(std::max(value, 0));
    }
}

void GameFile_ParsePreGraphicsOptions(const CIniFile& ini) {
    RunPreGraphicsCalls(ini);
    ReadWindowsSection(ini);
}

void GameFile_ParseOptions(const CIniFile& ini) {
    GameFile_ParsePreGraphicsOptions(ini);
    ReadFlag(ini, "OrientLandscape", &g_IniOptions.orientLandscape);
    ReadFlag(ini, "OrientLandscapeFlipped", &g_IniOptions.orientLandscapeFlipped);
    ReadFlag(ini, "OrientPortrait", &g_IniOptions.orientPortrait);
    ReadFlag(ini, "OrientPortraitFlipped", &g_IniOptions.orientPortraitFlipped);
    int32_t value = 0;
    if (ReadSwitch(ini, "DEFAULT", "Debug", &value) && value != 0) {
        g_IniOptions.debugMode = true;
        // Debug mode: the audio debug level 2 (keeping "-audiodebug"'s bit) and the physics
        // library's assertion handler.
        g_CommandLineOptions.audioDebugLevel = 2 | (g_CommandLineOptions.audioDebugLevel & 0x10);
        g_CommandLineOptions.physicsAssertHandler = true;
    }
    if (ReadSwitch(ini, "DEFAULT", "Trace", &value) && value != 0) {
        g_IniOptions.trace = true;
        g_CommandLineOptions.bytecodeTrace = true;
    }
}

void GameFile_ParseOptionsText(const std::string& text) {
    CIniFile ini;
    ini.FromString(text);
    GameFile_ParseOptions(ini);
}
