/*
 * Converts between UTF-8 and wide text one code point at a time. DecodeOne turns bytes into a code
 * point and EncodeOne appends a code point as UTF-8; the three public functions loop over one or
 * both until the terminator. Both helpers substitute U+FFFD for what they cannot accept, so
 * conversion never stops at bad input.
 */
#include "support/wide_text.h"

#include <cstdint>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

static bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Decodes the well-formed character at text and moves text past it; a malformed byte is
// consumed alone and gives U+FFFD. text must not be at the terminating NUL.
static char32_t DecodeOne(const unsigned char*& text) {
    // Advancing past the lead before any check means each failure consumes exactly one byte, so
    // the callers' loops always move on.
    const unsigned char lead = *text++;
    if (lead < 0x80) return lead;
    int extra;
    char32_t code;
    char32_t minimum;
    // C0 and C1 are left out because they could only begin overlong forms; stray continuation
    // bytes and F5 upwards fall through to the replacement.
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1, code = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2, code = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3, code = lead & 0x07, minimum = 0x10000;
    } else {
        return kReplacement;
    }
    // A separate cursor leaves text just after the lead until the whole sequence has passed.
    const unsigned char* cursor = text;
    for (int i = 0; i < extra; ++i) {
        // The NUL is no continuation byte, so a cut sequence never reads past it.
        if (!IsContinuation(*cursor)) return kReplacement;
        // E2 82 AC builds up as 0x2, 0x82, 0x20AC.
        code = (code << 6) | (*cursor++ & 0x3F);
    }
    // E0 80 AF decodes to 0x2F, below the 0x800 minimum for three bytes, so it is refused; its
    // other two bytes are then decoded on their own, giving three U+FFFD in all.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return kReplacement;
    text = cursor;
    return code;
}

static void EncodeOne(std::string& out, char32_t code) {
    // Matters for wide input, which may hold any value; what DecodeOne returns already passes.
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = kReplacement;
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

std::string Text_FromSystem(const char* bytes) {
    std::string out;
    if (bytes == nullptr) return out;
    const auto* cursor = reinterpret_cast<const unsigned char*>(bytes);
    while (*cursor != 0) EncodeOne(out, DecodeOne(cursor));
    return out;
}

std::wstring Text_ToWide(const char* text) {
    std::wstring out;
    if (text == nullptr) return out;
    static_assert(sizeof(wchar_t) == 4, "a wchar_t holds one code point on this system");
    const auto* cursor = reinterpret_cast<const unsigned char*>(text);
    while (*cursor != 0) out.push_back(static_cast<wchar_t>(DecodeOne(cursor)));
    return out;
}

std::string Text_FromWide(const wchar_t* text) {
    std::string out;
    if (text == nullptr) return out;
    // Going through uint32_t turns a negative wchar_t into a large value, which EncodeOne
    // replaces.
    for (; *text != 0; ++text) EncodeOne(out, static_cast<char32_t>(static_cast<uint32_t>(*text)));
    return out;
}
