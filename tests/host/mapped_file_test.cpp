// Files mapped read-only: the bytes seen are the file's, and anything that is not a regular
// file with bytes in it, or is larger than the caller allows, maps nothing (the caller reads
// it instead); a file renamed over the mapped one leaves the mapping reading the old bytes.
#include "host/mapped_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace mapped_file_test {

namespace {

namespace fs = std::filesystem;

class MappedFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("mapped_file_test_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::string path = (root_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static HostMappedFile Map(const std::string& path, size_t most) {
        FILE* stream = std::fopen(path.c_str(), "rb");
        if (stream == nullptr) return {};
        HostMappedFile mapped = Host_MapStream(stream, most);
        std::fclose(stream);  // the mapping outlives the stream
        return mapped;
    }
    static std::string Text(const HostMappedFile& m) {
        return std::string(reinterpret_cast<const char*>(m.data()), m.size());
    }

    fs::path root_;
};

TEST_F(MappedFileTest, MapsTheWholeFileAndOutlivesItsStream) {
    std::string bytes(3 * 4096 + 17, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 3);
    const HostMappedFile m = Map(Write("font.bin", bytes), bytes.size());
    ASSERT_TRUE(m);
    EXPECT_EQ(Text(m), bytes);
}

TEST_F(MappedFileTest, WhatIsNotARegularFileWithBytesOrIsTooLargeMapsNothing) {
    const std::string file = Write("four.bin", "abcd");
    const struct {
        const char* name;
        std::string path;
        size_t most;
    } cases[] = {
        {"empty file", Write("empty.bin", ""), 100},
        {"directory", root_.string(), 100},
        {"larger than allowed", file, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HostMappedFile m = Map(c.path, c.most);
        EXPECT_FALSE(m);
        EXPECT_EQ(m.data(), nullptr);
        EXPECT_EQ(m.size(), 0u);
    }
    EXPECT_FALSE(Host_MapStream(nullptr, 100));
    EXPECT_TRUE(Map(file, 4));  // exactly the limit is allowed
}

TEST_F(MappedFileTest, MovesHandOverTheMappingOnce) {
    HostMappedFile a = Map(Write("a.bin", "first"), 100);
    HostMappedFile b = Map(Write("b.bin", "second"), 100);
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    HostMappedFile c(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(Text(c), "first");
    c = std::move(b);
    EXPECT_FALSE(b);
    EXPECT_EQ(Text(c), "second");
}

TEST_F(MappedFileTest, AFileRenamedOverTheMappedOneLeavesTheOldBytes) {
    const std::string path = Write("face.ttf", "old bytes");
    const HostMappedFile m = Map(path, 100);
    ASSERT_TRUE(m);
    fs::rename(Write("new.ttf", "new bytes, longer"), path);
    EXPECT_EQ(Text(m), "old bytes");
    EXPECT_EQ(Text(Map(path, 100)), "new bytes, longer");
}

}  // namespace

}  // namespace mapped_file_test
