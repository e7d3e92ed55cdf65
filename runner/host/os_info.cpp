/*
 * Answers come from the environment, uname, the interface list and SDL, asked afresh at each call.
 * Language and region share one path: UserLocale picks a locale name and the two OfLocale
 * functions cut their part out of it, as the version parser does with uname's release text. Those
 * parsers look only at the text they are given.
 */
#include "host/os_info.h"

#include <SDL.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/utsname.h>

#include <cstdlib>
#include <cstring>

namespace {
constexpr size_t kLanguageBytes = 15;
}

std::string HostOs_LanguageOfLocale(const char* locale) {
    // The "C." prefix catches names such as "C.UTF-8", which would otherwise come out as the
    // language "C".
    if (locale == nullptr || locale[0] == '\0' || std::strcmp(locale, "C") == 0 ||
        std::strcmp(locale, "POSIX") == 0 || std::strncmp(locale, "C.", 2) == 0)
        return "en";
    std::string code(locale, std::strcspn(locale, "_.@"));
    if (code.size() > kLanguageBytes) code.resize(kLanguageBytes);
    // A name that starts with a separator, such as "_FR", leaves an empty code.
    return code.empty() ? "en" : code;
}

namespace {
// The first of LC_ALL, LC_MESSAGES and LANG that is set and not empty, or null.
const char* UserLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') return value;
    }
    return nullptr;
}
}  // namespace

std::string HostOs_Language() {
    return HostOs_LanguageOfLocale(UserLocale());
}

std::string HostOs_RegionOfLocale(const char* locale) {
    if (locale == nullptr) return "";
    const size_t languageEnd = std::strcspn(locale, "_.@");
    // The scan may also stop at '.', '@' or the end: "de@euro" stops at '@' and so has no country.
    if (locale[languageEnd] != '_') return "";
    const char* country = locale + languageEnd + 1;
    std::string code(country, std::strcspn(country, ".@"));
    if (code.size() > kLanguageBytes) code.resize(kLanguageBytes);
    return code;
}

std::string HostOs_Region() {
    return HostOs_RegionOfLocale(UserLocale());
}

bool HostNet_IsConnected() {
    struct ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool connected = false;
    for (struct ifaddrs* it = list; it != nullptr && !connected; it = it->ifa_next) {
        // An interface without an address has a null ifa_addr, so this test must come before
        // sa_family is read.
        if (it->ifa_addr == nullptr || (it->ifa_flags & IFF_UP) == 0 || (it->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        // The list also holds link-level entries, which say nothing about an IP address.
        const int family = it->ifa_addr->sa_family;
        connected = family == AF_INET || family == AF_INET6;
    }
    freeifaddrs(list);
    return connected;
}

double HostOs_VersionOfRelease(const char* release) {
    if (release == nullptr) return -1;
    char* end = nullptr;
    const long major = std::strtol(release, &end, 10);
    if (end == release || *end != '.' || major < 0 || major > 0xFFFF) return -1;
    const char* minorText = end + 1;
    const long minor = std::strtol(minorText, &end, 10);
    if (end == minorText || minor < 0 || minor > 0xFFFF) return -1;
    // "6.1.0-18-amd64" gives 6 x 65536 + 1 = 393217; the 0xFFFF limit on minor keeps it from
    // spilling into major.
    return static_cast<double>(major) * 65536.0 + static_cast<double>(minor);
}

double HostOs_Version() {
    struct utsname name {};
    if (uname(&name) != 0) return -1;
    return HostOs_VersionOfRelease(name.release);
}

bool HostDisplay_Size(int32_t* width, int32_t* height) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.w <= 0 || mode.h <= 0) return false;
    *width = mode.w;
    *height = mode.h;
    return true;
}
