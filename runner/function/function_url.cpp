#include "function/function_url.h"

#include <strings.h>

#include <cstring>

#include "code/console.h"
#include "code/script_error.h"
#include "code/value.h"
#include "function/function_math_args.h"
#include "host/url_launcher.h"
#include "support/load_save.h"

namespace {

constexpr size_t kFilePathLimit = 1024;

// Hands a text to the opener as it is; 0 or 1 as OpenURL answers.
int HandOver(const std::string& text) {
    if (HostUrl_Open(text)) return 0;
    DebugConsole_Printf("OpenURL: ShellExecute failed.\n");
    return 1;
}

// A name without a scheme (no ':' or a drive letter's ':' at index 1) names one of the
// game's files: its save-area copy first, else the bundle's. The URL is "file://" and the
// absolute path, so the browser sees the path from the root; the collapse of doubled
// slashes is for typed addresses and would turn it into a host name.
int OpenGameFile(const char* name) {
    char path[kFilePathLimit] = {};
    bool found = false;
    if (LoadSave_SaveFileExists(name)) {
        found = LoadSave_SavePath(path, sizeof(path), name) == 0 && path[0] != '\0';
    } else if (LoadSave_FileExists(name)) {
        found = LoadSave_BundlePath(path, sizeof(path), name) == 0 && path[0] != '\0';
    }
    if (!found) {
        Runtime_Error(
            "Protocol missing from URL. Should start with http, https, mailto etc or reference a saved or "
            "included file.");
        return 1;
    }
    return HandOver(std::string("file://") + path);
}

// The rules of url_open for one address.
int UrlOpen(const char* address) {
    const char* colon = std::strchr(address, ':');
    if (colon == nullptr || colon - address == 1) return OpenGameFile(address);
    if (strncasecmp(address, "file:/", 6) == 0 || strncasecmp(address, "javascript:", 11) == 0) {
        Runtime_Error("Requested URI protocol is not supported.");
        return 1;
    }
    return OpenURL(address);
}

// The first argument as a string, with url_open's own messages.
const char* AddressArgument(int argc, const RValue* args) {
    if (argc < 1) {
        Runtime_Error("Illegal argument count");
        return nullptr;
    }
    if (Value_Kind(&args[0]) != VALUE_STRING) {
        Runtime_Error("Illegal argument type");
        return nullptr;
    }
    return Builtin_String(argc, args, 0);
}

}  // namespace

std::string OpenURL_Normalise(const std::string& address) {
    std::string text = address;
    for (char& c : text)
        if (c == '\\') c = '/';
    size_t at = text.find("//");
    while (at != std::string::npos) {
        if (at > 0 && text[at - 1] == ':') {
            at = text.find("//", at + 1);
        } else {
            text.erase(at, 1);
            at = text.find("//", at);
        }
    }
    return text;
}

int OpenURL(const char* address) {
    return HandOver(OpenURL_Normalise(address == nullptr ? "" : address));
}

FUNCTION_HANDLER(F_UrlOpen) {
    if (argc != 1) {
        Runtime_Error("Illegal argument count");
        return;
    }
    const char* address = AddressArgument(argc, args);
    if (address != nullptr) Value_SetReal(result, UrlOpen(address));
}

FUNCTION_HANDLER(F_UrlOpenExt) {
    const char* address = AddressArgument(argc, args);
    if (address != nullptr) Value_SetReal(result, UrlOpen(address));
}

FUNCTION_HANDLER(F_UrlGetDomain) {
    Value_SetString(result, "localhost");
}
