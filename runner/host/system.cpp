#include "host/system.h"

#include <sched.h>
#include <unistd.h>

#include <strings.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

int Host_ProcessorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

std::optional<std::string> Host_GetEnv(const char* name) {
    if (name == nullptr) return std::nullopt;
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

void Host_GetEnvs(const char* const* names, const char** values, int count) {
    // The names' first bytes: most entries start with none of them and cost one test.
    uint64_t firsts[4] = {};
    for (int i = 0; i < count; ++i) {
        values[i] = nullptr;
        const auto c = static_cast<unsigned char>(names[i][0]);
        firsts[c >> 6] |= uint64_t{1} << (c & 63);
    }
    if (environ == nullptr) return;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const char* text = *entry;
        const auto c = static_cast<unsigned char>(text[0]);
        if ((firsts[c >> 6] >> (c & 63) & 1) == 0) continue;
        for (int i = 0; i < count; ++i) {
            // The first entry of a name is the one getenv gives.
            const char* name = names[i];
            if (values[i] != nullptr || name[0] == '\0' || name[0] != text[0]) continue;
            size_t k = 1;
            while (name[k] != '\0' && text[k] == name[k]) ++k;
            if (name[k] == '\0' && text[k] == '=') values[i] = text + k + 1;
        }
    }
}

std::optional<int64_t> Host_ProcessPrivateBytes() {
    // statm: total, resident and shared pages first.
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return std::nullopt;
    long long total = 0, resident = 0, shared = 0;
    const int read = std::fscanf(statm, "%lld %lld %lld", &total, &resident, &shared);
    std::fclose(statm);
    const long page = sysconf(_SC_PAGESIZE);
    if (read != 3 || page <= 0 || resident < shared) return std::nullopt;
    return static_cast<int64_t>(resident - shared) * page;
}

int Host_ProcessId() {
    return static_cast<int>(getpid());
}

std::optional<std::string> Host_ExecutablePath() {
    // /proc/self/exe names the file even when the process was started through a link or
    // a relative path; a path longer than the buffer is refused rather than cut.
    char buffer[4096];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer) return std::nullopt;
    return std::string(buffer, static_cast<size_t>(length));
}

bool Host_HasDesktop() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver != nullptr && (strcasecmp(driver, "offscreen") == 0 || strcasecmp(driver, "dummy") == 0))
        return false;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
}
