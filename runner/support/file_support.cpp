#include "support/file_support.h"

#include <cstring>
#include <mutex>

#include "code/value.h"
#include "host/filesystem.h"
#include "host/system.h"
#include "support/wide_text.h"

namespace {

// Written once at start-up; the lock only keeps a late TempDir_Init from racing a reader.
std::mutex g_TempDirLock;
std::string g_TempDir;

}  // namespace

static bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// The index of the last separator in text, or npos.
static size_t LastSeparator(const std::string& text) {
    return text.find_last_of("/\\");
}

bool Path_IsFile(const char* path) {
    return Host_IsRegularFile(path);
}

bool Directory_Exists(const char* path) {
    return Host_IsDirectory(path);
}

bool Directory_Create(const char* path) {
    return Host_MakeDirectory(path);
}

// Creates path (no trailing separator) and its missing parents, depth first.
static bool CreatePathFrom(const std::string& path, int depthLeft) {
    if (path.empty() || Host_IsDirectory(path.c_str())) return !path.empty();
    if (depthLeft == 0) return false;
    const std::string parent = Path_GetDirectoryPart(path.c_str(), false);
    if (!parent.empty() && !CreatePathFrom(parent, depthLeft - 1)) return false;
    Host_MakeDirectory(path.c_str());
    // Another process may have made it meanwhile: what counts is that it exists now.
    return Host_IsDirectory(path.c_str());
}

bool Directory_CreatePath(const char* path) {
    if (path == nullptr || path[0] == '\0') return false;
    std::string copy = path;
    while (copy.size() > 1 && IsSeparator(copy.back())) copy.pop_back();
    // A path of separators only is the root, which always exists.
    if (copy.size() == 1 && IsSeparator(copy[0])) return Host_IsDirectory("/");
    return CreatePathFrom(copy, 4096);
}

bool Directory_Delete(const char* path) {
    return Host_DeleteDirectoryTree(path);
}

int File_Rename(const char* oldPath, const char* newPath) {
    return Host_Rename(oldPath, newPath);
}

std::string Directory_GetCurrent() {
    const std::optional<std::string> current = Host_CurrentDirectory();
    return current ? Text_FromSystem(current->c_str()) : std::string();
}

void TempDir_Init() {
    std::string found = "/tmp";
    for (const char* name : {"TMPDIR", "TEMP", "TMP", "temp", "tmp"}) {
        const std::optional<std::string> value = Host_GetEnv(name);
        if (value && !value->empty()) {
            found = Text_FromSystem(value->c_str());
            break;
        }
    }
    std::lock_guard<std::mutex> guard(g_TempDirLock);
    g_TempDir = found;
}

std::string TempDir_Get() {
    std::lock_guard<std::mutex> guard(g_TempDirLock);
    return g_TempDir;
}

std::string Path_GetDirectoryPart(const char* path, bool withSeparator) {
    if (path == nullptr) return std::string();
    const std::string text = path;
    const size_t separator = LastSeparator(text);
    if (separator == std::string::npos) return std::string();
    return text.substr(0, withSeparator ? separator + 1 : separator);
}

std::string Path_GetDrive(const char* path) {
    // As the C library's path splitter reads it: any one character followed by ':'.
    if (path == nullptr || path[0] == '\0' || path[1] != ':') return std::string();
    return std::string(path, 2);
}

std::string Path_GetFileName(const char* path) {
    if (path == nullptr) return std::string();
    const std::string text = path;
    const size_t separator = LastSeparator(text);
    return separator == std::string::npos ? text : text.substr(separator + 1);
}

std::string Path_GetExtension(const char* name) {
    const std::string fileName = Path_GetFileName(name);
    const size_t dot = fileName.rfind('.');
    return dot == std::string::npos ? std::string() : fileName.substr(dot);
}

void Value_SetDirectoryString(RValue* value, const char* path) {
    std::string directory = path != nullptr ? path : "";
    if (!directory.empty() && !IsSeparator(directory.back())) directory.push_back('/');
    Value_SetString(value, directory.c_str());
}

std::optional<std::string> Runner_ChooseGameFile(std::string* unavailable) {
    const std::optional<std::string> chosen = Host_ChooseExistingFile(nullptr, unavailable);
    // The dialog promises an existing file; a path that is none is no answer.
    if (!chosen || !Host_IsRegularFile(chosen->c_str())) return std::nullopt;
    return Text_FromSystem(chosen->c_str());
}
