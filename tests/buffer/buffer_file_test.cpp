// Buffers saved to and loaded from the save area and the bundle, at once and
// asynchronously through the Save-Load event.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "buffer/buffer_async.h"
#include "buffer/buffer_builtin_support.h"
#include "code/console.h"
#include "networking/async_test_support.h"
#include "support/file_access.h"
#include "support/load_save.h"

namespace buffer_file_test {

namespace {

namespace fs = std::filesystem;
using buffer_test::CallError;
using buffer_test::CallReal;

// Gives each test an empty save folder and an empty bundle folder under one temporary root, with
// the buffer, file and async state reset around it. Put and Get reach the disk directly, so the
// files a test prepares or inspects do not pass through the code it checks.
class BufferFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders. The remove_all after it clears what an earlier process with the same id may
        // have left.
        root_ = fs::temp_directory_path() / ("buffer_file_test_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "save");
        fs::create_directories(root_ / "bundle");
        LoadSave_Reset();
        // No data.win is created: the path is needed for its folder, where bundle files are then
        // looked up.
        LoadSave_SetDataFilePath((root_ / "bundle" / "data.win").c_str());
        LoadSave_SetSaveDirectory((root_ / "save").c_str());
        // With no buffers left, the first one a test creates gets id 0, which some tests rely on
        // when they ask for Buffer_Get(0).
        Buffer_FreeAll();
        BufferAsync_Reset();
        async_test::Install();
    }
    void TearDown() override {
        async_test::Uninstall();
        // Pending saves and loads count as users of their buffers, so they are dropped before the
        // buffers are freed.
        BufferAsync_Reset();
        Buffer_FreeAll();
        LoadSave_Reset();
        FileAccess_ClearAll();
        fs::remove_all(root_);
    }
    void Put(const fs::path& path, const std::string& bytes) {
        fs::create_directories(path.parent_path());
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before the test goes on to read it.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // A missing file also reads as "", so a test that expects an empty file has to check that it
    // exists as well.
    std::string Get(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    fs::path Save(const char* name) { return root_ / "save" / name; }
    fs::path Bundle(const char* name) { return root_ / "bundle" / name; }

    fs::path root_;
};

// Fills the buffer through WriteRaw, so the used size comes from the write itself. In a fixed
// buffer of 16 with ten bytes written, the used range ends at 10.
std::unique_ptr<IBuffer> Holding(uint32_t type, int32_t size, const std::string& bytes) {
    auto b = Buffer_Make(size, type, 1);
    b->WriteRaw(BUFFER_U8, bytes.data(), static_cast<int32_t>(bytes.size()));
    return b;
}

TEST_F(BufferFileTest, SaveWritesTheUsedRangeIntoTheSaveArea) {
    auto b = Holding(BUFFER_FIXED, 16, "0123456789");
    struct Case {
        int32_t offset, size;
        const char* bytes;
    } cases[] = {{0, -1, "0123456789"}, {3, 4, "3456"}, {20, -1, "9"}, {8, 100, "89"}};
    // Every row writes the same file, so a shorter save must replace the longer one before it.
    // Offset 20 moves back to the last used byte, 9, and size 100 from offset 8 is cut to the two
    // bytes left.
    for (const Case& c : cases) {
        ASSERT_TRUE(b->Save("out/b.bin", c.offset, c.size));
        EXPECT_EQ(Get(Save("out/b.bin")), c.bytes) << c.offset;
    }
    auto empty = Buffer_Make(8, BUFFER_FIXED, 1);
    ASSERT_TRUE(empty->Save("empty.bin", 0, -1));
    EXPECT_TRUE(fs::exists(Save("empty.bin")));
    EXPECT_EQ(fs::file_size(Save("empty.bin")), 0u);
    // A name that climbs out of the save area is refused, and the next check makes sure that no
    // file was left behind either.
    EXPECT_FALSE(b->Save("../outside.bin", 0, -1));
    EXPECT_FALSE(fs::exists(root_ / "outside.bin"));
}

TEST_F(BufferFileTest, LoadPlacesTheFileByBufferKind) {
    Put(Save("ten.bin"), "0123456789");
    struct Case {
        const char* name;
        uint32_t type;
        // A count of -1 takes the rest of the file from sourceOffset. Three bytes from offset 4
        // placed at 1 need a size of 4, so the grow buffer of 2 grows to exactly that.
        int32_t size, sourceOffset, count, destOffset;
        // A string with an explicit length, because the expected blocks contain zero bytes, which
        // would end a plain C string. The literals in the rows are split after \0 so that the
        // digits that follow are not read as part of the octal escape.
        std::string bytes;
        int32_t used;
    } cases[] = {
        {"fixed clips at its end", BUFFER_FIXED, 4, 0, -1, 2,
         std::string("\0\0"
                     "01",
                     4),
         4},
        {"grow takes exactly the file", BUFFER_GROW, 0, 0, -1, 0, "0123456789", 10},
        {"grow from an offset, partial", BUFFER_GROW, 2, 4, 3, 1,
         std::string("\0"
                     "456",
                     4),
         4},
        {"source offset clamped to the last byte", BUFFER_GROW, 0, 50, -1, 0, "9", 1},
        // 0 1 at offsets 2 3, then 2 3 4 5 over the whole block.
        {"wrap continues at its start", BUFFER_WRAP, 4, 0, 6, 2, "2345", 4},
        {"size 0 fixed takes nothing", BUFFER_FIXED, 0, 0, -1, 0, "", 0},
        {"destination past a fixed end", BUFFER_FIXED, 4, 0, -1, 4, std::string(4, '\0'), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = Buffer_Make(c.size, c.type, 1);
        // True in every row, even where no byte fits: the result says that the file was found and
        // read, and the used size tells whether anything was stored.
        EXPECT_TRUE(b->Load("ten.bin", c.sourceOffset, c.count, c.destOffset));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(b->data), static_cast<size_t>(b->size)), c.bytes);
        EXPECT_EQ(b->used, c.used);
    }
}

TEST_F(BufferFileTest, LoadLooksInTheSaveAreaThenTheBundleAndRefusesWebAddresses) {
    Put(Bundle("both.bin"), "bundle");
    Put(Bundle("only.bin"), "only");
    Put(Save("both.bin"), "saved");
    auto b = Buffer_MakeEmpty();
    ASSERT_TRUE(b->Load("both.bin", 0, -1, 0));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b->data), 5), "saved");
    ASSERT_TRUE(b->Load("only.bin", 0, -1, 0));
    // The buffer already held the five bytes of "saved", so just the four bytes that this load
    // wrote are compared.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b->data), 4), "only");
    EXPECT_FALSE(b->Load("missing.bin", 0, -1, 0));
    Put(Save("http:/x"), "x");  // even a file that could be spelled so is not opened
    EXPECT_FALSE(b->Load("http://x", 0, -1, 0));
    EXPECT_FALSE(b->Load("https://example.invalid/a.bin", 0, -1, 0));
}

