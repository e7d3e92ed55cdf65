#include "networking/websocket_url.h"

std::optional<WebSocketUrl> WebSocket_ParseUrl(const std::string& text, bool defaultSecure) {
    WebSocketUrl url;
    size_t at = 0;
    const size_t scheme = text.size() >= 3 ? text.find("://") : std::string::npos;
    if (scheme != std::string::npos && scheme < text.size() - 2) {
        const std::string name = text.substr(0, scheme);
        if (name == "ws") {
            url.secure = 0;
        } else if (name == "wss") {
            url.secure = 1;
        } else {
            return std::nullopt;
        }
        at = scheme + 1;
        while (at < text.size() && text[at] == '/') ++at;
    } else {
        url.secure = defaultSecure ? 1 : 0;
    }
    const size_t hostEnd = text.find_first_of(":/", at);
    url.host = text.substr(at, hostEnd == std::string::npos ? std::string::npos : hostEnd - at);
    if (url.host.empty()) return std::nullopt;
    at = hostEnd == std::string::npos ? text.size() : hostEnd;
    url.port = url.secure ? 443 : 80;
    if (at < text.size() && text[at] == ':') {
        ++at;
        uint32_t port = 0;
        const size_t digits = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            port = port * 10 + static_cast<uint32_t>(text[at] - '0');
            if (port > 65535) return std::nullopt;
            ++at;
        }
        if (at == digits) return std::nullopt;
        url.port = static_cast<uint16_t>(port);
    }
    if (at == text.size()) {
        url.path = "/";
    } else if (text[at] == '/') {
        url.path = text.substr(at);
    } else {
        return std::nullopt;
    }
    return url;
}
