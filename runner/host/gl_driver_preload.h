// Loading the GL driver's libraries ahead of the window, on a thread of its own.
//
// A window's GL context on an X display loads the GL library, Mesa's GLX vendor library and,
// through it, the driver with the compiler library it links: some 30 ms of mapping and
// relocation. A helper thread loads them while the main thread starts SDL's video (tens of
// milliseconds of talking to the display, which open no library, so neither waits for the
// loader's lock the other holds); the window's own loads then find them open (the loader
// knows a file it has loaded, under whatever name). Nothing else changes: the same files are
// loaded as the GL stack loads them, symbols kept local, and what the helper opened stays
// open for the run, as the GL stack keeps it.
//
// Main thread only.
#pragma once

// Starts the helper; once per process, later calls do nothing. For a video start that tries
// X first: headless contexts (EGL) load their libraries themselves.
void HostGL_StartDriverPreload();
// Waits until the helper has ended (nothing when none runs). The process's exit waits too.
void HostGL_FinishDriverPreload();
