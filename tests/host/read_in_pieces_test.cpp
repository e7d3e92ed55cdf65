// A stream read whole in pieces by several threads: every split gives the same bytes as
// one read, a file shorter than asked gives its bytes and nothing more, errors are errors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/filesystem.h"

namespace read_in_pieces_test {

namespace {

namespace fs = std::filesystem;

class ReadInPiecesTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = fs::temp_directory_path() / ("read_in_pieces_" + std::to_string(getpid()) + ".bin");
    }
    void TearDown() override { fs::remove(path_); }

    // A file of size bytes in which no 4 KB page repeats another, so a piece read into the
    // wrong place shows.
    std::string Write(size_t size) {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 4096 * 13) % 251);
        std::ofstream(path_, std::ios::binary) << bytes;
        return bytes;
    }

    fs::path path_;
};

TEST_F(ReadInPiecesTest, EverySplitReadsTheSameBytes) {
    // Sizes on, around and below page edges; piece counts from none to more than the pages.
    const size_t fileSize = 5 * 4096 + 123;
    const std::string bytes = Write(fileSize);
    FILE* stream = Host_OpenFile(path_.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    struct Case {
        size_t asked;
        int pieces;
        int64_t read;
    };
    const Case cases[] = {
        {fileSize, 1, static_cast<int64_t>(fileSize)},
        {fileSize, 2, static_cast<int64_t>(fileSize)},
        {fileSize, 4, static_cast<int64_t>(fileSize)},
        {fileSize, 6, static_cast<int64_t>(fileSize)},   // one page each, the last part-filled
        {fileSize, 50, static_cast<int64_t>(fileSize)},  // more pieces than pages
        {fileSize, 0, static_cast<int64_t>(fileSize)},   // no count still reads
        {4096 * 3, 3, 4096 * 3},                         // exactly one page a piece
        {4096 * 2 + 1, 2, 4096 * 2 + 1},                 // the last piece is one byte
        {100, 4, 100},                                   // under a page
        {0, 3, 0},
        // Asked for more than the file holds: later pieces find the file's end.
        {fileSize + 3 * 4096, 4, static_cast<int64_t>(fileSize)},
        {fileSize + 10, 2, static_cast<int64_t>(fileSize)},
    };
    for (const Case& c : cases) {
        std::string buffer(c.asked + 8192, 'x');
        EXPECT_EQ(Host_ReadStreamInPieces(stream, buffer.data(), c.asked, c.pieces), c.read)
            << c.asked << " in " << c.pieces;
        const size_t got = static_cast<size_t>(std::max<int64_t>(c.read, 0));
        EXPECT_EQ(buffer.substr(0, got), bytes.substr(0, got)) << c.asked << " in " << c.pieces;
        EXPECT_EQ(buffer.find_first_not_of('x', got), std::string::npos)
            << "nothing written past what was read, " << c.asked << " in " << c.pieces;
    }
    std::fclose(stream);
}

TEST_F(ReadInPiecesTest, WholeReadOfALargeFileMatches) {
    // Large enough that Host_ReadStreamWhole splits it wherever the process has two cores.
    const size_t fileSize = (size_t{40} << 20) + 777;
    const std::string bytes = Write(fileSize);
    FILE* stream = Host_OpenFile(path_.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    std::string buffer(fileSize, 'x');
    EXPECT_EQ(Host_ReadStreamWhole(stream, buffer.data(), fileSize), static_cast<int64_t>(fileSize));
    EXPECT_TRUE(buffer == bytes);
    std::fclose(stream);
}

TEST_F(ReadInPiecesTest, ReadErrorsAreReported) {
    Write(3 * 4096);
    // A stream open for writing only cannot be read: every piece fails.
    FILE* writeOnly = std::fopen(path_.c_str(), "ab");
    ASSERT_NE(writeOnly, nullptr);
    std::string buffer(3 * 4096, 'x');
    EXPECT_EQ(Host_ReadStreamInPieces(writeOnly, buffer.data(), buffer.size(), 3), -1);
    std::fclose(writeOnly);
    EXPECT_EQ(Host_ReadStreamInPieces(nullptr, buffer.data(), buffer.size(), 2), -1);
    FILE* stream = Host_OpenFile(path_.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(Host_ReadStreamInPieces(stream, nullptr, 10, 2), -1);
    std::fclose(stream);
}

}  // namespace

}  // namespace read_in_pieces_test
