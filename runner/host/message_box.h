// Modal message boxes and the clipboard, through SDL. A box never blocks where nobody
// could answer it: without a display, or under SDL's "offscreen" or "dummy" video
// driver, it reports MESSAGE_BOX_UNAVAILABLE at once. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One button of a message box; the box answers the button's id.
struct MessageBoxButton {
    int32_t id;
    const char* text;
};

// Answers besides a button id.
constexpr int32_t MESSAGE_BOX_CLOSED = -1;       // closed without choosing a button
constexpr int32_t MESSAGE_BOX_UNAVAILABLE = -2;  // no display can show it; nothing shown

// Shows a modal error box with title, text (CR LF pairs shown as line breaks, long lines
// wrapped: MessageBox_LayoutText) and the buttons from left to right; returns the chosen
// button's id or one of the answers above.
int32_t MessageBox_Show(const char* title, const char* text, const MessageBoxButton* buttons, int32_t count);
// The text as the box shows it: CR LF, LF CR and lone CR become line feeds, and a line
// longer than width characters is broken at its last blank within them (or, with none,
// after width characters, never inside a UTF-8 sequence). The box grows as wide as its
// longest line, so a long path or stack line would otherwise push it off the screen.
std::string MessageBox_LayoutText(const char* text, size_t width = 100);
// Puts text on the clipboard; false when no display has a clipboard.
bool MessageBox_SetClipboardText(const char* text);
// True when a display could show a message box (nothing is shown).
bool MessageBox_IsDisplayAvailable();
// Stops in an attached native debugger; nothing when no debugger traces the process (a
// trap would end it).
void Host_BreakIntoDebugger();

// Test seam: scripted answers instead of SDL. show receives what the box would show (the
// text as given) and answers like MessageBox_Show; clipboard receives the text and
// answers like MessageBox_SetClipboardText. Empty functions restore SDL.
struct MessageBoxScript {
    std::function<int32_t(const char* title, const char* text, const std::vector<MessageBoxButton>& buttons)>
        show;
    std::function<bool(const char* text)> clipboard;
};
void MessageBox_SetScript(MessageBoxScript script);
