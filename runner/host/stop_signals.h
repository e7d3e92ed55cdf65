// The signals a person or a service manager sends to stop a program: SIGTERM (kill,
// systemd), SIGINT (Ctrl+C in a terminal) and SIGHUP (the terminal closed). The first one
// is a request to close, taken by the main thread between frames exactly like the window's
// close button, so the game's end events run and its files are written. A second one means
// the person is not willing to wait: the process ends at once with the shell's usual code
// for a signal (128 + its number).
//
// The crash signals (SEGV, BUS, ILL, FPE, ABRT) stay with host/crash_handler.h.
#pragma once

#include <cstdint>

// Takes the three signals over, replacing SDL's and the default ones. Safe to
// call again (a relaunch): the pending request, if any, is kept.
void HostStopSignals_Enable();
// The signal of a close request waiting to be acted on, and clears it: 0 when none. Later
// signals still end the process at once: taking the request does not re-arm the first.
int32_t HostStopSignals_Take();
// The signal's name ("SIGTERM", "SIGINT", "SIGHUP"; "signal" for any other).
const char* HostStopSignals_Name(int32_t signalNumber);
