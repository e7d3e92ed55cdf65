// Rules on the ids and texts of the content that the game cannot survive: ids become file
// names under "DATA/", and the dialogue loader expands its tags in loops that only end on a
// well-formed tag.
#pragma once

#include <string>
#include <string_view>

namespace contentpack {

// The highest event flag a "<EVENT n>" tag may name (the flag row holds 256 entries).
constexpr int kLastEventFlag = 255;
// The highest item id (items 0 to 241).
constexpr int kLastItemId = 241;

// True when id is not empty and holds only the characters A-Z, a-z, 0-9 and "_".
bool ContentText_IsId(std::string_view id);

// Empty when every "<EVENT" and "<ITEM" in text starts a tag written as "<EVENT n>" or
// "<ITEM n>" (one blank, a whole number in range, ">"); else what is wrong with the first.
std::string ContentText_BadTag(std::string_view text);

// Empty when text names no tag at all; else the tag it holds. Item names are put into
// dialogue lines in place of "<ITEM n>" and expanded again, so they may hold none.
std::string ContentText_AnyTag(std::string_view text);

// Empty when text holds neither a double quote nor a backslash; else which. Items,
// artifacts, skills and quests are rewritten by the game in a layout that escapes neither.
std::string ContentText_BadQuoting(std::string_view text);

}  // namespace contentpack
