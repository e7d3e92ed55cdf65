// Network benchmarks on loopback: framed TCP messages per second through the engine's
// framing against a plain socket loop of the same sizes; reliable-UDP delivery time of 100
// messages at 0% and 10% loss through a lossy forwarder; the round trip of a 64 KiB message
// between our WebSocket client and our WebSocket server.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "../tests/networking/async_test_support.h"
#include "../tests/networking/lossy_proxy.h"
#include "buffer/buffer_table.h"
#include "code/console.h"
#include "host/socket.h"
#include "networking/message_framing.h"
#include "networking/qb_server.h"
#include "networking/qb_socket.h"
#include "networking/reliable_udp.h"
#include "networking/socket_connect.h"
#include "networking/socket_table.h"

namespace {

// A connected loopback TCP pair (blocking).
struct TcpPair {
    // Both sockets belong to the pair and are closed by its destructor, so code that lends one to
    // another owner has to take it back first.
    HostSocket sender = HOST_SOCKET_INVALID;
    HostSocket receiver = HOST_SOCKET_INVALID;
    TcpPair() {
        const HostSocket listener = HostSocket_Create(true, 4);
        // Port 0 lets the system pick a free port; the address is read back below because the
        // sender needs the real number to connect.
        HostSocket_Bind(listener, HostAddress_Loopback(4, 0));
        HostSocket_Listen(listener, 1);
        HostAddress local;
        HostSocket_LocalAddress(listener, &local);
        sender = HostSocket_Create(true, 4);
        // The listener is already listening, so the system completes this connect from its backlog
        // and one thread can connect first and accept afterwards.
        HostSocket_Connect(sender, local);
        receiver = HostSocket_Accept(listener, nullptr);
        // Without this, Nagle's algorithm could hold back small messages such as the 64-byte ones,
        // and the figure would show that delay instead of the framing.
        HostSocket_SetNoDelay(sender, true);
        // Closing the listener leaves the accepted connection open.
        HostSocket_Close(listener);
    }
    ~TcpPair() {
        HostSocket_Close(sender);
        HostSocket_Close(receiver);
    }
};

void BM_FramedTcpMessages(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    TcpPair pair;
    qbSocket sender(eSocketType_tcp);
    sender.sock = pair.sender;
    const std::vector<uint8_t> payload(size, 0x5A);
    std::vector<uint8_t> chunk(size + 64);
    PartialBuffer pending;
    size_t delivered = 0;
    const FramingDeliver count = [&](const uint8_t*, size_t) {
        ++delivered;
        return true;
    };
    for (auto _ : state) {
        sender.SendFramed(payload.data(), payload.size());
        // TCP keeps no message boundaries, so one receive may bring only part of a frame. The part
        // waits in pending, and the loop reads on until the callback has counted one more message.
        const size_t target = delivered + 1;
        while (delivered < target) {
            const int64_t n = HostSocket_Receive(pair.receiver, chunk.data(), chunk.size());
            if (n <= 0) return state.SkipWithError("receive failed");
            Framing_Unpack(pending, chunk.data(), static_cast<size_t>(n), count);
        }
    }
    sender.sock = HOST_SOCKET_INVALID;  // the pair closes it
    state.SetItemsProcessed(state.iterations());
    // Counts payload bytes only, not what the framing adds, so the rate compares directly with the
    // plain loop.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}
BENCHMARK(BM_FramedTcpMessages)->Arg(64)->Arg(65536);

void BM_PlainTcpMessages(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    TcpPair pair;
    const std::vector<uint8_t> payload(size, 0x5A);
    std::vector<uint8_t> chunk(size + 64);
    for (auto _ : state) {
        HostSocket_Send(pair.sender, payload.data(), payload.size());
        size_t got = 0;
        while (got < size) {
            // Asking for no more than the rest keeps a read within this message: if 40000 of 65536
            // bytes came first, the next read takes at most 25536. Each read overwrites the chunk,
            // as the content is not used.
            const int64_t n = HostSocket_Receive(pair.receiver, chunk.data(), size - got);
            if (n <= 0) return state.SkipWithError("receive failed");
            got += static_cast<size_t>(n);
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}
BENCHMARK(BM_PlainTcpMessages)->Arg(64)->Arg(65536);

// Data events seen by the stand-in game, by receiving socket.
std::vector<int>& DataEvents() {
    static std::vector<int> events;
    return events;
}

// Called by the engine's event dispatch once EngineScope has installed it. The map index is
// checked with Live before it is used as a slot, and other kinds of networking event are not
// counted.
void RecordEvent(int32_t eventNumber) {
    const int32_t map = AsyncEvent_GetAsyncLoad();
    if (eventNumber != ASYNC_EVENT_NETWORKING || !async_test::Live(map)) return;
    const async_test::FakeMap& entries = *async_test::Slots()[map];
    if (entries.at("type") == "3") DataEvents().push_back(std::stoi(entries.at("id")));
}

// The engine's services with the stand-in map table, for one benchmark.
struct EngineScope {
    EngineScope() {
        async_test::Install();
        AsyncEvent_SetPerformAll(RecordEvent);
        // The list is a static that outlives each scope, so events from an earlier run would
        // otherwise count towards this one's totals.
        DataEvents().clear();
        Console_BeginCapture();
    }
    ~EngineScope() {
        Console_EndCapture();
        Network_FreeAll();
        async_test::Uninstall();
        Buffer_FreeAll();
    }
};

void Step() {
    Network_Update();
    Http_DispatchCompleted();
}

// Steps until count data events arrived; false after ten seconds.
bool StepUntil(size_t count) {
    // The count is a total since the scope began, not an increment, so callers pass the current
    // size plus one to wait for the next event.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (DataEvents().size() < count) {
        if (std::chrono::steady_clock::now() > end) return false;
        Step();
    }
    return true;
}

// Makes a UDP socket on a system-chosen port and hands it to the socket table, which owns it from
// then on; callers keep only the slot. It is non-blocking so that an update finding no datagram
// does not stall the single thread.
int32_t ReliableUdpSocket() {
    const int32_t slot = SocketTable_Allocate();
    auto socket = std::make_unique<qbSocket>(eSocketType_udp);
    socket->id = slot;
    socket->SetReceiveBuffer(NETWORK_RECV_BUFFER);
    socket->CreateSocket();
    HostSocket_SetNonBlocking(socket->sock, true);
    socket->Bind(0);
    socket->reliableUdp = true;
    SocketTable_SetSocket(slot, std::move(socket));
    return slot;
}

int LocalPort(int32_t slot) {
    HostAddress local;
    HostSocket_LocalAddress(SocketTable_GetSocket(slot)->sock, &local);
    return local.port;
}

void BM_ReliableUdpDelivery(benchmark::State& state) {
    constexpr int kMessages = 100;
    const double loss = static_cast<double>(state.range(0)) / 100.0;
    const std::vector<uint8_t> payload(32, 0x42);
    // Kept outside the loop so that successive iterations use seeds 1, 2, 3 and so on: the losses
    // differ between iterations but repeat from run to run.
    int seed = 1;
    for (auto _ : state) {
        // A fresh scope per iteration restarts the event count at zero, which the waits below
        // compare with kMessages. Being declared first, it is also destroyed last, after the
        // proxy.
        EngineScope engine;
        ReliableUdp_SetIntervals(0.05f, 0.02f);
        const int32_t sender = ReliableUdpSocket(), receiver = ReliableUdpSocket();
        net_test::LossyProxy proxy(loss, seed++);
        proxy.Connect(LocalPort(sender), LocalPort(receiver));
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kMessages; ++i) {
            // Addressed to the proxy's port, not the receiver's, so that the datagrams pass
            // through the simulated loss.
            Network_SendUdp(sender, "127.0.0.1", proxy.port, payload.data(),
                            static_cast<int32_t>(payload.size()), true);
            // Pumping and stepping between sends lets delivery go on while later messages are
            // still being sent.
            proxy.Pump();
            Step();
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (DataEvents().size() < static_cast<size_t>(kMessages) &&
               std::chrono::steady_clock::now() < end) {
            proxy.Pump();
            Step();
        }
        if (DataEvents().size() < static_cast<size_t>(kMessages))
            state.SkipWithError("not everything arrived");
        // The clock started after the sockets and proxy were ready, so set-up and teardown stay
        // out of the reported time; UseManualTime below makes this value the one used.
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_ReliableUdpDelivery)
    ->Arg(0)
    ->Arg(10)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

void BM_WebSocketEcho64K(benchmark::State& state) {
    EngineScope engine;
    const int32_t serverSlot = SocketTable_Allocate();
    auto server = std::make_unique<qbServer>(true);
    server->Start(eSocketType_ws, 0, 4);
    server->SetId(serverSlot);
    // Read before the move below, which leaves the local server pointer empty. The server was
    // started on port 0, so this is the only source of the number the URL needs.
    const int port = server->Listener()->port;
    SocketTable_SetServer(serverSlot, std::move(server));
    const int32_t clientSlot = SocketTable_Allocate();
    auto owned = std::make_unique<qbSocket>(eSocketType_ws);
    // The table takes ownership below; this plain pointer stays for sending and is valid while the
    // table keeps the socket.
    qbSocket* client = owned.get();
    client->id = clientSlot;
    client->SetReceiveBuffer(NETWORK_RECV_BUFFER);
    SocketTable_SetSocket(clientSlot, std::move(owned));
    g_network_async_connect = false;
    const std::string url = "ws://127.0.0.1:" + std::to_string(port) + "/";
    if (ConnectWrap(client, url.c_str(), 0, false) != 0) return state.SkipWithError("connect failed");
    const std::vector<uint8_t> payload(65536, 0x77);
    qbSocket* accepted = nullptr;
    for (auto _ : state) {
        client->SendWebSocket(payload.data(), payload.size(), false, false);
        // A round trip makes two data events: the first when the server's side has the message,
        // the second when the client has the reply. The first trip takes the total from 0 to 1 and
        // then to 2.
        if (!StepUntil(DataEvents().size() + 1)) return state.SkipWithError("no echo request");
        // The accepted connection's slot is learned from the first data event, whose id names the
        // receiving socket. It is looked up once, since later events alternate between the two
        // ends.
        if (accepted == nullptr) accepted = SocketTable_GetSocket(DataEvents().back());
        // The reply is the same payload sent anew, not the received bytes copied back, so no
        // copying out of the event is timed.
        accepted->SendWebSocket(payload.data(), payload.size(), false, false);
        if (!StepUntil(DataEvents().size() + 1)) return state.SkipWithError("no echo");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WebSocketEcho64K)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
