// The remote debugger's link over loopback: the server is off until started and listens on
// the loopback address, the handshake, the reply envelope of the commands that answer,
// commands that answer nothing, requests shorter than their counts, the status read with
// its message queue and console text, the queue's limit and the ping interval.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>

#include "../header_test_support.h"
#include "buffer/buffer.h"
#include "buffer/buffer_table.h"
#include "code/console.h"
#include "debug/debug_messages.h"
#include "debug/debug_packet.h"
#include "debug/debugger_link.h"
#include "debug_test_client.h"
#include "host/socket.h"
#include "networking/qb_server.h"
#include "run/frame_loop.h"

namespace debugger_link_test {

namespace {

using debugtest::Bytes;
using debugtest::Client;
using debugtest::Reply;

// The newer runtime with the header's debugger events on.
void UseNewerRuntimeWithDebugger() {
    datafile::Gen8Chunk header;
    header.runtimeGeneration = 2;
    header.debuggerOff = 0;
    TestHeader_Use(header);
}

class DebuggerLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        Header_Reset();
        Debug_ResetLink();
    }
    void TearDown() override {
        Debug_ResetLink();
        Header_Reset();
    }
    // Starts the server on a free loopback port and connects a client through the handshake.
    void Connect(Client* client) {
        ASSERT_TRUE(Debug_StartServer(nullptr, 0));
        ASSERT_GT(Debug_ServerPort(), 0);
        ASSERT_TRUE(client->Connect(Debug_ServerPort()));
        ASSERT_TRUE(client->Handshake());
        for (int i = 0; i < 100 && !Debug_IsConnected(); ++i) Debug_Tick();
        ASSERT_TRUE(Debug_IsConnected());
    }
};

TEST_F(DebuggerLinkTest, NothingListensUntilStartedAndThenOnlyOnLoopback) {
    EXPECT_FALSE(Debug_HasServer());
    EXPECT_EQ(Debug_ServerPort(), -1);
    Debug_Tick();  // idles
    EXPECT_EQ(Debug_WaitWhilePaused(), 0);
    EXPECT_FALSE(Debug_IsPaused());

    ASSERT_TRUE(Debug_StartServer(nullptr, 0));
    const std::string address = Debug_ServerAddress();
    EXPECT_TRUE(address == "127.0.0.1" || address == "::ffff:127.0.0.1") << address;
    Client client;
    EXPECT_TRUE(client.Connect(Debug_ServerPort()));
    EXPECT_FALSE(Debug_StartServer("not-an-address", 0));
    EXPECT_FALSE(Debug_HasServer());
}

TEST_F(DebuggerLinkTest, RepliesCarryTheEnvelopeAndCommandsWithoutAnswersStayQuiet) {
    Client client;
    Connect(&client);
    Reply reply({});
    // Command 15: the picked instance, -1 before any press.
    ASSERT_TRUE(client.Ask(15, {}, &reply));
    EXPECT_EQ(client.lastSize, 16u);
    EXPECT_EQ(reply.U32(), 15u);
    EXPECT_EQ(reply.S32(), -1);
    // Command 19 with count 0.
    ASSERT_TRUE(client.Ask(19, Bytes().S32(0).data, &reply));
    EXPECT_EQ(client.lastSize, 16u);
    EXPECT_EQ(reply.U32(), 19u);
    EXPECT_EQ(reply.U32(), 0u);
    // Commands 5, 22 and 0 only log; the next reply is that of the command after them.
    Console_BeginCapture();
    ASSERT_TRUE(client.Send(5));
    ASSERT_TRUE(client.Send(22));
    ASSERT_TRUE(client.Quiet());
    const std::string log = Console_EndCapture();
    EXPECT_NE(log.find("ProcessDebugPacket called with unknown command 5\n"), std::string::npos);
    EXPECT_NE(log.find("ProcessDebugPacket called with unknown command 22\n"), std::string::npos);
    ASSERT_TRUE(client.Ask(15, {}, &reply));
    EXPECT_EQ(reply.U32(), 15u);
}

