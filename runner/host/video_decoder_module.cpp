// The FFmpeg back end, loaded on demand: the module beside the runner executable is opened
// the first time a session or probe is asked for, and stays loaded (sessions it made may be
// alive at any time). Without the module every video fails cleanly, as on the null back end.
#include "host/video_decoder.h"

#ifdef RUNNER_HAVE_FFMPEG

#include <mutex>
#include <string>

#include "host/library.h"
#include "host/system.h"
#include "host/video_module.h"

namespace {

struct VideoModule {
    RunnerVideoModule_CreateSessionFn createSession = nullptr;
    RunnerVideoModule_ProbeMemoryFn probeMemory = nullptr;
};

// The folder of the runner executable ("" when it cannot be known).
std::string ExecutableFolder() {
    const std::optional<std::string> path = Host_ExecutablePath();
    if (!path) return "";
    const size_t slash = path->rfind('/');
    return slash == std::string::npos ? "" : path->substr(0, slash);
}

const VideoModule& Module() {
    static VideoModule module;
    static std::once_flag once;
    std::call_once(once, [] {
        const std::optional<std::string> path = Host_LibraryResolveInFolder(ExecutableFolder().c_str(), kVideoModuleName);
        if (!path) return;
        HostLibrary library = Host_LibraryOpen(path->c_str(), nullptr);
        if (library == nullptr) return;
        VideoModule found;
        found.createSession = reinterpret_cast<RunnerVideoModule_CreateSessionFn>(
            Host_LibrarySymbol(library, "RunnerVideoModule_CreateSession"));
        found.probeMemory = reinterpret_cast<RunnerVideoModule_ProbeMemoryFn>(
            Host_LibrarySymbol(library, "RunnerVideoModule_ProbeMemory"));
        if (found.createSession == nullptr || found.probeMemory == nullptr) {
            Host_LibraryClose(library);
            return;
        }
        module = found;
    });
    return module;
}

}  // namespace

std::unique_ptr<HostVideoSession> HostVideoDecoder_CreateSession(HostVideoListener* listener) {
    const VideoModule& m = Module();
    if (listener == nullptr || m.createSession == nullptr) return nullptr;
    return std::unique_ptr<HostVideoSession>(m.createSession(listener));
}

bool HostVideoDecoder_Available() {
    return Module().createSession != nullptr;
}

int32_t HostVideoDecoder_ProbeMemory(const uint8_t* data, size_t size, int32_t packets,
                                     HostVideoListener* listener, HostVideoStreams* streams) {
    const VideoModule& m = Module();
    if (m.probeMemory == nullptr) return HOST_VIDEO_E_UNSUPPORTED;
    return m.probeMemory(data, size, packets, listener, streams);
}

#endif
