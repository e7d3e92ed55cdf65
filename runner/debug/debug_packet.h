// The debugger's requests: every complete packet of a debugger link (a 44-byte-or-longer
// message that starts {0xBE11C0DE, 44, total size, command}) is handled here and, for the
// commands that answer, a reply {0xBE11C0DE, total size, body} is sent back.
#pragma once

#include <cstddef>
#include <cstdint>

class qbSocket;
class DebugWriter;
class DebugReader;

// Commands of the link.
enum DebugCommand : uint32_t {
    DEBUG_CMD_STATUS = 1,
    DEBUG_CMD_GAME_DATA = 2,
    DEBUG_CMD_PAUSE = 3,
    DEBUG_CMD_RESUME = 4,
    DEBUG_CMD_NONE = 5,
    DEBUG_CMD_STEP = 6,
    DEBUG_CMD_INSTANCES = 7,
    DEBUG_CMD_STRUCTS = 8,
    DEBUG_CMD_BREAKPOINTS = 9,
    DEBUG_CMD_WATCHES = 10,
    DEBUG_CMD_STATE = 11,
    DEBUG_CMD_ARRAYS = 12,
    DEBUG_CMD_DATA_STRUCTURES = 13,
    DEBUG_CMD_RESTART = 14,
    DEBUG_CMD_PICKED = 15,
    DEBUG_CMD_BUFFERS = 16,
    DEBUG_CMD_WRITE_ELEMENT = 17,
    DEBUG_CMD_SURFACES = 18,
    DEBUG_CMD_BATCH = 19,
    DEBUG_CMD_QUIT = 20,
    DEBUG_CMD_DEBUG_FILE = 21,
};

// Bytes of a request before its payload (magic, 44, total size, command).
constexpr size_t DEBUG_REQUEST_HEADER = 16;

// Handles one packet from a debugger link (client may be null: the reply is then built
// and dropped, as the fuzz target does). A request whose payload is shorter than its
// counts and lengths say is logged and gets no reply.
void ProcessDebugPacket(qbSocket* client, const uint8_t* message, size_t size);
// The reply of the last packet as it was sent (tests and the fuzz target).
const uint8_t* Debug_LastReply(size_t* size);