TEST_F(DebuggerLinkTest, RequestsShorterThanTheirCountsGetNoReplyAndTheLinkStays) {
    Client client;
    Connect(&client);
    Console_BeginCapture();
    // 1,000 instance ids announced, none sent; a batch of 8 sub-commands in a request with
    // room for 6; a batch of -1; a buffer read with a negative count. (Requests are at least
    // 44 bytes long: the bytes up to there read as zeros.)
    ASSERT_TRUE(client.Send(7, Bytes().U32(1000).data));
    ASSERT_TRUE(client.Send(19, Bytes().S32(8).S32(15).data));
    ASSERT_TRUE(client.Send(19, Bytes().S32(-1).data));
    ASSERT_TRUE(client.Send(16, Bytes().S32(-4).data));
    ASSERT_TRUE(client.Quiet());
    const std::string log = Console_EndCapture();
    EXPECT_NE(log.find("command 7 is shorter than its counts say; no reply"), std::string::npos);
    Reply reply({});
    ASSERT_TRUE(client.Ask(19, Bytes().S32(1).S32(15).data, &reply));
    EXPECT_EQ(reply.U32(), 19u);
    EXPECT_EQ(reply.U32(), 1u);
    EXPECT_EQ(reply.U32(), 15u);
    EXPECT_EQ(reply.S32(), -1);
    EXPECT_TRUE(reply.AtEnd());
    EXPECT_TRUE(Debug_IsConnected());
}

TEST_F(DebuggerLinkTest, PauseResumeAndDisconnectRestoreTheGame) {
    Client client;
    Connect(&client);
    ASSERT_TRUE(client.Send(3));
    ASSERT_TRUE(client.Quiet(100000));
    EXPECT_TRUE(Debug_IsPaused());
    EXPECT_TRUE(g_DebuggerPause);
    ASSERT_TRUE(client.Send(4));
    ASSERT_TRUE(client.Quiet(100000));
    EXPECT_FALSE(Debug_IsPaused());
    ASSERT_TRUE(client.Send(3));
    ASSERT_TRUE(client.Quiet(100000));
    client.Close();
    debugtest::TickUntil([] { return !Debug_IsConnected(); });
    EXPECT_FALSE(Debug_IsConnected());
    EXPECT_FALSE(Debug_IsPaused());
}

TEST_F(DebuggerLinkTest, QuitDestroysTheServerOnceTheConnectionIsGone) {
    Client client;
    Connect(&client);
    ASSERT_TRUE(client.Send(20));
    ASSERT_TRUE(client.Quiet(100000));
    EXPECT_TRUE(Debug_QuitRequested());
    EXPECT_TRUE(Debug_HasServer());  // still connected
    client.Close();
    debugtest::TickUntil([] { return !Debug_HasServer(); });
    EXPECT_FALSE(Debug_HasServer());
}

TEST_F(DebuggerLinkTest, StatusSendsFrameRateMessagesAndConsoleTextOnce) {
    UseNewerRuntimeWithDebugger();
    Client client;
    Connect(&client);
    g_FPS = 58;
    Debug_AddMessage(DEBUG_MESSAGE_GAME_FLOW, "Room switch from %s to %s", "a", "b");
    Debug_AddMessage(DEBUG_MESSAGE_SCRIPT, "%s", "hello");
    OutputConsole_Printf("captured line\n");
    Reply reply({});
    ASSERT_TRUE(client.Ask(1, Bytes().U32(77).S32(0).data, &reply));
    EXPECT_EQ(reply.U32(), 1u);   // command
    EXPECT_EQ(reply.U32(), 0u);   // not paused
    EXPECT_EQ(reply.U32(), 77u);  // echo
    const uint32_t samples = reply.U32();
    EXPECT_GE(samples, 1u);  // one per tick while not paused
    EXPECT_LE(samples, static_cast<uint32_t>(DEBUG_FRAME_SAMPLES));
    for (uint32_t i = 0; i < samples; ++i) reply.F32();
    EXPECT_EQ(reply.S32(), 58);
    reply.U32();  // heap figure
    reply.U64();  // pooled bytes
    ASSERT_EQ(reply.U16(), 2u);
    EXPECT_EQ(reply.U16(), DEBUG_MESSAGE_GAME_FLOW);
    EXPECT_EQ(reply.Text(), "Room switch from a to b");
    EXPECT_EQ(reply.U16(), DEBUG_MESSAGE_SCRIPT);
    EXPECT_EQ(reply.Text(), "hello");
    EXPECT_NE(reply.Text().find("captured line\n"), std::string::npos);
    // Read once: the next status has no messages and no console text.
    ASSERT_TRUE(client.Ask(1, Bytes().U32(1).S32(0).data, &reply));
    reply.U32();
    reply.U32();
    reply.U32();
    const uint32_t again = reply.U32();
    for (uint32_t i = 0; i < again; ++i) reply.F32();
    reply.S32();
    reply.U32();
    reply.U64();
    EXPECT_EQ(reply.U16(), 0u);
    EXPECT_EQ(reply.Text(), "");
}

