#include "run/crash_report.h"

#include <atomic>
#include <cstdint>

#include "code/stack_trace.h"
#include "host/crash_handler.h"
#include "platform/installed_services.h"
#include "run/command_line.h"
#include "support/load_save.h"

namespace {

constexpr int kDefaultFrames = 100;  // what debug_get_callstack gives without an argument
constexpr size_t kPathBytes = 4096;

// Set at install (normal context), read on the crash path.
char g_DumpDirectory[kPathBytes];
std::atomic<bool> g_FullReport{false};
std::atomic<const char* const*> g_RunningCodeName{nullptr};

// Scratch space of the crash path; only the one thread that handles the crash uses it.
char g_ScriptStack[16384];
char g_DumpPath[kPathBytes + 64];  // a kept directory, '/', the UUID and ".dmp" always fit
char g_FinalPath[kPathBytes];

// A line built in a fixed buffer: appends are cut at the end, never written past it.
class CrashText {
public:
    CrashText(char* buffer, size_t size) : buffer_(buffer), size_(size) {
        if (size_ > 0) buffer_[0] = '\0';
    }
    CrashText& Char(char c) {
        Put(c);
        return *this;
    }
    CrashText& Add(const char* text) {
        for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) Put(*p);
        return *this;
    }
    CrashText& Decimal(uint64_t value) {
        char digits[20];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (count > 0) Put(digits[--count]);
        return *this;
    }
    // Lower-case hexadecimal, padded with zeros to at least width digits.
    CrashText& Hex(uint64_t value, int width) {
        static const char kHex[] = "0123456789abcdef";
        char digits[16];
        int count = 0;
        do {
            digits[count++] = kHex[value & 0xF];
            value >>= 4;
        } while (value != 0);
        while (count < width && count < 16) digits[count++] = '0';
        while (count > 0) Put(digits[--count]);
        return *this;
    }
    // As the C library prints a pointer: "0x" and hexadecimal, or "(nil)".
    CrashText& Pointer(const void* pointer) {
        if (pointer == nullptr) return Add("(nil)");
        return Add("0x").Hex(reinterpret_cast<uintptr_t>(pointer), 1);
    }
    const char* Text() const { return buffer_; }
    size_t Length() const { return length_; }
    // True when something did not fit.
    bool Cut() const { return cut_; }

private:
    void Put(char c) {
        if (length_ + 1 >= size_) {
            cut_ = true;
            return;
        }
        buffer_[length_++] = c;
        buffer_[length_] = '\0';
    }
    char* buffer_;
    size_t size_;
    size_t length_ = 0;
    bool cut_ = false;
};

}  // namespace

static void Print(const CrashText& text) {
    Host_CrashPrint(text.Text(), text.Length());
}

static void PrintText(const char* text) {
    char line[1024];
    Print(CrashText(line, sizeof line).Add(text));
}

// Appends to the report file; remembers the first failure's system error.
static void WriteReport(int file, const char* text, size_t length, bool* ok, uint32_t* error) {
    if (*ok) *ok = Host_CrashWrite(file, text, length, error);
}

static void WriteReportText(int file, const CrashText& text, bool* ok, uint32_t* error) {
    WriteReport(file, text.Text(), text.Length(), ok, error);
}

// "Exception happened code=%08x address=%p", the line the crash ends with.
static void FormatException(CrashText* text, const HostCrashInfo& info) {
    text->Add("Exception happened code=").Hex(info.code, 8).Add(" address=").Pointer(info.address);
}

// The name the interpreter reports for the code it runs, or null.
static const char* RunningCodeName() {
    const char* const* source = g_RunningCodeName.load();
    return source != nullptr ? *source : nullptr;
}

size_t CrashReport_DumpPath(const char* directory, const char* uuid, char* out, size_t size) {
    if (out == nullptr || size == 0) return 0;
    CrashText path(out, size);
    char last = '\0';
    for (const char* p = directory != nullptr ? directory : ""; *p != '\0'; ++p) {
        last = *p == '\\' ? '/' : *p;
        path.Char(last);
    }
    if (last != '\0' && last != '/') path.Add("/");
    path.Add(uuid).Add(".dmp");
    // A path cut short would name another file: nothing rather than that.
    if (path.Cut()) {
        out[0] = '\0';
        return 0;
    }
    return path.Length();
}

size_t CrashReport_FormatScriptStack(char* out, size_t size, int maxFrames) {
    if (out == nullptr || size == 0) return 0;
    CrashText text(out, size);
    int count = 0;
    for (const StackTraceFrame* frame = StackTrace_GetHead(); frame != nullptr && count < maxFrames;
         frame = frame->previous, ++count) {
        text.Add(frame->name != nullptr ? frame->name : "<unknown>");
        if (frame->line >= 0) text.Add(":").Decimal(static_cast<uint64_t>(frame->line) + 1);
        text.Add("\n");
    }
    return text.Length();
}

