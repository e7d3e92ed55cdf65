// Loading the GL driver's libraries ahead of the window, on a thread of its own.
//
// The window's GL context loads Mesa's vendor library and, through it, the driver with the
// compiler library it links: some 30 ms of mapping and relocation on the main thread, which
// until then has little else to do. Started first thing, a helper thread loads them while
// the main thread starts up; the window's own loads then find them open (the loader knows a
// file it has loaded, under whatever name). Nothing else changes: the same files are loaded
// as the GL stack loads them, symbols kept local, and what the helper opened stays open for
// the run, as the GL stack keeps it.
//
// Main thread only.
#pragma once

// Starts the helper; once per process, later calls do nothing.
void HostGL_StartDriverPreload();
// Waits until the helper has ended (nothing when none runs). The process's exit waits too.
void HostGL_FinishDriverPreload();
