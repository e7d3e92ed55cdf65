// The operating system's answers the platform built-ins need: the user's language, the
// system's version and the desktop's size.
#pragma once

#include <cstdint>
#include <string>

// The ISO 639 language code of the user's default locale ("fr" for fr_FR.UTF-8): the
// first of LC_ALL, LC_MESSAGES and LANG that is set and not empty, cut at the first '_',
// '.' or '@' and at 15 bytes. The C and POSIX locales, and no locale at all, give "en".
std::string HostOs_Language();
// The language code of one locale name, by the rule above ("" or "C" gives "en").
std::string HostOs_LanguageOfLocale(const char* locale);
// The ISO 3166 country code of the user's locale ("FR" for fr_FR.UTF-8), from the same
// variables as the language: the part between '_' and the first '.' or '@', at most 15
// bytes; empty when the locale names no country.
std::string HostOs_Region();
// The country code of one locale name, by the rule above.
std::string HostOs_RegionOfLocale(const char* locale);
// True when some network interface other than the loopback is up and has an address.
bool HostNet_IsConnected();
// major x 65536 + minor of the running kernel's release, -1 when it cannot be read.
double HostOs_Version();
// The version number of a release text such as "6.1.0-18-amd64" (-1 when it does not
// begin with two numbers).
double HostOs_VersionOfRelease(const char* release);
// The size of the primary display's desktop in pixels; false (outputs untouched) when the
// video system is not running or the display does not say.
bool HostDisplay_Size(int32_t* width, int32_t* height);
