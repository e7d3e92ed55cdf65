#include "host/filesystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

std::string Host_SystemPath(const char* path) {
    std::string system = path != nullptr ? path : "";
    for (char& c : system)
        if (c == '\\') c = '/';
    return system;
}

// stat of the path (links followed); false when it does not exist or is no usable path.
static bool StatPath(const char* path, struct stat* info) {
    if (path == nullptr || path[0] == '\0') return false;
    return stat(Host_SystemPath(path).c_str(), info) == 0;
}

bool Host_IsRegularFile(const char* path) {
    struct stat info;
    return StatPath(path, &info) && S_ISREG(info.st_mode);
}

bool Host_IsDirectory(const char* path) {
    struct stat info;
    return StatPath(path, &info) && S_ISDIR(info.st_mode);
}

bool Host_MakeDirectory(const char* path) {
    if (path == nullptr || path[0] == '\0') return false;
    return mkdir(Host_SystemPath(path).c_str(), 0777) == 0;
}

// Adds owner read, write and search rights to the open directory when it lacks them, so its
// entries can be listed and removed (the counterpart of clearing a read-only attribute).
static void MakeDirectoryWritable(int directoryFd) {
    struct stat info;
    if (fstat(directoryFd, &info) != 0) return;
    const mode_t wanted = info.st_mode | S_IRWXU;
    if (wanted != info.st_mode) (void)fchmod(directoryFd, wanted & 07777);
}

// Empties the directory open as directoryFd (which this call closes). Entries are worked
// on relative to the open directory, so a link swapped in meanwhile cannot redirect it.
static bool EmptyDirectory(int directoryFd) {
    MakeDirectoryWritable(directoryFd);
    DIR* listing = fdopendir(directoryFd);
    if (listing == nullptr) {
        close(directoryFd);
        return false;
    }
    // Names are collected first: removing entries while reading the listing may skip some.
    std::vector<std::string> names;
    while (const dirent* entry = readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names.emplace_back(entry->d_name);
    }
    bool ok = true;
    for (const std::string& name : names) {
        struct stat info;
        if (fstatat(directoryFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = errno == ENOENT;  // gone meanwhile: nothing left to delete
            if (!ok) break;
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            const int child =
                openat(directoryFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            ok =
                child >= 0 && EmptyDirectory(child) && unlinkat(directoryFd, name.c_str(), AT_REMOVEDIR) == 0;
        } else {
            ok = unlinkat(directoryFd, name.c_str(), 0) == 0;
        }
        if (!ok) break;
    }
    closedir(listing);  // closes directoryFd too
    return ok;
}

bool Host_DeleteTree(const char* path) {
    if (path == nullptr || path[0] == '\0') return false;
    const std::string system = Host_SystemPath(path);
    const int directoryFd = open(system.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (directoryFd < 0) return false;
    if (!EmptyDirectory(directoryFd)) return false;
    return rmdir(system.c_str()) == 0;
}

int Host_Rename(const char* oldPath, const char* newPath) {
    if (oldPath == nullptr || newPath == nullptr || oldPath[0] == '\0' || newPath[0] == '\0') return -1;
    const std::string from = Host_SystemPath(oldPath);
    const std::string to = Host_SystemPath(newPath);
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // A file system without no-replace renames: check, then rename.
    struct stat info;
    if (lstat(to.c_str(), &info) == 0) return -1;
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : -1;
}

std::optional<std::string> Host_CurrentDirectory() {
    std::vector<char> buffer(256);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE || buffer.size() >= (size_t{1} << 20)) return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
}
