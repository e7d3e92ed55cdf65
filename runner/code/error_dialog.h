// The modal "Code Error" dialog: the report in a read-only text box with the buttons
// "Abort", "Ignore" (only when the report may go on), "Copy" (the text to the
// clipboard) and "Clear" (empties the text box). With a remote debugger connected the
// game waits for the debugger instead. The box itself is the host's message box.
#pragma once

#include <string>

// Dialog command ids.
constexpr int ERROR_DIALOG_ABORT = 3;
constexpr int ERROR_DIALOG_IGNORE = 4;
constexpr int ERROR_DIALOG_COPY = 1063;
constexpr int ERROR_DIALOG_CLEAR = 1064;

// The report as the text box shows it: a row of 43 '_' between CR LF pairs, then the
// text with each tab as 7 blanks and each line break (CR or LF, with one CR or LF right
// behind it) as CR LF.
std::string ErrorDialog_Reformat(const char* text);
// Shows the dialog for text (or hands it to a connected debugger); true when the user
// chose Abort (also when no display can show the dialog).
bool ErrorDialog_Present(const char* text, bool allowIgnore);
