// The remote debugger's link: a debug server that a debugger tool connects to over TCP,
// the per-frame service, the hold loop that keeps the game still while the debugger looks
// at it, the service thread that keeps the link alive during modal dialogs, and the UDP
// announcement ("ping") of the game to a waiting debugger.
//
// The link is idle unless the command line started a debug server; the server listens on
// the loopback address unless an address was given. Main thread only (the service thread
// runs only while the main thread is blocked in a modal dialog).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class qbSocket;

// The debugger's step request, read by the interpreter before each instruction.
struct DebugStepState {
    int32_t mode = -1;           // -1 none; 0 into; 1 over; 2 out
    int32_t line = -1;           // source line of the frame current at the request
    int32_t depth = 0;           // call depth at the request
    const void* code = nullptr;  // source text of that frame's code
    bool pauseRequested = false;
};

// The address a debug server listens on unless one is named.
constexpr const char* DEBUG_DEFAULT_ADDRESS = "127.0.0.1";
// Microseconds between two pings, and between two services by the interpreter.
constexpr int64_t DEBUG_PING_INTERVAL = 500000;
constexpr int64_t DEBUG_SERVICE_INTERVAL = 500000;
// Bytes of replies a client may leave unread (beyond what its socket holds) before the link
// drops it: a debugger that asks and never reads must cost the game neither time nor
// unbounded memory.
constexpr size_t DEBUG_SEND_QUEUE_LIMIT = size_t{4} << 20;
// Frame-rate samples kept between two status reads (newer runtime).
constexpr int32_t DEBUG_FRAME_SAMPLES = 128;

// Starts the debug server on address:port (port 0: any free port). False, with a line on
// the output console, when the address is not numeric or the port cannot be bound.
bool Debug_StartServer(const char* address, int32_t port);
// Destroys the debug server and any connection (nothing when there is none).
void Debug_StopServer();
bool Debug_HasServer();
// The port the server listens on (-1 without a server), and its address as text.
int32_t Debug_ServerPort();
std::string Debug_ServerAddress();

// The per-frame service.
void Debug_Tick();
// True while a debugger is connected.
bool Debug_IsConnected();
// Records a connect or disconnect (logged; a disconnect turns frame pacing back on and
// profiling off).
void Debug_Connected(bool connected);
// Holds (true) or resumes (false) the game; the step request is dropped either way.
void Debug_SetPaused(bool paused);
bool Debug_IsPaused();
// Holds the game until the debugger resumes it or asks for a step (1) or the game is quit
// (0). Returns at once (0) without a debug server.
int Debug_WaitWhilePaused();
// Bracket a modal dialog while connected: a thread services the link meanwhile.
void Debug_StartServiceThread();
void Debug_StopServiceThread();
bool Debug_ServiceThreadRunning();

// The UDP announcement: "KWS:Ping" to address:port every half second until a debugger
// connects.
void Debug_EnablePing(const char* address, int32_t port);
void DebuggerDestroyIPSocket();
bool Debug_PingEnabled();

// The runtime error that holds the game, for the next state read.
void Debug_SetErrorText(const std::string& text);
const std::string& Debug_GetErrorText();
// The step request, and dropping it.
DebugStepState& Debug_StepState();
void Debug_ClearStepMode();
// While suspended, breakpoints are not written into the code.
bool Debug_BreakpointsSuspended();
void Debug_SetBreakpointsSuspended(bool suspended);
// The id of the instance picked with the mouse while held (-1 none).
int32_t Debug_PickedInstance();
// Command 20: the server is destroyed at the first tick after the connection is gone.
void Debug_RequestQuit();
bool Debug_QuitRequested();
// Microseconds (Timing_Time) of the last service of the link.
int64_t Debug_LastServiceTime();

// Frame-rate samples since the last status read.
struct DebugFrameRate {
    float samples[DEBUG_FRAME_SAMPLES] = {};
    int32_t count = 0;
    double sum = 0.0;  // without the newer runtime
    int32_t sumCount = 0;
};
DebugFrameRate& Debug_FrameRate();

// Called by the debug server: the handshake completed, the connection went away.
void Debug_OnLinkConnected(qbSocket* client);
void Debug_OnLinkDisconnected(qbSocket* client);
// Queues the bytes for the client and hands the socket what it takes now, never waiting:
// the rest goes out at the next services of the link. A client whose unread replies pass
// DEBUG_SEND_QUEUE_LIMIT is dropped (a log line). False when the client is gone or dropped.
bool Debug_SendBytes(qbSocket* client, const uint8_t* bytes, size_t length);
// Reply bytes queued for clients and not yet taken by their sockets.
size_t Debug_UnsentBytes();

// Back to the state before any debugger (tests and shutdown): the server stopped, the
// queue and capture emptied, every flag cleared.
void Debug_ResetLink();
