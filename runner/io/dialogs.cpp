// The modal and file dialogs (the asynchronous ones are in dialogs_async.cpp).
#include "io/dialogs.h"
#include "debug/debug_messages.h"
#include "debug/debugger_link.h"

#include <cstring>

#include "host/dialog.h"

namespace {

// A std::string must not be built from a null pointer, so optional texts pass through here first.
const char* OrEmpty(const char* text) {
    return text != nullptr ? text : "";
}

// The last component of a path has an extension ("a/b.txt"; "a.d/b" has none).
bool HasExtension(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // The + 1 keeps a leading dot from counting after a folder: in "a/.b" the slash is at 1 and
    // the dot at 2, and 2 > 2 fails.
    return dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
}

// Runs a modal dialog; while a debugger is connected a thread keeps its link serviced
// meanwhile and the debugger is told.
HostDialogAnswer RunModal(const HostDialogRequest& request) {
    if (!Debug_IsConnected()) return HostDialog_Run(request);
    Debug_PostMessage(DEBUG_MESSAGE_SCRIPT, "Show modal dialog");
    // HostDialog_Run holds this thread until it returns, so the service thread is started before
    // it and stopped after it. A return added between the two would leave that thread running.
    Debug_StartServiceThread();
    HostDialogAnswer answer = HostDialog_Run(request);
    Debug_StopServiceThread();
    return answer;
}

std::optional<std::string> RunFileDialog(HostDialogKind kind, const char* filter, const char* name,
                                         const char* folder, const char* title) {
    HostDialogRequest request;
    request.kind = kind;
    request.filter = OrEmpty(filter);
    request.defaultText = OrEmpty(name);
    request.folder = OrEmpty(folder);
    request.caption = OrEmpty(title);
    const HostDialogAnswer answer = RunModal(request);
    // A confirmed dialog with an empty name counts as cancelled, so a caller that gets a value
    // holds a non-empty path.
    if (!answer.confirmed || answer.text.empty()) return std::nullopt;
    return answer.text;
}

}  // namespace

std::string Dialog_CutText(const char* text, size_t max) {
    const char* source = OrEmpty(text);
    const size_t length = std::strlen(source);
    if (length <= max) return std::string(source, length);
    // source[cut] is the first byte left out. While it is a continuation byte (10xxxxxx) the cut
    // would split a character, so it moves back to the lead byte and the whole character goes.
    // With max 2, the bytes 61 C3 A9 have A9 at index 2, so cut becomes 1 and only 61 is left.
    size_t cut = max;
    while (cut > 0 && (static_cast<unsigned char>(source[cut]) & 0xC0) == 0x80) --cut;
    return std::string(source, cut);
}

bool InputQuery_Modal(const char* caption, const char* prompt, const char* defaultText, std::string* answer) {
    HostDialogRequest request;
    request.kind = HostDialogKind::Input;
    request.caption = OrEmpty(caption);
    request.prompt = OrEmpty(prompt);
    request.defaultText = Dialog_CutText(defaultText, DIALOG_TEXT_MAX);
    const HostDialogAnswer reply = RunModal(request);
    if (!reply.confirmed) return false;
    // The reply is cut like the default text, so the limit holds in both directions. A caller that
    // passes null still learns from the return value whether the dialog was confirmed.
    if (answer != nullptr) *answer = Dialog_CutText(reply.text.c_str(), DIALOG_TEXT_MAX);
    return true;
}

bool Question_Modal(const char* caption, const char* question) {
    HostDialogRequest request;
    request.kind = HostDialogKind::Question;
    request.caption = OrEmpty(caption);
    request.prompt = OrEmpty(question);
    return RunModal(request).confirmed;
}

void Message_Modal(const char* caption, const char* message) {
    HostDialogRequest request;
    request.kind = HostDialogKind::Message;
    request.caption = OrEmpty(caption);
    request.prompt = OrEmpty(message);
    // The answer is dropped, as a message has no result to hand back.
    RunModal(request);
}

std::string Dialog_DefaultExtension(const char* filter) {
    const std::string text = OrEmpty(filter);
    const size_t bar = text.find('|');
    if (bar == std::string::npos) return {};
    // The search does not stop at the next '|': "All|*|Text|*.txt" has no dot in its first
    // pattern, so the one in the second pair is found and the result is "txt".
    const size_t dot = text.find('.', bar + 1);
    if (dot == std::string::npos) return {};
    const size_t end = text.find('|', dot + 1);
    // For "Text|*.txt|All|*.*" the bar is at 4, the dot at 6 and the next bar at 10, so 10 - 6 - 1
    // = 3 characters are taken.
    std::string extension =
        text.substr(dot + 1, end == std::string::npos ? std::string::npos : end - dot - 1);
    // Several patterns ("*.png;*.jpg"): the first one's.
    extension = extension.substr(0, extension.find(';'));
    // "*.*" leaves "*" here, which is no ending that could be added to a file name.
    if (extension.find_first_of("*?") != std::string::npos) return {};
    return extension;
}

std::optional<std::string> Dialog_GetOpenFilename(const char* filter, const char* name, const char* folder,
                                                  const char* title) {
    return RunFileDialog(HostDialogKind::OpenFile, filter, name, folder, title);
}

std::optional<std::string> Dialog_GetSaveFilename(const char* filter, const char* name, const char* folder,
                                                  const char* title) {
    std::optional<std::string> path = RunFileDialog(HostDialogKind::SaveFile, filter, name, folder, title);
    const std::string extension = Dialog_DefaultExtension(filter);
    // With the filter "Text|*.txt" the name "notes" becomes "notes.txt" while "notes.md" stays as
    // it is. A cancelled dialog passes through as nothing.
    if (path && !extension.empty() && !HasExtension(*path)) *path += "." + extension;
    return path;
}
