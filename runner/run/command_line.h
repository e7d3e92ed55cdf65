// The command line: one tokeniser splits it into arguments, every argument is kept for
// the scripts (parameter_count, parameter_string), and the parser stores the runner's
// options in one record that the start-up and the subsystems read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// At most this many arguments are kept for the scripts (later ones are still parsed).
constexpr int kCommandLineMaxParams = 100;
// The argument buffer: an argument keeps at most kCommandLineArgBytes - 1 bytes.
constexpr size_t kCommandLineArgBytes = 4096;

// Everything the command line sets. The first group is reset by every parse; the rest
// keeps what an earlier pass of the restart loop set unless the new line sets it again.
struct CommandLineOptions {
    // ---- reset at the start of every parse ----
    bool codeExecution = true;       // "-oldexec" turns it off: running code does nothing
    int32_t audioDebugLevel = 0;     // 2 with "-debug"; "-audiodebug" adds bit 0x10
    bool debugMode = false;          // "-debug" (only while no game path is known)
    bool extensionCallsOff = false;  // "-ext": native extension calls return at once
    bool inputRecording = false;     // "-record"
    bool inputPlayback = false;      // "-playback"
    bool noAudio = false;            // "-noaudio"
    bool inAWindow = false;          // "-inawindow": never full screen

    // ---- kept across passes ----
    // The data file: the default "data.win" beside the executable (set by the start-up
    // before parsing), replaced by "-game". Unset while no game path is known.
    std::optional<std::string> gamePath;
    bool physicsAssertHandler = false;       // "-debug": install the physics assertion handler
    bool bytecodeTrace = false;              // "-trace"
    bool vmTrace = false;                    // "-vmtrace" (also switched by debug_event)
    bool noErrors = false;                   // "-noerrors": runtime errors skip the error dialog
    bool minidump = false;                   // crash handling on ("-minidump", "-fullminidump", "-headless")
    bool fullMinidump = false;               // full-memory dumps ("-fullminidump" only)
    bool outputDebugString = false;          // "-outputdebugstring": console lines to the debugger output
    std::optional<std::string> minidumpDir;  // "-minidumpdir"
    std::optional<std::string> exitFile;     // "-exit": relaunch with "-game" and this file
    std::optional<std::string> dir;          // "-dir" (nothing reads it)
    std::optional<std::string> qbDebugPath;  // "-qbdebugpath" (nothing reads it)
    std::optional<std::string> inputFile;    // "-record" or "-playback" (the first of the two wins)
    bool nativeCallsOff = false;             // "-steam": external_define/call/free not registered
    bool software = false;                   // "-software" (nothing reads it)
    bool intelA = false;                     // "-intel" sets two switches nothing reads
    bool intelB = false;
    bool networkDebug = false;                   // "-networkdebug": dump network traffic
    bool vanillaGFX = false;                     // "-vanillaGFX" (nothing reads it)
    std::optional<std::string> outputFile;       // "-output": the output console appends here
    std::optional<std::string> debugOutputFile;  // "-debugoutput": debug console and verbose log
    bool verboseLog = false;                     // "-debugoutput": the verbose log stops discarding
    bool headless = false;                       // "-headless"
    bool autoCollect = true;                     // "-headless" turns automatic collection off
    std::optional<std::string> profileDumpFile;  // "-profiledump" file
    int32_t profileDumpInterval = 0;             // "-profiledump" seconds
    bool sleepMarginGiven = false;               // "-sleepmargin": options.ini keeps its hands off
    int32_t sleepMargin = 0;                     // "-sleepmargin" milliseconds
    bool vertexBufferChoiceMade = false;         // "-multivb" or "-novb"
    bool vertexBufferFirst = true;               // "-multivb" turns it off (nothing reads it)
    bool vertexBufferSecond = false;             // "-novb" turns it on (nothing reads it)
    bool compressTextures = false;               // "-compresstextures" (nothing reads it)
    bool manualVsync = false;                    // "-manualvsync": options.ini keeps its hands off
    bool directInput = true;                     // "-nodirectinput" turns it off
    bool runTest = false;                        // "-runTest" (nothing reads it)
    bool wallpaper = false;                      // "-wallpaper": the window behind the desktop icons
    // The remote debugger: off unless "-debugger <port>" is given; it listens on the
    // loopback address unless "-debuggeraddress <numeric address>" names another;
    // "-debuggerping <address> <port>" announces the game to a waiting debugger.
    int32_t debuggerPort = -1;
    std::optional<std::string> debuggerAddress;
    std::optional<std::string> debuggerPingAddress;
    int32_t debuggerPingPort = 0;

    bool operator==(const CommandLineOptions&) const = default;
};

// The runner's options as the command line left them.
extern CommandLineOptions g_CommandLineOptions;

// Reads the argument that starts at or after position into *argument (cut to 4,095 bytes),
// keeps a copy for the scripts and returns the position after it. At the end of the line
// (only blanks left) it returns the position of the terminating NUL with an empty argument
// and keeps nothing; a null line returns position unchanged.
size_t CommandLine_NextArg(size_t position, const char* commandLine, std::string* argument);

// Resets the per-parse switches, then reads every argument and applies the options.
void ParseCommandLine(const char* commandLine);

// The number of arguments kept for the scripts (at most kCommandLineMaxParams).
int CommandLine_GetParamCount();
// Argument index as kept, or null when index is outside 0 to count - 1.
const char* CommandLine_GetParam(int index);

// Joins a process's arguments into one command line that the tokeniser reads back
// argument for argument: each argument is quoted, so blanks and bytes of 128 and above
// survive. A double quote inside an argument cannot be carried and is dropped.
std::string CommandLine_FromArgs(int argc, const char* const* argv);
