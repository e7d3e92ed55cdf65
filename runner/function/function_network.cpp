/*
 * Turns the network_* script calls into work on sockets and servers that live in a shared table,
 * where a script knows each one just by its slot number. Creation reserves a slot, builds the
 * object and hands its ownership to the table; later calls look the slot up again and pass the
 * work to the socket. The create, send and configure handlers do this while holding the table's
 * mutex. Failure is mostly reported by storing a default result first and overwriting it on
 * success, with script errors for bad arguments. Start-up empties the table and adds the rows, and
 * a separate call hooks the network update into the game step.
 */
#include "function/function_network.h"

#include <algorithm>

#include "buffer/buffer_table.h"
#include "code/argument_check.h"
#include "code/script_error.h"
#include "code/value.h"
#include "function/function_registry.h"
#include "networking/qb_server.h"
#include "networking/qb_socket.h"
#include "networking/socket_connect.h"
#include "networking/socket_table.h"
#include "platform/installed_services.h"
#include "platform/mutex.h"
#include "run/tick.h"

namespace {

// These are bits tested with a mask in network_send_raw. Their sum, 3, would ask for both message
// types at once and is refused there.
constexpr int32_t kSendBinary = 1;  // network_send_binary
constexpr int32_t kSendText = 2;    // network_send_text

// Since it returns void, a handler can write "return Result(...)" to store a value and leave in
// one statement. A later call replaces an earlier value, which is what the store-failure-first
// pattern relies on.
void Result(RValue* result, double value) {
    Value_SetReal(result, value);
}

bool IsWebSocketKind(int32_t kind) {
    return kind == eSocketType_ws || kind == eSocketType_wss;
}

// Socket creation shared by network_create_socket and _ext (the caller holds the mutex).
int32_t CreateSocket(int32_t kind, bool always) {
    // Refused before a slot is reserved, so this way out has nothing to give back.
    if (kind == eSocketType_bluetooth) {
        Runtime_Error("Error: Bluetooth not yet implemented");
        return -1;
    }
    const int32_t slot = SocketTable_Allocate();
    if (slot < 0) {
        Runtime_Error("Cannot allocate any more sockets");
        return -1;
    }
    // The socket is owned locally until SocketTable_SetSocket takes it over, so its id and receive
    // buffer are set up before the move.
    auto socket = std::make_unique<qbSocket>(kind);
    socket->id = slot;
    socket->SetReceiveBuffer(NETWORK_RECV_BUFFER);
    // The datagram kinds get their host socket at once, and the _ext form forces one for the other
    // kinds too. A stream socket from network_create_socket is stored without one.
    if (always || kind == eSocketType_udp || kind == eSocketType_datagram4 || kind == eSocketType_datagram5)
        socket->CreateSocket();
    // The test is needed because a stream socket may have no host socket yet. Non-blocking mode
    // keeps a read with no data waiting from stalling the caller.
    if (socket->sock != HOST_SOCKET_INVALID) HostSocket_SetNonBlocking(socket->sock, true);
    // From here on the local pointer is empty and the table is the owner; code that still needs
    // the socket has to fetch it by slot, as the _ext form does.
    SocketTable_SetSocket(slot, std::move(socket));
    return slot;
}

void F_NetworkCreateSocket(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue* args) {
    MutexGuard lock(SocketTable_Mutex());
    Result(result, CreateSocket(Arg_GetInt32(args, 0), false));
}

void F_NetworkCreateSocketExt(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue* args) {
    MutexGuard lock(SocketTable_Mutex());
    const int32_t kind = Arg_GetInt32(args, 0);
    const int32_t port = Arg_GetInt32(args, 1);
    // Passing true makes sure a host socket has been asked for before Bind is tried below.
    const int32_t slot = CreateSocket(kind, true);
    qbSocket* socket = SocketTable_GetSocket(slot);
    if (socket == nullptr) return Result(result, -1);
    // A stream socket skips the bind and its slot is returned directly; for the other kinds a
    // nonzero Bind result means failure.
    if (kind != eSocketType_stream && socket->Bind(port) != 0) {
        // The socket is already in the table at this point, so it has to be freed by slot;
        // otherwise each failed bind would use up an entry.
        FreeSocket(slot);
        return Result(result, -1);
    }
    Result(result, slot);
}

void CreateServer(RValue* result, RValue* args, bool raw) {
    MutexGuard lock(SocketTable_Mutex());
    const int32_t kind = Arg_GetInt32(args, 0);
    const int32_t port = Arg_GetInt32(args, 1);
    const int32_t maximum = Arg_GetInt32(args, 2);
    // Set before the checks, so each error return below leaves -1 as the result.
    Result(result, -1);
    // Together with the next test this accepts 1 up to and including SERVER_MAX_CLIENTS: 0 raises
    // an error, the limit itself passes.
    if (maximum > SERVER_MAX_CLIENTS) {
        Runtime_Error("Maximum number of clients for server must be less than %d on this platform",
                      SERVER_MAX_CLIENTS);
        return;
    }
    if (maximum < 1) return Runtime_Error("Maximum number of clients for server cannot be less than 1");
    if (kind == eSocketType_bluetooth) return Runtime_Error("Error: Bluetooth not yet implemented");
    if (kind == eSocketType_wss) return Runtime_Error("Error: WSS not yet implemented");
    // The slot is reserved after the limits and the kind have been checked, so none of the error
    // returns above has a slot to release.
    const int32_t slot = SocketTable_Allocate();
    if (slot < 0) return Runtime_Error("Cannot allocate anymore sockets");
    auto server = std::make_unique<qbServer>(raw);
    // The server is started while it is still owned here. If that fails, the reserved slot is
    // released and the server object is destroyed on return, having never entered the table.
    if (server->Start(kind, port, maximum) < 0) {
        FreeSocket(slot);
        return Result(result, -1);
    }
    // The id has to be set before the move on the next line, which leaves this pointer empty.
    server->SetId(slot);
    SocketTable_SetServer(slot, std::move(server));
    Result(result, slot);
}

void F_NetworkCreateServer(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue* args) {
    CreateServer(result, args, false);
}

void F_NetworkCreateServerRaw(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue* args) {
    CreateServer(result, args, true);
}

// The socket a connect built-in names; a negative index is an error, a slot without a
// socket gives null.
qbSocket* ConnectTarget(RValue* args) {
    const int32_t slot = Arg_GetInt32(args, 0);
    if (slot < 0) {
        Runtime_Error("Illegal socket index");
        return nullptr;
    }
    return SocketTable_GetSocket(slot);
}

void F_NetworkConnect(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    Result(result, -1);
    qbSocket* socket = ConnectTarget(args);
    if (argc != 3) return Runtime_Error("Illegal argument count");
    MutexGuard lock(SocketTable_Mutex());
    // The result is ConnectWrap's own value, unlike the async form, which answers with the socket
    // index. A slot without a socket gives -1 with no message.
    Result(result,
           socket != nullptr ? ConnectWrap(socket, Arg_GetString(args, 1), Arg_GetInt32(args, 2), true) : -1);
}

void ConnectAsync(RValue* result, int argc, RValue* args, bool handshake) {
    MutexGuard lock(SocketTable_Mutex());
    Result(result, -1);
    qbSocket* socket = ConnectTarget(args);
    // The count is enforced just for the form with a handshake; the raw form goes on without this
    // check.
    if (handshake && argc != 3) return Runtime_Error("Illegal argument count");
    // The async mode is a global and not a parameter of ConnectWrap, so it is switched on for this
    // one call and put back afterwards. If network_set_config had left it false, it is true during
    // the connect and false again after it. A return added between the two assignments would leave
    // it on.
    const bool saved = g_network_async_connect;
    g_network_async_connect = true;
    const int32_t r = socket != nullptr
                          ? ConnectWrap(socket, Arg_GetString(args, 1), Arg_GetInt32(args, 2), handshake)
                          : -1;
    g_network_async_connect = saved;
    // A success gives back the socket index the script passed in, not the connect result: with
    // socket 3, a result of 0 gives 3 and a result of -1 gives -1.
    Result(result, r >= 0 ? Arg_GetInt32(args, 0) : -1);
}

void F_NetworkConnectAsync(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    ConnectAsync(result, argc, args, true);
}

void F_NetworkConnectRawAsync(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    ConnectAsync(result, argc, args, false);
}

void F_NetworkConnectRaw(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue* args) {
    MutexGuard lock(SocketTable_Mutex());
    qbSocket* socket = ConnectTarget(args);
    if (socket == nullptr) return Result(result, -1);
    const char* host = Arg_GetString(args, 1);
    const int32_t port = Arg_GetInt32(args, 2);
    // A WebSocket kind still goes through ConnectWrap, with the handshake flag off, while the
    // other kinds connect over TCP directly.
    Result(result, IsWebSocketKind(socket->kind) ? ConnectWrap(socket, host, port, false)
                                                 : socket->ConnectTcp(host, port));
}

// The socket and bytes a send built-in names: size clamped to the buffer (never read past
// it); false when the slot or the buffer does not exist.
struct SendTarget {
    qbSocket* socket = nullptr;
    // Points into the buffer's own memory and is not a copy, so it is good just as long as the
    // buffer is neither freed nor reallocated.
    const uint8_t* data = nullptr;
    size_t size = 0;
};

bool FindSendTarget(int32_t slot, int32_t bufferIndex, int32_t size, SendTarget* out) {
    // The slot may hold a socket or a server; for a server the lookup gives its listener.
    out->socket = SocketTable_GetSocketOrListener(slot);
    IBuffer* buffer = Buffer_Get(bufferIndex);
    // The socket field may already be filled when this returns false, so callers must drop the
    // whole target then.
    if (out->socket == nullptr || buffer == nullptr) return false;
    out->data = buffer->data;
    // Clamping comes before the cast, since a negative size would turn into a huge unsigned one.
    // For a buffer of 64 bytes, 100 becomes 64 and -5 becomes 0.
    out->size = static_cast<size_t>(std::clamp(size, 0, buffer->size));
    return true;
}

void F_NetworkSendPacket(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue* args) {
    Result(result, -1);
    MutexGuard lock(SocketTable_Mutex());
    SendTarget target;
    if (!FindSendTarget(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), &target)) return;
    if (target.socket->kind == eSocketType_ws) {
        Result(result,
               static_cast<double>(target.socket->SendWebSocket(target.data, target.size, true, false)));
    } else {
        Result(result, static_cast<double>(target.socket->SendFramed(target.data, target.size)));
    }
}

