#include "function/function_string_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <locale>

#include "support/utf8.h"

namespace {

constexpr uint64_t kHighBits = 0x8080808080808080ull;

// A walk over character starts: the byte offset and the characters passed to reach it.
struct CharCursor {
    size_t byte = 0;
    int64_t chars = 0;
};

// The byte offset of the character after the one at i, never past the end.
size_t NextChar(std::string_view text, size_t i) {
    const size_t next = i + static_cast<size_t>(UTF8_CharLength(static_cast<uint8_t>(text[i])));
    return next < text.size() ? next : text.size();
}

// True when the eight bytes at p are all ASCII, so each of them starts a character.
bool IsAsciiWord(const char* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return (word & kHighBits) == 0;
}

// Steps the cursor one character.
void Step(std::string_view text, CharCursor* c) {
    c->byte = NextChar(text, c->byte);
    ++c->chars;
}

// Moves the cursor forward over up to n characters, stopping at the end; plain ASCII runs
// pass eight bytes at a time. Returns the characters actually passed.
int64_t Skip(std::string_view text, CharCursor* c, int64_t n) {
    const int64_t before = c->chars;
    const int64_t target = c->chars + std::max<int64_t>(n, 0);
    while (c->chars < target && c->byte < text.size()) {
        if (target - c->chars >= 8 && text.size() - c->byte >= 8 && IsAsciiWord(text.data() + c->byte)) {
            c->byte += 8;
            c->chars += 8;
        } else {
            Step(text, c);
        }
    }
    return c->chars - before;
}

// Moves the cursor to the first character start at or after byte offset target.
void AdvanceTo(std::string_view text, CharCursor* c, size_t target) {
    while (c->byte < target) {
        if (target - c->byte >= 8 && IsAsciiWord(text.data() + c->byte)) {
            c->byte += 8;
            c->chars += 8;
        } else {
            Step(text, c);
        }
    }
}

// Moves the cursor to the next character start (itself included) where the non-empty sub
// begins; false, the cursor somewhere before the end, when sub fits nowhere after it.
// Candidates are found by their first byte, then confirmed as character starts.
bool FindFrom(std::string_view text, std::string_view sub, CharCursor* c) {
    if (sub.size() > text.size()) return false;
    const size_t last = text.size() - sub.size();
    while (c->byte <= last) {
        const void* hit = std::memchr(text.data() + c->byte, sub[0], last - c->byte + 1);
        if (hit == nullptr) return false;
        const auto candidate = static_cast<size_t>(static_cast<const char*>(hit) - text.data());
        AdvanceTo(text, c, candidate);
        if (c->byte != candidate) continue;  // inside a character: not a candidate
        if (std::memcmp(text.data() + candidate, sub.data(), sub.size()) == 0) return true;
        Step(text, c);
    }
    return false;
}

// The cursor after skipping max(index - 1, 0) characters, and whether every one was passed.
CharCursor SkipToIndex(std::string_view text, int64_t index, bool* complete) {
    CharCursor c;
    const int64_t want = index > 1 ? index - 1 : 0;
    const int64_t passed = Skip(text, &c, want);
    if (complete != nullptr) *complete = passed == want;
    return c;
}

}  // namespace

// ---- Positions -------------------------------------------------------------------------

int64_t StringText_CountChars(std::string_view text) {
    CharCursor c;
    Skip(text, &c, INT64_MAX);
    return c.chars;
}

std::string_view StringText_CharAt(std::string_view text, int64_t index) {
    const CharCursor c = SkipToIndex(text, index, nullptr);
    if (c.byte >= text.size()) return {};
    return text.substr(c.byte, NextChar(text, c.byte) - c.byte);
}

int64_t StringText_OrdAt(std::string_view text, int64_t index) {
    bool complete = false;
    const CharCursor c = SkipToIndex(text, index, &complete);
    if (!complete) return -1;
    if (c.byte >= text.size()) return 0;
    int bytes = 0;
    return UTF8_PeekCharN(text.data() + c.byte, text.size() - c.byte, &bytes);
}

