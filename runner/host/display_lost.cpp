#include "host/display_lost.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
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

// The local X server's socket the crash guard tries, and the actions it replaced.
sockaddr_un g_serverAddress{};
struct sigaction g_previousSegv {};
struct sigaction g_previousBus {};

// Whether the X server still takes a connection; only async-signal-safe calls.
bool ServerAnswers() {
    const int probe = socket(AF_UNIX, SOCK_STREAM, 0);
    if (probe < 0) return true;  // cannot tell: a crash stays a crash
    const bool answers =
        connect(probe, reinterpret_cast<const sockaddr*>(&g_serverAddress), sizeof g_serverAddress) == 0;
    close(probe);
    return answers;
}

void OnCrash(int signal) {
    if (!ServerAnswers()) OnDisplayLost(nullptr);
    // A crash of its own: the replaced action takes it when the instruction faults again.
    sigaction(SIGSEGV, &g_previousSegv, nullptr);
    sigaction(SIGBUS, &g_previousBus, nullptr);
    (void)signal;
}

// The socket path of a local display ":N" or ":N.S"; false for any other.
bool LocalServerPath(const char* display, sockaddr_un* address) {
    if (display == nullptr || display[0] != ':') return false;
    const char* digits = display + 1;
    size_t n = 0;
    while (digits[n] >= '0' && digits[n] <= '9') ++n;
    if (n == 0 || n > 6 || (digits[n] != '\0' && digits[n] != '.')) return false;
    *address = sockaddr_un{};
    address->sun_family = AF_UNIX;
    std::snprintf(address->sun_path, sizeof address->sun_path, "/tmp/.X11-unix/X%.*s", static_cast<int>(n), digits);
    return true;
}

}  // namespace

HostDisplayCrashGuard::HostDisplayCrashGuard() {
    if (!LocalServerPath(std::getenv("DISPLAY"), &g_serverAddress)) return;
    struct sigaction action {};
    action.sa_handler = OnCrash;
    sigemptyset(&action.sa_mask);
    installed_ = sigaction(SIGSEGV, &action, &g_previousSegv) == 0;
    if (installed_ && sigaction(SIGBUS, &action, &g_previousBus) != 0) {
        sigaction(SIGSEGV, &g_previousSegv, nullptr);
        installed_ = false;
    }
}

HostDisplayCrashGuard::~HostDisplayCrashGuard() {
    if (!installed_) return;
    sigaction(SIGSEGV, &g_previousSegv, nullptr);
    sigaction(SIGBUS, &g_previousBus, nullptr);
}

bool HostDisplay_EndWhenLost(bool load) {
    // SDL loads the X library at run time (the handle keeps it counted, which is harmless
    // for a library that stays for the run).
    void* library = dlopen("libX11.so.6", load ? RTLD_NOW : RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) return false;
    using SetHandler = XIOErrorHandler (*)(XIOErrorHandler);
    auto set = reinterpret_cast<SetHandler>(dlsym(library, "XSetIOErrorHandler"));
    if (set == nullptr) return false;
    set(OnDisplayLost);
    return true;
}