void F_NetworkSendRaw(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    Result(result, -1);
    // The options argument may be left out, and then counts as 0, which sends binary on a
    // WebSocket.
    const int32_t options = argc > 3 ? Arg_GetInt32(args, 3) : 0;
    // The options are judged before the mutex is taken, as they depend on the arguments alone. A
    // value of 3 stops here.
    if ((options & (kSendBinary | kSendText)) == (kSendBinary | kSendText))
        return Runtime_Error(
            "network_send_raw() - Invalid combined use of network_send_binary and network_send_text");
    // Catches values with unknown higher bits that passed the test above, such as 4.
    if (options > 3) return Runtime_Error("network_send_raw() - Invalid 'options' parameter");
    MutexGuard lock(SocketTable_Mutex());
    SendTarget target;
    if (!FindSendTarget(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), &target)) return;
    if (IsWebSocketKind(target.socket->kind)) {
        // Just the text bit selects text, so options 0 and 1 send the same binary message.
        const bool asText = (options & kSendText) != 0;
        return Result(result, static_cast<double>(
                                  target.socket->SendWebSocket(target.data, target.size, false, asText)));
    }
    // On other sockets the two options are refused even one at a time: 1 raises this error, 2 the
    // next one, and 0 reaches the plain Write.
    if (options & kSendBinary)
        return Runtime_Error(
            "network_send_raw() - Invalid use of network_send_binary option with non-WebSocket socket");
    if (options & kSendText)
        return Runtime_Error(
            "network_send_raw() - Invalid use of network_send_text option with non-WebSocket socket");
    Result(result, static_cast<double>(target.socket->Write(target.data, target.size)));
}

