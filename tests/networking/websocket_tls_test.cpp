// wss:// through our client against a TLS WebSocket echo server run by the test itself.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "code/console.h"
#include "host/tls.h"
#include "networking/net_test_support.h"
#include "networking/network_handshake.h"
#include "networking/websocket_client.h"
#include "networking/websocket_frame.h"

namespace websocket_tls_test {

namespace {

using net_test::Call;
using net_test::OfType;

// A one-client TLS WebSocket server that echoes every message, moved on by Pump().
class TlsEchoServer {
public:
    TlsEchoServer(const std::string& cert, const std::string& key) : cert_(cert), key_(key) {
        // Binding to port 0 lets the system pick a free port, which is read back afterwards for
        // the test's url. The listener is non-blocking so that Pump can return when no client is
        // waiting.
        listener_ = HostSocket_Create(true, 4);
        HostSocket_Bind(listener_, HostAddress_Loopback(4, 0));
        HostSocket_Listen(listener_, 1);
        HostSocket_SetNonBlocking(listener_, true);
        HostAddress local;
        HostSocket_LocalAddress(listener_, &local);
        port = local.port;
    }
    ~TlsEchoServer() {
        // The session is freed before the socket it was started on is closed.
        HostTls_Free(tls_);
        HostSocket_Close(client_);
        HostSocket_Close(listener_);
    }
    // Goes as far as it can without waiting: accept, TLS handshake, upgrade request, then echoes.
    // The members remember the stage reached. Client and server share the test's thread, so a
    // blocking call here would keep the client from ever answering.
    void Pump() {
        if (client_ == HOST_SOCKET_INVALID) {
            client_ = HostSocket_Accept(listener_, nullptr);
            if (client_ == HOST_SOCKET_INVALID) return;
            HostSocket_SetNonBlocking(client_, true);
            tls_ = HostTls_StartServer(client_, cert_.c_str(), key_.c_str());
        }
        if (tls_ == nullptr) return;
        if (!handshaken_) {
            // Only 1 counts as finished; after any other result the next Pump tries again.
            handshaken_ = HostTls_Handshake(tls_) == 1;
            if (!handshaken_) return;
        }
        uint8_t chunk[16384];
        // Reads until nothing more is available, so a request or frame longer than one chunk is
        // gathered over several rounds.
        for (;;) {
            const int64_t n = HostTls_Receive(tls_, chunk, sizeof chunk);
            if (n <= 0) break;
            // The upgrade decides where bytes go: to the request text before it, to the frame
            // reader after it.
            if (upgraded_) {
                reader_.Feed(chunk, static_cast<size_t>(n));
            } else {
                request_.append(reinterpret_cast<char*>(chunk), static_cast<size_t>(n));
            }
        }
        if (!upgraded_) {
            // A blank line ends the HTTP request header, so parsing waits for it.
            if (request_.find("\r\n\r\n") == std::string::npos) return;
            const WebSocketUpgradeRequest r =
                WebSocketUpgrade_Parse(reinterpret_cast<const uint8_t*>(request_.data()), request_.size());
            if (!r.ok) return;
            Write(WebSocket_UpgradeReply(r.key));
            upgraded_ = true;
        }
        // Any result but Message ends the loop, so pings and closes get no answer.
        for (WsFrame f = reader_.Next(); f.kind == WsFrameKind::Message; f = reader_.Next()) {
            const std::vector<uint8_t> echo = WebSocket_EncodeFrame(
                f.isText ? WS_OPCODE_TEXT : WS_OPCODE_BINARY, f.data, f.length, nullptr);
            Write(std::string(echo.begin(), echo.end()));
        }
    }
    int port = 0;

private:
    // The socket is non-blocking, so a send may take part of the bytes or none; at moves on by
    // what was taken. The limit of 1000 calls keeps a stalled client from hanging the test.
    void Write(const std::string& bytes) {
        size_t at = 0;
        for (int tries = 0; at < bytes.size() && tries < 1000; ++tries) {
            const int64_t n = HostTls_Send(tls_, bytes.data() + at, bytes.size() - at);
            if (n > 0) at += static_cast<size_t>(n);
        }
    }
    std::string cert_, key_;
    HostSocket listener_ = HOST_SOCKET_INVALID;
    // While invalid this also means that no client has been accepted yet; once set it stays, so a
    // server serves one connection.
    HostSocket client_ = HOST_SOCKET_INVALID;
    HostTls* tls_ = nullptr;
    bool handshaken_ = false;
    bool upgraded_ = false;
    std::string request_;
    WebSocketFrameReader reader_;
};

class WebSocketTlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        net_test::Install();
        // The name matches the host in both tests' urls.
        ASSERT_TRUE(HostTls_MakeSelfSigned("localhost", &cert_, &key_));
        // The process id keeps test processes running side by side from sharing a file.
        trust_ =
            std::filesystem::temp_directory_path() / ("wss_trust_" + std::to_string(::getpid()) + ".pem");
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a test names it.
        std::ofstream(trust_) << cert_;
    }
    void TearDown() override {
        // The trust file is set for the client as a whole, not per socket, so it is taken back
        // here; the untrusted test relies on starting without one.
        WebSocketClient_SetTrustFile(nullptr);
        std::filesystem::remove(trust_);
        net_test::Uninstall();
    }
    std::string cert_, key_;
    std::filesystem::path trust_;
};

