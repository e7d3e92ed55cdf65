#include "host/crash_handler.h"

#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kSignalCount = sizeof kCrashSignals / sizeof kCrashSignals[0];
constexpr size_t kAltStackBytes = 256 * 1024;  // room for the report, the backtrace and sanitizers

alignas(64) char g_AltStack[kAltStackBytes];
stack_t g_PreviousAltStack;
struct sigaction g_PreviousActions[kSignalCount];
std::atomic<HostCrashCallback> g_Callback{nullptr};
std::atomic<bool> g_Installed{false};
std::atomic<int> g_Handling{0};  // set by the first thread that enters the handler

}  // namespace

static const char* SignalDescription(int signalNumber) {
    switch (signalNumber) {
        case SIGSEGV:
            return "invalid memory access";
        case SIGBUS:
            return "bus error";
        case SIGILL:
            return "illegal instruction";
        case SIGFPE:
            return "arithmetic exception";
        case SIGABRT:
            return "abort";
        default:
            return "signal";
    }
}

// The signal entry: hands the first crash to the callback; later ones wait for the end.
static void CrashSignalEntry(int signalNumber, siginfo_t* info, void* /*context*/) {
    if (g_Handling.exchange(1) != 0) {
        for (;;) pause();
    }
    HostCrashInfo crash{};
    crash.signalNumber = signalNumber;
    crash.code = static_cast<uint32_t>(signalNumber);
    crash.address = signalNumber == SIGABRT || info == nullptr ? nullptr : info->si_addr;
    crash.what = SignalDescription(signalNumber);
    const HostCrashCallback callback = g_Callback.load();
    if (callback != nullptr) callback(crash);
    _exit(1);  // a callback that returned: still the crash exit
}

bool Host_CrashHandlerInstall(HostCrashCallback callback) {
    if (callback == nullptr) return false;
    // The first backtrace loads the unwinder; done here so the handler never has to.
    void* warmUp[2];
    (void)backtrace(warmUp, 2);
    const bool wasInstalled = g_Installed.load();
    stack_t stack{};
    stack.ss_sp = g_AltStack;
    stack.ss_size = sizeof g_AltStack;
    stack_t previousStack{};
    if (sigaltstack(&stack, wasInstalled ? nullptr : &previousStack) != 0) return false;
    if (!wasInstalled) g_PreviousAltStack = previousStack;
    struct sigaction action {};
    action.sa_sigaction = CrashSignalEntry;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : kCrashSignals) sigaddset(&action.sa_mask, signalNumber);
    g_Callback.store(callback);
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kCrashSignals[i], &action, wasInstalled ? nullptr : &g_PreviousActions[i]);
    g_Installed.store(true);
    return true;
}

namespace {

// A thread's own alternate stack: switched off before its memory goes with the thread.
struct ThreadAltStack {
    std::unique_ptr<char[]> memory;
    ~ThreadAltStack() {
        if (memory == nullptr) return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
    }
};

thread_local ThreadAltStack t_AltStack;

}  // namespace

bool Host_CrashHandlerPrepareThread() {
    if (t_AltStack.memory != nullptr) return true;
    // A thread that already has an alternate stack keeps it: its owner (a sanitizer's thread
    // start, say) frees that stack itself at thread exit and must find its own there.
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return true;
    // Left unwritten: a zeroed stack would make every thread's pages resident for a stack
    // that is used only when a crash signal arrives.
    auto memory = std::make_unique_for_overwrite<char[]>(kAltStackBytes);
    stack_t stack{};
    stack.ss_sp = memory.get();
    stack.ss_size = kAltStackBytes;
    if (sigaltstack(&stack, nullptr) != 0) return false;
    t_AltStack.memory = std::move(memory);
    return true;
}

void Host_CrashHandlerRemove() {
    if (!g_Installed.exchange(false)) return;
    for (int i = 0; i < kSignalCount; ++i) sigaction(kCrashSignals[i], &g_PreviousActions[i], nullptr);
    sigaltstack(&g_PreviousAltStack, nullptr);
    g_Callback.store(nullptr);
}

bool Host_CrashHandlerInstalled() {
    return g_Installed.load();
}