void F_NetworkSendBroadcast(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue* args) {
    Result(result, -1);
    const int32_t bufferIndex = Arg_GetInt32(args, 2);
    // Tested apart from FindSendTarget so that a missing buffer raises an error, whereas a missing
    // socket just leaves -1.
    if (Buffer_Get(bufferIndex) == nullptr) return Runtime_Error("Illegal Buffer ID");
    MutexGuard lock(SocketTable_Mutex());
    SendTarget target;
    if (!FindSendTarget(Arg_GetInt32(args, 0), bufferIndex, Arg_GetInt32(args, 3), &target)) return;
    const int64_t r = target.socket->Broadcast(Arg_GetInt32(args, 1), target.data, target.size);
    // A success reports the clamped size and not Broadcast's own value: asking for 100 bytes of a
    // 64-byte buffer gives 64. A negative value is passed through as the error.
    Result(result, r < 0 ? static_cast<double>(r) : static_cast<double>(target.size));
}

void SendUdp(RValue* result, RValue* args, bool framed) {
    Result(result, -1);
    MutexGuard lock(SocketTable_Mutex());
    SendTarget target;
    const int32_t slot = Arg_GetInt32(args, 0);
    if (!FindSendTarget(slot, Arg_GetInt32(args, 3), Arg_GetInt32(args, 4), &target)) return;
    // The lookup above serves as the existence check and supplies the bytes; the send itself takes
    // the slot number. The size was clamped to a 32-bit buffer size, so the cast back loses
    // nothing.
    Result(result, Network_SendUdp(slot, Arg_GetString(args, 1), Arg_GetInt32(args, 2), target.data,
                                   static_cast<int32_t>(target.size), framed));
}

void F_NetworkSendUdp(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue* args) {
    SendUdp(result, args, true);
}

void F_NetworkSendUdpRaw(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue* args) {
    SendUdp(result, args, false);
}

void F_NetworkResolve(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue* args) {
    Value_SetString(result, Network_ResolveText(Arg_GetString(args, 0)).c_str());
}

