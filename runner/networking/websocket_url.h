// WebSocket addresses: "ws://host:port/path", "wss://...", or a bare "host[:port][/path]"
// that takes the caller's default security.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct WebSocketUrl {
    int32_t secure = 0;  // 0 ws, 1 wss
    std::string host;
    uint16_t port = 80;
    std::string path = "/";
};

// The parsed address, or nothing (the failure text is "Invalid WebSocket URL '" + text + "'").
std::optional<WebSocketUrl> WebSocket_ParseUrl(const std::string& text, bool defaultSecure);