// Writes all of text to the descriptor, going on after interruptions and short writes.
static bool WriteAll(int fd, const char* text, size_t length, uint32_t* error) {
    while (length > 0) {
        const ssize_t written = write(fd, text, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (error != nullptr) *error = static_cast<uint32_t>(written < 0 ? errno : EIO);
            return false;
        }
        text += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

void Host_CrashPrint(const char* text, size_t length) {
    if (text != nullptr) WriteAll(STDOUT_FILENO, text, length, nullptr);
}

bool Host_CrashMakeDirectory(const char* path) {
    if (path == nullptr || path[0] == '\0') return false;
    if (mkdir(path, 0777) == 0 || errno == EEXIST) {
        struct stat info;
        return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
    }
    return false;
}

int Host_CrashCreateFile(const char* path, uint32_t* error) {
    const int fd =
        path != nullptr ? open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644) : -1;
    if (fd < 0 && error != nullptr) *error = static_cast<uint32_t>(path != nullptr ? errno : EINVAL);
    return fd;
}

bool Host_CrashWrite(int file, const char* text, size_t length, uint32_t* error) {
    return text != nullptr && WriteAll(file, text, length, error);
}

void Host_CrashWriteBacktrace(int file) {
    void* frames[128];
    const int count = backtrace(frames, 128);
    backtrace_symbols_fd(frames, count, file);
}

bool Host_CrashWriteMemoryMap(int file) {
    const int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0) return false;
    char block[4096];
    bool ok = true;
    for (;;) {
        const ssize_t got = read(maps, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        if (!WriteAll(file, block, static_cast<size_t>(got), nullptr)) {
            ok = false;
            break;
        }
    }
    close(maps);
    return ok;
}

bool Host_CrashFilePath(int file, char* out, size_t size) {
    if (out == nullptr || size == 0) return false;
    // "/proc/self/fd/" and the descriptor in decimal, built without the C library.
    char link[32] = "/proc/self/fd/";
    char digits[12];
    int count = 0;
    unsigned value = static_cast<unsigned>(file);
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 && count < 11);
    size_t at = 14;
    while (count > 0) link[at++] = digits[--count];
    link[at] = '\0';
    const ssize_t length = readlink(link, out, size - 1);
    if (length < 0) {
        out[0] = '\0';
        return false;
    }
    out[length] = '\0';
    return true;
}

void Host_CrashClose(int file) {
    if (file >= 0) close(file);
}

// 16 bytes from the system's random source; a mix of clock and process id without one.
static void RandomBytes(uint8_t bytes[16]) {
    const int source = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    ssize_t got = -1;
    if (source >= 0) {
        got = read(source, bytes, 16);
        close(source);
    }
    if (got == 16) return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    uint64_t mix = static_cast<uint64_t>(now.tv_sec) * 1000000007u ^ static_cast<uint64_t>(now.tv_nsec) ^
                   static_cast<uint64_t>(getpid()) << 32;
    for (int i = 0; i < 16; ++i) {
        mix ^= mix << 13;
        mix ^= mix >> 7;
        mix ^= mix << 17;
        bytes[i] = static_cast<uint8_t>(mix >> 24);
    }
}

void Host_CrashNewUuid(char out[37]) {
    static const char kHex[] = "0123456789abcdef";
    uint8_t bytes[16];
    RandomBytes(bytes);
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4: random
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // the standard variant
    int at = 0;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out[at++] = '-';
        out[at++] = kHex[bytes[i] >> 4];
        out[at++] = kHex[bytes[i] & 0xF];
    }
    out[at] = '\0';
}

void Host_CrashExit(int code) {
    _exit(code);
}

// ---- Test trigger --------------------------------------------------------------------

static volatile int g_KeepRecursing = 1;

// Sanitizers would report these before the fault happens; the point is the real fault.
__attribute__((no_sanitize("address", "undefined"), noinline)) static void WriteToUnmappedAddress() {
    volatile uintptr_t where = 16;  // the first page is never mapped
    *reinterpret_cast<volatile int*>(where) = 1;
}

__attribute__((no_sanitize("address", "undefined"), noinline)) static int RecurseWithoutEnd(int depth) {
    volatile char pad[4096];
    pad[0] = static_cast<char>(depth);
    if (g_KeepRecursing != 0) return RecurseWithoutEnd(depth + 1) + pad[0];  // not a tail call
    return pad[0];
}

void Host_CrashTriggerForTest(int kind) {
    if (kind == HOST_CRASH_BAD_WRITE) WriteToUnmappedAddress();
    if (kind == HOST_CRASH_STACK_OVERFLOW) (void)RecurseWithoutEnd(0);
    abort();  // HOST_CRASH_ABORT, and the end of anything that did not crash
}