TEST_F(BufferFileTest, BufferLoadBuiltinMakesAGrowBufferOrReportsTheMissingFile) {
    Put(Save("a.bin"), "abc");
    const double b = CallReal("buffer_load", {"a.bin"});
    ASSERT_GE(b, 0);
    IBuffer* loaded = Buffer_Get(static_cast<int32_t>(b));
    EXPECT_EQ(loaded->type, uint32_t{BUFFER_GROW});
    EXPECT_EQ(loaded->size, 3);
    EXPECT_EQ(loaded->used, 3);
    Console_BeginCapture();
    EXPECT_EQ(CallReal("buffer_load", {"nothing.bin"}), -1);
    EXPECT_EQ(Console_EndCapture(), "ERROR!!! :: Failed to open file: nothing.bin for buffer_load()\n");
    // Counts the buffer from the first load alone, so a load that fails leaves no buffer behind.
    EXPECT_EQ(Buffer_CountLive(nullptr, nullptr), 1);
}

// ---- Asynchronous saves and loads ------------------------------------------------------

TEST_F(BufferFileTest, ASingleAsyncSaveLandsInDefaultAndASingleLoadFindsIt) {
    const double source = CallReal("buffer_create", {8, BUFFER_GROW, 1});
    CallReal("buffer_write", {source, BUFFER_TEXT, "async!"});
    // Size -1 saves the 6 used bytes, since BUFFER_TEXT wrote no closing 0. The file and the event
    // are checked after Http_DispatchCompleted, which completes the request.
    const double id = CallReal("buffer_save_async", {source, "a.bin", 0, -1});
    EXPECT_GE(id, 0);
    Http_DispatchCompleted();
    // Outside a group the file goes into the folder "default", and the load below finds it there
    // by the same bare name.
    EXPECT_EQ(Get(Save("default/a.bin")), "async!");
    ASSERT_EQ(async_test::Fired().size(), 1u);
    EXPECT_EQ(async_test::Fired()[0].eventNumber, ASYNC_EVENT_SAVE_LOAD);
    EXPECT_EQ(async_test::Fired()[0].map.at("id"), std::to_string(static_cast<int>(id)));
    EXPECT_EQ(async_test::Fired()[0].map.at("status"), "1");
    EXPECT_EQ(async_test::Fired()[0].map.at("error"), "0");

    const double target = CallReal("buffer_create", {0, BUFFER_GROW, 1});
    // Here the 2 is the place in the buffer, not in the file: the six bytes land at offsets 2 to
    // 7, and the empty grow buffer becomes 8 bytes long with two zeros in front.
    const double loadId = CallReal("buffer_load_async", {target, "a.bin", 2, -1});
    EXPECT_EQ(loadId, id + 1);
    EXPECT_EQ(Buffer_Get(static_cast<int32_t>(target))->users, 1);
    // The buffer cannot be deleted while its load is pending.
    EXPECT_EQ(CallError("buffer_delete", {target}), "Cannot delete buffer, it's in use by 1 others");
    Http_DispatchCompleted();
    IBuffer* loaded = Buffer_Get(static_cast<int32_t>(target));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(loaded->data), 8), std::string("\0\0"
                                                                                 "async!",
                                                                                 8));
    // Once the load is delivered the buffer has no users, and the same delete that was refused
    // above goes through.
    EXPECT_EQ(loaded->users, 0);
    EXPECT_EQ(async_test::Fired().back().map.at("status"), "1");
    EXPECT_EQ(CallError("buffer_delete", {target}), "");
    EXPECT_EQ(async_test::LiveCount(), 0);
}

