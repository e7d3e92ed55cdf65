/*
 * Takes one debugger request, reads its command and either acts on it or builds a reply. Replies
 * share one growing buffer: it is rewound, given a header with a gap for the size, filled, and
 * patched just before sending. Commands that read or write game data go through Debug_ReadCommand,
 * alone or several in a batch, while the rest are handled here. Because the buffer is shared, one
 * request must be finished before the next begins.
 */
#include "debug/debug_packet.h"

#include <memory>

#include "buffer/buffer.h"
#include "code/console.h"
#include "code/vm_breakpoints.h"
#include "debug/debug_breakpoints.h"
#include "debug/debug_game_data.h"
#include "debug/debug_readouts.h"
#include "debug/debug_step.h"
#include "debug/debug_wire.h"
#include "debug/debugger_link.h"
#include "debug/profiler.h"
#include "loader/debug_side_file.h"
#include "networking/message_framing.h"
#include "run/room_commands.h"

namespace {

// The reply buffer, shared by every link (requests are handled one at a time).
constexpr int32_t kReplyBufferSize = 131072;

// The buffer is made at the first reply and reused. lastSize is 0 when the latest packet produced
// no reply, even though old bytes may remain in the buffer.
struct ReplyState {
    std::unique_ptr<IBuffer> buffer;
    size_t lastSize = 0;
};

ReplyState& Reply() {
    static ReplyState state;
    return state;
}

// Starts a new reply over the previous one, so a pointer from Debug_LastReply shows the old reply
// only until this runs again.
IBuffer* RewoundBuffer() {
    ReplyState& r = Reply();
    if (r.buffer == nullptr) r.buffer = Buffer_Make(kReplyBufferSize, BUFFER_GROW, 1);
    r.buffer->position = 0;
    r.buffer->used = 0;
    return r.buffer.get();
}

// Picks the commands whose body comes from Debug_ReadCommand. Writing an element is among them
// because it too takes arguments and answers with a result.
bool IsReadCommand(uint32_t command) {
    switch (command) {
        case DEBUG_CMD_STATUS:
        case DEBUG_CMD_INSTANCES:
        case DEBUG_CMD_STRUCTS:
        case DEBUG_CMD_WATCHES:
        case DEBUG_CMD_STATE:
        case DEBUG_CMD_ARRAYS:
        case DEBUG_CMD_DATA_STRUCTURES:
        case DEBUG_CMD_BUFFERS:
        case DEBUG_CMD_WRITE_ELEMENT:
        case DEBUG_CMD_SURFACES:
        case DEBUG_CMD_BATCH:
            return true;
        default:
            return false;
    }
}

// Patches the total size in and sends the reply.
void Send(qbSocket* client, DebugWriter& out) {
    // The total counts the 8-byte header as well. It goes to offset 4, the gap left by StartReply:
    // a picked-instance reply of four words is patched with 16.
    const int32_t total = out.Position();
    out.Patch(4, static_cast<uint32_t>(total));
    Reply().lastSize = static_cast<size_t>(total);
    if (client != nullptr) Debug_SendBytes(client, out.Buffer()->data, static_cast<size_t>(total));
}

void StartReply(DebugWriter& out) {
    out.U32(NETWORK_DEBUG_MAGIC);
    out.Placeholder();
}

// The reply body repeats the command number first. For a batch, the count and then each
// sub-command's number and answer follow.
void AnswerRead(qbSocket* client, uint32_t command, DebugReader& in) {
    DebugWriter out(RewoundBuffer());
    StartReply(out);
    out.U32(command);
    if (command == DEBUG_CMD_BATCH) {
        const int32_t count = in.S32();
        out.U32(static_cast<uint32_t>(count));
        // Each sub-command takes at least its own 4-byte number from the request.
        if (count < 0 || !in.CanHold(static_cast<uint64_t>(count), 4)) in.Fail();
        // Stops at the first short read or full buffer. A batch within a batch is not unpacked:
        // Debug_ReadCommand has no case for 19, so it logs the number and adds no answer.
        for (int32_t i = 0; i < count && !in.Failed() && out.Ok(); ++i) {
            const int32_t sub = in.S32();
            out.U32(static_cast<uint32_t>(sub));
            Debug_ReadCommand(sub, out, in);
        }
    } else {
        Debug_ReadCommand(static_cast<int32_t>(command), out, in);
    }
    // A partly built reply is dropped whole, because the debugger could not tell where the valid
    // part ends.
    if (in.Failed() || !out.Ok()) {
        DebugConsole_Printf("ProcessDebugPacket: command %u is %s; no reply\n", command,
                            in.Failed() ? "shorter than its counts say" : "too large to answer");
        Reply().lastSize = 0;
        return;
    }
    Send(client, out);
}

void AnswerPicked(qbSocket* client) {
    DebugWriter out(RewoundBuffer());
    StartReply(out);
    out.U32(DEBUG_CMD_PICKED);
    out.S32(Debug_PickedInstance());
    Send(client, out);
}

void AnswerDebugFile(qbSocket* client) {
    DebugWriter out(RewoundBuffer());
    StartReply(out);
    size_t size = 0;
    const uint8_t* bytes = DebugSideFile_Bytes(&size);
    // Without a side file the body is a single zero word.
    if (bytes == nullptr) {
        out.U32(0);
    } else {
        out.Raw(bytes, size);
    }
    DebugConsole_Printf("Debug_SendQBDebug: packet size %d\n", out.Position());
    // A reply that did not fit is not sent, and lastSize keeps the 0 set at the start of the
    // packet.
    if (out.Ok()) Send(client, out);
}

void AnswerGameData(qbSocket* client) {
    DebugWriter out(RewoundBuffer());
    StartReply(out);
    Debug_SendGameData(out);
    if (out.Ok()) Send(client, out);
}

// Breakpoints are suspended and removed before the restart is requested, and a paused game is
// released last.
void Restart() {
    Debug_SetBreakpointsSuspended(true);
    Breakpoints_Remove();
    Game_Restart();
    if (Debug_IsPaused()) Debug_SetPaused(false);
}

}  // namespace

