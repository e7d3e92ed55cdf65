#include "host/clipboard.h"

#include <SDL.h>

#include <cstdint>
#include <cstring>

#include "host/window.h"

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// The length of the well-formed UTF-8 sequence at p (at most `left` bytes), or 0 when it
// is not one: the lead's length, continuation bytes, and the shortest form of a scalar
// value (no surrogates, nothing above U+10FFFF).
size_t SequenceLength(const unsigned char* p, size_t left) {
    const unsigned char lead = p[0];
    if (lead < 0x80) return 1;
    size_t n = 0;
    uint32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2, cp = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3, cp = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4, cp = lead & 0x07u;
    } else {
        return 0;
    }
    if (n > left) return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i] & 0x3Fu);
    }
    const bool overlong = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    if (overlong || surrogate || cp > 0x10FFFF) return 0;
    return n;
}

void SetError(std::string* error, const std::string& text) {
    if (error != nullptr) *error = text;
}

// SDL's clipboard lives with its video subsystem, which the window starts.
bool HaveVideo(std::string* error) {
    if (HostWindow_Exists()) return true;
    SetError(error, "there is no window to own the clipboard");
    return false;
}

}  // namespace

std::string HostText_ToValidUtf8(const char* bytes, size_t length) {
    std::string out;
    if (bytes == nullptr) return out;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    out.reserve(length);
    size_t i = 0;
    while (i < length && p[i] != 0) {
        const size_t n = SequenceLength(p + i, length - i);
        if (n == 0) {
            out += kReplacement;
            ++i;  // resynchronise on the next byte
            continue;
        }
        out.append(bytes + i, n);
        i += n;
    }
    return out;
}

bool HostClipboard_HasText() {
    return HostWindow_Exists() && SDL_HasClipboardText() == SDL_TRUE;
}

std::string HostClipboard_GetText(std::string* error) {
    if (!HaveVideo(error) || SDL_HasClipboardText() != SDL_TRUE) return "";
    char* raw = SDL_GetClipboardText();
    if (raw == nullptr) return "";
    const size_t length = std::strlen(raw);
    std::string text;
    if (length > kHostClipboardMaxBytes) {
        SetError(error, "the clipboard text of " + std::to_string(length) +
                            " bytes is longer than the limit of " + std::to_string(kHostClipboardMaxBytes) +
                            " bytes");
    } else {
        text = HostText_ToValidUtf8(raw, length);
    }
    SDL_free(raw);
    // Replacements can lengthen a text that was just under the limit.
    if (text.size() > kHostClipboardMaxBytes) {
        SetError(error, "the clipboard text is longer than the limit once made valid UTF-8");
        return "";
    }
    return text;
}

bool HostClipboard_SetText(const char* text, size_t length, std::string* error) {
    if (!HaveVideo(error)) return false;
    const std::string valid = HostText_ToValidUtf8(text, length);
    if (valid.size() > kHostClipboardMaxBytes) {
        SetError(error, "a text of " + std::to_string(valid.size()) +
                            " bytes is longer than the clipboard limit of " +
                            std::to_string(kHostClipboardMaxBytes) + " bytes");
        return false;
    }
    if (SDL_SetClipboardText(valid.c_str()) != 0) {
        SetError(error, SDL_GetError());
        return false;
    }
    return true;
}
