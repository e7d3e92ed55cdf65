// The end of the game when the connection to the X display breaks (the server went away
// or was killed). Xlib's own handler calls exit() from inside whatever call noticed it,
// often the present: static destructors would then free the rooms and tables while the
// frame and the audio thread are still using them. Ours prints one line and ends the
// process at once instead.
#pragma once

// The exit code of a game whose display went away.
constexpr int kHostDisplayLostExitCode = 1;
// The line written to the standard error before the end.
constexpr const char* kHostDisplayLostMessage = "The connection to the display was lost: the game ends.\n";

// Installs the handler into the X library; nothing when it is not there. With load false only
// a library SDL has already loaded is asked (another video driver leaves none); with load
// true the library is loaded first, so that the handler is in place before SDL connects to
// the display (it loads the same library). Returns whether it was installed.
bool HostDisplay_EndWhenLost(bool load);

// While one lives, a crash (SIGSEGV, SIGBUS) on the main thread is read as the display having
// gone when the local X server named by DISPLAY no longer takes connections: the GL driver
// dereferences a dead connection while a window or its context is being made, before Xlib
// notices. Such a crash then ends the game as a lost display does; any other crash stays a
// crash. Nothing for a display that is not a local one (":N").
class HostDisplayCrashGuard {
public:
    HostDisplayCrashGuard();
    ~HostDisplayCrashGuard();
    HostDisplayCrashGuard(const HostDisplayCrashGuard&) = delete;
    HostDisplayCrashGuard& operator=(const HostDisplayCrashGuard&) = delete;

private:
    bool installed_ = false;
};
