// The desktop's text, question, login and file dialogs, shown by the "zenity" program
// (started with an argument vector, never through a shell). A dialog never blocks where
// nobody could answer it: without a display, under SDL's "offscreen" or "dummy" video
// driver, or when zenity cannot be started, it answers "unavailable" at once. Tests
// replace zenity with scripted answers. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What a dialog asks.
enum class HostDialogKind : int32_t {
    Input,     // one line of text: prompt, default text
    Question,  // Yes or No: prompt
    Message,   // OK only: prompt
    Login,     // user name and password: default user name, default password
    OpenFile,  // an existing file: filter, default name, folder; the caption is the title
    SaveFile,  // a file to write: filter, default name, folder; the caption is the title
};

// One dialog to show. Texts are UTF-8; empty means not given.
struct HostDialogRequest {
    HostDialogKind kind = HostDialogKind::Message;
    std::string caption;      // the window title
    std::string prompt;       // the prompt, question or message
    std::string defaultText;  // the default answer, user name or file name
    std::string password;     // the login's default password
    std::string filter;       // file dialogs: "Text|*.txt|All|*.*" pairs of description and patterns
    std::string folder;       // file dialogs: where to start
};

// How a dialog ended.
struct HostDialogAnswer {
    bool unavailable = false;  // nobody could be asked: nothing was shown
    std::string reason;        // why it was unavailable, for a person to read ("" otherwise)
    bool confirmed = false;    // OK, Yes, or a file chosen
    std::string text;          // the text entered, the user name, or the chosen path
    std::string password;      // the login's password
};

// Shows a dialog and waits for its answer (the main loop stands still meanwhile).
HostDialogAnswer HostDialog_Run(const HostDialogRequest& request);

// A dialog shown without waiting (a modeless window); destroying it closes the window.
class HostDialog {
public:
    virtual ~HostDialog() = default;
    // True once the dialog has ended; *answer then holds how (asked again, the same answer).
    virtual bool Poll(HostDialogAnswer* answer) = 0;
};
// Shows a dialog and returns at once; an unavailable dialog is ended already.
std::unique_ptr<HostDialog> HostDialog_Start(const HostDialogRequest& request);

// The zenity arguments for a request (argument 0 is "zenity"): what the dialog shows.
std::vector<std::string> HostDialog_Arguments(const HostDialogRequest& request);
// How zenity's exit status and output read as an answer for a request of that kind.
HostDialogAnswer HostDialog_ReadAnswer(HostDialogKind kind, int exitStatus, const std::string& output);
// True when a desktop could show a dialog (nothing is shown; a script counts as one).
bool HostDialog_IsDisplayAvailable();

// Test seam: a script answers every dialog instead of zenity, seeing the request as it would
// be shown. A modeless dialog calls the script when it is shown and reports the answer at its
// first poll. An empty function restores zenity.
using HostDialogScript = std::function<HostDialogAnswer(const HostDialogRequest& request)>;
void HostDialog_SetScript(HostDialogScript script);
