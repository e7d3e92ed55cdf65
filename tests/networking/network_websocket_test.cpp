// WebSocket servers and clients over loopback: our client against our server, and a
// browser-like peer written here against the server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/console.h"
#include "networking/net_test_support.h"
#include "networking/network_handshake.h"
#include "networking/websocket_frame.h"

namespace network_websocket_test {

namespace {

using net_test::Call;
using net_test::Events;
using net_test::OfType;
using net_test::RawPeer;

constexpr int kWs = 6;
// The send options 1 and 2 have the same values as the "message_type" that the receiver's event
// reports for binary and text.
constexpr int kSendBinary = 1;
constexpr int kSendText = 2;
// Frames from a client must be masked; a fixed mask keeps the bytes the same on each run.
const uint8_t kMask[4] = {1, 2, 3, 4};

class NetworkWebSocketTest : public ::testing::Test {
protected:
    void SetUp() override { net_test::Install(); }
    void TearDown() override { net_test::Uninstall(); }

    // Our client connected to our raw WebSocket server: {client slot, accepted slot}.
    std::pair<int, int> ConnectPair(bool handshake) {
        // The flag picks the kind of server and the matching connect call together, since a client
        // that expects a greeting would time out on a raw server.
        const int server = static_cast<int>(
            Call(handshake ? "network_create_server" : "network_create_server_raw", {kWs, 0, 4}));
        const int client = static_cast<int>(Call("network_create_socket", {kWs}));
        const std::string url = "ws://127.0.0.1:" + std::to_string(net_test::ServerPort(server)) + "/game";
        // The port is part of the URL, so the separate port argument is 0.
        EXPECT_EQ(
            Call(handshake ? "network_connect_async" : "network_connect_raw_async", {client, url.c_str(), 0}),
            client);
        EXPECT_TRUE(net_test::Pump([] { return !OfType(4).empty() && !OfType(1).empty(); }));
        // An EXPECT doesn't stop the function, so this guards the indexing below. Callers detect
        // the failure by the negative client slot.
        if (OfType(4).empty() || OfType(1).empty()) return {-1, -1};
        EXPECT_EQ(OfType(4)[0].Int("succeeded"), 1);
        return {client, OfType(1)[0].Int("socket")};
    }

