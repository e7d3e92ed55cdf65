// Servers, the connection handshake and the network events over loopback, driven through
// the built-ins as a game drives them.
#include <gtest/gtest.h>

#include <string>

#include "code/console.h"
#include "networking/net_test_support.h"
#include "networking/network_handshake.h"

namespace network_server_test {

namespace {

using net_test::Call;
using net_test::Events;
using net_test::OfType;
using net_test::RawPeer;

// The socket type, passed as the first argument when a server or socket is created.
constexpr int kTcp = 0;

// Each test installs the network afresh and removes it afterwards, so slot numbers and the event
// list start from a known state. The tests rely on this when they expect exact slots, counts or an
// empty list. Event types are 1 for a connect, 2 for a disconnect, 3 for data and 4 for the result
// of an asynchronous connect.
class NetworkServerTest : public ::testing::Test {
protected:
    void SetUp() override { net_test::Install(); }
    void TearDown() override { net_test::Uninstall(); }

    // A peer that has completed the handshake with a non-raw server.
    void Login(RawPeer& peer, int port) {
        // The order is fixed: the server greets, the peer answers, the server confirms. An ASSERT
        // that fails here ends this helper but not the test that called it.
        ASSERT_TRUE(peer.Connect(port));
        ASSERT_EQ(peer.Read(NETWORK_GREETING_SIZE), std::string(NETWORK_GREETING, NETWORK_GREETING_SIZE));
        uint8_t answer[NETWORK_ANSWER_SIZE];
        Handshake_WriteAnswer(answer);
        ASSERT_TRUE(peer.Send(std::string(reinterpret_cast<char*>(answer), sizeof answer)));
        uint8_t confirmation[NETWORK_CONFIRMATION_SIZE];
        Handshake_WriteConfirmation(confirmation);
        // Reading exactly the confirmation leaves the stream at the start of the first framed
        // message.
        ASSERT_EQ(peer.Read(NETWORK_CONFIRMATION_SIZE),
                  std::string(reinterpret_cast<char*>(confirmation), sizeof confirmation));
    }
};

TEST_F(NetworkServerTest, ARawServerPostsTheConnectBeforeAnyDataOfTheClient) {
    // Port 0 lets the system pick a free port, which ServerPort then reports, so tests don't
    // compete for a fixed number. The last argument is the client limit.
    const int server = static_cast<int>(Call("network_create_server_raw", {kTcp, 0, 4}));
    ASSERT_GE(server, 0);
    RawPeer peer;
    ASSERT_TRUE(peer.Connect(net_test::ServerPort(server)));
    // The data is sent before the first Pump, so the connection and its bytes can both be waiting
    // when the server first looks. The connect must still come first, since it is what tells the
    // game the client's slot.
    ASSERT_TRUE(peer.Send("hello"));
    ASSERT_TRUE(net_test::Pump([] { return OfType(3).size() == 1; }));
    ASSERT_EQ(Events().size(), 2u);
    const net_test::NetEvent& connect = Events()[0];
    EXPECT_EQ(connect.Type(), 1);
    // In a connect event "id" is the server and "socket" the new client slot. In the data event
    // below, "id" is that client slot.
    EXPECT_EQ(connect.Int("id"), server);
    EXPECT_EQ(connect.Int("port"), net_test::ServerPort(server));
    EXPECT_EQ(connect.map.at("ip"), "127.0.0.1");
    const net_test::NetEvent& data = Events()[1];
    EXPECT_EQ(data.Int("id"), connect.Int("socket"));
    EXPECT_EQ(data.payload, "hello");
    EXPECT_FALSE(data.Has("message_type"));
}

TEST_F(NetworkServerTest, HandshakeThenFramedMessagesArriveWholeAndTheDisconnectNamesTheSlot) {
    const int server = static_cast<int>(Call("network_create_server", {kTcp, 0, 4}));
    RawPeer peer;
    Login(peer, net_test::ServerPort(server));
    ASSERT_TRUE(net_test::Pump([] { return OfType(1).size() == 1; }));
    const int client = OfType(1)[0].Int("socket");
    // Two and a half messages in one send, the rest in two more.
    const std::string third = net_test::Framed("third");
    // A frame is a 12-byte header and its payload, so this sends 15 + 12 + 7 = 34 bytes and the
    // cut falls inside the third header.
    ASSERT_TRUE(peer.Send(net_test::Framed("one") + net_test::Framed("") + third.substr(0, 7)));
    ASSERT_TRUE(net_test::Pump([] { return OfType(3).size() == 2; }));
    // Bytes 7 to 11 complete the third header but bring none of its payload, so no event may
    // appear yet.
    ASSERT_TRUE(peer.Send(third.substr(7, 5)));
    // The condition never holds, so Pump runs until its limit and gives a wrong early event time
    // to show up.
    net_test::Pump([] { return false; }, 20);
    EXPECT_EQ(OfType(3).size(), 2u);
    ASSERT_TRUE(peer.Send(third.substr(12)));
    ASSERT_TRUE(net_test::Pump([] { return OfType(3).size() == 3; }));
    const auto data = OfType(3);
    EXPECT_EQ(data[0].payload, "one");
    EXPECT_EQ(data[1].payload, "");
    // An empty message is still a message: it posts an event of size 0 and must not be swallowed
    // or taken for a disconnect.
    EXPECT_EQ(data[1].Int("size"), 0);
    EXPECT_EQ(data[2].payload, "third");

    // The server sends back through the client's slot.
    const int buffer = net_test::BufferWith("pong");
    // The result counts the bytes on the wire, header included: 12 + 4 = 16.
    EXPECT_EQ(Call("network_send_packet", {client, buffer, 4}), 16);
    EXPECT_EQ(peer.Read(16), net_test::Framed("pong"));

    peer.Close();
    ASSERT_TRUE(net_test::Pump([] { return OfType(2).size() == 1; }));
    EXPECT_EQ(OfType(2)[0].Int("socket"), client);
    // By the time the disconnect event can be seen, the slot is free again and the server's count
    // has gone down.
    EXPECT_FALSE(SocketTable_InUse(client));
    EXPECT_EQ(SocketTable_GetServer(server)->ClientCount(), 0);
}

TEST_F(NetworkServerTest, AFullServerSaysByeAndKeepsItsCount) {
    const int server = static_cast<int>(Call("network_create_server", {kTcp, 0, 1}));
    RawPeer first, second;
    // The limit is 1, so the first peer has to be fully logged in before the second one arrives.
    Login(first, net_test::ServerPort(server));
    ASSERT_TRUE(second.Connect(net_test::ServerPort(server)));
    // The refusal comes in place of the greeting, and the connection is closed after it.
    EXPECT_EQ(second.Read(NETWORK_REFUSAL_SIZE), "KW:BYE");
    EXPECT_TRUE(second.WaitClosed());
    // Extra steps let a late connect event or a wrong count surface before both are checked.
    net_test::Pump([] { return false; }, 20);
    EXPECT_EQ(SocketTable_GetServer(server)->ClientCount(), 1);
    EXPECT_EQ(OfType(1).size(), 1u);
}

TEST_F(NetworkServerTest, AWrongAnswerOrNoAnswerDropsTheClientWithoutEvents) {
    g_network_connect_timeout = 150;
    const int server = static_cast<int>(Call("network_create_server", {kTcp, 0, 4}));
    // Taken after the server exists, so its own slot is part of the baseline that the dropped
    // clients must return to.
    const int inUse = SocketTable_CountInUse();
    Console_BeginCapture();
    RawPeer wrong, silent, leaver;
    ASSERT_TRUE(wrong.Connect(net_test::ServerPort(server)));
    ASSERT_EQ(wrong.Read(NETWORK_GREETING_SIZE).size(), NETWORK_GREETING_SIZE);
    // The bytes carry neither signature, so the server gives up on this client at once instead of
    // waiting for more.
    ASSERT_TRUE(wrong.Send(std::string(16, 'x')));
    EXPECT_TRUE(wrong.WaitClosed());
    // A client that never answers is dropped once the handshake time-out passes.
    ASSERT_TRUE(silent.Connect(net_test::ServerPort(server)));
    EXPECT_TRUE(silent.WaitClosed(2000));
    // A client that leaves before answering frees its slot without an event.
    ASSERT_TRUE(leaver.Connect(net_test::ServerPort(server)));
    ASSERT_EQ(leaver.Read(NETWORK_GREETING_SIZE).size(), NETWORK_GREETING_SIZE);
    leaver.Close();
    // The result is ignored because the slot count is checked again below, where a failure shows
    // both numbers.
    net_test::Pump([&] { return SocketTable_CountInUse() == inUse; }, 1000);
    const std::string log = Console_EndCapture();
    EXPECT_NE(log.find("ERROR: login failed\n"), std::string::npos);
    // A client is announced when its handshake completes. None of these three got that far, so
    // there is no connect event and no disconnect to match it.
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(SocketTable_CountInUse(), inUse);
    EXPECT_EQ(SocketTable_GetServer(server)->ClientCount(), 0);
}

TEST_F(NetworkServerTest, PeersThatBreakTheFramingAreDisconnected) {
    g_network_connect_timeout = 150;
    const int server = static_cast<int>(Call("network_create_server_raw", {kTcp, 0, 4}));
    // An empty message is a bare 12-byte header with the payload size in bytes 8 to 11, lowest
    // byte first. Setting byte 11 to 0x7f makes the size 0x7f000000.
    std::string oversized = net_test::Framed("");
    oversized[11] = '\x7f';  // a payload of about 2 GiB announced
    // The second input announces 14 payload bytes but is cut at 20, so 8 of them arrive and the
    // message never completes.
    for (const std::string& bytes : {oversized, net_test::Framed("never finished").substr(0, 20)}) {
        SCOPED_TRACE(bytes.size());
        // Events of the previous round would otherwise count towards the single disconnect
        // expected below.
        Events().clear();
        RawPeer peer;
        ASSERT_TRUE(peer.Connect(net_test::ServerPort(server)));
        ASSERT_TRUE(peer.Send(bytes));
        EXPECT_TRUE(peer.WaitClosed(2000));
        // A raw server has already announced the client, so unlike a failed handshake this drop
        // does post a disconnect.
        ASSERT_TRUE(net_test::Pump([] { return OfType(2).size() == 1; }));
        EXPECT_TRUE(OfType(3).empty());
    }
}

TEST_F(NetworkServerTest, TwoEngineSocketsConnectAsynchronouslyAndExchangePackets) {
    const int server = static_cast<int>(Call("network_create_server", {kTcp, 0, 4}));
    const int client = static_cast<int>(Call("network_create_socket", {kTcp}));
    // The asynchronous form returns the socket's slot straight away; success or failure follows in
    // an event of type 4.
    EXPECT_EQ(Call("network_connect_async", {client, "127.0.0.1", net_test::ServerPort(server)}), client);
    // Both ends live in this process, so two events are due: the client's result and the server's
    // connect. Their order is left open.
    ASSERT_TRUE(net_test::Pump([] { return !OfType(4).empty() && !OfType(1).empty(); }));
    const net_test::NetEvent result = OfType(4)[0];
    EXPECT_EQ(result.Int("succeeded"), 1);
    EXPECT_EQ(result.Int("socket"), client);
    EXPECT_EQ(result.Int("id"), client);
    EXPECT_EQ(result.Int("port"), net_test::ServerPort(server));
    const int accepted = OfType(1)[0].Int("socket");

    const int buffer = net_test::BufferWith(std::string(64, 'q'));
    // Both results include the 12-byte header: 64 + 12 = 76 and 10 + 12 = 22.
    EXPECT_EQ(Call("network_send_packet", {client, buffer, 64}), 76);
    EXPECT_EQ(Call("network_send_packet", {accepted, buffer, 10}), 22);
    ASSERT_TRUE(net_test::Pump([] { return OfType(3).size() == 2; }));
    for (const net_test::NetEvent& e : OfType(3)) {
        // The two messages travel in opposite directions and may arrive in either order, so the
        // receiving slot decides the expected length: 64 at the server's end, 10 at the client's.
        EXPECT_EQ(e.payload, std::string(e.Int("id") == accepted ? 64 : 10, 'q'));
    }
}

TEST_F(NetworkServerTest, ASynchronousConnectServesTheServersWhileItWaits) {
    const int server = static_cast<int>(Call("network_create_server", {kTcp, 0, 4}));
    const int client = static_cast<int>(Call("network_create_socket", {kTcp}));
    // The server that must greet and confirm is run by this same test. The call can return 0 only
    // if it keeps serving the servers while it waits; otherwise it would wait for itself until the
    // time-out.
    EXPECT_EQ(Call("network_connect", {client, "localhost", net_test::ServerPort(server)}), 0);
    ASSERT_TRUE(net_test::Pump([] { return OfType(1).size() == 1; }));
    // A synchronous connect reports through its return value and posts no result event.
    EXPECT_TRUE(OfType(4).empty());
}

TEST_F(NetworkServerTest, AHandshakeThatGetsNoGreetingTimesOut) {
    g_network_connect_timeout = 100;
    // A raw server sends no greeting, so the client's first handshake step never completes.
    const int server = static_cast<int>(Call("network_create_server_raw", {kTcp, 0, 4}));
    const int async = static_cast<int>(Call("network_create_socket", {kTcp}));
    const int sync = static_cast<int>(Call("network_create_socket", {kTcp}));
    Console_BeginCapture();
    EXPECT_EQ(Call("network_connect_async", {async, "127.0.0.1", net_test::ServerPort(server)}), async);
    EXPECT_TRUE(net_test::Pump([] { return !OfType(4).empty(); }, 2000));
    EXPECT_EQ(Call("network_connect", {sync, "127.0.0.1", net_test::ServerPort(server)}), -1);
    const std::string log = Console_EndCapture();
    // One event although two connects failed: the synchronous one has already reported -1.
    ASSERT_EQ(OfType(4).size(), 1u);
    EXPECT_EQ(OfType(4)[0].Int("succeeded"), 0);
    EXPECT_NE(log.find("Handshake step 1 timed out"), std::string::npos);
    // The failed connect closes the host socket but keeps the slot, so the table entry can still
    // be read.
    EXPECT_EQ(SocketTable_GetSocket(sync)->sock, HOST_SOCKET_INVALID);
}

TEST_F(NetworkServerTest, ConnectsToAClosedPortFail) {
    // A port that was free a moment ago: nothing listens on it.
    const HostSocket probe = HostSocket_Create(true, 4);
    // Binding to port 0 reserves a free port, whose number has to be read back before the probe is
    // closed.
    HostSocket_Bind(probe, HostAddress_Loopback(4, 0));
    HostAddress local;
    HostSocket_LocalAddress(probe, &local);
    HostSocket_Close(probe);
    Console_BeginCapture();
    const int sync = static_cast<int>(Call("network_create_socket", {kTcp}));
    EXPECT_LT(Call("network_connect_raw", {sync, "127.0.0.1", local.port}), 0);
    const int async = static_cast<int>(Call("network_create_socket", {kTcp}));
    // The call returns the slot even though the connect is bound to fail; the failure shows in
    // "succeeded" being 0.
    EXPECT_EQ(Call("network_connect_raw_async", {async, "127.0.0.1", local.port}), async);
    EXPECT_TRUE(net_test::Pump([] { return !OfType(4).empty(); }));
    Console_EndCapture();
    ASSERT_EQ(OfType(4).size(), 1u);
    EXPECT_EQ(OfType(4)[0].Int("succeeded"), 0);
    // The failed socket stays in its slot, closed, and can be connected again.
    EXPECT_TRUE(SocketTable_InUse(async));
    EXPECT_EQ(SocketTable_GetSocket(async)->sock, HOST_SOCKET_INVALID);
}

TEST_F(NetworkServerTest, DestroyingAServerFreesItsClientSlotsWithoutEvents) {
    const int server = static_cast<int>(Call("network_create_server_raw", {kTcp, 0, 4}));
    RawPeer a, b;
    ASSERT_TRUE(a.Connect(net_test::ServerPort(server)));
    // The second peer comes over IPv6, so one server has to accept both address families.
    ASSERT_TRUE(b.Connect(net_test::ServerPort(server), 6));
    ASSERT_TRUE(net_test::Pump([] { return OfType(1).size() == 2; }));
    EXPECT_EQ(OfType(1)[1].map.at("ip"), "::1");
    // Clearing the two connect events makes the later check for an empty list cover just the
    // destruction.
    Events().clear();
    Call("network_destroy", {server});
    // The server's slot and both client slots are gone as soon as the call returns, before any
    // further step.
    EXPECT_EQ(SocketTable_CountInUse(), 0);
    net_test::Pump([] { return false; }, 20);
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(a.WaitClosed());
}

TEST_F(NetworkServerTest, BuiltinMisuseRaisesTheSpecifiedErrors) {
    const int socket = static_cast<int>(Call("network_create_socket", {kTcp}));
    // 1014 is the largest client limit accepted; 1015 in the table below raises the error.
    const int server = static_cast<int>(Call("network_create_server", {kTcp, 0, 1014}));
    ASSERT_GE(server, 0);
    const int buffer = net_test::BufferWith("x");
    struct Case {
        const char* name;
        std::vector<buffer_test::Arg> args;
        const char* error;
    };
    // The fourth argument of network_send_raw is a set of options: 1 is binary, 2 is text, 3
    // combines them and 4 is unknown. 999 stands for a buffer or slot that doesn't exist.
    const Case cases[] = {
        {"network_create_server",
         {kTcp, 0, 1015},
         "Maximum number of clients for server must be less than 1014 on this platform"},
        {"network_create_server", {kTcp, 0, 0}, "Maximum number of clients for server cannot be less than 1"},
        {"network_create_server", {2, 0, 4}, "Error: Bluetooth not yet implemented"},
        {"network_create_server", {7, 0, 4}, "Error: WSS not yet implemented"},
        {"network_create_socket", {2}, "Error: Bluetooth not yet implemented"},
        {"network_send_raw",
         {socket, buffer, 1, 3},
         "network_send_raw() - Invalid combined use of network_send_binary and network_send_text"},
        {"network_send_raw",
         {socket, buffer, 1, 1},
         "network_send_raw() - Invalid use of network_send_binary option with non-WebSocket socket"},
        {"network_send_raw",
         {socket, buffer, 1, 2},
         "network_send_raw() - Invalid use of network_send_text option with non-WebSocket socket"},
        {"network_send_raw", {socket, buffer, 1, 4}, "network_send_raw() - Invalid 'options' parameter"},
        {"network_set_config", {2, server}, "unable to enable reliable UDP on a server it must be a socket"},
        {"network_set_config", {3, server}, "unable to disable reliable UDP on a server it must be a socket"},
        {"network_set_config",
         {5, server, "chat"},
         "unable to set WS Protocol on a server it must be a socket"},
        {"network_set_config", {42}, "network_set_config : unknown parameter"},
        {"network_connect", {-1, "127.0.0.1", 1}, "Illegal socket index"},
        {"network_connect", {socket, "127.0.0.1"}, "Illegal argument count"},
        {"network_send_broadcast", {socket, 9, 999, 1}, "Illegal Buffer ID"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected text is searched for within the message, so the error may carry more around
        // it.
        EXPECT_NE(net_test::CallError(c.name, c.args).find(c.error), std::string::npos) << c.error;
    }
    // A free slot is left alone; a size past the buffer sends only the buffer.
    EXPECT_EQ(net_test::CallError("network_set_config", {2, 999}), "");
    // A missing buffer makes this call return -1, whereas network_send_broadcast raises an error
    // for it.
    EXPECT_EQ(Call("network_send_packet", {socket, 999, 1}), -1);
}

TEST_F(NetworkServerTest, TheTableRefusesThe1025thSocket) {
    // Slots are handed out from 0 upwards, so the loop fills the table completely.
    for (int i = 0; i < SOCKET_TABLE_SIZE; ++i) ASSERT_EQ(Call("network_create_socket", {kTcp}), i);
    EXPECT_NE(net_test::CallError("network_create_socket", {kTcp}).find("Cannot allocate any more sockets"),
              std::string::npos);
    Call("network_destroy", {17});
    // Slot 17 is the only free one, so getting it back shows that a destroyed slot is used again.
    EXPECT_EQ(Call("network_create_socket", {kTcp}), 17);
}

}  // namespace

}  // namespace network_server_test
