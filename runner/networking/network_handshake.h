// The connection handshake between two peers of this engine, and the WebSocket upgrade
// request that a WebSocket server answers (RFC 6455).
//
// greeting (server -> client, 18 bytes): "KW:Vantor-Connect" and a zero byte;
// answer (client -> server, 16 bytes): signature A, signature B, 16, 0;
// confirmation (server -> client, 12 bytes): signature C, signature D, 12;
// refusal (server -> client, 6 bytes): "KW:BYE", then the server closes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class qbSocket;

constexpr char NETWORK_GREETING[] = "KW:Vantor-Connect";  // sent with its zero byte
constexpr size_t NETWORK_GREETING_SIZE = 18;
constexpr char NETWORK_REFUSAL[] = "KW:BYE";  // sent without a terminator
constexpr size_t NETWORK_REFUSAL_SIZE = 6;
constexpr uint32_t NETWORK_SIGNATURE_A = 0x4B574331;
constexpr uint32_t NETWORK_SIGNATURE_B = 0x56414E54;
constexpr uint32_t NETWORK_SIGNATURE_C = 0x4B574332;
constexpr uint32_t NETWORK_SIGNATURE_D = 0x4F4B4159;
constexpr size_t NETWORK_ANSWER_SIZE = 16;
constexpr size_t NETWORK_CONFIRMATION_SIZE = 12;

// The 16-byte answer and the 12-byte confirmation.
void Handshake_WriteAnswer(uint8_t out[NETWORK_ANSWER_SIZE]);
void Handshake_WriteConfirmation(uint8_t out[NETWORK_CONFIRMATION_SIZE]);
// True when a message holds a valid answer (at least 12 bytes: A, B, 16).
bool Handshake_IsAnswer(const uint8_t* data, size_t length);

// The client side, called until it ends: 0 failed, 1 in progress, 2 complete. The limit of
// each step is the connect time-out.
int32_t ProcessKWSHandshake(qbSocket* socket);

// What a WebSocket upgrade request held.
struct WebSocketUpgradeRequest {
    bool ok = false;
    std::string key;     // Sec-WebSocket-Key
    std::string reason;  // why it was refused
};
// Reads an upgrade request: a "GET" request with "Upgrade: websocket", a "Connection" that
// contains "Upgrade" and a "Sec-WebSocket-Key" (header names in exact case).
WebSocketUpgradeRequest WebSocketUpgrade_Parse(const uint8_t* data, size_t length);
// Base64 of the SHA-1 of key + the RFC 6455 GUID.
std::string WebSocket_AcceptKey(const std::string& key);
// The "101 Switching Protocols" reply for a key.
std::string WebSocket_UpgradeReply(const std::string& key);
