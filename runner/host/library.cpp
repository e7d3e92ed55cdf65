/*
 * Turns a folder and a relative name into a canonical path, then loads that path through the
 * dynamic linker. Resolving comes first because opening checks only that the path is absolute, not
 * which folder it lies in.
 */
#include "host/library.h"

#include <dlfcn.h>
#include <elf.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <memory>

#include "host/filesystem.h"
#include "host/system.h"

// realpath of path, or nothing.
static std::optional<std::string> CanonicalPath(const std::string& path) {
    // Given a null buffer, realpath allocates the result with malloc, so it must go back through
    // free.
    std::unique_ptr<char, decltype(&free)> resolved(realpath(path.c_str(), nullptr), &free);
    if (resolved == nullptr) return std::nullopt;
    return std::string(resolved.get());
}

std::optional<std::string> Host_LibraryResolveInFolder(const char* folder, const char* relativeName) {
    if (folder == nullptr || folder[0] == '\0' || relativeName == nullptr || relativeName[0] == '\0')
        return std::nullopt;
    const std::string name = Host_SystemPath(relativeName);
    // Tested after conversion, because the converted text is what gets joined to the folder.
    if (name[0] == '/') return std::nullopt;
    const std::optional<std::string> root = CanonicalPath(Host_SystemPath(folder));
    if (!root) return std::nullopt;
    const std::optional<std::string> file = CanonicalPath(*root + "/" + name);
    if (!file) return std::nullopt;
    // The file itself, links followed, must lie below the folder.
    const std::string prefix = *root == "/" ? *root : *root + "/";
    // The prefix ends in a slash so that a sibling folder does not match: with root /game,
    // /game2/a.so fails against /game/. A root of / already ends in one.
    if (file->compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    struct stat info;
    if (stat(file->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return file;
}

HostLibrary Host_LibraryOpen(const char* fullPath, std::string* error) {
    // Given a name without a slash, dlopen would search the system's library folders.
    if (fullPath == nullptr || fullPath[0] != '/') {
        if (error != nullptr) *error = "not a full path";
        return nullptr;
    }
    // Clears any older error, so the text read below belongs to this dlopen.
    dlerror();
    // RTLD_NOW makes a missing function fail here instead of at its first call; RTLD_LOCAL keeps
    // the library's symbols from resolving those of libraries loaded later.
    HostLibrary library = dlopen(fullPath, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr && error != nullptr) {
        const char* text = dlerror();
        *error = text != nullptr ? text : "unknown error";
    }
    return library;
}

HostLibrary Host_LibraryOpenBesideRunner(const char* fileName) {
    const std::optional<std::string> executable = Host_ExecutablePath();
    if (!executable) return nullptr;
    const size_t slash = executable->rfind('/');
    // A path without a slash gives an empty folder, which the resolver refuses, so the result is
    // null.
    const std::string folder = slash == std::string::npos ? "" : executable->substr(0, slash);
    const std::optional<std::string> path = Host_LibraryResolveInFolder(folder.c_str(), fileName);
    return path ? Host_LibraryOpen(path->c_str(), nullptr) : nullptr;
}

void* Host_LibrarySymbol(HostLibrary library, const char* name) {
    if (library == nullptr || name == nullptr) return nullptr;
    return dlsym(library, name);
}

void Host_LibraryClose(HostLibrary library) {
    if (library != nullptr) dlclose(library);
}

uint16_t Host_LibraryOwnMachine() {
#if defined(__x86_64__)
    return EM_X86_64;
#elif defined(__aarch64__)
    return EM_AARCH64;
#elif defined(__i386__)
    return EM_386;
#elif defined(__arm__)
    return EM_ARM;
#elif defined(__riscv)
    return EM_RISCV;
#else
    return EM_NONE;
#endif
}
