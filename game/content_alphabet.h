// The letter substitution of the packed content file "data_external". The file is base64
// text whose letters are swapped: the letter at position i of kContentCodedAlphabet stands
// for the letter at position i of kContentPlainAlphabet; digits, "+", "/" and "=" are left
// as they are. The packer (tools/contentpack) writes letters through the inverse table and
// the game's import reads them back through this one, so both include this file and the
// two tables cannot drift apart.
#pragma once

#include <cstddef>

inline constexpr char kContentCodedAlphabet[] = "TKtHZFyUEkgoMCYniLfRGWjrxVwIPqQdDJSsmehNvbuXzcOpAlBa";
inline constexpr char kContentPlainAlphabet[] = "rgKiMsodnBbheDXALmEPjRUGzTWaFqOtSpfckxwVJZICYvHuNQly";
inline constexpr size_t kContentAlphabetSize = 52;

// True when text holds each ASCII letter "A" to "Z" and "a" to "z" exactly once: any other
// table would map two letters onto one, and the content could not be read back.
constexpr bool ContentAlphabet_IsLetterPermutation(const char (&text)[kContentAlphabetSize + 1]) {
    bool seen[128] = {};
    for (size_t i = 0; i < kContentAlphabetSize; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!letter || seen[c]) return false;
        seen[c] = true;
    }
    return text[kContentAlphabetSize] == '\0';
}

static_assert(ContentAlphabet_IsLetterPermutation(kContentCodedAlphabet),
              "the coded content alphabet must hold each letter once");
static_assert(ContentAlphabet_IsLetterPermutation(kContentPlainAlphabet),
              "the plain content alphabet must hold each letter once");
