/*
 * Splits a command line into arguments, keeps them for the scripts and sets g_CommandLineOptions
 * from the options it recognises. ParseCommandLine takes arguments one by one from
 * CommandLine_NextArg, looks each up in kOptions, reads the values the entry asks for and calls
 * its apply function, so options act from left to right and a later one can override an earlier
 * one. CommandLine_NextArg itself stores what it reads, so option names, their values and unknown
 * arguments all reach the parameter list. CommandLine_FromArgs works the other way and builds a
 * line that this splitter can take apart again.
 */
#include "run/command_line.h"

#include <array>
#include <cstring>
#include <limits>

#include "code/code.h"
#include "code/console.h"
#include "platform/timing.h"

CommandLineOptions g_CommandLineOptions;

namespace {

// The arguments kept for the scripts.
struct ParamList {
    // Only the first count strings are current; those after it may remain from an earlier parse
    // and are hidden by the range check in CommandLine_GetParam.
    int count = 0;
    std::array<std::string, kCommandLineMaxParams> params;
};
ParamList g_Params;

using OptionEffect = void (*)(CommandLineOptions& o, const std::string* values);

struct OptionEntry {
    const char* name;
    // At most 2, the size of the values array in ParseCommandLine.
    int valueCount;  // following arguments the option reads as its values
    OptionEffect apply;
};

}  // namespace

// A byte that splits arguments outside quotes: blanks, control characters and every byte
// of 128 and above (read as a signed 8-bit number, all of these are at most 32).
static bool IsSeparator(char c) {
    // An unquoted é in UTF-8 is the bytes C3 A9, read as -61 and -87, so it splits the argument;
    // inside quotes it is kept.
    return static_cast<signed char>(c) <= 32;
}

static void KeepParam(const std::string& argument) {
    // Arguments past the limit are not kept for the scripts, but ParseCommandLine still acts on
    // them as options.
    if (g_Params.count < kCommandLineMaxParams) g_Params.params[g_Params.count++] = argument;
}

// Decimal text as a 32-bit number the way the C library's atoi reads it (leading blanks,
// a sign, digits up to the first other character), saturated instead of overflowing.
static int32_t ParseDecimal(const std::string& text) {
    // Text without leading digits gives 0, and "12ab" gives 12.
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Stopping here keeps the 64-bit value from overflowing on long digit strings. The + 1
        // lets 2147483648 through, which is valid after a minus sign. "99999999999" stops after
        // ten digits and is saturated to 2147483647 below.
        if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) break;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Every option, in the order they are compared; the first whole, case-sensitive match applies.
