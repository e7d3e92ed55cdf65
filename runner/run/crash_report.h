// What the runner does when the process crashes in an unattended or test run ("-minidump",
// "-fullminidump" or "-headless"): print the script call stack, write a crash report file
// named by a new UUID with ".dmp" appended into the dump folder ("-minidumpdir", else the
// game's save directory), and end the process with exit code 1.
//
// The report holds the exception code and address, the script call stack (from the
// compiled functions' stack-trace frames), the name of the code the interpreter runs (when
// one is known) and the native call stack; a full report ("-fullminidump") adds the
// process's memory map. Everything on the crash path is async-signal-safe: fixed buffers,
// no allocation, no locks, output through the host's crash services.
#pragma once

#include <cstddef>

struct HostCrashInfo;

// Installs the handler when the parsed command line asks for it; true when installed.
bool CrashReport_InstallFromCommandLine();
// Installs the handler: full adds the memory map; dumpDirectory null or empty means the
// save directory as it is at crash time. False when the system refuses.
bool CrashReport_Install(bool full, const char* dumpDirectory);
// Takes the handler away again (tests).
void CrashReport_Remove();
// Where the name of the code the interpreter is running can be read at crash time (a
// pointer to its "current code name" variable; null: none is known).
void CrashReport_SetRunningCodeNameSource(const char* const* source);

// The crash entry: prints the script call stack, writes the report and ends the process
// with exit code 1.
[[noreturn]] void Runner_HeadlessExceptionFilter(const HostCrashInfo& info);
// Writes one report file for the crash (info may be null: no exception details). True when
// the file was written whole.
bool CreateMiniDump(const HostCrashInfo* info);

// The report's path: the directory ('\\' read as '/'), a '/' unless it already ends in a
// separator, the UUID and ".dmp"; an empty directory gives a name in the working
// directory. Returns the path's length, or 0 (and an empty out) when it does not fit.
size_t CrashReport_DumpPath(const char* directory, const char* uuid, char* out, size_t size);
// The script call stack as debug_get_callstack gives it, one line per frame from the
// innermost outward ("name:line" with the 1-based line, or the bare name without a line),
// at most maxFrames lines. Never writes past size bytes (always terminated); a line that
// does not fit is cut. Returns the text's length.
size_t CrashReport_FormatScriptStack(char* out, size_t size, int maxFrames);
