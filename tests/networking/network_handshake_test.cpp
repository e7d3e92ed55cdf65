/*
 * Checks the two handshakes at byte level: the HTTP upgrade that opens a WebSocket, and the binary
 * answer a client gives to a server's greeting. It works on text and arrays in memory, without
 * sockets. Upgrade requests pass through Parse and come back as a flag, a reason and a key; the
 * answer is written by one function and recognised by its counterpart.
 */
#include "networking/network_handshake.h"

#include <gtest/gtest.h>

#include <string>

namespace network_handshake_test {

namespace {

WebSocketUpgradeRequest Parse(const std::string& text) {
    return WebSocketUpgrade_Parse(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(WebSocketUpgrade, TheAcceptKeyIsTheOneOfRfc6455) {
    EXPECT_EQ(WebSocket_AcceptKey("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
    // The reply is compared whole, because the blank line at its end tells the client where HTTP
    // stops and frames begin.
    const std::string reply = WebSocket_UpgradeReply("dGhlIHNhbXBsZSBub25jZQ==");
    EXPECT_EQ(reply,
              "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
              "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n");
}

TEST(WebSocketUpgrade, RequestsAndTheirReasons) {
    const std::string good =
        "GET /chat HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: keep-alive, Upgrade\r\n"
        "Sec-WebSocket-Key: abc==\r\n\r\n";
    struct Case {
        std::string request;
        const char* reason;
    };
    // Header names and values are compared with their case. With both names in lower case,
    // 'Connection' is the one reported, while a wrong 'Upgrade' value is reported even when the
    // other headers are absent.
    const Case cases[] = {
        {good, ""},
        {"GET / HTTP/1.1\nUpgrade: websocket\nConnection: Upgrade\nSec-WebSocket-Key: k\n", ""},
        {"POST / HTTP/1.1\r\n\r\n", "first packet isn't a HTTP request"},
        {"GE", "first packet isn't a HTTP request"},
        {"GET / HTTP/1.1\r\nUpgrade: WebSocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: k\r\n",
         "'Upgrade' is not 'websocket'"},
        {"GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: close\r\nSec-WebSocket-Key: k\r\n",
         "'Connection' does not contain 'Upgrade'"},
        {"GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n",
         "'Sec-WebSocket-Key' was not sent"},
        {"GET / HTTP/1.1\r\nupgrade: websocket\r\nconnection: Upgrade\r\nSec-WebSocket-Key: k\r\n",
         "'Connection' was not sent"},
        {"GET / HTTP/1.1\r\nConnection: Upgrade\r\nSec-WebSocket-Key: k\r\n", "'Upgrade' was not sent"},
        // A header that ends right after its colon has an empty value, never one past the line.
        {"GET / HTTP/1.1\r\nUpgrade:", "'Upgrade' is not 'websocket'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        const WebSocketUpgradeRequest r = Parse(c.request);
        EXPECT_EQ(r.ok, std::string(c.reason).empty());
        EXPECT_EQ(r.reason, c.reason);
    }
    EXPECT_EQ(Parse(good).key, "abc==");
}

TEST(Handshake, TheAnswerIsRecognisedOnlyWithBothSignaturesAndItsSize) {
    uint8_t answer[NETWORK_ANSWER_SIZE];
    Handshake_WriteAnswer(answer);
    EXPECT_TRUE(Handshake_IsAnswer(answer, sizeof answer));
    // The first 12 bytes are enough to decide, and one byte less is refused.
    EXPECT_TRUE(Handshake_IsAnswer(answer, 12));
    EXPECT_FALSE(Handshake_IsAnswer(answer, 11));
    for (int byte : {0, 4, 8}) {
        uint8_t wrong[NETWORK_ANSWER_SIZE];
        Handshake_WriteAnswer(wrong);
        // Flipping one bit in each of the three 4-byte groups shows that each group is compared.
        wrong[byte] ^= 1;
        EXPECT_FALSE(Handshake_IsAnswer(wrong, sizeof wrong)) << byte;
    }
}

}  // namespace

}  // namespace network_handshake_test
