// Zip extraction against archives made in the test by libzip itself: what is written,
// what is refused (unsafe names, oversized, damaged and truncated entries), and that
// nothing lands outside the target folder.
#include "io/zip_unzip.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "code/console.h"
#include "io/save_area_fixture.h"

namespace zip_unzip_test {

namespace {

using savetest::ReadFile;
namespace fs = std::filesystem;

// One entry: its name, its bytes, and whether it is stored uncompressed.
struct ZipEntry {
    std::string name;
    std::string bytes;
    bool stored = false;
};

// Writes an archive holding the entries in order (names taken as given, unchecked).
void MakeZip(const fs::path& path, const std::vector<ZipEntry>& entries) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr) << error;
    for (const ZipEntry& entry : entries) {
        zip_source_t* source = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
        ASSERT_NE(source, nullptr);
        // No name checks: the archive must be able to carry hostile names.
        const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_RAW);
        ASSERT_GE(index, 0) << entry.name << ": " << zip_strerror(archive);
        if (entry.stored)
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

// The offset of the first occurrence of text in bytes (npos when missing).
size_t Find(const std::string& bytes, const std::string& text) {
    return bytes.find(text);
}

class ZipUnzipTest : public savetest::SaveAreaFixture {
protected:
    void SetUp() override {
        SaveAreaFixture::SetUp();
        target_ = save_ / "out";
        fs::create_directories(target_);
        archive_ = save_ / "a.zip";
    }
    int32_t Unzip(const ZipLimits& limits = {}) {
        return ZipFile_Unzip(archive_.c_str(), target_.c_str(), limits);
    }
    // Every regular file below the temporary root, relative to it.
    std::vector<std::string> AllFiles() const {
        std::vector<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(root_))
            if (entry.is_regular_file() && entry.path() != archive_)
                files.push_back(fs::relative(entry.path(), root_).string());
        std::sort(files.begin(), files.end());
        return files;
    }
    fs::path target_, archive_;
};

TEST_F(ZipUnzipTest, WritesEntriesWithFoldersAndSkipsEmptyOnes) {
    MakeZip(archive_,
            {{"a.txt", "alpha"}, {"sub/deep/b.bin", std::string("b\0c", 3)}, {"dir/", ""}, {"empty", ""}});
    EXPECT_EQ(Unzip(), 4);
    EXPECT_EQ(ReadFile(target_ / "a.txt"), "alpha");
    EXPECT_EQ(ReadFile(target_ / "sub/deep/b.bin"), std::string("b\0c", 3));
    EXPECT_FALSE(fs::exists(target_ / "empty"));
    EXPECT_EQ(AllFiles(), (std::vector<std::string>{"save/out/a.txt", "save/out/sub/deep/b.bin"}));
}

TEST_F(ZipUnzipTest, UnsafeNamesAreRefusedAndNothingLeavesTheFolder) {
    MakeZip(archive_, {{"../escape.txt", "x"},
                       {"/abs.txt", "x"},
                       {"sub\\..\\..\\back.txt", "x"},
                       {"C:evil.txt", "x"},
                       {"a//b.txt", "x"},
                       {"./dot.txt", "x"},
                       {"ok/../../up.txt", "x"},
                       {"fine.txt", "kept"}});
    Console_BeginCapture();
    EXPECT_EQ(Unzip(), 8);
    const std::string log = Console_EndCapture();
    EXPECT_EQ(AllFiles(), (std::vector<std::string>{"save/out/fine.txt"}));
    EXPECT_NE(log.find("UNZIP: Failed to write compressed file entry :o"), std::string::npos);
}

TEST_F(ZipUnzipTest, SafeEntryNames) {
    const std::pair<const char*, bool> cases[] = {
        {"a.txt", true}, {"a/b/c", true}, {"..a", true},     {"", false},      {"/a", false},
        {"a\\b", false}, {"c:x", false},  {"a/../b", false}, {"a/./b", false}, {"a//b", false},
        {"..", false},   {"a/..", false}, {"a/", false},
    };
    for (const auto& [name, safe] : cases) EXPECT_EQ(ZipFile_IsSafeEntryName(name), safe) << name;
    EXPECT_FALSE(ZipFile_IsSafeEntryName(nullptr));
}

