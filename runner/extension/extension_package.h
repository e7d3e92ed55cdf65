// Extension packages: the groups of files (native libraries, or script files whose
// functions the compiled game already holds) that the data file's EXTN chunk lists, with
// the script-callable functions each file declares and the package's named options.
// The package array lives from data loading to the end of the run. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CExtensionPackage;

// Argument and result types are kept for this many arguments.
constexpr int32_t EXTENSION_MAX_ARGUMENTS = 16;
// Type code of a text argument or result; every other code is a number.
constexpr int32_t EXTENSION_TYPE_TEXT = 1;
// The type code new functions start with (a number).
constexpr int32_t EXTENSION_TYPE_NUMBER = 2;
// The id text of the reserved package, which is never bound.
constexpr const char EXTENSION_RESERVED_PACKAGE[] = "QuibGames";

// One script-callable function of an extension file.
struct CExtensionFunction {
    std::string name;          // as scripts call it
    std::string externalName;  // the library export
    int32_t kind = 0;
    int32_t id = 0;  // global across packages
    int32_t argumentCount = 0;
    int32_t argumentTypes[EXTENSION_MAX_ARGUMENTS] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    int32_t resultType = EXTENSION_TYPE_NUMBER;
    CExtensionPackage* package = nullptr;  // set by Extension_Load
};

// A named option of a package; its value is Base64 text.
struct CExtensionOption {
    // Kinds of option values.
    enum Kind : int32_t { KIND_BOOL = 0, KIND_NUMBER = 1, KIND_TEXT = 2 };
    std::string name;
    std::string value;
    int32_t kind = KIND_BOOL;
};

// One file of a package. Absent texts are empty.
struct CExtensionFile {
    std::string fileName;
    int32_t kind = 0;  // kept, not used
    std::string initFunction;
    std::string finalFunction;
    std::vector<std::unique_ptr<CExtensionFunction>> functions;
};

class CExtensionPackage {
public:
    // The first function called name in any of the package's files, else null.
    CExtensionFunction* FindFunction(const char* name) const;
    // The option called exactly name, else null.
    const CExtensionOption* FindOption(const char* name) const;
    int32_t GetFileCount() const { return static_cast<int32_t>(files.size()); }
    // File index, or null outside the list.
    CExtensionFile* GetFile(int32_t index) const;

    std::string idText;     // "temp%d" until the EXTN entry gives one
    std::string name;       // what extension_* built-ins look packages up by
    std::string thirdText;  // kept for the runner interface's record accessor
    std::vector<std::unique_ptr<CExtensionFile>> files;
    std::vector<CExtensionOption> options;
};

// Number of package slots (empty slots included).
int32_t Extension_GetPackageCount();
// The package in slot index, or null for an empty slot or an index outside the array.
CExtensionPackage* Extension_GetPackage(int32_t index);
// Replaces the package array (the EXTN reader, and tests).
void Extension_SetPackages(std::vector<std::unique_ptr<CExtensionPackage>> packages);
// Empties the package array.
void Extension_ClearPackages();
// The index of the first package called name, else -1 (a null or empty name finds none).
int32_t Extension_FindByName(const char* name);
// The id of the first function called name in any package, else -1.
int32_t Extension_FindFunctionId(const char* name);
