// Explanations of why a native library did not load, for the log line that reports it:
// the file is missing, a directory, empty, not a shared object, or built for another
// machine than this runner.
#pragma once

#include <cstdint>
#include <string>

// The explanation for the library at path; empty when nothing wrong can be seen in the file.
std::string DLL_DiagnoseLoadFailure(const char* path);
// The name of an ELF machine number ("x64/AMD64", "ARM64" ...), "Unknown" for others.
const char* DLL_MachineTypeName(uint32_t machine);
