// The text work behind the string built-ins, on plain byte views: searching, cutting,
// replacing, splitting, trimming, filtering, case conversion, placeholder substitution
// and fixed-point formatting. Views hold the bytes of a text without its NUL (a view
// never contains one). Every walk steps character by character with the lead-byte rule
// (UTF8_CharLength) and never leaves the view, also when the last character is cut short.
// Positions and counts are characters from 1; searches compare bytes at character
// starts. Nothing here touches script values; any thread may call these.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---- Positions -------------------------------------------------------------------------

// Characters in text by the lead-byte rule (the walk that positions count with).
int64_t StringText_CountChars(std::string_view text);
// The character at 1-based index (an index of 1 or less gives the first); empty when the
// index is past the last character.
std::string_view StringText_CharAt(std::string_view text, int64_t index);
// The code point at 1-based index: 0 when the index lands exactly on the end, -1 when the
// end is reached before it.
int64_t StringText_OrdAt(std::string_view text, int64_t index);
// Up to count characters from 1-based index (clamped as string_copy does).
std::string_view StringText_Copy(std::string_view text, int64_t index, int64_t count);
// text with up to count characters removed from 1-based index; unchanged for an index
// below 1, a count of 0 or less, or an index past the end.
std::string StringText_Delete(std::string_view text, int64_t index, int64_t count);
// text with sub inserted before 1-based index (an index past the end appends).
std::string StringText_Insert(std::string_view sub, std::string_view text, int64_t index);

// ---- Searching -------------------------------------------------------------------------

// 1-based position of the first character where sub begins, 0 when none (empty sub: 1).
int64_t StringText_Pos(std::string_view sub, std::string_view text);
// StringText_Pos searching from 1-based start; 0 for a negative start.
int64_t StringText_PosExt(std::string_view sub, std::string_view text, int64_t start);
// 1-based position of the last character where sub begins, 0 when none (empty sub: the
// last character).
int64_t StringText_LastPos(std::string_view sub, std::string_view text);
// The last match at or before 1-based start; 0 for a start of 0 or less.
int64_t StringText_LastPosExt(std::string_view sub, std::string_view text, int64_t start);
// Matches of sub at every character start, overlapping ones included (empty sub: one per
// character).
int64_t StringText_Count(std::string_view sub, std::string_view text);

// ---- Building --------------------------------------------------------------------------

// text with the first (or every) match of sub replaced by rep; matches never overlap and
// rep is never rescanned. An empty sub leaves text unchanged.
std::string StringText_Replace(std::string_view text, std::string_view sub, std::string_view rep, bool all);
// n copies of text into *out; false (out empty) when the result would pass maxBytes.
bool StringText_Repeat(std::string_view text, int64_t n, size_t maxBytes, std::string* out);
// Each '#' becomes CR LF; a backslash right before a '#' is dropped and the '#' kept.
std::string StringText_HashToNewline(std::string_view text);
// Which characters StringText_Filter keeps: those whose first byte is an ASCII letter,
// an ASCII digit, or either.
enum StringFilter { STRING_FILTER_LETTERS, STRING_FILTER_DIGITS, STRING_FILTER_LETTERS_DIGITS };
std::string StringText_Filter(std::string_view text, StringFilter filter);
// Upper- or lower-cases every character up to U+FFFF by the user's wide-character case
// mapping (see the source for which locale); never touches the process locale.
std::string StringText_ChangeCase(std::string_view text, bool upper);
// Placeholder substitution: each "{i}" (i written as "%d" does, below values.size())
// becomes values[i]; the inserted text is never rescanned; anything else stays.
std::string StringText_Substitute(std::string_view format, const std::vector<std::string_view>& values);
// value printed with "%W.Df" (W = max(total, 0) + D, plus 1 when decimals > 0; D =
// max(decimals, 0)), each clamped to maxPlaces.
std::string StringText_FormatFixed(double value, int32_t total, int32_t decimals, int32_t maxPlaces);

// ---- Splitting and trimming -------------------------------------------------------------

// Splits text at each delimiter that matches at a character start (tried in order, empty
// ones skipped, the first that matches cuts); at most maxSplits cuts. Empty parts are
// dropped with removeEmpty (they still count as cuts). Parts point into text.
void StringText_Split(std::string_view text, const std::vector<std::string_view>& delimiters,
                      bool removeEmpty, int64_t maxSplits, std::vector<std::string_view>* parts);
// text without its white-space characters (UTF8_IsSpaceCode) at the start and/or end.
std::string_view StringText_TrimSpace(std::string_view text, bool start, bool end);
// text without the given strings at the start and/or end: the first string that matches
// is removed and the test restarts, until none matches. Empty strings are skipped.
std::string_view StringText_TrimStrings(std::string_view text, const std::vector<std::string_view>& strings,
                                        bool start, bool end);

// ---- Windows of sequences ---------------------------------------------------------------

// The items a (start, length) window visits in a sequence of n: count items from first,
// stepping by step (+1 forward, -1 backward). start is 0-based (negative counts from
// the end); a negative length goes backward.
struct SequenceWindow {
    int64_t first = 0;
    int64_t count = 0;
    int step = 1;
};
SequenceWindow StringText_Window(int64_t n, double start, double length);