std::string_view StringText_Copy(std::string_view text, int64_t index, int64_t count) {
    CharCursor c = SkipToIndex(text, index, nullptr);
    const size_t from = c.byte;
    Skip(text, &c, count);
    return text.substr(from, c.byte - from);
}

std::string StringText_Delete(std::string_view text, int64_t index, int64_t count) {
    if (index < 1 || count <= 0) return std::string(text);
    CharCursor c = SkipToIndex(text, index, nullptr);
    if (c.byte >= text.size()) return std::string(text);
    const size_t from = c.byte;
    Skip(text, &c, count);
    std::string out;
    out.reserve(text.size() - (c.byte - from));
    out.append(text.substr(0, from)).append(text.substr(c.byte));
    return out;
}

std::string StringText_Insert(std::string_view sub, std::string_view text, int64_t index) {
    const CharCursor c = SkipToIndex(text, index, nullptr);
    std::string out;
    out.reserve(text.size() + sub.size());
    out.append(text.substr(0, c.byte)).append(sub).append(text.substr(c.byte));
    return out;
}

// ---- Searching -------------------------------------------------------------------------

int64_t StringText_Pos(std::string_view sub, std::string_view text) {
    return StringText_PosExt(sub, text, 1);
}

int64_t StringText_PosExt(std::string_view sub, std::string_view text, int64_t start) {
    if (start < 0 || sub.size() > text.size()) return 0;
    CharCursor c = SkipToIndex(text, start, nullptr);
    // An empty sub is found where the search starts (its true position, also at the end).
    if (sub.empty()) return c.chars + 1;
    return FindFrom(text, sub, &c) ? c.chars + 1 : 0;
}

int64_t StringText_LastPos(std::string_view sub, std::string_view text) {
    if (sub.size() > text.size()) return 0;
    if (sub.empty()) return StringText_CountChars(text);
    return StringText_LastPosExt(sub, text, INT64_MAX);
}

int64_t StringText_LastPosExt(std::string_view sub, std::string_view text, int64_t start) {
    if (start <= 0 || sub.size() > text.size()) return 0;
    if (sub.empty()) return std::min(start, StringText_CountChars(text) + 1);
    // The backward search from start meets the last match at or before it first; a forward
    // walk finds the same match over the same character starts, also in malformed text.
    CharCursor c;
    int64_t found = 0;
    while (FindFrom(text, sub, &c) && c.chars + 1 <= start) {
        found = c.chars + 1;
        Step(text, &c);
    }
    return found;
}

int64_t StringText_Count(std::string_view sub, std::string_view text) {
    if (sub.size() > text.size()) return 0;
    if (sub.empty()) return StringText_CountChars(text);
    CharCursor c;
    int64_t count = 0;
    while (FindFrom(text, sub, &c)) {
        ++count;
        Step(text, &c);
    }
    return count;
}

// ---- Building --------------------------------------------------------------------------

std::string StringText_Replace(std::string_view text, std::string_view sub, std::string_view rep, bool all) {
    if (sub.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    CharCursor c;
    size_t copied = 0;
    while (FindFrom(text, sub, &c)) {
        out.append(text.substr(copied, c.byte - copied)).append(rep);
        copied = c.byte + sub.size();
        c.byte = copied;  // character counts are not needed here
        if (!all) break;
    }
    out.append(text.substr(copied));
    return out;
}

bool StringText_Repeat(std::string_view text, int64_t n, size_t maxBytes, std::string* out) {
    out->clear();
    if (n <= 0 || text.empty()) return true;
    if (static_cast<uint64_t>(n) > maxBytes / text.size()) return false;
    out->reserve(text.size() * static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) out->append(text);
    return true;
}

std::string StringText_HashToNewline(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char b = text[i];
        if (b == '\\' && i + 1 < text.size() && text[i + 1] == '#') {
            out.push_back('#');
            ++i;
        } else if (b == '#') {
            out.append("\r\n");
        } else {
            out.push_back(b);
        }
    }
    return out;
}