TEST_F(WebSocketTlsTest, ASecureSocketUpgradesAWsUrlKeepsItsPortAndEchoes) {
    WebSocketClient_SetTrustFile(trust_.c_str());
    TlsEchoServer server(cert_, key_);
    const int client = static_cast<int>(Call("network_create_socket", {7}));
    const std::string url = "ws://localhost:" + std::to_string(server.port);
    Console_BeginCapture();
    EXPECT_EQ(Call("network_connect_raw_async", {client, url.c_str(), 0}), client);
    ASSERT_TRUE(net_test::Pump([&] {
        // The server moves only inside this wait, alternating with the client.
        server.Pump();
        return !OfType(4).empty();
    }));
    EXPECT_NE(Console_EndCapture().find("is insecure - upgrading to wss://"), std::string::npos);
    EXPECT_EQ(OfType(4)[0].Int("succeeded"), 1);
    EXPECT_EQ(SocketTable_GetSocket(client)->url->secure, 1);
    // The upgrade to wss must not replace the url's explicit port with the default 443.
    EXPECT_EQ(SocketTable_GetSocket(client)->url->port, server.port);

    const int buffer = net_test::BufferWith("over tls");
    // "over tls" is 8 bytes long. The 2 comes back as message_type, which shows that the echo kept
    // the message's kind.
    EXPECT_EQ(Call("network_send_raw", {client, buffer, 8, 2}), 8);
    ASSERT_TRUE(net_test::Pump([&] {
        server.Pump();
        return !OfType(3).empty();
    }));
    EXPECT_EQ(OfType(3)[0].payload, "over tls");
    EXPECT_EQ(OfType(3)[0].Int("message_type"), 2);
}

// Server and certificate are made as in the test above; only the trust file is not set. The
// connect call still returns the socket, and the failure arrives later as an event with succeeded
// 0.
TEST_F(WebSocketTlsTest, AnUntrustedCertificateFailsTheConnect) {
    TlsEchoServer server(cert_, key_);
    const int client = static_cast<int>(Call("network_create_socket", {7}));
    const std::string url = "wss://localhost:" + std::to_string(server.port);
    Console_BeginCapture();
    EXPECT_EQ(Call("network_connect_raw_async", {client, url.c_str(), 0}), client);
    ASSERT_TRUE(net_test::Pump([&] {
        server.Pump();
        return !OfType(4).empty();
    }));
    Console_EndCapture();
    EXPECT_EQ(OfType(4)[0].Int("succeeded"), 0);
}

}  // namespace

}  // namespace websocket_tls_test