TEST_F(BufferFileTest, AGroupSavesIntoItsFolderAndAMissingLoadGivesStatusZero) {
    const double b = CallReal("buffer_create", {4, BUFFER_FIXED, 1});
    // Stored low byte first, the number is the text "abcd", so saving two bytes from offset 1
    // gives "bc".
    CallReal("buffer_write", {b, BUFFER_U32, 0x64636261});
    CallError("buffer_async_group_begin", {"slot1"});
    EXPECT_TRUE(BufferAsync_IsGroupOpen());
    // Inside a group a save returns -1 because it has no request of its own yet. The one id for
    // all of them comes from buffer_async_group_end.
    EXPECT_EQ(CallReal("buffer_save_async", {b, "x.bin", 1, 2}), -1);
    EXPECT_EQ(CallReal("buffer_save_async", {b, "y.bin", 0, -1}), -1);
    // The first entry decides whether the group saves or loads. The refused load does not close
    // the group or drop its two saves, which are both written below.
    EXPECT_EQ(CallError("buffer_load_async", {b, "x.bin", 0, -1}),
              "mixing async save and loads in the same group");
    const double id = CallReal("buffer_async_group_end");
    EXPECT_GE(id, 0);
    EXPECT_FALSE(BufferAsync_IsGroupOpen());
    Http_DispatchCompleted();
    EXPECT_EQ(Get(Save("slot1/x.bin")), "bc");
    EXPECT_EQ(Get(Save("slot1/y.bin")), "abcd");

    // A missing file raises no error at the call. It shows up as status 0 in the event, and the
    // buffer loses its user just as after a successful load.
    CallReal("buffer_load_async", {b, "nowhere.bin", 0, -1});
    Http_DispatchCompleted();
    EXPECT_EQ(async_test::Fired().back().map.at("status"), "0");
    EXPECT_EQ(Buffer_Get(static_cast<int32_t>(b))->users, 0);
}

TEST_F(BufferFileTest, GroupRulesAndRefusals) {
    EXPECT_EQ(CallError("buffer_async_group_end"), "no matching buffer_group_begin");
    EXPECT_EQ(CallError("buffer_async_group_begin", {"a b"}),
              "Group name should not contain whitespace or slash characters.");
    EXPECT_EQ(CallError("buffer_async_group_begin", {"a/b"}),
              "Group name should not contain whitespace or slash characters.");
    // A begin that is refused for its name leaves no group open, so the valid begin after it
    // works.
    EXPECT_FALSE(BufferAsync_IsGroupOpen());
    CallError("buffer_async_group_begin", {"g"});
    EXPECT_EQ(CallError("buffer_async_group_begin", {"h"}), "only one buffer group at a time");
    EXPECT_EQ(CallError("buffer_async_group_end"), "no content in group to save");
    // Ending an empty group raises an error but keeps it open, as does the refused second begin,
    // so a script can still add files to it.
    EXPECT_TRUE(BufferAsync_IsGroupOpen());
}

