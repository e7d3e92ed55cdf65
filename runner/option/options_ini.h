// "options.ini" beside the data file: pre-graphics extension calls, the [Windows] switches
// and the [DEFAULT] debug, trace and orientation keys. Read while the data file is being
// located, after the command line, so a command-line switch wins over its key.
#pragma once

#include <cstdint>
#include <string>

class CIniFile;

// What the options file set that nothing else in the runner holds yet.
struct IniOptions {
    // The four orientation switches (they change nothing on this platform).
    bool orientLandscape = true;
    bool orientLandscapeFlipped = true;
    bool orientPortrait = true;
    bool orientPortraitFlipped = true;
    bool debugMode = false;  // [DEFAULT] Debug non-zero
    bool trace = false;      // [DEFAULT] Trace non-zero
};

// The values as the options file left them.
const IniOptions& IniOptions_Get();
// Back to the defaults (tests; a fresh process).
void IniOptions_Reset();

// The pre-graphics keys of every section, then [Windows] VertexBufferMethod,
// AlternateSyncMethod and SleepMargin (each skipped when its command-line switch was given).
void GameFile_ParsePreGraphicsOptions(const CIniFile& ini);
// Applies the whole file: GameFile_ParsePreGraphicsOptions, then the [DEFAULT] keys.
void GameFile_ParseOptions(const CIniFile& ini);

// Parses text as "options.ini" and applies it (the loader reads the file's bytes).
void GameFile_ParseOptionsText(const std::string& text);

// "True" gives 1, "False" 0 (exact), any other text its decimal value.
int32_t IniOptions_ParseSwitch(const char* text);

// The pre-graphics extension call (library, "PreGraphicsInitialisation", argument). The
// default goes to the extension loader; tests replace it.
using PreGraphicsCall = void (*)(const char* library, const char* function, const char* argument);
void IniOptions_SetPreGraphicsCall(PreGraphicsCall call);
