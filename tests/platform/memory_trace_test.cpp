// The memory trace stream and MemoryManager::LogEvent: records reach the file only while a
// stream is open, buffered until a record would not fit, the text cut at 511 characters.
#include "platform/memory_trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "platform/memory_manager.h"

namespace memory_trace_test {

namespace {

// One file per test: CTest runs the cases in parallel processes.
std::string TracePath() {
    return ::testing::TempDir() + "memory_trace_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin";
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes of one record: tag, 32-bit little-endian length, text.
std::string Record(const std::string& text) {
    std::string out = "EVNT";
    const auto n = static_cast<uint32_t>(text.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    return out + text;
}

class MemoryTraceTest : public ::testing::Test {
protected:
    void SetUp() override { std::remove(TracePath().c_str()); }
    void TearDown() override {
        MemoryTrace_Close();
        std::remove(TracePath().c_str());
    }
};

TEST_F(MemoryTraceTest, EventsAreRecordedOnlyWhileAStreamIsOpen) {
    MemoryManager::LogEvent("SwitchRoom to %s", "rm_lost");  // no stream: nowhere to go
    EXPECT_FALSE(MemoryTrace_IsOpen());
    EXPECT_FALSE(MemoryTrace_Record("EVNT", "x", 1));

    ASSERT_TRUE(MemoryTrace_Open(TracePath().c_str(), 32));
    MemoryManager::LogEvent("SwitchRoom to %s", "rm_a");  // 8 + 16 bytes: buffered
    EXPECT_EQ(FileBytes(TracePath()), "") << "held in the buffer";
    MemoryManager::LogEvent("SwitchRoom to %s", "rm_b");  // would not fit: the first is written
    EXPECT_EQ(FileBytes(TracePath()), Record("SwitchRoom to rm_a"));
    MemoryTrace_Close();
    EXPECT_EQ(FileBytes(TracePath()), Record("SwitchRoom to rm_a") + Record("SwitchRoom to rm_b"));
    MemoryManager::LogEvent("after close");
    EXPECT_EQ(FileBytes(TracePath()), Record("SwitchRoom to rm_a") + Record("SwitchRoom to rm_b"));
}

TEST_F(MemoryTraceTest, LongTextsAreCutAndLargeRecordsBypassTheBuffer) {
    ASSERT_TRUE(MemoryTrace_Open(TracePath().c_str(), 64));
    const std::string longText(600, 'q');
    MemoryManager::LogEvent("%s", longText.c_str());
    EXPECT_EQ(FileBytes(TracePath()), Record(std::string(511, 'q'))) << "larger than the buffer: at once";
    // A reopened stream appends to the file.
    ASSERT_TRUE(MemoryTrace_Open(TracePath().c_str(), 0));
    MemoryManager::LogEvent("%d", 7);
    ASSERT_TRUE(MemoryTrace_Flush());
    EXPECT_EQ(FileBytes(TracePath()), Record(std::string(511, 'q')) + Record("7"));
    EXPECT_FALSE(MemoryTrace_Open("", 0));
    EXPECT_FALSE(MemoryTrace_Open(nullptr, 0));
}

}  // namespace

}  // namespace memory_trace_test