TEST(DebugMessagesTest, QueueKeeps4096AndCutsTextsAt511Characters) {
    Debug_ResetMessages();
    Debug_AddMessage(DEBUG_MESSAGE_SCRIPT, "%s", std::string(600, 'm').c_str());
    ASSERT_EQ(Debug_GetMessages().size(), 1u);
    EXPECT_EQ(Debug_GetMessages()[0].text, std::string(511, 'm'));
    for (int i = 1; i < DEBUG_MESSAGE_LIMIT; ++i)
        Debug_AddMessage(DEBUG_MESSAGE_GRAPHICS, "Free surface (id %i)", i);
    EXPECT_EQ(Debug_GetMessages().size(), 4096u);
    EXPECT_FALSE(Debug_MessagesOverflowed());
    Debug_AddMessage(DEBUG_MESSAGE_GRAPHICS, "the 4,097th");
    EXPECT_EQ(Debug_GetMessages().size(), 4096u);
    EXPECT_TRUE(Debug_MessagesOverflowed());
    EXPECT_EQ(Debug_GetMessages().back().text, "Free surface (id 4095)");
    Debug_ClearMessages();
    EXPECT_FALSE(Debug_MessagesOverflowed());
    EXPECT_TRUE(Debug_GetMessages().empty());

    // Messages of the runner's own callers need the newer runtime.
    Header_Reset();
    Debug_PostMessage(DEBUG_MESSAGE_GAME_FLOW, "Save game");
    EXPECT_TRUE(Debug_GetMessages().empty());
    TestHeader_UseRuntime(true);  // the header's debugger events off
    Debug_PostMessage(DEBUG_MESSAGE_GAME_FLOW, "Save game");
    EXPECT_TRUE(Debug_GetMessages().empty());
    UseNewerRuntimeWithDebugger();
    Debug_PostMessage(DEBUG_MESSAGE_GAME_FLOW, "Save game");
    EXPECT_EQ(Debug_GetMessages().size(), 1u);
    Header_Reset();
    Debug_ResetMessages();
}

TEST(DebugMessagesTest, ConsoleCaptureDropsATextThatWouldPassItsLimit) {
    Debug_ResetMessages();
    Debug_CaptureConsoleText(std::string(32760, 'a').c_str());
    Debug_CaptureConsoleText("1234567");  // 32,767 characters: dropped whole
    Debug_CaptureConsoleText("123456");   // 32,766: kept
    const std::string text = Debug_TakeCapturedText();
    EXPECT_EQ(text.size(), 32766u);
    EXPECT_EQ(text.substr(32760), "123456");
    EXPECT_EQ(Debug_TakeCapturedText(), "");
    Debug_ResetMessages();
}

TEST_F(DebuggerLinkTest, PingsAreHalfASecondApartAndStopWhenADebuggerConnects) {
    // A UDP socket stands in for the waiting debugger.
    HostSocket listener = HostSocket_Create(false, 4);
    ASSERT_NE(listener, HOST_SOCKET_INVALID);
    ASSERT_EQ(HostSocket_Bind(listener, HostAddress_Loopback(4, 0)), 0);
    HostAddress bound;
    ASSERT_TRUE(HostSocket_LocalAddress(listener, &bound));
    ASSERT_TRUE(Debug_StartServer(nullptr, 0));
    Debug_EnablePing("127.0.0.1", bound.port);
    const int64_t end = Timing_Time() + 1300000;
    std::vector<int64_t> arrivals;
    while (Timing_Time() < end) {
        Debug_Tick();
        uint8_t datagram[64];
        HostAddress from;
        while (HostSocket_Poll(listener, HOST_POLL_READ, 0) > 0) {
            const int64_t n = HostSocket_ReceiveFrom(listener, datagram, sizeof datagram, &from);
            if (n <= 0) break;
            ASSERT_EQ(n, 20);  // framed: 12-byte header and "KWS:Ping"
            EXPECT_EQ(std::string(reinterpret_cast<char*>(datagram) + 12, 8), "KWS:Ping");
            arrivals.push_back(Timing_Time());
        }
        Timing_Sleep(2000, false);
    }
    ASSERT_GE(arrivals.size(), 2u);
    EXPECT_LE(arrivals.size(), 3u);
    for (size_t i = 1; i < arrivals.size(); ++i) EXPECT_GE(arrivals[i] - arrivals[i - 1], 450000);
    Client client;
    ASSERT_TRUE(client.Connect(Debug_ServerPort()));
    ASSERT_TRUE(client.Handshake());
    for (int i = 0; i < 100 && !Debug_IsConnected(); ++i) Debug_Tick();
    EXPECT_FALSE(Debug_PingEnabled());
    HostSocket_Close(listener);
}

}  // namespace

