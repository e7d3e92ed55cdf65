/*
 * Checks the websocket frame reader against encoded and hand-made bytes, and the frame writer
 * against the reader. Input is fed as raw bytes, then Next is asked for one result at a time until
 * it answers NeedMore. The reader holds unread bytes and gathered fragments between calls, so the
 * order of feeding and asking matters in each test.
 */
#include "networking/websocket_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "networking/message_framing.h"

namespace websocket_frame_test {

namespace {

// Four different nonzero bytes, so skipping the unmasking or applying it out of step would change
// the text.
const uint8_t kMask[4] = {0x12, 0x34, 0x56, 0x78};

std::vector<uint8_t> Frame(uint8_t byte0, const std::string& payload, bool masked = true) {
    std::vector<uint8_t> f =
        WebSocket_EncodeFrame(byte0 & 0x0F, reinterpret_cast<const uint8_t*>(payload.data()), payload.size(),
                              masked ? kMask : nullptr);
    // The encoder gets only the opcode, the low four bits, so the full first byte is put back
    // here. That is how 0x01 becomes a text frame without the final bit 0x80.
    f[0] = byte0;
    return f;
}

std::string Text(const WsFrame& f) {
    return std::string(reinterpret_cast<const char*>(f.data), f.length);
}

void Feed(WebSocketFrameReader& r, const std::vector<uint8_t>& bytes) {
    r.Feed(bytes.data(), bytes.size());
}

TEST(WebSocketFrames, TextAndBinaryMessagesKeepTheirKind) {
    WebSocketFrameReader r;
    Feed(r, Frame(0x81, "hello"));
    // The explicit length keeps the leading zero byte, which would otherwise end the literal at
    // once.
    Feed(r, Frame(0x82, std::string("\0\1\2", 3)));
    WsFrame f = r.Next();
    ASSERT_EQ(f.kind, WsFrameKind::Message);
    EXPECT_TRUE(f.isText);
    EXPECT_EQ(Text(f), "hello");
    f = r.Next();
    ASSERT_EQ(f.kind, WsFrameKind::Message);
    EXPECT_FALSE(f.isText);
    EXPECT_EQ(Text(f), std::string("\0\1\2", 3));
    EXPECT_EQ(r.Next().kind, WsFrameKind::NeedMore);
}

TEST(WebSocketFrames, ThreeFragmentsWithAPingBetweenMakeOneMessage) {
    WebSocketFrameReader r;
    Feed(r, Frame(0x01, "one "));
    Feed(r, Frame(0x89, "are you there"));
    Feed(r, Frame(0x00, "two "));
    Feed(r, Frame(0x80, "three"));
    WsFrame f = r.Next();
    // The ping comes out first although it was fed second: the message is not complete until the
    // 0x80 frame, and the ping does not disturb the fragments gathered so far.
    ASSERT_EQ(f.kind, WsFrameKind::Ping);
    EXPECT_EQ(Text(f), "are you there");
    f = r.Next();
    ASSERT_EQ(f.kind, WsFrameKind::Message);
    // The kind comes from the first fragment, as the later ones carry opcode 0.
    EXPECT_TRUE(f.isText);
    EXPECT_EQ(Text(f), "one two three");
}

TEST(WebSocketFrames, AFrameSplitAcrossReadsIsJoined) {
    const std::vector<uint8_t> whole = Frame(0x82, std::string(300, 'z'));
    WebSocketFrameReader r;
    // The header here is 8 bytes: 2 fixed, 2 of extended length for 300, and 4 of mask. The cuts
    // fall inside the fixed part, inside the extended length, and after the header with no payload
    // yet; the cut at 5 further down falls inside the mask.
    for (size_t cut : {size_t{1}, size_t{3}, size_t{8}}) {
        r.Feed(whole.data(), cut);
        EXPECT_EQ(r.Next().kind, WsFrameKind::NeedMore) << cut;
        // Drops the partial frame, so the next cut begins at a frame start again.
        r.Reset();
    }
    r.Feed(whole.data(), 5);
    EXPECT_EQ(r.Next().kind, WsFrameKind::NeedMore);
    r.Feed(whole.data() + 5, whole.size() - 5);
    const WsFrame f = r.Next();
    ASSERT_EQ(f.kind, WsFrameKind::Message);
    EXPECT_EQ(f.length, 300u);
}

TEST(WebSocketFrames, CloseUnknownAndOversizedFramesDropTheRest) {
    WebSocketFrameReader r;
    Feed(r, Frame(0x88, std::string("\x03\xe9", 2)));
    Feed(r, Frame(0x81, "never seen"));
    WsFrame f = r.Next();
    ASSERT_EQ(f.kind, WsFrameKind::Close);
    // The code is read high byte first: 0x03e9 is 1001.
    EXPECT_EQ(f.closeCode, 1001);
    EXPECT_EQ(r.Next().kind, WsFrameKind::NeedMore);

    Feed(r, Frame(0x83, "x"));
    Feed(r, Frame(0x81, "dropped"));
    f = r.Next();
    ASSERT_EQ(f.kind, WsFrameKind::Unknown);
    EXPECT_EQ(f.opcode, 3);
    EXPECT_EQ(f.header, 0x83);
    EXPECT_EQ(r.Next().kind, WsFrameKind::NeedMore);

    // A 64-bit length beyond the limit is refused before any payload arrives.
    std::vector<uint8_t> huge = {0x82, 127, 0, 0, 0, 0, 0x7f, 0xff, 0xff, 0xff};
    // The 127 announces an eight-byte length, here 0x7fffffff or 2147483647. Only these ten header
    // bytes are fed, and none of them may stay pending after the refusal.
    Feed(r, huge);
    EXPECT_EQ(r.Next().kind, WsFrameKind::Oversized);
    EXPECT_EQ(r.Pending(), 0u);
    // A ping may not carry more than 125 bytes.
    Feed(r, Frame(0x89, std::string(126, 'p')));
    EXPECT_EQ(r.Next().kind, WsFrameKind::Oversized);
}

TEST(WebSocketFrames, WriterSizesHeadersAtTheLengthBoundaries) {
    struct Case {
        size_t length;
        size_t header;
        uint8_t lengthByte;
    };
    // Up to 125 the length fits the second byte. From 126 to 65535 that byte is 126 and two more
    // follow, making 4; from 65536 it is 127 and eight follow, making 10.
    for (const Case& c :
         {Case{0, 2, 0}, Case{125, 2, 125}, Case{126, 4, 126}, Case{65535, 4, 126}, Case{65536, 10, 127}}) {
        SCOPED_TRACE(c.length);
        const std::vector<uint8_t> payload(c.length, 0xAB);
        size_t capacity = 0;
        // With no buffer the call only reports the size needed, for example 4 + 126 = 130, and
        // returns false.
        EXPECT_FALSE(WebSocket_WriteFrame(nullptr, &capacity, payload.data(), payload.size(), false));
        ASSERT_EQ(capacity, c.header + c.length);
        std::vector<uint8_t> out(capacity);
        ASSERT_TRUE(WebSocket_WriteFrame(out.data(), &capacity, payload.data(), payload.size(), true));
        EXPECT_EQ(out[0], 0x81);
        EXPECT_EQ(out[1], c.lengthByte);
        // The reader takes back what the writer wrote.
        WebSocketFrameReader r;
        Feed(r, out);
        const WsFrame f = r.Next();
        ASSERT_EQ(f.kind, WsFrameKind::Message);
        EXPECT_EQ(f.length, c.length);
    }
}

}  // namespace

}  // namespace websocket_frame_test
