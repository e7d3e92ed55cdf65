/*
 * Checks the reliable udp layer at two levels: hand-built datagrams given straight to its receive
 * call, and real sockets exchanging payloads through a proxy that can lose packets. Datagram and
 * Receive serve the first kind, SendThroughProxy the second. Peers and pending packets are counted
 * for the whole layer, not per socket, so the fixture resets the layer before each test. In the
 * proxy tests traffic moves only while the test steps both the proxy and the network.
 */
#include "networking/reliable_udp.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "code/console.h"
#include "networking/lossy_proxy.h"
#include "networking/net_test_support.h"

namespace reliable_udp_test {

namespace {

using net_test::Call;
using net_test::OfType;

constexpr int kUdp = 1;

class ReliableUdpTest : public ::testing::Test {
protected:
    void SetUp() override {
        net_test::Install();
        // The peer and pending counts expected below are exact, so they hold only from an empty
        // start.
        ReliableUdp_Reset();
    }
    void TearDown() override { net_test::Uninstall(); }
};

std::vector<uint8_t> Datagram(uint32_t type, uint32_t id, const std::string& payload) {
    std::vector<uint8_t> d(RELIABLE_UDP_HEADER_SIZE + payload.size());
    std::copy(payload.begin(), payload.end(), d.begin() + RELIABLE_UDP_HEADER_SIZE);
    // The header goes in after the payload because its checksum covers the payload: flipping one
    // payload bit later brings the crc complaint.
    ReliableUdp_WriteHeader(d.data(), d.size(), type, id);
    return d;
}

// The result points into d, so a temporary vector suits only calls whose pointer is checked for
// null or ignored.
const uint8_t* Receive(const std::vector<uint8_t>& d, int socket = 0, int port = 5000) {
    return ReliableUdp_Receive(socket, d.data(), d.size(), "127.0.0.1", port);
}

TEST_F(ReliableUdpTest, DamagedRepeatedAndUnknownDatagramsAreDropped) {
    const std::vector<uint8_t> good = Datagram(RELIABLE_UDP_RELIABLE, 7, "payload");
    std::vector<uint8_t> damaged = good;
    // One flipped bit in the last payload byte leaves type, id and size as they were, so only the
    // checksum can refuse this datagram.
    damaged.back() ^= 1;
    Console_BeginCapture();
    EXPECT_EQ(Receive(damaged), nullptr);
    // The damaged copy also carried id 7. Accepting the good one now shows that a refused datagram
    // does not use up its id, while the next call shows that an accepted one does.
    EXPECT_EQ(Receive(good), good.data() + 12);
    EXPECT_EQ(Receive(good), nullptr);
    EXPECT_EQ(Receive(Datagram(5, 8, "x")), nullptr);
    EXPECT_EQ(Receive(std::vector<uint8_t>{1, 2, 3}), nullptr);
    const std::string log = Console_EndCapture();
    EXPECT_NE(log.find("RELY: crc on incoming packet from 127.0.0.1:5000 does not match, discarding!"),
              std::string::npos);
    EXPECT_NE(log.find("Already received packet 7 from 127.0.0.1:5000"), std::string::npos);
    EXPECT_NE(log.find("RELY: malformed packet from 127.0.0.1:5000 (unknown type)."), std::string::npos);
    // A plain datagram's payload starts right after the type word.
    const std::vector<uint8_t> plain = Datagram(RELIABLE_UDP_PLAIN, 0, "p");
    // Datagram still puts the "p" at offset 12, so the returned pointer lands four bytes before
    // it.
    EXPECT_EQ(Receive(plain), plain.data() + 8);
    // The same sender talking to two sockets has two peers.
    Receive(Datagram(RELIABLE_UDP_RELIABLE, 9, "x"), 1);
    EXPECT_EQ(ReliableUdp_PeerCount(), 2);
}

TEST_F(ReliableUdpTest, TwoHundredAndFiftyFourIdsFromOneSenderAreAcknowledgedAtOnce) {
    // A real socket is needed because the 254th id makes the layer send an acknowledgement through
    // it.
    const int receiver = static_cast<int>(Call("network_create_socket_ext", {kUdp, 0}));
    for (uint32_t id = 1; id <= 253; ++id)
        ASSERT_TRUE(ReliableUdp_RecordReceived(receiver, "127.0.0.1", 9, id));
    EXPECT_EQ(ReliableUdp_PendingCount(), 0);
    ASSERT_TRUE(ReliableUdp_RecordReceived(receiver, "127.0.0.1", 9, 254));
    // The acknowledgement went out and is itself kept until acknowledged.
    EXPECT_EQ(ReliableUdp_PendingCount(), 1);
}

int LocalPort(int slot) {
    HostAddress local;
    HostSocket_LocalAddress(SocketTable_GetSocket(slot)->sock, &local);
    return local.port;
}

// Sends count payloads from one reliable socket to another through the proxy; the payloads
// the receiver's game saw, in arrival order.
std::vector<std::string> SendThroughProxy(double loss, int count) {
    ReliableUdp_SetIntervals(0.05f, 0.02f);
    const int sender = static_cast<int>(Call("network_create_socket_ext", {kUdp, 0}));
    const int receiver = static_cast<int>(Call("network_create_socket_ext", {kUdp, 0}));
    Call("network_set_config", {2, sender});
    Call("network_set_config", {2, receiver});
    net_test::LossyProxy proxy(loss, 1234);
    proxy.Connect(LocalPort(sender), LocalPort(receiver));
    Console_BeginCapture();
    for (int i = 0; i < count; ++i) {
        const int buffer = net_test::BufferWith("message " + std::to_string(i));
        // Twenty bytes go out whatever the text length ("message 99" has ten), so the receiving
        // side cuts each payload at its first zero byte.
        EXPECT_GT(Call("network_send_udp", {sender, "127.0.0.1", proxy.port, buffer, 20}), 0);
        proxy.Pump();
        net_test::Step();
    }
    const bool done = net_test::Pump(
        [&] {
            proxy.Pump();
            // At least count, not exactly: a duplicate must not stall the wait, and the callers'
            // size checks catch it afterwards.
            return OfType(3).size() >= static_cast<size_t>(count);
        },
        10000);
    // Acknowledgements are acknowledged in turn, so pending packets never run out; a while
    // longer shows that no resend reaches the game twice.
    net_test::Pump(
        [&] {
            proxy.Pump();
            // Never satisfied on purpose, so this pump runs for its full limit.
            return false;
        },
        300);
    Console_EndCapture();
    EXPECT_TRUE(done);
    std::vector<std::string> seen;
    for (const net_test::NetEvent& e : OfType(3)) {
        EXPECT_EQ(e.Int("id"), receiver);
        seen.push_back(e.payload.substr(0, e.payload.find('\0')));
    }
    return seen;
}

TEST_F(ReliableUdpTest, WithoutLossEverythingArrivesOnceAndInOrder) {
    const std::vector<std::string> seen = SendThroughProxy(0.0, 40);
    ASSERT_EQ(seen.size(), 40u);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(seen[i], "message " + std::to_string(i));
}

TEST_F(ReliableUdpTest, WithTenPercentLossResendsDeliverEverythingExactlyOnce) {
    const std::vector<std::string> seen = SendThroughProxy(0.1, 100);
    EXPECT_EQ(seen.size(), 100u);
    // Order is not checked, since a resent payload may arrive after later ones. The total and the
    // distinct count are both needed: 99 texts with one repeated would also make 100 events, but
    // only 99 distinct.
    const std::set<std::string> distinct(seen.begin(), seen.end());
    EXPECT_EQ(distinct.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(distinct.count("message " + std::to_string(i)), 1u) << i;
}

}  // namespace

}  // namespace reliable_udp_test
