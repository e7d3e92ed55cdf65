/*
 * Parses an address in one pass from left to right, with one index marking the first unread
 * character through scheme, host, port and path. Any part that doesn't fit ends the parse with no
 * result.
 */
#include "networking/websocket_url.h"

#include <string_view>

std::optional<WebSocketUrl> WebSocket_ParseUrl(const std::string& textString, bool defaultSecure) {
    const std::string_view text(textString);
    WebSocketUrl url;
    size_t at = 0;
    const size_t scheme = text.size() >= 3 ? text.find("://") : std::string_view::npos;
    if (scheme != std::string_view::npos && scheme < text.size() - 2) {
        const std::string_view name = text.substr(0, scheme);
        if (name == "ws") {
            url.secure = 0;
        } else if (name == "wss") {
            url.secure = 1;
        } else {
            return std::nullopt;
        }
        // Skips every slash after the colon, so extra ones don't produce an empty host.
        at = scheme + 1;
        while (at < text.size() && text[at] == '/') ++at;
    } else {
        url.secure = defaultSecure ? 1 : 0;
    }
    size_t hostEnd = text.find_first_of(":/", at);
    if (hostEnd == std::string_view::npos) hostEnd = text.size();
    if (hostEnd == at) return std::nullopt;
    url.host = std::string(text.substr(at, hostEnd - at));
    at = hostEnd;
    url.port = url.secure ? 443 : 80;
    if (at < text.size() && text[at] == ':') {
        ++at;
        uint32_t port = 0;
        const size_t digits = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            port = port * 10 + static_cast<uint32_t>(text[at] - '0');
            // Testing after each digit keeps the number far below 32-bit overflow however many
            // digits follow.
            if (port > 65535) return std::nullopt;
            ++at;
        }
        // A colon without digits, as in "host:", is refused.
        if (at == digits) return std::nullopt;
        url.port = static_cast<uint16_t>(port);
    }
    // At the end of the text the path stays "/".
    if (at < text.size()) {
        // Refuses leftovers after the port, such as "host:80x".
        if (text[at] != '/') return std::nullopt;
        url.path = std::string(text.substr(at));
    }
    return url;
}