std::string StringText_Filter(std::string_view text, StringFilter filter) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i = NextChar(text, i)) {
        const auto b = static_cast<unsigned char>(text[i]);
        // ASCII classification by hand: the "C" locale's answer, whatever the process locale.
        const bool letter = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
        const bool digit = b >= '0' && b <= '9';
        const bool keep = filter == STRING_FILTER_LETTERS  ? letter
                          : filter == STRING_FILTER_DIGITS ? digit
                                                           : letter || digit;
        if (keep) out.push_back(static_cast<char>(b));
    }
    return out;
}

// The locale whose wide-character case mapping the case built-ins use: the user's default,
// or, when that is the plain "C"/"POSIX" locale (which maps ASCII only), "C.UTF-8", since
// the runner's text is Unicode whatever the environment; the classic locale when neither
// can be made. Made once; a locale object is only read here, so no process-wide switch.
static const std::locale& CaseLocale() {
    static const std::locale locale = [] {
        try {
            std::locale user("");
            if (user.name() != "C" && user.name() != "POSIX") return user;
        } catch (const std::exception&) {
        }
        try {
            return std::locale("C.UTF-8");
        } catch (const std::exception&) {
            return std::locale::classic();
        }
    }();
    return locale;
}

std::string StringText_ChangeCase(std::string_view text, bool upper) {
    const auto& ctype = std::use_facet<std::ctype<wchar_t>>(CaseLocale());
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        int bytes = 0;
        const uint32_t cp = UTF8_PeekCharN(text.data() + i, text.size() - i, &bytes);
        uint32_t mapped = cp;
        if (cp <= 0xFFFF) {
            const auto wc = static_cast<wchar_t>(cp);
            if (upper && ctype.is(std::ctype_base::lower, wc))
                mapped = static_cast<uint32_t>(ctype.toupper(wc));
            if (!upper && ctype.is(std::ctype_base::upper, wc))
                mapped = static_cast<uint32_t>(ctype.tolower(wc));
        }
        if (mapped == cp) {
            // Unchanged characters keep their bytes, so malformed text is not rewritten.
            out.append(text.substr(i, static_cast<size_t>(bytes)));
        } else {
            char encoded[4];
            char* cursor = encoded;
            UTF8_PutChar(&cursor, mapped);
            out.append(encoded, static_cast<size_t>(cursor - encoded));
        }
        i += static_cast<size_t>(bytes);
    }
    return out;
}

// The length of the placeholder "{i}" at text[at] (i in the "%d" form, below count), with
// its index in *index; 0 when none begins there.
static size_t PlaceholderAt(std::string_view text, size_t at, size_t count, size_t* index) {
    size_t i = at + 1;
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return 0;
    size_t value = 0;
    if (text[i] == '0') {
        ++i;
    } else {
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && value < count) {
            value = value * 10 + static_cast<size_t>(text[i] - '0');
            ++i;
        }
    }
    if (i >= text.size() || text[i] != '}' || value >= count) return 0;
    *index = value;
    return i + 1 - at;
}

std::string StringText_Substitute(std::string_view format, const std::vector<std::string_view>& values) {
    if (values.empty()) return std::string(format);
    std::string out;
    out.reserve(std::max<size_t>(143, format.size()));
    CharCursor c;
    size_t copied = 0;
    while (FindFrom(format, "{", &c)) {
        size_t index = 0;
        const size_t length = PlaceholderAt(format, c.byte, values.size(), &index);
        if (length == 0) {
            Step(format, &c);
            continue;
        }
        out.append(format.substr(copied, c.byte - copied)).append(values[index]);
        copied = c.byte + length;
        c.byte = copied;
    }
    out.append(format.substr(copied));
    return out;
}

std::string StringText_FormatFixed(double value, int32_t total, int32_t decimals, int32_t maxPlaces) {
    const int32_t d = std::clamp(decimals, 0, maxPlaces);
    const int32_t t = std::clamp(total, 0, maxPlaces);
    const int32_t width = t + d + (decimals > 0 ? 1 : 0);
    // Sized by a first pass, so no width or precision can overrun a fixed area.
    const int needed = std::snprintf(nullptr, 0, "%*.*f", width, d, value);
    if (needed <= 0) return {};
    std::string out(static_cast<size_t>(needed), '\0');
    std::snprintf(out.data(), out.size() + 1, "%*.*f", width, d, value);
    return out;
}

