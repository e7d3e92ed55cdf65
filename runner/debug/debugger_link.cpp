/*
 * Runs the game's side of a remote debugging session around one shared state object, reached
 * through Link(). Requests are handled when the server's Process runs, which the frame tick, the
 * hold loop of a paused game or a helper thread drives. Replies come back through Debug_SendBytes,
 * which gives the socket what it takes and queues the rest per client for a later service. The
 * helper thread works on the same state, and its mutex guards only the stop flag, so it has to be
 * joined before the server is destroyed or the state is reset.
 */
#include "debug/debugger_link.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "code/console.h"
#include "debug/debug_breakpoints.h"
#include "debug/debug_messages.h"
#include "debug/debug_step.h"
#include "debug/profiler.h"
#include "host/socket.h"
#include "io/input_state.h"
#include "networking/qb_server.h"
#include "object/collision_shape.h"
#include "object/instance.h"
#include "option/header.h"
#include "platform/timing.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/frame_loop.h"
#include "run/window_proc.h"

namespace {

// The hold loop's pause between two services.
constexpr int64_t kHoldSleepMicros = 1000;
// Mouse button that picks instances while held (the left one).
constexpr int32_t kPickButton = kMouseLeft;

// Lives on the heap behind a unique_ptr because the running thread holds a raw pointer to it; it
// may be freed only after the join. termMutex guards terminate and nothing else.
struct ServiceThread {
    std::thread thread;
    std::mutex termMutex;  // "TermMutex"
    bool terminate = false;
};

// Reply bytes the socket has not taken yet, for one client, oldest first.
struct Outgoing {
    // Not owned. The entry has to go when the client does, which Debug_OnLinkDisconnected sees to
    // through ForgetOutgoing.
    qbSocket* client = nullptr;
    std::deque<uint8_t> bytes;
};

struct LinkState {
    std::unique_ptr<qbServer> server;
    std::vector<Outgoing> outgoing;
    bool connected = false;
    bool quitRequested = false;
    bool breakpointsSuspended = false;
    DebugStepState step;
    int32_t pickedInstance = -1;
    // Button state at the last look, so that PickInstance acts once per press and not on every
    // pass while the button stays down.
    bool lastMouseDown = false;
    int64_t lastServiceTime = 0;
    bool pingEnabled = false;
    std::string pingAddress;
    int32_t pingPort = 0;
    std::unique_ptr<qbSocket> pingSocket;
    int64_t lastPingTime = 0;
    DebugFrameRate frameRate;
    std::string errorText;
    std::unique_ptr<ServiceThread> serviceThread;
};

LinkState& Link() {
    static LinkState state;
    return state;
}

// The result points into the vector, so adding or forgetting an entry can leave it dangling.
Outgoing* OutgoingOf(qbSocket* client) {
    for (Outgoing& o : Link().outgoing)
        if (o.client == client) return &o;
    return nullptr;
}

void ForgetOutgoing(qbSocket* client) {
    std::vector<Outgoing>& all = Link().outgoing;
    std::erase_if(all, [client](const Outgoing& o) { return o.client == client; });
}

// Hands the socket what it takes of the queue without waiting. False when the peer is gone.
bool Flush(Outgoing& o) {
    uint8_t chunk[16384];
    while (!o.bytes.empty()) {
        // A deque is not contiguous, so its bytes pass through a flat chunk: 40000 queued bytes go
        // out as 16384, 16384 and 7232 when the socket takes everything.
        const size_t n = std::min(o.bytes.size(), sizeof chunk);
        std::copy_n(o.bytes.begin(), n, chunk);
        const int64_t sent = o.client->Write(chunk, n);
        if (sent > 0) {
            o.bytes.erase(o.bytes.begin(), o.bytes.begin() + sent);
            continue;
        }
        // A full socket keeps the client and its queue for the next service; a write of 0 bytes or
        // a different error counts as a lost peer.
        return sent < 0 && HostSocket_ErrorKind(HostSocket_LastError()) == HostSocketError::WouldBlock;
    }
    return true;
}

// Writes what the socket takes of bytes without waiting; *taken counts it. False when the
// peer is gone.
bool WriteDirect(qbSocket* client, const uint8_t* bytes, size_t length, size_t* taken) {
    // *taken doubles as the read offset, so when the socket fills up the caller knows exactly
    // which tail still has to be queued.
    while (*taken < length) {
        const int64_t sent = client->Write(bytes + *taken, length - *taken);
        if (sent > 0) {
            *taken += static_cast<size_t>(sent);
            continue;
        }
        return sent < 0 && HostSocket_ErrorKind(HostSocket_LastError()) == HostSocketError::WouldBlock;
    }
    return true;
}

// A client that leaves more replies unread than the bound is dropped: it holds memory the
// game needs, and waiting for it would stop the game.
void Drop(qbSocket* client, size_t unread) {
    OutputConsole_Printf("Debugger: the client left %zu bytes of replies unread; dropping it\n", unread);
    client->dropRequested = true;
    ForgetOutgoing(client);
}

// Lost clients are collected first and forgotten afterwards, because ForgetOutgoing erases from
// the vector that the first loop walks.
void FlushAll() {
    std::vector<qbSocket*> gone;
    for (Outgoing& o : Link().outgoing)
        if (!Flush(o)) gone.push_back(o.client);
    for (qbSocket* client : gone) {
        client->dropRequested = true;
        ForgetOutgoing(client);
    }
}

// Removes the break words, services the server, puts them back: requests read and patch
// clean code. Replies still queued go out first, then those of the new requests.
void ServiceServer() {
    LinkState& link = Link();
    if (link.server == nullptr) return;
    FlushAll();
    VM_RemoveBreakpoints();
    link.server->Process();
    VM_InsertBreakpoints();
}

void Ping() {
    LinkState& link = Link();
    const int64_t now = Timing_Time();
    // The time is stamped before the socket is looked at, so a missing socket still costs one log
    // line per interval and not one per frame.
    if (!link.pingEnabled || now - link.lastPingTime <= DEBUG_PING_INTERVAL) return;
    link.lastPingTime = now;
    OutputConsole_Printf("PingIP %s Port:%d\n", link.pingAddress.c_str(), link.pingPort);
    if (link.pingSocket == nullptr || link.pingSocket->sock == HOST_SOCKET_INVALID) return;
    static const char kPing[] = "KWS:Ping";
    // 8 is the length of the text without its terminating zero.
    const int64_t sent = link.pingSocket->SendTo(link.pingAddress.c_str(), link.pingPort, kPing, 8, true);
    DebugConsole_Printf("---sent= %d\n", static_cast<int32_t>(sent));
}

// Picking runs while the game is held, when no input step copies the window's reports
// into the frame's snapshot: the button and the place of its press are read on the
// window side, where the reports arrive.
void PickInstance() {
    LinkState& link = Link();
    const bool down = IO_WindowState().mouse.held[kPickButton - 1] != 0;
    // Only a change of the button gets past this point, and only its press goes on to pick; a
    // release keeps the last pick.
    if (down == link.lastMouseDown) return;
    link.lastMouseDown = down;
    if (!down) return;
    // Cleared before the search, so a press on empty ground or without a room leaves -1.
    link.pickedInstance = -1;
    if (g_CurrentRoom == nullptr) return;
    // The pick button is the left one, whose press the window keeps as pointer 0.
    const PointerSlot& press = Window_State().pointers[0];
    int32_t roomX = 0;
    int32_t roomY = 0;
    View_WindowToRoom(press.x, press.y, &roomX, &roomY);
    // The first hit in list order wins, whatever else lies under the same point.
    for (CInstance* inst = g_CurrentRoom->activeList.first; inst != nullptr; inst = inst->next) {
        if ((inst->instanceFlags & INSTANCE_SKIP_EVENTS) != 0) continue;
        if (Instance_CollidesPoint(inst, static_cast<float>(roomX), static_cast<float>(roomY), true)) {
            link.pickedInstance = inst->id;
            return;
        }
    }
}

void SampleFrameRate() {
    DebugFrameRate& rate = Link().frameRate;
    if (Header_IsNewerRuntime()) {
        // Once the array is full, further samples are dropped until count is set back; the older
        // runtime keeps a sum and a count, from which a mean can be taken.
        if (rate.count < DEBUG_FRAME_SAMPLES) rate.samples[rate.count++] = g_FPSReal;
    } else {
        rate.sum += g_FPSReal;
        ++rate.sumCount;
    }
}

// The stop flag is tested after a service, so the link is serviced at least once even if the stop
// comes at once. The sleep lies outside the lock, so Debug_StopServiceThread can set the flag
// meanwhile and then waits in join for the rest of the pass.
void ServiceThreadBody(ServiceThread* thread) {
    for (;;) {
        ServiceServer();
        {
            std::lock_guard<std::mutex> lock(thread->termMutex);
            if (thread->terminate) return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
}

}  // namespace

bool Debug_StartServer(const char* address, int32_t port) {
    LinkState& link = Link();
    // An earlier server goes first, even if the new one then fails to start; a false result
    // therefore means that there is no server at all.
    Debug_StopServer();
    HostAddress bind;
    if (!HostAddress_ParseNumeric(address != nullptr ? address : DEBUG_DEFAULT_ADDRESS, &bind)) {
        OutputConsole_Printf("Debugger: \"%s\" is not a numeric address; no debug server\n", address);
        return false;
    }
    auto server = std::make_unique<qbServer>(false);
    // The range test comes before Start, and the server stays a local until Start succeeds, so
    // each failure destroys it and leaves the link idle.
    if (port < 0 || port > 65535 || server->Start(eSocketType_tcp, port, 1, true, &bind) != 0) {
        OutputConsole_Printf("Debugger: cannot listen on %s port %d; no debug server\n",
                             address != nullptr ? address : DEBUG_DEFAULT_ADDRESS, port);
        return false;
    }
    link.server = std::move(server);
    Debug_InstallInterpreterHooks(true);
    // The port is read back from the listener because a request for port 0 lets the system choose
    // one.
    DebugConsole_Printf("Debugger: listening on %s port %d\n", HostAddress_Text(bind).c_str(),
                        link.server->Listener()->port);
    return true;
}

void Debug_StopServer() {
    LinkState& link = Link();
    // The thread uses link.server in each pass, so it has to be joined before the server is
    // destroyed.
    Debug_StopServiceThread();
    if (link.server == nullptr) return;
    link.server.reset();
    link.connected = false;
    Debug_InstallInterpreterHooks(false);
}

bool Debug_HasServer() {
    return Link().server != nullptr;
}

int32_t Debug_ServerPort() {
    const LinkState& link = Link();
    return link.server != nullptr && link.server->Listener() != nullptr ? link.server->Listener()->port : -1;
}

std::string Debug_ServerAddress() {
    const LinkState& link = Link();
    HostAddress local;
    if (link.server == nullptr || link.server->Listener() == nullptr ||
        !HostSocket_LocalAddress(link.server->Listener()->sock, &local))
        return {};
    return HostAddress_Text(local);
}

// Without a server nothing here runs, the ping and the frame-rate samples included.
void Debug_Tick() {
    LinkState& link = Link();
    if (link.server == nullptr) return;
    link.lastServiceTime = Timing_Time();
    ServiceServer();
    Ping();
    if (g_DebuggerPause) {
        PickInstance();
    } else {
        SampleFrameRate();
    }
    // Tested after the service, so a quit request waits until the client has left. The flag is
    // cleared before the stop, so a server started later does not inherit it.
    if (!link.connected && link.quitRequested) {
        OutputConsole_Printf("Killing debug server\n");
        link.quitRequested = false;
        Debug_StopServer();
    }
}

bool Debug_IsConnected() {
    return Link().connected;
}

void Debug_Connected(bool connected) {
    Link().connected = connected;
    Console_SetCaptureHook(connected ? Debug_CaptureConsoleText : nullptr);
    OutputConsole_Printf(connected ? "Debugger connected\n" : "Debugger disconnected\n");
    // The debugger may have turned pacing off or profiling on; with nobody left to undo that, the
    // game returns to its normal settings here.
    if (!connected) {
        g_TimingWaitEnabled = true;
        Profiler::Enable(false);
    }
}

void Debug_SetPaused(bool paused) {
    LinkState& link = Link();
    Profiler::Pause(paused);
    g_DebuggerPause = paused;
    link.step.line = -1;
    link.step.code = nullptr;
    if (!paused) {
        const WindowProcHooks& hooks = WindowProc_GetHooks();
        // A missing hook counts as windowed, so the window is then brought to the front on resume.
        const bool fullscreen = hooks.isFullscreen != nullptr && hooks.isFullscreen();
        if (!fullscreen) Window_BringToFront();
    }
}

bool Debug_IsPaused() {
    return g_DebuggerPause;
}

// Services the link in place of the frame loop. A step request ends the hold with 1, and
// g_DebuggerPause is not cleared on that path; the loop's own end (resume, quit or no server)
// gives 0. A step mode still set on entry ends the hold after one pass, so the caller has to clear
// it first.
int Debug_WaitWhilePaused() {
    LinkState& link = Link();
    if (link.server == nullptr) return 0;
    link.step.pauseRequested = false;
    g_DebuggerPause = true;
    while (g_DebuggerPause && !g_QuitRequested && link.server != nullptr) {
        PickInstance();
        link.lastServiceTime = Timing_Time();
        // Keeps the window responsive and brings in the mouse reports that PickInstance reads on
        // the next pass.
        Window_ProcessMessages();
        FlushAll();
        link.server->Process();
        if (link.step.mode >= 0) return 1;
        Timing_Sleep(kHoldSleepMicros, false);
    }
    return 0;
}

void Debug_StartServiceThread() {
    LinkState& link = Link();
    Profiler::Pause(true);
    if (link.serviceThread != nullptr || link.server == nullptr) return;
    link.step.pauseRequested = false;
    // The object has to exist before the thread starts, since the body receives its address.
    link.serviceThread = std::make_unique<ServiceThread>();
    link.serviceThread->thread = std::thread(ServiceThreadBody, link.serviceThread.get());
}

void Debug_StopServiceThread() {
    LinkState& link = Link();
    if (link.serviceThread == nullptr) return;
    Profiler::Pause(false);
    {
        // The lock is released before the join: the thread needs the same mutex to read the flag,
        // and joining while holding it would deadlock.
        std::lock_guard<std::mutex> lock(link.serviceThread->termMutex);
        link.serviceThread->terminate = true;
    }
    link.serviceThread->thread.join();
    link.serviceThread.reset();
}

bool Debug_ServiceThreadRunning() {
    return Link().serviceThread != nullptr;
}

void Debug_EnablePing(const char* address, int32_t port) {
    LinkState& link = Link();
    link.pingAddress = address != nullptr ? address : "";
    link.pingPort = port;
    link.pingSocket = std::make_unique<qbSocket>(eSocketType_udp);
    // A socket that cannot be created leaves the ping enabled but mute: Ping then logs and sends
    // nothing.
    if (link.pingSocket->CreateSocket() != 0) link.pingSocket.reset();
    link.pingEnabled = true;
    // Zero lets the first ping go out at the next tick once the clock is past one interval.
    link.lastPingTime = 0;
}

void DebuggerDestroyIPSocket() {
    LinkState& link = Link();
    if (link.pingSocket != nullptr) {
        DebugConsole_Printf("DebuggerDestroyIPSocket %d\n", link.pingSocket->id);
        link.pingSocket.reset();
    }
    link.pingEnabled = false;
}

bool Debug_PingEnabled() {
    return Link().pingEnabled;
}

void Debug_SetErrorText(const std::string& text) {
    Link().errorText = text;
}

const std::string& Debug_GetErrorText() {
    return Link().errorText;
}

DebugStepState& Debug_StepState() {
    return Link().step;
}

void Debug_ClearStepMode() {
    Link().step.mode = -1;
}

bool Debug_BreakpointsSuspended() {
    return Link().breakpointsSuspended;
}

void Debug_SetBreakpointsSuspended(bool suspended) {
    Link().breakpointsSuspended = suspended;
}

int32_t Debug_PickedInstance() {
    return Link().pickedInstance;
}

void Debug_RequestQuit() {
    Link().quitRequested = true;
}

bool Debug_QuitRequested() {
    return Link().quitRequested;
}

int64_t Debug_LastServiceTime() {
    return Link().lastServiceTime;
}

DebugFrameRate& Debug_FrameRate() {
    return Link().frameRate;
}

void Debug_OnLinkConnected(qbSocket*) {
    Debug_Connected(true);
    // The announcement has done its work once a debugger is there.
    DebuggerDestroyIPSocket();
}

// The client's queue goes first, as its pointer must not outlive the connection. Clearing the
// pause matters most: it ends the loop in Debug_WaitWhilePaused, which would otherwise hold the
// game with nobody left to resume it.
void Debug_OnLinkDisconnected(qbSocket* client) {
    ForgetOutgoing(client);
    Debug_ClearBreakpoints();
    Debug_SetPaused(false);
    Debug_Connected(false);
}

bool Debug_SendBytes(qbSocket* client, const uint8_t* bytes, size_t length) {
    if (client == nullptr || client->dropRequested) return false;
    LinkState& link = Link();
    Outgoing* o = OutgoingOf(client);
    if (o == nullptr) {
        link.outgoing.push_back(Outgoing{client, {}});
        // Taken after push_back, which may have moved the entries.
        o = &link.outgoing.back();
    }
    // Older replies go first; once they are out, the socket takes what it can of this one
    // straight from the caller's bytes.
    size_t taken = 0;
    bool alive = Flush(*o);
    // Skipped while older bytes remain, since writing past them would put the replies out of
    // order.
    if (alive && o->bytes.empty()) alive = WriteDirect(client, bytes, length, &taken);
    if (!alive) {
        client->dropRequested = true;
        ForgetOutgoing(client);
        return false;
    }
    // The bound is checked before the rest is copied, so one huge reply never sits in the
    // queue beside the caller's own copy.
    const size_t unread = o->bytes.size() + (length - taken);
    if (unread > DEBUG_SEND_QUEUE_LIMIT) {
        Drop(client, unread);
        return false;
    }
    // When everything was taken this adds nothing, and the empty entry stays for the client's next
    // reply.
    o->bytes.insert(o->bytes.end(), bytes + taken, bytes + length);
    return true;
}

size_t Debug_UnsentBytes() {
    size_t total = 0;
    for (const Outgoing& o : Link().outgoing) total += o.bytes.size();
    return total;
}

void Debug_ResetLink() {
    // Has to come before the state is overwritten: it joins the service thread, and destroying a
    // std::thread that is still joinable ends the process.
    Debug_StopServer();
    LinkState& link = Link();
    link.pingSocket.reset();
    link = LinkState{};
    g_DebuggerPause = false;
    Console_SetCaptureHook(nullptr);
    Debug_ClearBreakpoints();
    Debug_ResetMessages();
}
