// Catching native crashes (invalid memory access, bus errors, illegal instructions,
// arithmetic traps, aborts) so that an unattended run ends with a report and a known exit
// code instead of a core dump or a hanging process.
//
// The handler runs on the thread that crashed, on an alternate stack (so a stack overflow
// can still be reported), with every crash signal blocked. What it may do there is
// limited to async-signal-safe work: the callback it hands the crash to must not allocate,
// lock or use stdio, and writes only through the Host_Crash* services below, which are
// safe in that context. A second thread that crashes while one report is being written
// waits for the process to end.
#pragma once

#include <cstddef>
#include <cstdint>

// What stopped the thread.
struct HostCrashInfo {
    int32_t signalNumber;  // the signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT)
    uint32_t code;         // the number reported as the exception code: the signal number
    const void* address;   // the address of the failed access or instruction (null for aborts)
    const char* what;      // a few words on the signal ("invalid memory access", ...)
};

// Receives the crash. Runs in signal context (see above) and must not return: it ends
// with Host_CrashExit.
using HostCrashCallback = void (*)(const HostCrashInfo& info);

// Installs the handler for the crash signals with an alternate stack for the calling
// thread, replacing any earlier handler. False when the system refuses (nothing changed).
bool Host_CrashHandlerInstall(HostCrashCallback callback);
// Gives the calling thread an alternate stack of its own for the handler (the install
// gives one to the thread that installs), so that a stack overflow on that thread is
// reported too. Call at the start of every thread the runner starts; the stack is
// released when the thread ends. False when the system refuses.
bool Host_CrashHandlerPrepareThread();
// Puts back the handlers that were there before the install (tests).
void Host_CrashHandlerRemove();
// True while installed.
bool Host_CrashHandlerInstalled();

// ---- Services for the callback (async-signal-safe) ---------------------------------------

// Writes text to standard output (unbuffered).
void Host_CrashPrint(const char* text, size_t length);
// Creates one directory level; true when it exists afterwards.
bool Host_CrashMakeDirectory(const char* path);
// Creates the file for reading and writing, replacing an old one. The open file, or -1
// with the system error in *error.
int Host_CrashCreateFile(const char* path, uint32_t* error);
// Writes text to the file; false with the system error in *error when it cannot.
bool Host_CrashWrite(int file, const char* text, size_t length, uint32_t* error);
// Writes the crashed thread's native call stack, one frame per line.
void Host_CrashWriteBacktrace(int file);
// Copies the process's memory map (one mapping per line) into the file; false when the
// system does not show it.
bool Host_CrashWriteMemoryMap(int file);
// The full path of the open file in out (size bytes, terminated); false when unknown.
bool Host_CrashFilePath(int file, char* out, size_t size);
void Host_CrashClose(int file);
// A new random UUID text (36 characters, lower-case hexadecimal, version 4) in out.
void Host_CrashNewUuid(char out[37]);
// Ends the process at once with the exit code (no exit handlers, no flushing).
[[noreturn]] void Host_CrashExit(int code);

// ---- Test trigger --------------------------------------------------------------------

enum HostCrashTrigger {
    HOST_CRASH_BAD_WRITE = 0,       // a write to an address nothing is mapped at
    HOST_CRASH_STACK_OVERFLOW = 1,  // unbounded recursion
    HOST_CRASH_ABORT = 2,           // the C library's abort
};
// Crashes the calling thread in the given way (tests of the handler; never from a game).
[[noreturn]] void Host_CrashTriggerForTest(int kind);