// ---- Splitting and trimming -------------------------------------------------------------

// The first delimiter that matches at byte i (empty ones and those that no longer fit are
// skipped); its length, or 0 when none does. *anyFits says whether one still fits.
static size_t MatchDelimiter(std::string_view text, size_t i, const std::vector<std::string_view>& delimiters,
                             bool* anyFits) {
    *anyFits = false;
    for (std::string_view d : delimiters) {
        if (d.empty() || d.size() > text.size() - i) continue;
        *anyFits = true;
        if (std::memcmp(text.data() + i, d.data(), d.size()) == 0) return d.size();
    }
    return 0;
}

void StringText_Split(std::string_view text, const std::vector<std::string_view>& delimiters,
                      bool removeEmpty, int64_t maxSplits, std::vector<std::string_view>* parts) {
    parts->clear();
    size_t cut = 0;
    int64_t splits = 0;
    auto addPart = [&](size_t from, size_t to) {
        if (to > from || !removeEmpty) parts->push_back(text.substr(from, to - from));
    };
    CharCursor c;
    const bool single = delimiters.size() == 1 && !delimiters[0].empty();
    while (splits < maxSplits && c.byte < text.size()) {
        size_t length = 0;
        if (single) {
            if (!FindFrom(text, delimiters[0], &c)) break;
            length = delimiters[0].size();
        } else {
            bool anyFits = false;
            length = MatchDelimiter(text, c.byte, delimiters, &anyFits);
            if (!anyFits) break;
            if (length == 0) {
                Step(text, &c);
                continue;
            }
        }
        addPart(cut, c.byte);
        cut = c.byte + length;
        c.byte = cut;
        ++splits;
    }
    addPart(cut, text.size());
}

std::string_view StringText_TrimSpace(std::string_view text, bool start, bool end) {
    size_t from = 0;
    auto isSpaceAt = [&](size_t i) {
        int bytes = 0;
        return UTF8_IsSpaceCode(UTF8_PeekCharN(text.data() + i, text.size() - i, &bytes));
    };
    if (start) {
        while (from < text.size() && isSpaceAt(from)) from = NextChar(text, from);
    }
    size_t to = text.size();
    if (end) {
        // The result ends after the last character that is not white space.
        to = from;
        for (size_t i = from; i < text.size(); i = NextChar(text, i)) {
            if (!isSpaceAt(i)) to = NextChar(text, i);
        }
    }
    return text.substr(from, to - from);
}

std::string_view StringText_TrimStrings(std::string_view text, const std::vector<std::string_view>& strings,
                                        bool start, bool end) {
    // Every removal shortens the text, so each loop ends.
    for (bool removed = start; removed;) {
        removed = false;
        for (std::string_view s : strings) {
            if (!s.empty() && text.substr(0, s.size()) == s) {
                text.remove_prefix(s.size());
                removed = true;
                break;
            }
        }
    }
    for (bool removed = end; removed;) {
        removed = false;
        for (std::string_view s : strings) {
            if (!s.empty() && s.size() <= text.size() && text.substr(text.size() - s.size()) == s) {
                text.remove_suffix(s.size());
                removed = true;
                break;
            }
        }
    }
    return text;
}

// ---- Windows of sequences ---------------------------------------------------------------

SequenceWindow StringText_Window(int64_t n, double start, double length) {
    SequenceWindow w;
    if (n <= 0) return w;
    if (std::isnan(start)) start = 0;
    if (std::isnan(length)) length = 0;
    const double nn = static_cast<double>(n);
    auto first = static_cast<int64_t>(std::trunc(std::min(nn - 1, std::max(start, -nn))));
    if (first < 0) first += n;
    w.first = first;
    if (length >= 0) {
        w.count = static_cast<int64_t>(std::trunc(std::min(static_cast<double>(first) + length, nn))) - first;
        w.step = 1;
    } else {
        w.count = static_cast<int64_t>(std::trunc(std::min(-length, static_cast<double>(first) + 1)));
        w.step = -1;
    }
    if (w.count < 0) w.count = 0;
    return w;
}