static const OptionEntry kOptions[] = {
    {"-debug", 0,
     [](CommandLineOptions& o, const std::string*) {
         // A game path already known (the default data file or an earlier "-game") wins.
         if (o.gamePath.has_value()) return;
         o.debugMode = true;
         // Assigned, not combined: "-audiodebug -debug" ends with 2, whereas "-debug -audiodebug"
         // ends with 0x12.
         o.audioDebugLevel = 2;
         o.physicsAssertHandler = true;
     }},
    {"-trace", 0, [](CommandLineOptions& o, const std::string*) { o.bytecodeTrace = true; }},
    {"-vmtrace", 0, [](CommandLineOptions& o, const std::string*) { o.vmTrace = true; }},
    {"-ext", 0, [](CommandLineOptions& o, const std::string*) { o.extensionCallsOff = true; }},
    {"-noerrors", 0, [](CommandLineOptions& o, const std::string*) { o.noErrors = true; }},
    {"-oldexec", 0,
     [](CommandLineOptions& o, const std::string*) {
         // The option and the switch in the code module change together, here and in
         // ResetPerParseSwitches.
         o.codeExecution = false;
         Code_SetExecutionEnabled(false);
     }},
    {"-noaudio", 0, [](CommandLineOptions& o, const std::string*) { o.noAudio = true; }},
    {"-inawindow", 0, [](CommandLineOptions& o, const std::string*) { o.inAWindow = true; }},
    {"-minidump", 0,
     [](CommandLineOptions& o, const std::string*) {
         o.minidump = true;
         // Cleared so that the last of "-minidump" and "-fullminidump" on the line decides.
         o.fullMinidump = false;
     }},
    {"-fullminidump", 0,
     [](CommandLineOptions& o, const std::string*) {
         o.minidump = true;
         o.fullMinidump = true;
     }},
    {"-outputdebugstring", 0, [](CommandLineOptions& o, const std::string*) { o.outputDebugString = true; }},
    {"-minidumpdir", 1, [](CommandLineOptions& o, const std::string* v) { o.minidumpDir = v[0]; }},
    {"-game", 1, [](CommandLineOptions& o, const std::string* v) { o.gamePath = v[0]; }},
    {"-exit", 1, [](CommandLineOptions& o, const std::string* v) { o.exitFile = v[0]; }},
    {"-dir", 1, [](CommandLineOptions& o, const std::string* v) { o.dir = v[0]; }},
    {"-qbdebugpath", 1, [](CommandLineOptions& o, const std::string* v) { o.qbDebugPath = v[0]; }},
    {"-record", 1,
     [](CommandLineOptions& o, const std::string* v) {
         // Recording and playback share one file: recording while playing back would
         // overwrite the input being replayed, so the second of the pair is refused.
         if (o.inputPlayback) {
             // inputFile has a value here, since "-playback" sets it along with inputPlayback. The
             // refused file name has already been consumed and is not looked up as an option.
             DebugConsole_Printf("-record refused: input is played back from %s\n", o.inputFile->c_str());
             return;
         }
         o.inputRecording = true;
         o.inputFile = v[0];
     }},
    {"-steam", 0, [](CommandLineOptions& o, const std::string*) { o.nativeCallsOff = true; }},
    {"-software", 0, [](CommandLineOptions& o, const std::string*) { o.software = true; }},
    {"-intel", 0,
     [](CommandLineOptions& o, const std::string*) {
         o.intelA = true;
         o.intelB = true;
     }},
    {"-audiodebug", 0, [](CommandLineOptions& o, const std::string*) { o.audioDebugLevel |= 0x10; }},
    {"-debugger", 1,
     [](CommandLineOptions& o, const std::string* v) { o.debuggerPort = ParseDecimal(v[0]); }},
    {"-debuggeraddress", 1, [](CommandLineOptions& o, const std::string* v) { o.debuggerAddress = v[0]; }},
    {"-debuggerping", 2,
     [](CommandLineOptions& o, const std::string* v) {
         o.debuggerPingAddress = v[0];
         o.debuggerPingPort = ParseDecimal(v[1]);
     }},
    {"-networkdebug", 0, [](CommandLineOptions& o, const std::string*) { o.networkDebug = true; }},
    {"-vanillaGFX", 0, [](CommandLineOptions& o, const std::string*) { o.vanillaGFX = true; }},
    {"-playback", 1,
     [](CommandLineOptions& o, const std::string* v) {
         if (o.inputRecording) {
             DebugConsole_Printf("-playback refused: input is recorded to %s\n", o.inputFile->c_str());
             return;
         }
         o.inputPlayback = true;
         o.inputFile = v[0];
     }},
    {"-output", 1, [](CommandLineOptions& o, const std::string* v) { o.outputFile = v[0]; }},
    {"-debugoutput", 1,
     [](CommandLineOptions& o, const std::string* v) {
         o.verboseLog = true;
         o.debugOutputFile = v[0];
     }},
    {"-headless", 0,
     [](CommandLineOptions& o, const std::string*) {
         o.headless = true;
         o.minidump = true;
         // Undoes an earlier "-fullminidump"; one that follows "-headless" still turns full dumps
         // on.
         o.fullMinidump = false;
         o.autoCollect = false;
     }},
    {"-profiledump", 2,
     [](CommandLineOptions& o, const std::string* v) {
         o.profileDumpFile = v[0];
         o.profileDumpInterval = ParseDecimal(v[1]);
     }},
    {"-sleepmargin", 1,
     [](CommandLineOptions& o, const std::string* v) {
         // Tells a given margin of 0 from no option at all; text that is not a number also reads
         // as 0 and counts as given.
         o.sleepMarginGiven = true;
         o.sleepMargin = ParseDecimal(v[0]);
         Timing_SetSleepMargin(o.sleepMargin);
     }},
    {"-multivb", 0,
     [](CommandLineOptions& o, const std::string*) {
         o.vertexBufferChoiceMade = true;
         // "-multivb" and "-novb" write different flags, so giving both leaves both changes in
         // force.
         o.vertexBufferFirst = false;
     }},
    {"-novb", 0,
     [](CommandLineOptions& o, const std::string*) {
         o.vertexBufferChoiceMade = true;
         o.vertexBufferSecond = true;
     }},
    {"-compresstextures", 0, [](CommandLineOptions& o, const std::string*) { o.compressTextures = true; }},
    {"-manualvsync", 0, [](CommandLineOptions& o, const std::string*) { o.manualVsync = true; }},
    {"-nodirectinput", 0, [](CommandLineOptions& o, const std::string*) { o.directInput = false; }},
    {"-runTest", 0, [](CommandLineOptions& o, const std::string*) { o.runTest = true; }},
    {"-wallpaper", 0, [](CommandLineOptions& o, const std::string*) { o.wallpaper = true; }},
};

