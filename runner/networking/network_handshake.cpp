/*
 * Runs the client side of the engine's greeting exchange as a small state machine, and parses and
 * answers WebSocket upgrade requests for a server. ProcessKWSHandshake is called repeatedly: step
 * 0 starts the clock, step 1 waits for the greeting and sends the answer, step 3 waits for the
 * confirmation. The step and its start time live in the qbSocket, so nothing is kept here between
 * calls. The server uses the confirmation writer and the answer check for its half; for a
 * WebSocket client it first parses the request and builds the reply from the key found there.
 */
#include "networking/network_handshake.h"

#include <cstring>
#include <string_view>

#include "code/console.h"
#include "networking/message_framing.h"
#include "networking/qb_socket.h"
#include "networking/socket_connect.h"
#include "platform/timing.h"
#include "support/base64.h"
#include "support/digest.h"

namespace {

constexpr char kWebSocketGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

// The time-out test of a handshake step.
int32_t StepTimeout(qbSocket* socket, int step) {
    const int64_t now = Timing_Time();
    // The division drops the remainder, so with a limit of 5000 a difference of 5,000,999 still
    // passes (5000 > 5000 is false) and 5,001,000 is the first to fail.
    if ((now - socket->handshakeStart) / 1000 > g_network_connect_timeout) {
        DebugConsole_Printf("Socket(%d): Handshake step %d timed out (start=%lld, now=%lld).\n", socket->id,
                            step, static_cast<long long>(socket->handshakeStart),
                            static_cast<long long>(now));
        return 0;
    }
    return 1;
}

// Step 1: the greeting came; send the answer.
int32_t AnswerGreeting(qbSocket* socket, const uint8_t* greeting) {
    // The count takes in the zero byte, so a longer text that merely begins like the greeting does
    // not match.
    if (std::strncmp(reinterpret_cast<const char*>(greeting), NETWORK_GREETING, NETWORK_GREETING_SIZE) != 0) {
        DebugConsole_Printf("Socket(%d): Handshake step 1 failed (format mismatch).\n", socket->id);
        return 0;
    }
    uint8_t answer[NETWORK_ANSWER_SIZE];
    Handshake_WriteAnswer(answer);
    socket->SendHandshakeBytes(answer, sizeof answer);
    DebugConsole_Printf("Socket(%d): Handshake step 1 completed.\n", socket->id);
    // Restarts the clock, so that waiting for the confirmation gets a full time limit of its own.
    // The step goes straight from 1 to 3; no case handles 2.
    socket->handshakeStart = Timing_Time();
    socket->handshakeStep = 3;
    return StepTimeout(socket, 1);
}

// Ends the handshake either way: 2 when both signatures and the size word match, 0 otherwise.
// There is no waiting here, as the caller has already read all 12 bytes.
int32_t CheckConfirmation(qbSocket* socket, const uint8_t* bytes) {
    const uint32_t sig1 = Net_ReadU32(bytes), sig2 = Net_ReadU32(bytes + 4), size = Net_ReadU32(bytes + 8);
    if (sig1 == NETWORK_SIGNATURE_C && sig2 == NETWORK_SIGNATURE_D && size == NETWORK_CONFIRMATION_SIZE) {
        DebugConsole_Printf("ProcessKWSHandshakeData2 returning true %d\n", socket->id);
        DebugConsole_Printf("Socket(%d): Handshake completed.\n", socket->id);
        return 2;
    }
    DebugConsole_Printf("ProcessKWSHandshakeData2 failed SIG1 %d SIG2 %d Size %d\n", static_cast<int>(sig1),
                        static_cast<int>(sig2), static_cast<int>(size));
    DebugConsole_Printf("Socket(%d): Handshake step 2 failed (format mismatch).\n", socket->id);
    return 0;
}

// The value of a header line: two bytes after the colon (one blank assumed), never past
// the line's end.
std::string_view ValueOf(std::string_view line, size_t colon) {
    // For "Upgrade: websocket" the colon is at 7 and the value starts at 9. For a bare "Upgrade:"
    // the start of 9 lies past the size of 8, and the test keeps substr from throwing.
    const size_t start = colon + 2;
    return start <= line.size() ? line.substr(start) : std::string_view{};
}

}  // namespace

void Handshake_WriteAnswer(uint8_t out[NETWORK_ANSWER_SIZE]) {
    Net_WriteU32(out, NETWORK_SIGNATURE_A);
    Net_WriteU32(out + 4, NETWORK_SIGNATURE_B);
    Net_WriteU32(out + 8, NETWORK_ANSWER_SIZE);
    Net_WriteU32(out + 12, 0);
}

void Handshake_WriteConfirmation(uint8_t out[NETWORK_CONFIRMATION_SIZE]) {
    Net_WriteU32(out, NETWORK_SIGNATURE_C);
    Net_WriteU32(out + 4, NETWORK_SIGNATURE_D);
    Net_WriteU32(out + 8, NETWORK_CONFIRMATION_SIZE);
}

