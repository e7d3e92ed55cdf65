/*
 * Writes diagnostic lines to standard output or a per-process file, as two environment switches
 * choose. A call tests the first switch, picks its stream, then prints the time prefix and the
 * message.
 */
#include "multiplayer/rollback_log.h"

#include <strings.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/clock.h"
#include "host/system.h"

bool Rollback_EnvFlag(const char* name) {
    const std::optional<std::string> raw = Host_GetEnv(name);
    if (!raw) return false;
    char value[1024];
    std::snprintf(value, sizeof value, "%s", raw->c_str());
    // The values "1", "2x" and "TRUE" count as on; "0", "yes" and an empty value count as off.
    return std::atoi(value) != 0 || strcasecmp(value, "true") == 0;
}

void Rollback_LogPrefix(unsigned elapsedMillis, char* out, int outSize) {
    // 12345 ms gives "12.345 : "; the zero padding makes 5 ms "0.005 : ".
    std::snprintf(out, static_cast<size_t>(outSize), "%d.%03d : ", static_cast<int>(elapsedMillis / 1000),
                  static_cast<int>(elapsedMillis % 1000));
}

namespace {

unsigned MillisecondClock() {
    return static_cast<unsigned>(Host_ClockMicros() / 1000);
}

// The file the log writes to when "ggpo_log_file" asks for one; never closed.
std::FILE* LogFile() {
    static std::FILE* file = nullptr;
    // A failed open leaves the pointer null, so the next line tries again; meanwhile the caller
    // falls back to standard output.
    if (file == nullptr) {
        char name[128];
        std::snprintf(name, sizeof name, "log-%d.log", Host_ProcessId());
        file = std::fopen(name, "w");
    }
    return file;
}

}  // namespace

void rollback_log(const char* format, ...) {
    static const bool on = Rollback_EnvFlag("ggpo_log");
    if (!on) return;
    static const bool wantFile = Rollback_EnvFlag("ggpo_log_file");
    std::FILE* out = wantFile ? LogFile() : nullptr;
    if (out == nullptr) out = stdout;
    static const unsigned start = MillisecondClock();
    char prefix[32];
    Rollback_LogPrefix(MillisecondClock() - start, prefix, sizeof prefix);
    std::fputs(prefix, out);
    va_list args;
    va_start(args, format);
    std::vfprintf(out, format, args);
    va_end(args);
    // The file is never closed, so flushing here keeps finished lines from being lost in a crash.
    if (out != stdout) std::fflush(out);
}