TEST_F(ZipUnzipTest, ALinkInTheTargetFolderCannotLeadOutside) {
    fs::create_symlink(outside_, target_ / "link");
    MakeZip(archive_, {{"link/planted.txt", "x"}});
    Console_BeginCapture();
    EXPECT_EQ(Unzip(), 1);
    EXPECT_EQ(Console_EndCapture(), "UNZIP: Failed to write compressed file entry :o\n");
    EXPECT_FALSE(fs::exists(outside_ / "planted.txt"));
}

TEST_F(ZipUnzipTest, EntriesAreReadByIndexSoARepeatedNameKeepsTheLast) {
    MakeZip(archive_, {{"same.txt", "first"}, {"samf.txt", "second"}});
    // Give the second entry the first one's name (same length, so only the names change):
    // a lookup by name would read "first" for both.
    std::string bytes = *ReadFile(archive_);
    for (size_t at = Find(bytes, "samf.txt"); at != std::string::npos; at = Find(bytes, "samf.txt"))
        bytes.replace(at, 8, "same.txt");
    savetest::WriteFile(archive_, bytes);
    EXPECT_EQ(Unzip(), 2);
    EXPECT_EQ(ReadFile(target_ / "same.txt"), "second");
}

TEST_F(ZipUnzipTest, OversizedEntriesAreNotWritten) {
    MakeZip(archive_, {{"small.txt", "12345"}, {"big.txt", std::string(100, 'z')}, {"late.txt", "abcdef"}});
    ZipLimits limits;
    limits.maxEntryBytes = 50;
    limits.maxTotalBytes = 8;
    Console_BeginCapture();
    EXPECT_EQ(Unzip(limits), 3);
    (void)Console_EndCapture();
    EXPECT_TRUE(fs::exists(target_ / "small.txt"));
    EXPECT_FALSE(fs::exists(target_ / "big.txt")) << "over the entry cap";
    EXPECT_FALSE(fs::exists(target_ / "late.txt")) << "over the total cap";
}

TEST_F(ZipUnzipTest, DamagedAndTruncatedEntriesFail) {
    const std::string payload = "PAYLOAD-0123456789";
    MakeZip(archive_, {{"crc.txt", payload, true}, {"short.txt", payload, true}});
    std::string bytes = *ReadFile(archive_);
    // Flip a byte of the first entry's stored data: its check sum no longer matches.
    const size_t data = Find(bytes, payload);
    ASSERT_NE(data, std::string::npos);
    bytes[data] = 'X';
    // Claim a larger uncompressed size for the second entry in the central directory: its
    // data then ends before the declared size.
    const size_t central = Find(bytes, std::string("PK\x01\x02", 4));
    ASSERT_NE(central, std::string::npos);
    const size_t second = bytes.find(std::string("PK\x01\x02", 4), central + 4);
    ASSERT_NE(second, std::string::npos);
    bytes[second + 24] = static_cast<char>(payload.size() + 10);
    savetest::WriteFile(archive_, bytes);
    Console_BeginCapture();
    EXPECT_EQ(Unzip(), 2);
    (void)Console_EndCapture();
    EXPECT_FALSE(fs::exists(target_ / "crc.txt"));
    EXPECT_FALSE(fs::exists(target_ / "short.txt"));
}

TEST_F(ZipUnzipTest, AnArchiveThatCannotBeOpenedGivesZero) {
    savetest::WriteFile(archive_, "not a zip at all");
    Console_BeginCapture();
    EXPECT_EQ(Unzip(), 0);
    EXPECT_EQ(Console_EndCapture(), "Unable to open " + archive_.string() + " for decompression\n");
    Console_BeginCapture();
    EXPECT_EQ(ZipFile_Unzip((save_ / "missing.zip").c_str(), target_.c_str()), 0);
    EXPECT_NE(Console_EndCapture().find("for decompression"), std::string::npos);
}

}  // namespace

}  // namespace zip_unzip_test
