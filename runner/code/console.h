// The runner's consoles: the output console (progress lines, "ERROR!!! :: %s" lines,
// start-up messages), the debug console (errors, warnings and traces) and the verbose
// log (discarded unless "-debugoutput"); plus the in-memory console that error reports
// use as a string builder.
//
// Lines are formatted into buffers sized from their content, so a long report (a deep
// stack, a long message) reaches the console and the log files whole.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

// A console: where the runner writes its log lines.
class tagIConsole {
public:
    virtual ~tagIConsole() = default;
    // True in every console.
    virtual bool IsReady() { return true; }
    // printf-style output; a null format writes nothing.
    [[gnu::format(printf, 2, 3)]] void Output(const char* format, ...);
    // Output with the arguments already collected.
    virtual void OutputV(const char* format, va_list args) = 0;
    // The text up to its first NUL, as Output("%.*s", size, data) writes it.
    virtual void OutputText(std::string_view text);
};

// A console that writes to standard output and, when asked for on the command line, to
// a log file ("-output", or "-debugoutput" for the debug console).
class TConsole : public tagIConsole {
public:
    explicit TConsole(bool isDebug) : isDebug_(isDebug) {}
    void OutputV(const char* format, va_list args) override;
    // Written without a format pass: a game that logs every frame writes many lines.
    void OutputText(std::string_view text) override;

private:
    // Where every line goes: the capture hook, standard output and the log files.
    void Write(std::string_view text);

    bool isDebug_;  // the debug console (log file "-debugoutput" instead of "-output")
};

// A console that collects its text in memory (reports build their texts in one).
class TErrStreamConsole : public tagIConsole {
public:
    // An empty text with room for 102,400 bytes.
    TErrStreamConsole();
    void OutputV(const char* format, va_list args) override;
    // Appends text as it is (never read as a format).
    void Append(const char* text);
    // The collected text (always terminated).
    const char* Text() const { return text_.c_str(); }
    size_t Length() const { return text_.size(); }

private:
    std::string text_;
};

// A console that discards its text.
class DummyConsole : public tagIConsole {
public:
    void OutputV(const char*, va_list) override {}
};

// The three consoles of the run.
tagIConsole& Console_Output();
tagIConsole& Console_Debug();
// The verbose log: a TConsole while "-debugoutput" is given, else a discarding console.
tagIConsole& Console_Verbose();

// Called with every text the output console writes while set (the remote debugger keeps
// it for its next read); may be called from any thread that logs. Null: none.
using ConsoleCaptureHook = void (*)(const char* text);
void Console_SetCaptureHook(ConsoleCaptureHook hook);

// printf-style output to the output console.
[[gnu::format(printf, 1, 2)]] void OutputConsole_Printf(const char* format, ...);
// The text (up to its first NUL) and a line feed on the output console, as
// OutputConsole_Printf("%.*s\n", size, data) writes them.
void OutputConsole_Line(std::string_view text);
// printf-style output to the debug console.
[[gnu::format(printf, 1, 2)]] void DebugConsole_Printf(const char* format, ...);

// The header's newer-runtime flag: on (the default) lines are formatted, logged and have
// CR LF pairs made single line feeds; off they go straight to standard output.
void Console_SetNewerRuntime(bool newer);
bool Console_IsNewerRuntime();

// printf-style formatting into a string sized from the text (a null format gives "").
[[gnu::format(printf, 1, 2)]] std::string Console_Format(const char* format, ...);
std::string Console_FormatV(const char* format, va_list args);

// Test seam: while capturing, what the consoles would write to standard output is
// appended to a text instead. Returns what was captured since the last call.
void Console_BeginCapture();
std::string Console_EndCapture();