    // A browser-like peer upgraded on a raw WebSocket server.
    void Upgrade(RawPeer& peer, int server) {
        ASSERT_TRUE(peer.Connect(net_test::ServerPort(server)));
        ASSERT_TRUE(
            peer.Send("GET /chat HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n"));
        const std::string expected = WebSocket_UpgradeReply("dGhlIHNhbXBsZSBub25jZQ==");
        // Reading exactly the reply's length leaves the stream at the first WebSocket frame.
        ASSERT_EQ(peer.Read(expected.size()), expected);
        // The connect event follows the upgrade, not the bare TCP connection.
        ASSERT_TRUE(net_test::Pump([] { return OfType(1).size() == 1; }));
    }
};

// Builds a masked frame with a first byte of the caller's choice: the low four bits are the opcode
// and 0x80 marks the last fragment. 0x01 thus opens a text message that goes on, and 0x80 ends it.
std::string Frame(uint8_t byte0, const std::string& payload) {
    std::vector<uint8_t> f = WebSocket_EncodeFrame(
        byte0 & 0x0F, reinterpret_cast<const uint8_t*>(payload.data()), payload.size(), kMask);
    // The encoder received just the opcode, so the first byte is replaced to set or clear the
    // final bit. The mask covers the payload alone, so nothing else has to change.
    f[0] = byte0;
    return std::string(f.begin(), f.end());
}

TEST_F(NetworkWebSocketTest, TextBinaryAndPacketMessagesCarryTheirMessageType) {
    const auto [client, accepted] = ConnectPair(false);
    ASSERT_GE(client, 0);
    const int text = net_test::BufferWith("hello text");
    // The length is given because the data starts with a zero byte, which would end a plain C
    // string at once.
    const int binary = net_test::BufferWith(std::string("\0\1\2\3", 4));
    EXPECT_EQ(Call("network_send_raw", {client, text, 10, kSendText}), 10);
    ASSERT_TRUE(net_test::Pump([] { return OfType(3).size() == 1; }));
    EXPECT_EQ(Call("network_send_raw", {client, binary, 4, kSendBinary}), 4);
    ASSERT_TRUE(net_test::Pump([] { return OfType(3).size() == 2; }));
    // Over WebSocket a packet gets no 12-byte header, as the frame already marks its limits: 5
    // bytes are asked for and 5 reported. It arrives as binary although the buffer holds text.
    EXPECT_EQ(Call("network_send_packet", {client, text, 5}), 5);
    ASSERT_TRUE(net_test::Pump([] { return OfType(3).size() == 3; }));
    const auto data = OfType(3);
    EXPECT_EQ(data[0].payload, "hello text");
    EXPECT_EQ(data[0].Int("message_type"), 2);
    EXPECT_EQ(data[1].payload, std::string("\0\1\2\3", 4));
    EXPECT_EQ(data[1].Int("message_type"), 1);
    EXPECT_EQ(data[2].payload, "hello");
    EXPECT_EQ(data[2].Int("message_type"), 1);
    for (const auto& e : data) EXPECT_EQ(e.Int("id"), accepted);

    // And back: the server's client answers, the client's event carries the type too.
    EXPECT_EQ(Call("network_send_raw", {accepted, text, 10, kSendText}), 10);
    ASSERT_TRUE(net_test::Pump([] { return OfType(3).size() == 4; }));
    EXPECT_EQ(OfType(3)[3].Int("id"), client);
    EXPECT_EQ(OfType(3)[3].Int("message_type"), 2);
    EXPECT_EQ(OfType(3)[3].payload, "hello text");
}

TEST_F(NetworkWebSocketTest, TheHandshakeRunsOverWebSocketFrames) {
    const auto [client, accepted] = ConnectPair(true);
    ASSERT_GE(client, 0);
    // 65536 is the smallest payload that no longer fits the 16-bit length field, so the frame has
    // to use the 64-bit one.
    const int buffer = net_test::BufferWith(std::string(65536, 'w'));
    EXPECT_EQ(Call("network_send_packet", {client, buffer, 65536}), 65536);
    // A single data event also shows that the handshake's own frames are not passed on to the
    // game.
    ASSERT_TRUE(net_test::Pump([] { return OfType(3).size() == 1; }));
    EXPECT_EQ(OfType(3)[0].payload, std::string(65536, 'w'));
    EXPECT_EQ(OfType(3)[0].Int("id"), accepted);
}

TEST_F(NetworkWebSocketTest, ABrowserPeerGetsPongsAndItsFragmentsJoin) {
    const int server = static_cast<int>(Call("network_create_server_raw", {kWs, 0, 4}));
    RawPeer peer;
    Upgrade(peer, server);
    // All four frames go out in one send, so the server has to split them itself. The ping is
    // answered on its own and does not become part of the message that follows.
    ASSERT_TRUE(
        peer.Send(Frame(0x89, "ping!") + Frame(0x01, "one ") + Frame(0x00, "two ") + Frame(0x80, "three")));
    const std::string pong = peer.Read(7);
    // A server's frames are unmasked: 0x8a is a final pong, 0x05 the length, then the 5 bytes of
    // the ping, 7 in all.
    EXPECT_EQ(pong, std::string("\x8a\x05ping!", 7));
    ASSERT_TRUE(net_test::Pump([] { return OfType(3).size() == 1; }));
    EXPECT_EQ(OfType(3)[0].payload, "one two three");
    // The type comes from the first fragment, a text frame; the continuation frames have opcode 0
    // and carry no type.
    EXPECT_EQ(OfType(3)[0].Int("message_type"), 2);

    // An unknown opcode logs its line and drops the rest of the read.
    Console_BeginCapture();
    // The valid frame behind the unknown one is sent with it, so that both can be in the same
    // read.
    ASSERT_TRUE(peer.Send(Frame(0x83, "x") + Frame(0x81, "lost")));
    net_test::Pump([] { return false; }, 30);
    const std::string log = Console_EndCapture();
    EXPECT_NE(log.find("Unknown WebSocket opcode 3 (header is 0x83"), std::string::npos) << log;
    // The count is still that of the joined message, so "lost" was not delivered.
    EXPECT_EQ(OfType(3).size(), 1u);
}

TEST_F(NetworkWebSocketTest, BadUpgradeRequestsAreRefusedWithoutEvents) {
    const int server = static_cast<int>(Call("network_create_server_raw", {kWs, 0, 4}));
    Console_BeginCapture();
    RawPeer peer;
    ASSERT_TRUE(peer.Connect(net_test::ServerPort(server)));
    ASSERT_TRUE(peer.Send(
        "GET / HTTP/1.1\r\nUpgrade: WEBSOCKET\r\nConnection: Upgrade\r\nSec-WebSocket-Key: k\r\n\r\n"));
    // The value 'WEBSOCKET' differs only in case, yet the server closes the connection.
    EXPECT_TRUE(peer.WaitClosed());
    const std::string log = Console_EndCapture();
    EXPECT_NE(log.find("WS handshake failed ('Upgrade' is not 'websocket')"), std::string::npos);
    EXPECT_TRUE(Events().empty());
}

TEST_F(NetworkWebSocketTest, UrlsThatDoNotParseFailTheConnect) {
    const int client = static_cast<int>(Call("network_create_socket", {kWs}));
    Console_BeginCapture();
    // The scheme is not a WebSocket one, so the call fails directly with -1 and logs the URL.
    EXPECT_EQ(Call("network_connect_raw", {client, "http://127.0.0.1", 0}), -1);
    EXPECT_NE(Console_EndCapture().find("Unable to parse WebSocket URL 'http://127.0.0.1'"),
              std::string::npos);
}

}  // namespace

}  // namespace network_websocket_test
