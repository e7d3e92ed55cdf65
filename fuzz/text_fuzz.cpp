// Fuzz target for the UTF-8 helpers and the text work behind the string built-ins. The
// bytes are cut at NULs into a text, a substring, a replacement and two numbers; every
// search, cut, split, trim, case change and substitution runs over them in blocks of
// exactly their size (so the address sanitizer sees any step past the end), and the
// answers are checked against each other (a split joined again is the text, positions lie
// inside the text, ...). Any broken invariant ends the run (abort). The libFuzzer build
// is made by hand (clang -fsanitize=fuzzer,address with runner_core); the replay test in
// tests/function runs TextFuzz_Run over the seed corpus in fuzz/corpus/text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "function/function_string_text.h"
#include "fuzz_support.h"
#include "support/utf8.h"

namespace text_fuzz {

// Paths of TextFuzz_Run that an input reached (the replay test checks the seeds cover them).
enum TextFuzzPath : unsigned {
    kTextFuzzFound = 1,        // the substring was found in the text
    kTextFuzzSplitMany = 2,    // splitting by the substring gave several parts
    kTextFuzzSubstituted = 4,  // a placeholder of the text was replaced
    kTextFuzzMultibyte = 8,    // the text held a character of several bytes
    kTextFuzzCutAtEnd = 16,    // the text ended inside a character
};

namespace {

constexpr size_t kFuzzMaxInput = 1 << 16;

void Require(bool condition) {
    if (!condition) std::abort();
}

// Bytes in a heap block of exactly their size (plus a NUL when asked), so reads past the
// end are reported.
class Exact {
public:
    Exact(std::string_view bytes, bool terminated)
        : block_(new char[bytes.size() + (terminated ? 1 : 0)]), size_(bytes.size()) {
        if (!bytes.empty()) std::memcpy(block_.get(), bytes.data(), bytes.size());
        if (terminated) block_[bytes.size()] = '\0';
    }
    std::string_view view() const { return {block_.get(), size_}; }
    const char* c_str() const { return block_.get(); }

private:
    std::unique_ptr<char[]> block_;
    size_t size_;
};

// The next NUL-separated field of the input.
std::string_view NextField(std::string_view* rest) {
    const size_t end = rest->find('\0');
    const std::string_view field = rest->substr(0, end);
    rest->remove_prefix(end == std::string_view::npos ? rest->size() : end + 1);
    return field;
}

// A small signed number from a field's first bytes.
int64_t NumberOf(std::string_view field) {
    int64_t n = 0;
    for (size_t i = 0; i < field.size() && i < 2; ++i) n = n * 256 + static_cast<uint8_t>(field[i]);
    return n - 200;
}

// The byte offset where 1-based character position pos starts.
size_t OffsetOf(std::string_view text, int64_t pos) {
    const std::string_view before = StringText_Copy(text, 1, pos - 1);
    return before.size();
}

std::string Join(const std::vector<std::string_view>& parts, std::string_view delimiter) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out.append(delimiter);
        out.append(parts[i]);
    }
    return out;
}

unsigned Searches(std::string_view text, std::string_view sub, int64_t n) {
    unsigned reached = 0;
    const int64_t chars = StringText_CountChars(text);
    const int64_t pos = StringText_Pos(sub, text);
    const int64_t last = StringText_LastPos(sub, text);
    const int64_t count = StringText_Count(sub, text);
    Require(pos >= 0 && pos <= chars + 1 && last >= 0 && last <= chars + 1);
    Require((pos > 0) == (count > 0) || sub.empty());
    if (pos > 0 && !sub.empty()) {
        reached |= kTextFuzzFound;
        Require(last >= pos);
        Require(text.substr(OffsetOf(text, pos), sub.size()) == sub);
        Require(text.substr(OffsetOf(text, last), sub.size()) == sub);
        Require(StringText_PosExt(sub, text, pos) == pos);
        Require(StringText_LastPosExt(sub, text, last) == last);
    }
    const int64_t ext = StringText_PosExt(sub, text, n);
    Require(ext == 0 || sub.empty() || ext >= n);
    const int64_t lastExt = StringText_LastPosExt(sub, text, n);
    Require(lastExt >= 0 && (lastExt <= n || n <= 0));
    return reached;
}