TEST_F(BufferFileTest, LoadsMixingTheBundleAndTheSaveAreaAreRefusedAndGiveTheirBuffersBack) {
    Put(Bundle("in_bundle.bin"), "b");
    const double b = CallReal("buffer_create", {4, BUFFER_GROW, 1});
    CallError("buffer_async_group_begin", {"g"});
    CallReal("buffer_load_async", {b, "saved.bin", 0, -1});
    CallReal("buffer_load_async", {b, "in_bundle.bin", 0, -1});
    // One buffer queued twice counts two users, one for each pending load.
    EXPECT_EQ(Buffer_Get(0)->users, 2);
    Console_BeginCapture();
    // The mix is found at the end of the group, not when each load is added. saved.bin exists
    // nowhere and counts as save data, so 1 of the 2 files is from the bundle.
    EXPECT_EQ(CallError("buffer_async_group_end"),
              "Do not mix buffer loads from bundle and savedata in one group.");
    const std::string console = Console_EndCapture();
    EXPECT_NE(console.find("LOAD: checking file in_bundle.bin\n"), std::string::npos) << console;
    EXPECT_NE(console.find("LOAD: numFiles 2, numBundleFiles 1\n"), std::string::npos) << console;
    // The refusal takes back both users and starts no request, yet the group stays open.
    EXPECT_EQ(Buffer_Get(0)->users, 0);
    EXPECT_TRUE(BufferAsync_IsGroupOpen());
    EXPECT_EQ(HttpRequest_Count(), 0);
}

TEST_F(BufferFileTest, ALoadNeverReachesALaterBufferOfAFreedSlot) {
    Put(Save("default/p.bin"), "payload");
    const double first = CallReal("buffer_create", {16, BUFFER_FIXED, 1});
    CallReal("buffer_load_async", {first, "p.bin", 0, -1});
    Buffer_Free(static_cast<int32_t>(first));  // engine free: no users check
    const double second = CallReal("buffer_create", {16, BUFFER_FIXED, 1});
    // The test depends on the freed slot being used again: both buffers now have the same id, so
    // the pending load cannot tell them apart by id alone.
    ASSERT_EQ(second, first);
    Console_BeginCapture();
    Http_DispatchCompleted();
    const std::string console = Console_EndCapture();
    // The payload must not reach the new buffer, and its users must stay at 0 rather than drop to
    // -1 when the old load gives its user back. That release is reported on the console instead.
    EXPECT_EQ(Buffer_Get(static_cast<int32_t>(second))->used, 0);
    EXPECT_EQ(Buffer_Get(static_cast<int32_t>(second))->users, 0);
    EXPECT_NE(console.find("Attempting to dec buffer ref count on buffer that doesn't exist index: 0\n"),
              std::string::npos)
        << console;
}

TEST_F(BufferFileTest, GroupOptions) {
    struct Case {
        const char* option;
        buffer_test::Arg value;
        // A result of 0 does not mean that the option was ignored: saveslotsize returns 0 here and
        // its value reads back as 4096 below.
        double result;
    } cases[] = {{"subtitle", "Saving", 1}, {"ps5_titleid", "", 1}, {"showdialog", 1, 1},
                 {"saveslotsize", 4096, 0}, {"accountindex", 3, 0}, {"whatever", 1, 0}};
    Console_BeginCapture();
    for (const Case& c : cases)
        EXPECT_EQ(CallReal("buffer_async_group_option", {c.option, c.value}), c.result);
    // Of the six options just the unknown name prints a line.
    EXPECT_EQ(Console_EndCapture(), "unknown option whatever passed to F_BUFFER_Async_Group_Option\n");
    EXPECT_EQ(BufferAsync_GetIntOption("saveslotsize"), 4096);
    // "temprloc" admits a folder outside the save area for later saves.
    const std::string outside = (root_ / "elsewhere").string();
    // The same save is tried before and after the option is set, so its success below is due to
    // "temprloc" and not to the path.
    EXPECT_FALSE(Holding(BUFFER_FIXED, 2, "ok")->Save((outside + "/f.bin").c_str(), 0, -1));
    EXPECT_EQ(CallReal("buffer_async_group_option", {"temprloc", outside.c_str()}), 0);
    EXPECT_TRUE(Holding(BUFFER_FIXED, 2, "ok")->Save((outside + "/f.bin").c_str(), 0, -1));
    // accountindex is reset by a successful group end.
    const double b = CallReal("buffer_create", {1, BUFFER_FIXED, 1});
    CallError("buffer_async_group_begin", {"g"});
    CallReal("buffer_save_async", {b, "z.bin", 0, -1});
    CallReal("buffer_async_group_end");
    // The table above set it to 3, so -1 shows that ending the group put the default back.
    EXPECT_EQ(BufferAsync_GetIntOption("accountindex"), -1);
}

}  // namespace

}  // namespace buffer_file_test
