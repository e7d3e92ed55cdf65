#include "host/display_lost.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Never returns: Xlib would end the process with exit() if it did.
int OnDisplayLost(Display* /*display*/) {
    std::fflush(nullptr);
    const size_t length = std::strlen(kHostDisplayLostMessage);
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kHostDisplayLostMessage, length);
    // No destructors and no exit handlers: the main thread is inside a frame and other
    // threads are running, so nothing may be freed under them.
    std::_Exit(kHostDisplayLostExitCode);
}

}  // namespace

bool HostDisplay_EndWhenLost() {
    // SDL loads the X library at run time; only an already loaded one is asked (the
    // handle keeps it counted, which is harmless for a library that stays for the run).
    void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) return false;
    using SetHandler = XIOErrorHandler (*)(XIOErrorHandler);
    auto set = reinterpret_cast<SetHandler>(dlsym(library, "XSetIOErrorHandler"));
    if (set == nullptr) return false;
    set(OnDisplayLost);
    return true;
}
