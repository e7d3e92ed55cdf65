#include "host/filesystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "host/dialog.h"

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

std::string Host_FileReadProblem(const char* path) {
    if (path == nullptr || path[0] == '\0') return "no such file";
    const std::string system = Host_SystemPath(path);
    struct stat info;
    if (stat(system.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return "no such file";
        return std::string("cannot be read: ") + std::strerror(errno);
    }
    if (S_ISDIR(info.st_mode)) return "a folder, not a file";
    if (!S_ISREG(info.st_mode)) return "not a regular file";
    const int fd = open(system.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::string("cannot be read: ") + std::strerror(errno);
    close(fd);
    return {};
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

// ---- Files beneath a root folder ----------------------------------------------------------

static std::atomic<bool> forceBeneathWalk{false};

void Host_ForceBeneathWalkForTest(bool force) {
    forceBeneathWalk = force;
}

// Closes a descriptor when it goes out of scope.
struct ScopedFd {
    int fd = -1;
    explicit ScopedFd(int value) : fd(value) {}
    ~ScopedFd() {
        if (fd >= 0) close(fd);
    }
    ScopedFd(const ScopedFd&) = delete;
    ScopedFd& operator=(const ScopedFd&) = delete;
    int Release() {
        const int value = fd;
        fd = -1;
        return value;
    }
};

// The parts of a relative path ('\\' read as '/'); false when it is absolute or has an
// empty, "." or ".." part (an empty text gives no parts).
static bool SplitRelative(const char* relative, std::vector<std::string>* parts) {
    parts->clear();
    const std::string path = Host_SystemPath(relative);
    if (path.empty()) return true;
    size_t start = 0;
    while (true) {
        const size_t end = path.find('/', start);
        const std::string part =
            path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..") return false;
        parts->push_back(part);
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

static std::string JoinParts(const std::vector<std::string>& parts, size_t count) {
    std::string joined;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) joined += '/';
        joined += parts[i];
    }
    return joined.empty() ? std::string(".") : joined;
}

// openat of the parts one by one, every part opened without following a link: a link
// anywhere on the way is refused (ELOOP or ENOTDIR).
static int OpenByWalk(int rootFd, const std::vector<std::string>& parts, int flags, mode_t mode) {
    if (parts.empty()) return openat(rootFd, ".", flags | O_CLOEXEC, mode);
    ScopedFd current(dup(rootFd));
    if (current.fd < 0) return -1;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const int next =
            openat(current.fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) return -1;
        close(current.fd);
        current.fd = next;
    }
    return openat(current.fd, parts.back().c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

// Opens the parts beneath the root: openat2 with RESOLVE_BENEATH (links that stay inside
// are followed), or the link-refusing walk where openat2 is missing.
static int OpenBeneath(int rootFd, const std::vector<std::string>& parts, int flags, mode_t mode) {
    if (rootFd == AT_FDCWD) {
        // The file-system root: nothing lies outside it, so links are followed as anywhere.
        std::string path = "/";
        path += JoinParts(parts, parts.size());
        return open(path.c_str(), flags | O_CLOEXEC, mode);
    }
    if (!forceBeneathWalk) {
        open_how how{};
        how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
        how.mode = (flags & O_CREAT) != 0 ? mode : 0;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        const std::string path = JoinParts(parts, parts.size());
        // EAGAIN: a rename elsewhere raced the check of a ".." inside a link; try again.
        long fd = -1;
        for (int attempt = 0; attempt < 16; ++attempt) {
            fd = syscall(SYS_openat2, rootFd, path.c_str(), &how, sizeof how);
            if (fd >= 0 || errno != EAGAIN) break;
        }
        if (fd >= 0) return static_cast<int>(fd);
        if (errno != ENOSYS && errno != EPERM) return -1;  // EPERM: a filter refused the call
    }
    return OpenByWalk(rootFd, parts, flags, mode);
}

// The name in the open directory equal to part ignoring ASCII case; empty when none.
static std::string FindNameIgnoringCase(int directoryFd, const std::string& part) {
    const int listingFd = openat(directoryFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listingFd < 0) return {};
    DIR* listing = fdopendir(listingFd);
    if (listing == nullptr) {
        close(listingFd);
        return {};
    }
    std::string found;
    while (const dirent* entry = readdir(listing)) {
        if (strcasecmp(entry->d_name, part.c_str()) == 0) {
            found = entry->d_name;
            break;
        }
    }
    closedir(listing);
    return found;
}

// Rewrites the parts to the names the folders hold, ignoring ASCII case where the name as
// spelled is missing; false when some part has no match. Folders are entered beneath the root.
static bool MatchPartsIgnoringCase(int rootFd, std::vector<std::string>* parts) {
    for (size_t i = 0; i < parts->size(); ++i) {
        std::vector<std::string> folder(parts->begin(), parts->begin() + static_cast<ptrdiff_t>(i));
        ScopedFd directory(OpenBeneath(rootFd, folder, O_RDONLY | O_DIRECTORY, 0));
        if (directory.fd < 0) return false;
        struct stat info;
        if (fstatat(directory.fd, (*parts)[i].c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) continue;
        const std::string match = FindNameIgnoringCase(directory.fd, (*parts)[i]);
        if (match.empty()) return false;
        (*parts)[i] = match;
    }
    return true;
}

// The open flags of a C mode text; false for a mode that starts with none of r, w, a.
static bool FlagsForMode(const char* mode, int* flags, std::string* streamMode) {
    if (mode == nullptr) return false;
    const bool plus = std::strchr(mode, '+') != nullptr;
    const bool binary = std::strchr(mode, 'b') != nullptr;
    switch (mode[0]) {
        case 'r':
            *flags = plus ? O_RDWR : O_RDONLY;
            break;
        case 'w':
            *flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
            break;
        case 'a':
            *flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
            break;
        default:
            return false;
    }
    if (std::strchr(mode, 'x') != nullptr && mode[0] == 'w') *flags |= O_EXCL;
    *streamMode = std::string(1, mode[0]) + (binary ? "b" : "") + (plus ? "+" : "");
    return true;
}

// Keeps the descriptor only when it is a regular file, with blocking mode restored (it was
// opened non-blocking so that a pipe could not hang the open); -1 otherwise.
static int KeepRegularFile(int fd) {
    if (fd < 0) return -1;
    ScopedFd file(fd);
    struct stat info;
    if (fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        errno = EISDIR;
        return -1;
    }
    const int statusFlags = fcntl(file.fd, F_GETFL);
    if (statusFlags < 0 || fcntl(file.fd, F_SETFL, statusFlags & ~O_NONBLOCK) != 0) return -1;
    return file.Release();
}

static FILE* StreamFor(int fd, const std::string& streamMode) {
    if (fd < 0) return nullptr;
    FILE* stream = fdopen(fd, streamMode.c_str());
    if (stream == nullptr) close(fd);
    return stream;
}

// Opens the root folder; the file-system root itself gives AT_FDCWD (paths under it are
// then opened as full paths, links followed).
static int OpenRoot(const char* root) {
    if (root == nullptr || root[0] == '\0') return -1;
    const std::string path = Host_SystemPath(root);
    if (path.find_first_not_of('/') == std::string::npos) return AT_FDCWD;
    return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Opens a regular file beneath the root (case-insensitive retry when asked); -1 on failure.
static int OpenRegularBeneath(const char* root, const char* relative, int flags, bool caseInsensitive) {
    std::vector<std::string> parts;
    if (!SplitRelative(relative, &parts) || parts.empty()) return -1;
    ScopedFd rootFd(OpenRoot(root));
    if (rootFd.fd < 0 && rootFd.fd != AT_FDCWD) return -1;
    int fd = OpenBeneath(rootFd.fd, parts, flags | O_NONBLOCK, 0666);
    if (fd < 0 && errno == ENOENT && caseInsensitive && MatchPartsIgnoringCase(rootFd.fd, &parts))
        fd = OpenBeneath(rootFd.fd, parts, flags | O_NONBLOCK, 0666);
    return KeepRegularFile(fd);
}

FILE* Host_OpenFileBeneath(const char* root, const char* relative, const char* mode, bool caseInsensitive) {
    int flags = 0;
    std::string streamMode;
    if (!FlagsForMode(mode, &flags, &streamMode)) return nullptr;
    const bool creates = (flags & O_CREAT) != 0;
    return StreamFor(OpenRegularBeneath(root, relative, flags, caseInsensitive && !creates), streamMode);
}

bool Host_IsRegularFileBeneath(const char* root, const char* relative, bool caseInsensitive) {
    const int fd = OpenRegularBeneath(root, relative, O_RDONLY, caseInsensitive);
    if (fd < 0) return false;
    close(fd);
    return true;
}

bool Host_MakeDirectoriesBeneath(const char* root, const char* relativeDirectory) {
    std::vector<std::string> parts;
    if (!SplitRelative(relativeDirectory, &parts)) return false;
    ScopedFd rootFd(OpenRoot(root));
    if (rootFd.fd < 0 && rootFd.fd != AT_FDCWD) return false;
    for (size_t i = 0; i < parts.size(); ++i) {
        std::vector<std::string> parent(parts.begin(), parts.begin() + static_cast<ptrdiff_t>(i));
        ScopedFd parentFd(OpenBeneath(rootFd.fd, parent, O_RDONLY | O_DIRECTORY, 0));
        if (parentFd.fd < 0) return false;
        if (mkdirat(parentFd.fd, parts[i].c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    // What now stands there must be a folder reachable beneath the root (not a link out).
    ScopedFd folder(OpenBeneath(rootFd.fd, parts, O_RDONLY | O_DIRECTORY, 0));
    return folder.fd >= 0;
}

// Writes all bytes; false on the first failure.
static bool WriteAll(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

static std::atomic<HostFileFaultHook> g_FaultHook{nullptr};

void Host_SetFileFaultHookForTest(HostFileFaultHook hook) {
    g_FaultHook.store(hook);
}

// Tells the test's hook (when one is set) that the step named point comes next.
static void FaultPoint(const char* point) {
    if (HostFileFaultHook hook = g_FaultHook.load()) hook(point);
}

// The temporary a write of name makes beside it: hidden, and told apart from those of other
// processes and of other threads by the process id and a counter.
static std::string TemporaryPrefix(const std::string& name) {
    // Appended piece by piece: GCC 12 at -O3 takes "." + string for an overlapping copy.
    std::string prefix(1, '.');
    prefix.append(name, 0, 200);
    prefix += '.';
    return prefix;
}

// The process id a temporary of name was written by, or 0 when entry is no such temporary.
static pid_t TemporaryWriter(const char* entry, const std::string& name) {
    const std::string prefix = TemporaryPrefix(name);
    const size_t length = std::strlen(entry);
    if (length <= prefix.size() + 4 || std::strncmp(entry, prefix.c_str(), prefix.size()) != 0 ||
        std::strcmp(entry + length - 4, ".tmp") != 0)
        return 0;
    // "<pid>.<counter>" between the prefix and ".tmp", digits only.
    const std::string middle(entry + prefix.size(), length - prefix.size() - 4);
    const size_t dot = middle.find('.');
    if (dot == 0 || dot == std::string::npos || dot + 1 == middle.size() || dot > 9) return 0;
    for (size_t i = 0; i < middle.size(); ++i)
        if (i != dot && (middle[i] < '0' || middle[i] > '9')) return 0;
    return static_cast<pid_t>(std::stol(middle.substr(0, dot)));
}

// A write killed before its rename leaves its temporary behind, and each later kill would
// add another beside the same file for good. A replacing write clears those whose writer no
// longer runs; a live process's (another copy of the game saving, a thread of this one) is
// a write in flight and is left alone.
static void RemoveStaleTemporaries(int folderFd, const std::string& name) {
    const int listingFd = dup(folderFd);
    if (listingFd < 0) return;
    DIR* listing = fdopendir(listingFd);
    if (listing == nullptr) {
        close(listingFd);
        return;
    }
    std::vector<std::string> stale;
    const pid_t self = getpid();
    while (const dirent* entry = readdir(listing)) {
        const pid_t writer = TemporaryWriter(entry->d_name, name);
        if (writer <= 0 || writer == self) continue;
        if (kill(writer, 0) != 0 && errno == ESRCH) stale.emplace_back(entry->d_name);
    }
    for (const std::string& entry : stale) (void)unlinkat(dirfd(listing), entry.c_str(), 0);
    closedir(listing);  // closes listingFd too
}

bool Host_WriteFileBeneath(const char* root, const char* relative, const void* data, size_t size) {
    std::vector<std::string> parts;
    if (!SplitRelative(relative, &parts) || parts.empty() || (data == nullptr && size > 0)) return false;
    ScopedFd rootFd(OpenRoot(root));
    if (rootFd.fd < 0 && rootFd.fd != AT_FDCWD) return false;
    const std::string name = parts.back();
    parts.pop_back();
    ScopedFd folder(OpenBeneath(rootFd.fd, parts, O_RDONLY | O_DIRECTORY, 0));
    if (folder.fd < 0) return false;
    static std::atomic<unsigned> counter{0};
    const std::string temporary =
        TemporaryPrefix(name) + std::to_string(getpid()) + "." + std::to_string(counter++) + ".tmp";
    // Only a file that replaces another is flushed: there a power cut must leave the old file
    // or the new one whole. A new name has nothing to lose, and syncing each of the many
    // files written afresh at every start (the unpacked content) cost seconds on a real disk.
    struct stat existing;
    const bool replacing = fstatat(folder.fd, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    ScopedFd file(
        openat(folder.fd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (file.fd < 0) return false;
    FaultPoint("write-data");
    const bool written = WriteAll(file.fd, data, size);
    // The bytes reach the disk before the new file takes the name: a rename is journalled
    // ahead of data still in the page cache, so a power cut could leave the name on an
    // empty file where the old one was whole.
    FaultPoint("write-sync");
    const bool synced = written && (!replacing || fsync(file.fd) == 0);
    FaultPoint("write-close");
    const bool closed = close(file.Release()) == 0;
    // The rename replaces a link at the name itself, never what it points at.
    if (synced && closed) {
        struct stat info;
        const bool isFolder =
            fstatat(folder.fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
        FaultPoint("write-rename");
        if (!isFolder && renameat(folder.fd, temporary.c_str(), folder.fd, name.c_str()) == 0) {
            if (replacing) {
                (void)fsync(folder.fd);  // the new name itself made durable
                RemoveStaleTemporaries(folder.fd, name);
            }
            return true;
        }
    }
    (void)unlinkat(folder.fd, temporary.c_str(), 0);
    return false;
}

bool Host_DeleteFileBeneath(const char* root, const char* relative) {
    std::vector<std::string> parts;
    if (!SplitRelative(relative, &parts) || parts.empty()) return false;
    ScopedFd rootFd(OpenRoot(root));
    if (rootFd.fd < 0 && rootFd.fd != AT_FDCWD) return false;
    const std::string name = parts.back();
    parts.pop_back();
    ScopedFd folder(OpenBeneath(rootFd.fd, parts, O_RDONLY | O_DIRECTORY, 0));
    if (folder.fd < 0) return false;
    struct stat info;
    if (fstatat(folder.fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(info.st_mode))
        return false;
    FaultPoint("delete");
    return unlinkat(folder.fd, name.c_str(), 0) == 0;
}

FILE* Host_OpenFile(const char* path, const char* mode) {
    int flags = 0;
    std::string streamMode;
    if (path == nullptr || path[0] == '\0' || !FlagsForMode(mode, &flags, &streamMode)) return nullptr;
    const int fd = open(Host_SystemPath(path).c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    return StreamFor(KeepRegularFile(fd), streamMode);
}

int64_t Host_StreamFileSize(FILE* stream) {
    struct stat info {};
    if (stream == nullptr || fstat(fileno(stream), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    return static_cast<int64_t>(info.st_size);
}

// Reads [begin, end) of the file open as fd into bytes + begin; returns the bytes read (fewer
// only when the file ends first), or -1 on a read error.
static int64_t ReadRange(int fd, char* bytes, size_t begin, size_t end) {
    size_t done = begin;
    // One call reads the whole range unless the system hands it out in parts (one call
    // moves at most about 2 GiB) or a signal interrupts it.
    while (done < end) {
        const ssize_t n = pread(fd, bytes + done, end - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done - begin);
}

// Below this a read is not worth a second thread: starting one costs about as much as
// copying a few hundred KB.
static constexpr size_t kBytesPerReadPiece = size_t{16} << 20;
// More threads than this gain little: the copy is bound by memory bandwidth by then.
static constexpr int kMaxReadPieces = 4;

// The cores this process may run on.
static int UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
}

int64_t Host_ReadStreamWhole(FILE* stream, void* buffer, size_t size) {
    const size_t bySize = size / kBytesPerReadPiece;
    const int pieces = bySize < 2 ? 1 : static_cast<int>(std::min<size_t>(bySize, kMaxReadPieces));
    return Host_ReadStreamInPieces(stream, buffer, size, std::min(pieces, UsableCores()));
}

int64_t Host_ReadStreamInPieces(FILE* stream, void* buffer, size_t size, int pieces) {
    if (stream == nullptr || (buffer == nullptr && size > 0)) return -1;
    const int fd = fileno(stream);
    auto* bytes = static_cast<char*>(buffer);
    constexpr size_t kPage = 4096;
    const size_t pages = (size + kPage - 1) / kPage;
    const size_t count =
        std::clamp<size_t>(pieces > 0 ? static_cast<size_t>(pieces) : 1, 1, std::max<size_t>(pages, 1));
    const size_t piece = (pages + count - 1) / count * kPage;
    // Piece i covers [i * piece, min(size, (i + 1) * piece)); the last may be short or empty.
    std::vector<int64_t> read(count, 0);
    auto readPiece = [&](size_t i) {
        const size_t begin = std::min(size, i * piece);
        read[i] = ReadRange(fd, bytes, begin, std::min(size, begin + piece));
    };
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < count; ++i) {
        try {
            helpers.emplace_back(readPiece, i);
        } catch (const std::system_error&) {
            readPiece(i);  // no thread to be had: this one reads the piece itself
        }
    }
    readPiece(0);
    for (std::thread& helper : helpers) helper.join();
    int64_t total = 0;
    for (size_t i = 0; i < count; ++i)
        if (read[i] < 0) return -1;
    for (size_t i = 0; i < count; ++i) {
        total += read[i];
        const size_t begin = std::min(size, i * piece);
        if (static_cast<size_t>(read[i]) < std::min(size, begin + piece) - begin) break;
    }
    return total;
}

// The user's home folder (from $HOME, else the password entry) without a trailing '/' (the
// root gives an empty text); nothing when none is known.
static std::optional<std::string> HomeFolder() {
    std::string home;
    const char* homeVariable = getenv("HOME");
    if (homeVariable != nullptr && homeVariable[0] == '/') {
        home = homeVariable;
    } else {
        std::vector<char> buffer(16384);
        passwd entry{};
        passwd* found = nullptr;
        if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
            found->pw_dir != nullptr && found->pw_dir[0] == '/')
            home = found->pw_dir;
    }
    if (home.empty()) return std::nullopt;
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    return home == "/" ? std::string() : home;
}

// $variable when it is a full path, else the home folder's below (empty without a home).
static std::string UserDirectory(const char* variable, const char* below) {
    const char* xdg = getenv(variable);
    if (xdg != nullptr && xdg[0] == '/') return xdg;
    const std::optional<std::string> home = HomeFolder();
    return home ? *home + below : std::string();
}

std::string Host_UserDataDirectory() {
    return UserDirectory("XDG_DATA_HOME", "/.local/share");
}

std::string Host_UserCacheDirectory() {
    return UserDirectory("XDG_CACHE_HOME", "/.cache");
}

// ---- Listings, attributes, folders and renames beneath a root ----------------------------

// The attribute bits of a stat result for an entry called name.
static int AttributesOf(const struct stat& info, const char* name) {
    int attributes = S_ISDIR(info.st_mode) ? HOST_ATTRIBUTE_DIRECTORY : 0;
    if (S_ISREG(info.st_mode)) attributes |= HOST_ATTRIBUTE_ARCHIVE;
    if ((info.st_mode & S_IWUSR) == 0) attributes |= HOST_ATTRIBUTE_READONLY;
    if (name[0] == '.') attributes |= HOST_ATTRIBUTE_HIDDEN;
    return attributes;
}

// Opens the folder holding the last part of relative beneath root and gives that part's
// name; -1 when relative is empty, not a clean relative path or its folder cannot be opened.
static int OpenParentBeneath(const char* root, const char* relative, std::string* name) {
    std::vector<std::string> parts;
    if (!SplitRelative(relative, &parts) || parts.empty()) return -1;
    ScopedFd rootFd(OpenRoot(root));
    if (rootFd.fd < 0 && rootFd.fd != AT_FDCWD) return -1;
    *name = parts.back();
    parts.pop_back();
    return OpenBeneath(rootFd.fd, parts, O_RDONLY | O_DIRECTORY, 0);
}

// Opens the folder relative beneath root (an empty text: the root itself); -1 on failure.
static int OpenFolderBeneath(const char* root, const char* relative) {
    std::vector<std::string> parts;
    if (!SplitRelative(relative, &parts)) return -1;
    ScopedFd rootFd(OpenRoot(root));
    if (rootFd.fd < 0 && rootFd.fd != AT_FDCWD) return -1;
    return OpenBeneath(rootFd.fd, parts, O_RDONLY | O_DIRECTORY, 0);
}

bool Host_ListDirectoryBeneath(const char* root, const char* relativeDirectory,
                               std::vector<HostDirectoryEntry>* entries) {
    entries->clear();
    const int folderFd = OpenFolderBeneath(root, relativeDirectory);
    if (folderFd < 0) return false;
    DIR* listing = fdopendir(folderFd);
    if (listing == nullptr) {
        close(folderFd);
        return false;
    }
    while (const dirent* entry = readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        struct stat info;
        if (fstatat(dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        entries->push_back({entry->d_name, AttributesOf(info, entry->d_name)});
    }
    closedir(listing);  // closes folderFd too
    return true;
}

int Host_AttributesBeneath(const char* root, const char* relative) {
    std::string name;
    ScopedFd folder(OpenParentBeneath(root, relative, &name));
    if (folder.fd < 0) return -1;
    struct stat info;
    if (fstatat(folder.fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return -1;
    return AttributesOf(info, name.c_str());
}

bool Host_IsDirectoryBeneath(const char* root, const char* relative) {
    ScopedFd folder(OpenFolderBeneath(root, relative));
    return folder.fd >= 0;
}

bool Host_DeleteTreeBeneath(const char* root, const char* relative) {
    std::string name;
    ScopedFd parent(OpenParentBeneath(root, relative, &name));
    if (parent.fd < 0) return false;
    const int folderFd = openat(parent.fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0 || !EmptyDirectory(folderFd)) return false;
    return unlinkat(parent.fd, name.c_str(), AT_REMOVEDIR) == 0;
}

int Host_RenameBeneath(const char* root, const char* oldRelative, const char* newRelative) {
    std::string oldName;
    std::string newName;
    ScopedFd from(OpenParentBeneath(root, oldRelative, &oldName));
    ScopedFd to(OpenParentBeneath(root, newRelative, &newName));
    if (from.fd < 0 || to.fd < 0) return -1;
    FaultPoint("rename");
    if (renameat2(from.fd, oldName.c_str(), to.fd, newName.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // A file system without no-replace renames: check, then rename.
    struct stat info;
    if (fstatat(to.fd, newName.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return -1;
    return renameat(from.fd, oldName.c_str(), to.fd, newName.c_str()) == 0 ? 0 : -1;
}

// ---- Deleting a whole directory by its path -----------------------------------------------

static std::string g_RootForTest;  // empty: the real root

void Host_SetFileSystemRootForTest(const char* path) {
    g_RootForTest = path != nullptr ? path : "";
}

// True when the open directory is the file-system root (or the root a test stands in).
static bool IsFileSystemRoot(int directoryFd) {
    struct stat self;
    struct stat root;
    if (fstat(directoryFd, &self) != 0 || stat("/", &root) != 0) return true;  // unsure: refuse
    if (self.st_dev == root.st_dev && self.st_ino == root.st_ino) return true;
    struct stat stand;
    return !g_RootForTest.empty() && stat(g_RootForTest.c_str(), &stand) == 0 &&
           self.st_dev == stand.st_dev && self.st_ino == stand.st_ino;
}

// Splits the system path (no trailing '/') into its parent folder and last part.
static void SplitLastPart(const std::string& system, std::string* parent, std::string* name) {
    const size_t slash = system.rfind('/');
    if (slash == std::string::npos) {
        *parent = ".";
        *name = system;
        return;
    }
    *parent = slash == 0 ? "/" : system.substr(0, slash);
    *name = system.substr(slash + 1);
}

bool Host_DeleteDirectoryTree(const char* path) {
    if (path == nullptr || path[0] == '\0') return false;
    std::string system = Host_SystemPath(path);
    // A trailing '/' would make the system follow a final link: drop it first.
    while (!system.empty() && system.back() == '/') system.pop_back();
    if (system.empty()) return false;  // "/" (or only separators): the root
    std::string parentPath;
    std::string name;
    SplitLastPart(system, &parentPath, &name);
    if (name == "." || name == "..") return false;
    ScopedFd parent(open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.fd < 0) return false;
    const int folderFd = openat(parent.fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0) return false;
    if (IsFileSystemRoot(folderFd)) {
        close(folderFd);
        return false;
    }
    if (!EmptyDirectory(folderFd)) return false;  // closes folderFd
    return unlinkat(parent.fd, name.c_str(), AT_REMOVEDIR) == 0;
}

// ---- Choosing a file with the desktop's open-file dialog --------------------------------

static std::atomic<HostFileDialogScript> g_FileDialogScript{nullptr};

void Host_SetFileDialogScriptForTest(HostFileDialogScript script) {
    g_FileDialogScript.store(script);
}

std::optional<std::string> Host_ChooseExistingFile(const char* title, std::string* unavailable) {
    if (unavailable != nullptr) unavailable->clear();
    if (const HostFileDialogScript script = g_FileDialogScript.load())
        return script(title != nullptr ? title : "");
    HostDialogRequest request;
    request.kind = HostDialogKind::OpenFile;
    request.caption = title != nullptr ? title : "";
    request.filter = "All Files (*.*)|*.*";
    const HostDialogAnswer answer = HostDialog_Run(request);
    if (answer.unavailable && unavailable != nullptr) *unavailable = answer.reason;
    if (!answer.confirmed) return std::nullopt;
    std::string output = answer.text;
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
    if (output.empty()) return std::nullopt;
    return output;
}
