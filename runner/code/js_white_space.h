// The white space of the script-object number parser: the ASCII blanks and controls 9 to
// 13 and 32, U+00A0, U+2028, and every code point above U+00A0 of the general categories
// Mc, Zs, Zl, Zp, Cc, Cf, Cs and Co.
#pragma once

#include <cstdint>

// True when the code point counts as white space around a number's text.
bool JS_IsWhiteSpace(uint32_t codePoint);