void ProcessDebugPacket(qbSocket* client, const uint8_t* message, size_t size) {
    // Cleared before the checks, so a rejected packet does not report the size of an earlier
    // reply.
    Reply().lastSize = 0;
    if (message == nullptr || size < DEBUG_REQUEST_HEADER) return;
    DebugReader in(message, size);
    // The command is the fourth word, at offset 12. The reader then stands at the payload.
    in.Skip(12);
    const uint32_t command = in.U32();
    if (IsReadCommand(command)) {
        AnswerRead(client, command, in);
        return;
    }
    // These commands act on the running game or have their own reply builder. Command 5 has no
    // case and is logged as unknown.
    switch (command) {
        case DEBUG_CMD_GAME_DATA:
            AnswerGameData(client);
            return;
        case DEBUG_CMD_PAUSE:
            Debug_SetPaused(true);
            return;
        case DEBUG_CMD_RESUME:
            Debug_SetPaused(false);
            return;
        case DEBUG_CMD_STEP:
            Debug_BeginStep(static_cast<int32_t>(in.U32()));
            return;
        case DEBUG_CMD_BREAKPOINTS:
            Debug_SetBreakpoints(in);
            return;
        case DEBUG_CMD_RESTART:
            Restart();
            return;
        case DEBUG_CMD_PICKED:
            AnswerPicked(client);
            return;
        case DEBUG_CMD_QUIT:
            Debug_RequestQuit();
            OutputConsole_Printf("Got Debugger quit command\n");
            return;
        case DEBUG_CMD_DEBUG_FILE:
            AnswerDebugFile(client);
            return;
        default:
            OutputConsole_Printf("ProcessDebugPacket called with unknown command %d\n",
                                 static_cast<int32_t>(command));
            return;
    }
}

// The bytes stay owned by the reply state. Before the first reply the pointer is null and the size
// 0.
const uint8_t* Debug_LastReply(size_t* size) {
    ReplyState& r = Reply();
    *size = r.buffer != nullptr ? r.lastSize : 0;
    return r.buffer != nullptr ? r.buffer->data : nullptr;
}
