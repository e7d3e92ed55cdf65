#include "function/function_file_support.h"

#include <vector>

#include "code/argument_check.h"
#include "code/value.h"
#include "support/file_access.h"
#include "support/load_save.h"

// Room for any path the resolvers give (they refuse longer ones rather than cut them).
constexpr size_t PATH_BUFFER_BYTES = 4096;

const char* FileArg_Text(int argc, const RValue* args, int i) {
    if (args == nullptr || i >= argc) return nullptr;
    return Arg_GetString(args, i);
}

std::string FilePath_Save(const char* name) {
    if (name == nullptr || name[0] == '\0') return {};
    std::vector<char> path(PATH_BUFFER_BYTES);
    if (LoadSave_SavePath(path.data(), path.size(), name) != 0) return {};
    return path.data();
}

std::string FilePath_Bundle(const char* name) {
    if (name == nullptr) return {};
    std::vector<char> path(PATH_BUFFER_BYTES);
    if (LoadSave_BundlePath(path.data(), path.size(), name) != 0) return {};
    return path.data();
}

std::string FilePath_Existing(const char* name) {
    if (name == nullptr) return {};
    if (LoadSave_SaveFileExists(name)) return FilePath_Save(name);
    if (LoadSave_FileExists(name)) return FilePath_Bundle(name);
    return {};
}

// A folder text ending with '/' as its full form without the '/' (the root "/" stays);
// empty for an empty text.
static std::string FolderRoot(const char* folder) {
    if (folder == nullptr || folder[0] == '\0') return {};
    return FileAccess_FullPath(folder);
}

// The part of full below base (full lies under base); empty for base itself.
static std::string RestAfter(const std::string& full, const std::string& base) {
    if (full.size() <= base.size()) return {};
    return full.substr(base == "/" ? 1 : base.size() + 1);
}

FileRootedPath FilePath_Rooted(const std::string& fullPath) {
    FileRootedPath rooted{"/", RestAfter(fullPath, "/"), false};
    const std::string saveRoot = FolderRoot(Game_GetSaveDirectory());
    const std::string gameRoot = FolderRoot(Game_GetDirectory());
    size_t best = 0;
    if (!saveRoot.empty() && FileAccess_IsUnder(fullPath, saveRoot)) {
        rooted = {saveRoot, RestAfter(fullPath, saveRoot), true};
        best = saveRoot.size();
    }
    if (!gameRoot.empty() && gameRoot.size() > best && FileAccess_IsUnder(fullPath, gameRoot))
        rooted = {gameRoot, RestAfter(fullPath, gameRoot), false};
    return rooted;
}

void FileResult_SetReal(RValue* result, double value) {
    Value_SetReal(result, value);
    result->flags = 0;
}

void FileResult_SetText(RValue* result, const std::string& text) {
    Value_SetString(result, text.c_str());
}