unsigned Cuts(std::string_view text, std::string_view sub, int64_t n, int64_t m) {
    unsigned reached = 0;
    Require(StringText_CharAt(text, n).size() <= 4);
    const int64_t ord = StringText_OrdAt(text, n);
    Require(ord >= -1 && ord <= 0x1FFFFF);
    const std::string_view copy = StringText_Copy(text, n, m);
    Require(copy.size() <= text.size() && text.find(copy) != std::string_view::npos);
    Require(StringText_Delete(text, n, m).size() <= text.size());
    Require(StringText_Insert(sub, text, n).size() == text.size() + sub.size());

    // A split by sub joined again with sub is the text.
    std::vector<std::string_view> parts;
    StringText_Split(text, {sub}, false, INT32_MAX, &parts);
    if (!sub.empty()) {
        Require(Join(parts, sub) == text);
        // (Not bounded by StringText_Count: after a match the split goes on at the match's
        // end, the count one character on, and in malformed text those walks differ.)
        Require((parts.size() - 1) * sub.size() <= text.size());
        if (parts.size() > 1) reached |= kTextFuzzSplitMany;
        // Replacing every match by itself changes nothing; by nothing drops sub per part cut.
        Require(StringText_Replace(text, sub, sub, true) == text);
        Require(StringText_Replace(text, sub, "", true).size() ==
                text.size() - (parts.size() - 1) * sub.size());
    }
    StringText_Split(text, {sub, "\xC3", ""}, true, m, &parts);
    for (std::string_view p : parts) Require(!p.empty() && p.size() <= text.size());
    return reached;
}

unsigned Building(std::string_view text, std::string_view sub, std::string_view rep) {
    unsigned reached = 0;
    const std::string_view trimmed = StringText_TrimSpace(text, true, true);
    Require(trimmed.size() <= text.size() && text.find(trimmed) != std::string_view::npos);
    Require(StringText_TrimStrings(text, {sub, rep, ""}, true, true).size() <= text.size());
    StringText_ChangeCase(text, true);
    StringText_ChangeCase(text, false);
    Require(StringText_Filter(text, STRING_FILTER_LETTERS_DIGITS).size() <= text.size());
    const std::string substituted = StringText_Substitute(text, {sub, rep});
    if (substituted != text) reached |= kTextFuzzSubstituted;
    if (text.find('{') == std::string_view::npos) Require(substituted == text);
    std::string repeated;
    Require(StringText_Repeat(sub, 3, 1 << 20, &repeated) && repeated.size() == sub.size() * 3);
    return reached;
}

// The NUL-terminated helpers over the text.
unsigned Utf8(std::string_view text) {
    unsigned reached = 0;
    const Exact exact(text, true);
    const char* s = exact.c_str();
    size_t continuations = 0;
    for (char b : text) continuations += (static_cast<uint8_t>(b) & 0xC0) == 0x80;
    Require(UTF8_Length(s) == text.size() - continuations);
    Require(UTF8_Compare(s, s, 1 << 20) == 0 && UTF8_CompareNoCase(s, s) == 0);
    const char* found = UTF8_FindLastOf(s, '/', '.');
    Require(found == nullptr || (found >= s && found < s + text.size()));
    int64_t steps = 0;
    for (const char* p = s; *p != '\0'; ++steps) {
        const char* before = p;
        const uint32_t cp = UTF8_GetChar(&p);
        Require(p > before && p <= s + text.size());
        if (p - before > 1) reached |= kTextFuzzMultibyte;
        if (p - before < UTF8_CharLength(static_cast<uint8_t>(*before))) reached |= kTextFuzzCutAtEnd;
        char encoded[4];
        char* cursor = encoded;
        UTF8_PutChar(&cursor, cp);
        Require(cursor - encoded >= 1 && cursor - encoded <= 4);
        UTF8_IsSpace(before);
    }
    Require(steps == StringText_CountChars(text));
    return reached;
}

}  // namespace

// Runs every drive over the bytes; returns the TextFuzzPath bits reached.
unsigned TextFuzz_Run(const uint8_t* data, size_t size) {
    if (data == nullptr || size > kFuzzMaxInput) return 0;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const Exact text(NextField(&rest), false);
    const Exact sub(NextField(&rest), false);
    const Exact rep(NextField(&rest), false);
    const int64_t n = NumberOf(NextField(&rest));
    const int64_t m = NumberOf(NextField(&rest));
    unsigned reached = Searches(text.view(), sub.view(), n);
    reached |= Cuts(text.view(), sub.view(), n, m);
    reached |= Building(text.view(), sub.view(), rep.view());
    reached |= Utf8(text.view());
    const SequenceWindow w = StringText_Window(static_cast<int64_t>(text.view().size()),
                                               static_cast<double>(n), static_cast<double>(m));
    for (int64_t k = 0; k < w.count; ++k) {
        const int64_t index = w.first + k * w.step;
        Require(index >= 0 && index < static_cast<int64_t>(text.view().size()));
    }
    return reached;
}

#ifndef TEXT_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport_RunQuietly([&] { TextFuzz_Run(data, size); });
    return 0;
}
#endif

}  // namespace text_fuzz