// The quotes are gone by now, so an option name written in quotes matches too.
static const OptionEntry* FindOption(const std::string& argument) {
    for (const OptionEntry& entry : kOptions)
        if (argument == entry.name) return &entry;
    return nullptr;
}

// The switches that every parse sets anew.
static void ResetPerParseSwitches(CommandLineOptions& o) {
    // Fields not listed here, such as gamePath and inputFile, keep their values from an earlier
    // parse.
    o.codeExecution = true;
    Code_SetExecutionEnabled(true);
    o.audioDebugLevel = 0;
    o.debugMode = false;
    o.extensionCallsOff = false;
    o.inputRecording = false;
    o.inputPlayback = false;
    o.noAudio = false;
    o.inAWindow = false;
}

// Returns the position just after the argument, to be passed to the next call. For -game "my
// game.win" -debug, position 0 yields -game and returns 5; position 5 yields my game.win and
// returns 19.
size_t CommandLine_NextArg(size_t position, const char* commandLine, std::string* argument) {
    argument->clear();
    if (commandLine == nullptr) return position;
    const size_t end = std::strlen(commandLine);
    if (position >= end) return end;
    while (position < end && IsSeparator(commandLine[position])) ++position;
    // Trailing separators give an empty argument that is not kept, whereas a pair of quotes with
    // nothing between them is kept as an empty parameter.
    if (position == end) return end;
    bool quoted = false;
    for (; position < end; ++position) {
        const char c = commandLine[position];
        if (c == '"') {
            // Quotes may open and close within an argument: ab"c d"e is read as abc de. There is
            // no escape for a quote, and an unclosed one runs to the end of the line.
            quoted = !quoted;
            continue;
        }
        if (!quoted && IsSeparator(c)) break;
        // An over-long argument is cut; the rest of it is consumed, not read as a new one.
        if (argument->size() < kCommandLineArgBytes - 1) argument->push_back(c);
    }
    KeepParam(*argument);
    return position;
}

void ParseCommandLine(const char* commandLine) {
    CommandLineOptions& options = g_CommandLineOptions;
    ResetPerParseSwitches(options);
    // The switches are already reset at this point, but the parameters of the previous parse stay.
    if (commandLine == nullptr || commandLine[0] == '\0') return;
    g_Params.count = 0;
    size_t position = 0;
    std::string argument;
    std::string values[2];
    // CommandLine_NextArg returns at most the length of the line, so this reads no further than
    // the terminator; each call consumes at least one character, so the loop ends.
    while (commandLine[position] != '\0') {
        position = CommandLine_NextArg(position, commandLine, &argument);
        const OptionEntry* option = FindOption(argument);
        if (option == nullptr) continue;
        // A value missing at the end of the line reads as an empty string.
        for (int i = 0; i < option->valueCount; ++i)
            position = CommandLine_NextArg(position, commandLine, &values[i]);
        // Values are taken whatever they look like: "-game -debug" makes "-debug" the game path.
        // Entries beyond valueCount may be left over from an earlier option, so apply must not
        // read them.
        option->apply(options, values);
    }
}

int CommandLine_GetParamCount() {
    return g_Params.count;
}

const char* CommandLine_GetParam(int index) {
    if (index < 0 || index >= g_Params.count) return nullptr;
    // Points into g_Params; a later parse can overwrite the string.
    return g_Params.params[index].c_str();
}

std::string CommandLine_FromArgs(int argc, const char* const* argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) {
        if (argv == nullptr || argv[i] == nullptr) continue;
        if (!line.empty()) line.push_back(' ');
        // Quoting every argument preserves blanks and bytes of 128 and above, and lets an empty
        // argument survive as a pair of quotes. Quotes inside an argument are dropped because they
        // would toggle the splitter's quoting: a"b becomes "ab".
        line.push_back('"');
        for (const char* c = argv[i]; *c != '\0'; ++c)
            if (*c != '"') line.push_back(*c);
        line.push_back('"');
    }
    return line;
}