// The length is tested first, so the three words are read only when they are there. The fourth
// word of the answer is not looked at, which is why 12 bytes are enough.
bool Handshake_IsAnswer(const uint8_t* data, size_t length) {
    return length >= 12 && Net_ReadU32(data) == NETWORK_SIGNATURE_A &&
           Net_ReadU32(data + 4) == NETWORK_SIGNATURE_B && Net_ReadU32(data + 8) == NETWORK_ANSWER_SIZE;
}

int32_t ProcessKWSHandshake(qbSocket* socket) {
    switch (socket->handshakeStep) {
        case 0:
            socket->handshakeStart = Timing_Time();
            // A socket not set to use the handshake counts as complete at once, with its step left
            // at 0.
            if (!socket->useHandshake) {
                DebugConsole_Printf("ProcessKWSHandshake shouldn't happen %d\n", socket->id);
                return 2;
            }
            DebugConsole_Printf("Starting KWS handshake for socket(%d) at t=%lld\n", socket->id,
                                static_cast<long long>(socket->handshakeStart));
            socket->handshakeStep = 1;
            return 1;
        case 1: {
            uint8_t greeting[NETWORK_GREETING_SIZE];
            // ReadExact's result steers both reading steps: 2 means the whole block is there, 1
            // that more must come, so only the time limit is tested, and anything else fails the
            // handshake.
            const int r = socket->ReadExact(greeting, sizeof greeting);
            if (r == 2) return AnswerGreeting(socket, greeting);
            if (r == 1) return StepTimeout(socket, 1);
            DebugConsole_Printf("Socket(%d): Handshake step 1 failed (format mismatch).\n", socket->id);
            return 0;
        }
        case 3: {
            uint8_t confirmation[NETWORK_CONFIRMATION_SIZE];
            const int r = socket->ReadExact(confirmation, sizeof confirmation);
            if (r == 2) return CheckConfirmation(socket, confirmation);
            if (r == 1) return StepTimeout(socket, 2);
            DebugConsole_Printf("Socket(%d): Handshake step 2 failed (format mismatch).\n", socket->id);
            return 0;
        }
        default:
            return 1;
    }
}

// Goes through the lines once and returns early on a wrong "Upgrade" or "Connection" value;
// missing headers are found only after the loop. The request line and the blank line hold no
// header it knows and pass without effect. If a key is sent twice, the last one counts.
WebSocketUpgradeRequest WebSocketUpgrade_Parse(const uint8_t* data, size_t length) {
    WebSocketUpgradeRequest request;
    const std::string_view text(reinterpret_cast<const char*>(data), length);
    if (length < 4 || text.substr(0, 3) != "GET") {
        request.reason = "first packet isn't a HTTP request";
        return request;
    }
    bool upgradeSeen = false, connectionSeen = false, keySeen = false;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(at, end - at);
        // Steps over CR LF as one line end and over a lone CR or LF as one byte. At the end of the
        // text it moves past the size, which ends the loop.
        at = end + (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n' ? 2 : 1);
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = ValueOf(line, colon);
        if (name == "Upgrade") {
            // Only the first nine characters are compared, in exact case, so trailing text after
            // "websocket" is accepted.
            if (value.substr(0, 9) != "websocket") {
                request.reason = "'Upgrade' is not 'websocket'";
                return request;
            }
            upgradeSeen = true;
        } else if (name == "Connection") {
            if (value.find("Upgrade") == std::string_view::npos) {
                request.reason = "'Connection' does not contain 'Upgrade'";
                return request;
            }
            connectionSeen = true;
        } else if (name == "Sec-WebSocket-Key") {
            request.key.assign(value);
            keySeen = true;
        }
    }
    if (!keySeen) {
        request.reason = "'Sec-WebSocket-Key' was not sent";
    } else if (!connectionSeen) {
        request.reason = "'Connection' was not sent";
    } else if (!upgradeSeen) {
        request.reason = "'Upgrade' was not sent";
    } else {
        request.ok = true;
    }
    return request;
}

std::string WebSocket_AcceptKey(const std::string& key) {
    const std::string joined = key + kWebSocketGuid;
    SHA1Context ctx;
    SHA1_Init(&ctx);
    SHA1_Update(&ctx, joined.data(), joined.size());
    SHA1_Final(&ctx);
    uint8_t digest[20];
    // Writes the five 32-bit hash words with the high byte first, as the digest's byte order
    // demands on any machine: 0x67452301 becomes 67 45 23 01.
    for (int i = 0; i < 5; ++i)
        for (int b = 0; b < 4; ++b) digest[i * 4 + b] = static_cast<uint8_t>(ctx.hash[i] >> (24 - 8 * b));
    // 20 bytes give 28 base64 characters, so the array has room for them and a terminator.
    char encoded[32] = {};
    base64_encode(digest, sizeof digest, encoded, sizeof encoded);
    return encoded;
}

std::string WebSocket_UpgradeReply(const std::string& key) {
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: "
           "Upgrade\r\nSec-WebSocket-Accept: " +
           WebSocket_AcceptKey(key) + "\r\n\r\n";
}
