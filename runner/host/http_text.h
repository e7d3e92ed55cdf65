// The checks of a request's method and header text (part of http_client.h), wanted by the
// callers before a transfer as well as by the transfer itself in the network module, which
// has no runner code to call: inline, so each side has its own copy.
#pragma once

#include <cctype>
#include <cstring>
#include <string>

// True when text is a valid method token (letters, digits and !#$%&'*+-.^_`|~, 1 to 32).
inline bool Host_HttpIsMethodToken(const std::string& text) {
    if (text.empty() || text.size() > 32) return false;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) == 0 && std::strchr("!#$%&'*+-.^_`|~", u) == nullptr) return false;
    }
    return true;
}

// True when a header name or value holds no CR, LF or NUL.
inline bool Host_HttpIsSafeHeaderText(const std::string& text) {
    return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}