namespace {

TEST_F(DebuggerLinkTest, TheServiceThreadAnswersWhileTheMainThreadIsBlocked) {
    Client client;
    Connect(&client);
    client.SetPump(false);  // nothing on this thread services the link now
    Debug_StartServiceThread();
    EXPECT_TRUE(Debug_ServiceThreadRunning());
    Reply reply({});
    ASSERT_TRUE(client.Ask(15, {}, &reply));
    EXPECT_EQ(reply.U32(), 15u);
    Debug_StopServiceThread();
    EXPECT_FALSE(Debug_ServiceThreadRunning());
    // Without the thread nobody answers.
    ASSERT_TRUE(client.Send(15));
    EXPECT_TRUE(client.Quiet(100000));
}

// A request of command 16 for count pages of a buffer: a reply of about a KiB a page.
std::vector<uint8_t> PagesRequest(int32_t buffer, int32_t count) {
    Bytes request;
    request.S32(count);
    for (int32_t i = 0; i < count; ++i) request.S32(buffer).U32(0);
    return request.data;
}

// Times this thread has given up the processor of its own accord (a wait for a socket, a
// sleep), as against being preempted.
long VoluntarySwitches() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

TEST_F(DebuggerLinkTest, AClientThatNeverReadsCostsNoFrameAndIsDroppedPastTheBound) {
    // The client asks for half a MiB a request and reads nothing. Once the sockets are full,
    // replies queue in the game; no service may wait for the client, and the queue past
    // its bound drops the client with a log line while the game runs on.
    const int32_t buffer = Buffer_Create(1024, BUFFER_FIXED, 1);
    Client client;
    Connect(&client);
    Console_BeginCapture();
    // A service that waits for the client gives up the processor of its own accord; one
    // that is merely slow on a busy machine is preempted, which counts elsewhere, so this
    // holds however loaded the machine is. (A few stray waits, a lock in the allocator,
    // are allowed; a waiting link waits at every service once the sockets are full.)
    long waits = 0;
    size_t mostQueued = 0;
    int ticks = 0;
    for (; ticks < 200 && Debug_IsConnected(); ++ticks) {
        ASSERT_TRUE(client.Send(16, PagesRequest(buffer, 500)));
        const long before = VoluntarySwitches();
        Debug_Tick();
        waits += VoluntarySwitches() - before;
        mostQueued = std::max(mostQueued, Debug_UnsentBytes());
    }
    const std::string log = Console_EndCapture();
    EXPECT_FALSE(Debug_IsConnected());
    EXPECT_LT(waits, 5) << "a service waited for the client (" << ticks << " services)";
    EXPECT_LE(mostQueued, DEBUG_SEND_QUEUE_LIMIT + 600000);
    EXPECT_EQ(Debug_UnsentBytes(), 0u);
    // The queue can pass its bound within one tick (large socket buffers take several
    // requests at once), so the drop's own line is where the queued amount is read.
    const size_t at = log.find("the client left ");
    ASSERT_NE(at, std::string::npos) << log;
    const size_t unread = std::stoull(log.substr(at + 16));
    EXPECT_GT(unread, DEBUG_SEND_QUEUE_LIMIT);
    EXPECT_LE(unread, DEBUG_SEND_QUEUE_LIMIT + 600000);
    EXPECT_NE(log.find("replies unread; dropping it"), std::string::npos) << log;
    Buffer_Free(buffer);
}

TEST_F(DebuggerLinkTest, RepliesQueuedForASlowReaderArriveWholeAndInOrder) {
    const int32_t buffer = Buffer_Create(1024, BUFFER_FIXED, 1);
    Client client;
    Connect(&client);
    // Three large replies and a small one asked before the client reads anything.
    for (int32_t count : {900, 1000, 1100}) {
        ASSERT_TRUE(client.Send(16, PagesRequest(buffer, count)));
        for (int i = 0; i < 5; ++i) Debug_Tick();
    }
    ASSERT_TRUE(client.Send(15));
    for (int i = 0; i < 5; ++i) Debug_Tick();
    Reply reply({});
    for (uint32_t count : {900u, 1000u, 1100u}) {
        ASSERT_TRUE(client.ReadReply(&reply));
        EXPECT_EQ(reply.U32(), 16u);
        EXPECT_EQ(reply.U32(), count);
    }
    ASSERT_TRUE(client.ReadReply(&reply));
    EXPECT_EQ(reply.U32(), 15u);
    EXPECT_TRUE(Debug_IsConnected());
    EXPECT_EQ(Debug_UnsentBytes(), 0u);
    Buffer_Free(buffer);
}

}  // namespace

}  // namespace debugger_link_test
