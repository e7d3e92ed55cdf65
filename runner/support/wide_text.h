// Text at the edge of the system. The runner's texts are UTF-8; on Linux the system's
// own interfaces take UTF-8 bytes as they are, so text going out needs no conversion,
// while text coming in (file names, the working directory, environment values) may be
// any bytes and is made valid UTF-8 before the runner keeps it. The wide forms serve
// code that works on whole characters: a wchar_t holds one code point here.
#pragma once

#include <string>

// The bytes as valid UTF-8: every byte that does not belong to a well-formed character
// (overlong forms, surrogates, values above U+10FFFF, cut sequences) becomes U+FFFD.
// Null gives an empty text.
std::string Text_FromSystem(const char* bytes);

// UTF-8 to one wchar_t per code point; malformed bytes become U+FFFD. Null gives empty.
std::wstring Text_ToWide(const char* text);

// One code point per wchar_t to UTF-8; surrogates and values above U+10FFFF become
// U+FFFD. Null gives empty.
std::string Text_FromWide(const wchar_t* text);
