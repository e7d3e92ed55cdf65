// Two processes of the engine exchange packets through the network built-ins on loopback:
// this test starts a second copy of the test program that runs only the peer side.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "code/console.h"
#include "networking/net_test_support.h"

extern char** environ;

namespace {

using net_test::Call;
using net_test::OfType;

constexpr const char* kPeerPortVariable = "NETWORK_TEST_PEER_PORT";

// The peer side: runs only in the second process, which the test below starts.
TEST(NetworkTwoProcesses, PeerSide) {
    const char* port = std::getenv(kPeerPortVariable);
    if (port == nullptr) GTEST_SKIP() << "runs only as the peer of TheEnginesOfTwoProcessesExchangePackets";
    net_test::Install();
    Console_BeginCapture();
    const int socket = static_cast<int>(Call("network_create_socket", {0}));
    ASSERT_EQ(Call("network_connect", {socket, "127.0.0.1", std::atoi(port)}), 0);
    const int buffer = net_test::BufferWith("from the peer");
    ASSERT_GT(Call("network_send_packet", {socket, buffer, 13}), 0);
    ASSERT_TRUE(net_test::Pump([] { return !OfType(3).empty(); }, 5000));
    EXPECT_EQ(OfType(3)[0].payload, "from the first");
    Console_EndCapture();
    net_test::Uninstall();
}

TEST(NetworkTwoProcesses, TheEnginesOfTwoProcessesExchangePackets) {
    net_test::Install();
    Console_BeginCapture();
    const int server = static_cast<int>(Call("network_create_server", {0, 0, 2}));
    const std::string port = std::to_string(net_test::ServerPort(server));
    const std::string filter = "--gtest_filter=NetworkTwoProcesses.PeerSide";
    const std::string variable = std::string(kPeerPortVariable) + "=" + port;
    std::vector<char*> env;
    // The peer runs the one case named by its filter, whichever shard this process is.
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "GTEST_TOTAL_SHARDS=", 19) != 0 && std::strncmp(*e, "GTEST_SHARD_INDEX=", 18) != 0)
            env.push_back(*e);
    }
    env.push_back(const_cast<char*>(variable.c_str()));
    env.push_back(nullptr);
    char* argv[] = {const_cast<char*>("/proc/self/exe"), const_cast<char*>(filter.c_str()), nullptr};
    pid_t peer = -1;
    ASSERT_EQ(posix_spawn(&peer, "/proc/self/exe", nullptr, nullptr, argv, env.data()), 0);

    const bool talked = net_test::Pump([] { return !OfType(1).empty() && !OfType(3).empty(); }, 10000);
    if (talked) {
        EXPECT_EQ(OfType(3)[0].payload, "from the peer");
        const int buffer = net_test::BufferWith("from the first");
        EXPECT_GT(Call("network_send_packet", {OfType(1)[0].Int("socket"), buffer, 14}), 0);
    }
    // The peer ends by itself; it is stopped only if it outlives its own time limits.
    int status = -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (waitpid(peer, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(peer, SIGKILL);
            waitpid(peer, &status, 0);
            break;
        }
        net_test::Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Console_EndCapture();
    EXPECT_TRUE(talked);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    net_test::Uninstall();
}

}  // namespace
