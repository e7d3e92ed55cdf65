/*
 * Reformats an error report, shows it and returns whether the run should abort.
 * ErrorDialog_Present stores the text and the Ignore permission in one static record, then takes
 * one of two paths. With no debugger connected, a modal box is shown again and again until a
 * command ends it. With one connected, the text goes to the debugger instead and the call waits
 * there while paused.
 */
#include "code/error_dialog.h"
#include "debug/debug_messages.h"

#include <optional>
#include <vector>

#include "code/error_report.h"
#include "code/script_error.h"
#include "debug/debugger_link.h"
#include "host/message_box.h"
#include "platform/timing.h"

static constexpr const char* kCaption = "Code Error";
static constexpr int kTabBlanks = 7;
static constexpr size_t kRuleLength = 43;
// The pause before the dialog, twice, so the game window settles.
static constexpr int64_t kSettleMicros = 100000;

// The dialog data record and the text box's content.
struct ErrorDialogData {
    std::optional<std::string> text;  // the reformatted report; cleared by "Clear"
    bool allowIgnore = false;
    std::string shown;  // what the text box shows
};

static ErrorDialogData& Dialog() {
    static ErrorDialogData data;
    return data;
}

std::string ErrorDialog_Reformat(const char* text) {
    std::string out = "\r\n" + std::string(kRuleLength, '_') + "\r\n";
    if (text == nullptr) return out;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '\t') {
            out.append(kTabBlanks, ' ');
        } else if (*p == '\r' || *p == '\n') {
            out += "\r\n";
            // Any two adjacent break characters count as one break: "a\r\nb" and "a\n\nb" both
            // give a single CR LF, and three line feeds give two.
            if (p[1] == '\r' || p[1] == '\n') ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// Handles one command; true when it ends the dialog, with *abort set.
static bool ErrorDialog_Proc(int command, bool* abort) {
    ErrorDialogData& dialog = Dialog();
    switch (command) {
        case ERROR_DIALOG_ABORT:
        case MESSAGE_BOX_CLOSED:  // closing the box cannot leave a report unanswered
        // With no box to show, no button can ever be pressed, so without this case the loop in
        // ErrorDialog_Show would never end.
        case MESSAGE_BOX_UNAVAILABLE:
            *abort = true;
            return true;
        case ERROR_DIALOG_IGNORE:
            *abort = false;
            return true;
        case ERROR_DIALOG_COPY:
            // After Clear the text is empty, so Copy leaves the clipboard as it was.
            if (dialog.text) MessageBox_SetClipboardText(dialog.text->c_str());
            return false;
        case ERROR_DIALOG_CLEAR:
            dialog.text.reset();
            dialog.shown.assign(1, ' ');
            return false;
        default:
            return false;
    }
}

// The modal dialog; true when it ended with Abort.
static bool ErrorDialog_Show() {
    if (Error_GetBreakOnError()) Host_BreakIntoDebugger();
    // Without a pump the pauses are skipped too; with one they add up to 200,000 microseconds.
    if (const auto pump = ErrorReport_Services().pumpMessages) {
        for (int i = 0; i < 2; ++i) {
            Timing_Sleep(kSettleMicros, false);
            pump();
        }
    }
    ErrorDialogData& dialog = Dialog();
    dialog.shown = dialog.text.value_or(" ");
    std::vector<MessageBoxButton> buttons{{ERROR_DIALOG_ABORT, "Abort"}};
    if (dialog.allowIgnore) buttons.push_back({ERROR_DIALOG_IGNORE, "Ignore"});
    buttons.push_back({ERROR_DIALOG_COPY, "Copy"});
    buttons.push_back({ERROR_DIALOG_CLEAR, "Clear"});
    // Copy, Clear and unknown commands come back here, and the box reopens with the current shown
    // text.
    for (;;) {
        const int32_t command = MessageBox_Show(kCaption, dialog.shown.c_str(), buttons.data(),
                                                static_cast<int32_t>(buttons.size()));
        bool abort = false;
        if (ErrorDialog_Proc(command, &abort)) return abort;
    }
}

bool ErrorDialog_Present(const char* text, bool allowIgnore) {
    ErrorDialogData& dialog = Dialog();
    dialog.text = ErrorDialog_Reformat(text);
    dialog.allowIgnore = allowIgnore;
    if (!Debug_IsConnected()) return ErrorDialog_Show();
    Debug_PostMessage(DEBUG_MESSAGE_SCRIPT, "Show error");
    Debug_SetErrorText(*dialog.text);
    Debug_ClearStepMode();
    Debug_WaitWhilePaused();
    // On the debugger path the answer is never abort, whatever allowIgnore says.
    return false;
}
