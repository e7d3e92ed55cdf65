#include "networking/message_framing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "networking/net_test_support.h"

namespace message_framing_test {

namespace {

// Runs the framing over the pieces in turn, collecting the messages delivered.
struct Cutter {
    PartialBuffer pending;
    std::vector<std::string> messages;
    FramingResult Feed(const std::string& bytes) {
        return Framing_Unpack(pending, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                              [&](const uint8_t* data, size_t n) {
                                  messages.emplace_back(reinterpret_cast<const char*>(data), n);
                                  return true;
                              });
    }
};

std::string DebugPacket(uint32_t total) {
    std::string out(total < 44 ? 44 : total, 'd');
    const uint32_t words[3] = {0xBE11C0DE, 44, total};
    for (int w = 0; w < 3; ++w)
        for (int b = 0; b < 4; ++b) out[w * 4 + b] = static_cast<char>(words[w] >> (8 * b));
    return out;
}

TEST(MessageFraming, TwoAndAHalfMessagesInOneReadThenTheRestInSeveralReads) {
    const std::string a = net_test::Framed("first"), b = net_test::Framed("second"),
                      c = net_test::Framed("third!!");
    Cutter cut;
    EXPECT_EQ(cut.Feed(a + b + c.substr(0, 8)), FramingResult::Ok);
    ASSERT_EQ(cut.messages, (std::vector<std::string>{a, b}));
    EXPECT_EQ(cut.pending.data.size(), 8u);
    cut.Feed(c.substr(8, 6));
    EXPECT_EQ(cut.messages.size(), 2u);
    cut.Feed(c.substr(14));
    ASSERT_EQ(cut.messages.size(), 3u);
    EXPECT_EQ(cut.messages[2], c);
    EXPECT_TRUE(cut.pending.Empty());
}

TEST(MessageFraming, UnframedBytesAndEmptyAndDebuggerMessages) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<size_t> lengths;
    };
    const Case cases[] = {
        {"5 raw bytes", "hello", {5}},
        {"20 raw bytes", std::string(20, 'x'), {20}},
        {"empty payload", net_test::Framed(""), {12}},
        {"debugger packet kept whole", DebugPacket(60), {60}},
        {"framed then a raw tail", net_test::Framed("ab") + "xyz", {14, 3}},
        {"a tail cut inside a header waits",
         net_test::Framed("ab") + net_test::Framed("cd").substr(0, 6),
         {14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cutter cut;
        EXPECT_EQ(cut.Feed(c.bytes), FramingResult::Ok);
        std::vector<size_t> lengths;
        for (const std::string& m : cut.messages) lengths.push_back(m.size());
        EXPECT_EQ(lengths, c.lengths);
    }
}

TEST(MessageFraming, OversizedOrSelfShortHeadersAreMalformedAndNothingIsKept) {
    std::string huge = net_test::Framed("");
    huge[8] = huge[9] = huge[10] = huge[11] = '\xff';
    for (const std::string& bytes : {huge, DebugPacket(20)}) {
        Cutter cut;
        EXPECT_EQ(cut.Feed(bytes), FramingResult::Malformed);
        EXPECT_TRUE(cut.messages.empty());
        EXPECT_TRUE(cut.pending.Empty());
    }
}

TEST(MessageFraming, AMessageAtTheLimitWaitsForItsBytes) {
    std::string header = net_test::Framed("");
    const uint32_t payload = NETWORK_MAX_MESSAGE - 12;
    for (int b = 0; b < 4; ++b) header[8 + b] = static_cast<char>(payload >> (8 * b));
    Cutter cut;
    EXPECT_EQ(cut.Feed(header + "abc"), FramingResult::Ok);
    EXPECT_TRUE(cut.messages.empty());
    EXPECT_EQ(cut.pending.data.size(), 15u);
}

}  // namespace

}  // namespace message_framing_test