// Writes the report's body: what crashed, the script side, the native side.
static void WriteReportBody(int file, const HostCrashInfo* info, bool* ok, uint32_t* error) {
    char line[1024];
    WriteReportText(file, CrashText(line, sizeof line).Add("Runner crash report\n"), ok, error);
    if (info != nullptr) {
        CrashText exception(line, sizeof line);
        FormatException(&exception, *info);
        exception.Add("\nSignal ").Decimal(static_cast<uint32_t>(info->signalNumber)).Add(" (");
        WriteReportText(file, exception.Add(info->what != nullptr ? info->what : "signal").Add(")\n"), ok,
                        error);
    }
    WriteReportText(file, CrashText(line, sizeof line).Add("\nScript call stack:\n"), ok, error);
    const size_t stackLength =
        CrashReport_FormatScriptStack(g_ScriptStack, sizeof g_ScriptStack, kDefaultFrames);
    WriteReport(file, g_ScriptStack, stackLength, ok, error);
    if (const char* name = RunningCodeName()) {
        CrashText failing(line, sizeof line);
        WriteReportText(file, failing.Add("Failing function is\n").Add(name).Add("\n"), ok, error);
    }
    WriteReportText(file, CrashText(line, sizeof line).Add("\nNative call stack:\n"), ok, error);
    if (*ok) Host_CrashWriteBacktrace(file);
    if (g_FullReport.load()) {
        WriteReportText(file, CrashText(line, sizeof line).Add("\nMemory map:\n"), ok, error);
        if (*ok) Host_CrashWriteMemoryMap(file);
    }
}

bool CreateMiniDump(const HostCrashInfo* info) {
    char uuid[37];
    Host_CrashNewUuid(uuid);
    char line[kPathBytes + 64];
    PrintText("CreateMiniDump called...\n");
    Print(CrashText(line, sizeof line).Add("minidump - ").Add(uuid).Add("\n"));

    const char* directory = g_DumpDirectory[0] != '\0' ? g_DumpDirectory : Game_GetSaveDirectory();
    if (CrashReport_DumpPath(directory, uuid, g_DumpPath, sizeof g_DumpPath) == 0) {
        CrashText failed(line, sizeof line);
        Print(failed.Add("CreateFile ").Add(directory).Add("/").Add(uuid).Add(".dmp failed. Error: 0 \n"));
        return false;
    }
    if (directory != nullptr && directory[0] != '\0') {
        // One level, as given: the folder part of the path just composed.
        CrashText folder(g_FinalPath, sizeof g_FinalPath);
        for (const char* p = directory; *p != '\0'; ++p) folder.Char(*p == '\\' ? '/' : *p);
        Host_CrashMakeDirectory(g_FinalPath);
    }
    uint32_t error = 0;
    const int file = Host_CrashCreateFile(g_DumpPath, &error);
    if (file < 0) {
        Print(CrashText(line, sizeof line)
                  .Add("CreateFile ")
                  .Add(g_DumpPath)
                  .Add(" failed. Error: ")
                  .Decimal(error)
                  .Add(" \n"));
        return false;
    }
    bool ok = true;
    WriteReportBody(file, info, &ok, &error);
    if (ok)
        PrintText("Minidump created.\n");
    else
        Print(
            CrashText(line, sizeof line).Add("MiniDumpWriteDump failed. Error: ").Decimal(error).Add(" \n"));
    const char* finalPath =
        Host_CrashFilePath(file, g_FinalPath, sizeof g_FinalPath) ? g_FinalPath : g_DumpPath;
    Print(CrashText(line, sizeof line).Add("Minidump filepath is ").Add(finalPath).Add(".\n"));
    Host_CrashClose(file);
    return ok;
}

void Runner_HeadlessExceptionFilter(const HostCrashInfo& info) {
    PrintText("\n");
    PrintText("Exception detected during headless!\n");
    PrintText("QVL stack frame is!\n");
    const size_t stackLength =
        CrashReport_FormatScriptStack(g_ScriptStack, sizeof g_ScriptStack, kDefaultFrames);
    Host_CrashPrint(g_ScriptStack, stackLength);
    if (const char* name = RunningCodeName()) {
        PrintText("Failing function is\n");
        PrintText(name);
        PrintText("\n");
    }
    CreateMiniDump(&info);
    // The runtime error of an uncaught failure, as the output console would log it; the
    // full error path cannot run here (it allocates and may throw).
    char line[256];
    CrashText error(line, sizeof line);
    error.Add("ERROR!!! :: ");
    FormatException(&error, info);
    Print(error.Add("\n"));
    Host_CrashExit(1);
}

static void CrashEntry(const HostCrashInfo& info) {
    Runner_HeadlessExceptionFilter(info);
}

bool CrashReport_Install(bool full, const char* dumpDirectory) {
    CrashText directory(g_DumpDirectory, sizeof g_DumpDirectory);
    directory.Add(dumpDirectory);
    // A folder name too long to keep whole falls back to the save directory.
    if (dumpDirectory != nullptr && directory.Length() + 1 >= sizeof g_DumpDirectory)
        g_DumpDirectory[0] = '\0';
    g_FullReport.store(full);
    return Host_CrashHandlerInstall(CrashEntry);
}

bool CrashReport_InstallFromCommandLine() {
    InstalledServices_Note(__func__);
    const CommandLineOptions& options = g_CommandLineOptions;
    if (!options.minidump) return false;
    return CrashReport_Install(options.fullMinidump,
                               options.minidumpDir ? options.minidumpDir->c_str() : nullptr);
}

void CrashReport_Remove() {
    Host_CrashHandlerRemove();
}

void CrashReport_SetRunningCodeNameSource(const char* const* source) {
    g_RunningCodeName.store(source);
}
