// The desktop clipboard's text, over SDL. Text goes in and comes out as valid UTF-8 only
// and never longer than kHostClipboardMaxBytes: another program can offer anything, and a
// script string can hold bytes that are no text at all.
//
// SDL keeps the clipboard with its video subsystem, so nothing is read or written while
// no window exists. Main thread only.
#pragma once

#include <cstddef>
#include <string>

// The longest clipboard text taken or handed out, in bytes.
constexpr size_t kHostClipboardMaxBytes = size_t{16} << 20;

// True when the clipboard holds text (false without a window).
bool HostClipboard_HasText();
// The clipboard's text; "" when there is none, no window, or the text is longer than the
// limit (*error then says why). Malformed UTF-8 from the owner becomes U+FFFD.
std::string HostClipboard_GetText(std::string* error);
// Puts length bytes of text on the clipboard (malformed UTF-8 becomes U+FFFD; the text
// ends at its first NUL byte, as every desktop clipboard text does); an empty text
// empties the clipboard. False with *error, the clipboard unchanged, when the text is
// longer than the limit or there is no window.
bool HostClipboard_SetText(const char* text, size_t length, std::string* error);

// The bytes as valid UTF-8: every malformed, overlong, surrogate or out-of-range sequence
// is replaced by U+FFFD, and the text ends at the first NUL byte.
std::string HostText_ToValidUtf8(const char* bytes, size_t length);
