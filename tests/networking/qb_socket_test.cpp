// The socket object's own texts and addresses: the debug dump, the socket error texts and
// the peer address as the events report it.
#include "networking/qb_socket.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "networking/net_test_support.h"

namespace qb_socket_test {

namespace {

TEST(QbSocket, HexDumpShowsOffsetsBytesAndPrintableCharacters) {
    const std::string bytes =
        "Hello, net!\x01\x7f"
        "ABCDEFGH";
    const std::string dump =
        Network_HexDumpText(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(
        dump,
        "00000000 ::  48 65 6c 6c 6f 2c 20 6e 65 74 21 01 7f 41 42 43\t H e l l o . . n e t . . . A B C\n"
        "00000010 ::  44 45 46 47 48\t D E F G H\n");
}

TEST(QbSocket, SocketErrorsHaveTheirTextsAndOthersNone) {
    EXPECT_STREQ(Winsock_ErrorText(ECONNREFUSED), "Error (WSAECONNREFUSED): Connection refused.\n");
    EXPECT_STREQ(Winsock_ErrorText(EWOULDBLOCK), "Error (WSAEWOULDBLOCK): operation would block\n");
    EXPECT_STREQ(Winsock_ErrorText(EPROTONOSUPPORT), "Error (WSAEPROTONOSUPPORT): protocol not suppported\n");
    EXPECT_STREQ(Winsock_ErrorText(ENOSPC), "");
}

TEST(QbSocket, TheLongestIpv4AddressReachesTheEventWhole) {
    net_test::Install();
    const int server = static_cast<int>(net_test::Call("network_create_server_raw", {0, 0, 4}));
    // Every address of 127/8 is loopback: bind the peer to one with three digits per part.
    const HostSocket peer = HostSocket_Create(true, 4);
    HostAddress from;
    ASSERT_TRUE(HostAddress_ParseNumeric("127.100.200.254", &from));
    ASSERT_EQ(HostSocket_Bind(peer, from), 0);
    ASSERT_EQ(HostSocket_Connect(
                  peer, HostAddress_Loopback(4, static_cast<uint16_t>(net_test::ServerPort(server)))),
              0);
    ASSERT_TRUE(net_test::Pump([] { return net_test::OfType(1).size() == 1; }));
    EXPECT_EQ(net_test::OfType(1)[0].map.at("ip"), "127.100.200.254");
    const int client = net_test::OfType(1)[0].Int("socket");
    EXPECT_EQ(SocketTable_GetSocket(client)->ipText, "127.100.200.254");
    HostSocket_Close(peer);
    net_test::Uninstall();
}

}  // namespace

}  // namespace qb_socket_test
