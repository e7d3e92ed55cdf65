// A save area and a bundle in memory behind the INI storage hooks, shared by the tests of
// the INI file and of the ini_* built-ins.
#pragma once

#include <map>
#include <string>

#include "base/ini_file.h"

namespace initest {

inline std::map<std::string, std::string> g_Save;
inline std::map<std::string, std::string> g_Bundle;
inline int g_Writes = 0;           // writes asked for, failed ones included
inline bool g_WriteFails = false;  // every write fails while set

// Reads name from the save area, else from the bundle.
inline bool ReadFile(const std::string& name, std::string* text) {
    for (const auto* area : {&g_Save, &g_Bundle}) {
        const auto found = area->find(name);
        if (found != area->end()) {
            *text = found->second;
            return true;
        }
    }
    return false;
}

// Writes name into the save area (unless writes fail).
inline bool WriteFile(const std::string& name, const std::string& text) {
    ++g_Writes;
    if (g_WriteFails) return false;
    g_Save[name] = text;
    return true;
}

// Empties both areas, clears the counts and installs the memory storage.
inline void InstallMemoryStorage() {
    g_Save.clear();
    g_Bundle.clear();
    g_Writes = 0;
    g_WriteFails = false;
    IniFile_SetStorage({ReadFile, WriteFile});
}

}  // namespace initest