void F_NetworkDestroy(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue* args) {
    Value_SetUndefined(result);
    FreeSocket(Arg_GetInt32(args, 0));
}

void F_NetworkSetTimeout(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue* args) {
    // An empty slot leaves this 0, so here 0 and not -1 is the answer when nothing was found.
    Result(result, 0);
    MutexGuard lock(SocketTable_Mutex());
    qbSocket* socket = SocketTable_GetSocketOrListener(Arg_GetInt32(args, 0));
    if (socket != nullptr) Result(result, socket->SetTimeouts(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2)));
}

// Parameters 2, 3 and 5 on a server's slot raise their error; a free slot does nothing.
qbSocket* ConfigSocket(int32_t slot, const char* serverError) {
    if (SocketTable_GetServer(slot) != nullptr) {
        Runtime_Error("%s", serverError);
        return nullptr;
    }
    return SocketTable_GetSocket(slot);
}

void F_NetworkSetConfig(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    // Stays 0 for all parameters but 4, which stores the value of SetHardClose when the slot is in
    // use.
    Result(result, 0);
    MutexGuard lock(SocketTable_Mutex());
    // The row is registered with a count of -1, so the handler guards each argument itself. A call
    // without arguments becomes parameter -1 and ends in the unknown-parameter error.
    const int32_t parameter = argc > 0 ? Arg_GetInt32(args, 0) : -1;
    // Its meaning depends on the parameter: the timeout itself for 0, a slot number for 2 to 5.
    const int32_t value = argc > 1 ? Arg_GetInt32(args, 1) : 0;
    switch (parameter) {
        case 0:
            // Parameters 0 and 1 change globals, so they are not bound to one socket.
            g_network_connect_timeout = value;
            return;
        case 1:
            // The argument is read again as a bool instead of using the integer above; when it is
            // missing, async connect is turned off.
            g_network_async_connect = argc > 1 && Arg_GetBool(args, 1);
            return;
        case 2:
            if (qbSocket* s =
                    ConfigSocket(value, "unable to enable reliable UDP on a server it must be a socket"))
                s->reliableUdp = true;
            return;
        case 3:
            if (qbSocket* s =
                    ConfigSocket(value, "unable to disable reliable UDP on a server it must be a socket"))
                s->reliableUdp = false;
            return;
        case 4:
            // Unlike parameters 2, 3 and 5, this one also accepts a server, by way of its
            // listener.
            if (qbSocket* s = SocketTable_GetSocketOrListener(value)) Result(result, s->SetHardClose());
            return;
        case 5:
            if (qbSocket* s =
                    ConfigSocket(value, "unable to set WS Protocol on a server it must be a socket")) {
                s->wsProtocol = argc > 2 ? Arg_GetString(args, 2) : "";
                // Records that a protocol was set by the script, separately from the text itself.
                s->hasWsProtocol = true;
            }
            return;
        default:
            Runtime_Error("network_set_config : unknown parameter");
    }
}

// The registration order is the table index compiled code calls: never reorder.
constexpr BuiltinRow kNetworkBuiltins[] = {
    {"network_create_socket", F_NetworkCreateSocket, 1},
    {"network_create_socket_ext", F_NetworkCreateSocketExt, 2},
    {"network_create_server", F_NetworkCreateServer, 3},
    {"network_create_server_raw", F_NetworkCreateServerRaw, 3},
    {"network_connect", F_NetworkConnect, 3},
    {"network_connect_raw", F_NetworkConnectRaw, 3},
    {"network_connect_async", F_NetworkConnectAsync, 3},
    {"network_connect_raw_async", F_NetworkConnectRawAsync, 3},
    {"network_send_packet", F_NetworkSendPacket, 3},
    {"network_send_raw", F_NetworkSendRaw, 3},
    {"network_send_broadcast", F_NetworkSendBroadcast, 3},
    {"network_send_udp", F_NetworkSendUdp, 5},
    {"network_send_udp_raw", F_NetworkSendUdpRaw, 5},
    {"network_resolve", F_NetworkResolve, 1},
    {"network_destroy", F_NetworkDestroy, 1},
    {"network_set_timeout", F_NetworkSetTimeout, 3},
    {"network_set_config", F_NetworkSetConfig, -1},
};

}  // namespace

void Network_Register() {
    // Empties the socket table before the rows go in, so sockets left from earlier use do not
    // carry over.
    Network_FreeAll();
    Function_AddRows(kNetworkBuiltins);
}

void Network_InstallServices(bool networkDebug) {
    InstalledServices_Note(__func__);
    Network_SetDebug(networkDebug);
    // The current services are read, one member is changed and the whole set is stored again.
    // Starting from a fresh StepServices would drop the hooks other modules have installed.
    StepServices step = Run_GetStepServices();
    step.networkUpdate = Network_Update;
    Run_SetStepServices(step);
}
