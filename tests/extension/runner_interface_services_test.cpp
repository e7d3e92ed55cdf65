// The runner interface entries that forward to the runner's services: async event posts,
// ds_map and ds_list, buffers, and the save area with its allow lists. Each is driven
// through the table as a library would call it and checked on the service's own state.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "buffer/buffer_table.h"
#include "code/value.h"
#include "extension/runner_interface.h"
#include "networking/async_event.h"
#include "platform/mutex.h"
#include "support/ds_async_service.h"
#include "support/ds_common.h"
#include "support/ds_list.h"
#include "support/ds_map.h"
#include "support/ds_registry.h"
#include "support/file_access.h"
#include "support/load_save.h"

namespace runner_interface_services_test {

namespace {

// What the last dispatched event carried: its number, async_load and the map's "status".
struct SeenEvent {
    int32_t eventNumber = -1;
    int32_t asyncLoad = -1;
    // Stays -1 when the event has no live map or the map has no "status" key.
    double status = -1;
};
// Filled by RecordEvent in firing order, so an index here is the position of an event in the
// dispatch.
std::vector<SeenEvent> g_seen;

// Stands in for the game's event code. The map's content must be read here, during the event,
// because the map is destroyed once the event is over; a test that looked it up after the dispatch
// would find nothing.
void RecordEvent(int32_t eventNumber) {
    SeenEvent seen{eventNumber, AsyncEvent_GetAsyncLoad(), -1};
    if (CDS_Map* map = DsMap_Find(seen.asyncLoad)) {
        LocalValue key;
        Value_InitString(&key.value, "status");
        if (const CDS_MapEntry* entry = map->FindValue(&key.value)) seen.status = entry->value.real;
    }
    g_seen.push_back(seen);
}

class RunnerInterfaceServicesTest : public ::testing::Test {
protected:
    // The map service goes in before any post, as posted events carry a ds_map that the async
    // layer has to expose and later destroy. TearDown takes it out again.
    void SetUp() override {
        RunnerInterface_Fill(&table_);
        DsMap_InstallAsyncService();
        AsyncEvent_SetPerformAll(RecordEvent);
        g_seen.clear();
    }
    // Maps, lists, buffers and allow lists belong to the process, not to the fixture. Anything
    // left behind would reach the next case and upset its checks, such as the exact entry counts
    // of the allow lists.
    void TearDown() override {
        HttpRequest_ForgetAll();
        AsyncEvent_SetPerformAll(nullptr);
        AsyncEvent_SetMapService(nullptr);
        Buffer_FreeAll();
        DsTables_ResetForTest();
        FileAccess_ClearAll();
        LoadSave_Reset();
        std::error_code ignored;
        // The folder exists only if the case called Dir(). A failed removal is ignored so that it
        // cannot fail a case that passed.
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }

    // A fresh folder for the case, removed afterwards.
    std::filesystem::path Dir() {
        // Created on first use and the same for the rest of the case, so repeated calls can build
        // sibling paths. The random seed and the case's name keep folders of different cases
        // apart.
        if (dir_.empty()) {
            dir_ = std::filesystem::temp_directory_path() /
                   ("runner_interface_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                    "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
            std::filesystem::create_directories(dir_);
        }
        return dir_;
    }

    // Null when either the map or the key is missing. The pointer leads into the map's own entry,
    // so it must not be used after the map is cleared or destroyed.
    static CDS_MapEntry* Entry(int32_t map, const char* key) {
        CDS_Map* target = DsMap_Find(map);
        if (target == nullptr) return nullptr;
        LocalValue keyValue;
        Value_InitString(&keyValue.value, key);
        return target->FindValue(&keyValue.value);
    }

    QBRunnerInterface table_{};
    std::filesystem::path dir_;
};

// ---- Async events ---------------------------------------------------------------------------

TEST_F(RunnerInterfaceServicesTest, AsyncPostsFireWithTheirMapAndTheBufferGoesAfterTheEvent) {
    // The buffer named kept is the control: it is never posted, so its survival shows that the
    // dispatch freed the posted buffer alone.
    const int32_t kept = table_.bufferCreate(8, BUFFER_GROW, 1);
    const int32_t posted = table_.bufferCreate(8, BUFFER_GROW, 1);
    ASSERT_GE(kept, 0);
    ASSERT_NE(kept, posted);
    // The count is followed by a key, a number and a text for each entry. A null text selects the
    // number, and the cast makes sure a character pointer is what the variable argument list
    // holds.
    const int32_t first = table_.dsMapCreate(1, "status", 1.0, static_cast<const char*>(nullptr));
    const int32_t second = table_.dsMapCreate(1, "status", 2.0, static_cast<const char*>(nullptr));
    ASSERT_GE(first, 0);

    // The library's order is (map, kind, buffer).
    table_.asyncPostWithBuffer(first, ASYNC_EVENT_NETWORKING, posted);
    table_.asyncPost(second, ASYNC_EVENT_HTTP);
    // One dispatch delivers both posts, in the order they were made, which is why g_seen[0]
    // belongs to the first map.
    Http_DispatchCompleted();

    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].eventNumber, ASYNC_EVENT_NETWORKING);
    EXPECT_EQ(g_seen[0].asyncLoad, first);
    EXPECT_EQ(g_seen[0].status, 1.0);
    EXPECT_EQ(g_seen[1].eventNumber, ASYNC_EVENT_HTTP);
    EXPECT_EQ(g_seen[1].status, 2.0);
    EXPECT_EQ(DsMap_Find(first), nullptr);  // maps are destroyed after their events
    EXPECT_EQ(DsMap_Find(second), nullptr);
    EXPECT_EQ(Buffer_Get(posted), nullptr);  // the posted buffer went with its event
    EXPECT_NE(Buffer_Get(kept), nullptr);
}

// ---- ds_map and ds_list ---------------------------------------------------------------------

TEST_F(RunnerInterfaceServicesTest, MapEntriesAddUnderStringKeysAndRefuseWhatTheyCannotAdd) {
    // For "b" the text is not null, so it becomes the value and the 0.0 before it is ignored.
    const int32_t map = table_.dsMapCreate(2, "a", 1.5, static_cast<const char*>(nullptr), "b", 0.0, "text");
    ASSERT_GE(map, 0);
    EXPECT_EQ(Entry(map, "a")->value.real, 1.5);
    EXPECT_STREQ(Entry(map, "b")->value.str->text, "text");

    table_.dsMapAddReal(map, "real", 2.5);
    table_.dsMapAddString(map, "string", "hello");
    table_.dsMapAddBool(map, "flag", true);
    // A value above 32 bits: cut to its low half, 1 << 40 would read back as 0.
    EXPECT_TRUE(table_.dsMapAddInt64(map, "big", int64_t{1} << 40));
    LocalValue value;
    Value_SetString(&value.value, "copied");
    table_.dsMapAddValue(map, "value", &value.value);

    EXPECT_EQ(Entry(map, "real")->value.real, 2.5);
    EXPECT_STREQ(Entry(map, "string")->value.str->text, "hello");
    EXPECT_EQ(Value_Kind(&Entry(map, "flag")->value), VALUE_BOOL);
    EXPECT_EQ(Entry(map, "big")->value.i64, int64_t{1} << 40);
    EXPECT_STREQ(Entry(map, "value")->value.str->text, "copied");
    // Two entries from the creation and five added since: real, string, flag, big and value.
    EXPECT_EQ(DsMap_Find(map)->GetCount(), 7);

    // A present key keeps its value; a missing map or key adds nothing anywhere.
    EXPECT_FALSE(table_.dsMapAddInt64(map, "big", 3));
    EXPECT_EQ(Entry(map, "big")->value.i64, int64_t{1} << 40);
    // Only one map was made here, so an index 7 higher names no live map.
    EXPECT_FALSE(table_.dsMapAddInt64(map + 7, "x", 3));
    EXPECT_FALSE(table_.dsMapAddInt64(map, nullptr, 3));
    EXPECT_FALSE(table_.dsMapAddInt64(-1, "x", 3));
    // The null key comes with a good value and the null value with a good key, so each refusal is
    // tested by itself.
    table_.dsMapAddValue(map, nullptr, &value.value);
    table_.dsMapAddValue(map, "none", nullptr);
    table_.dsMapAddReal(map + 7, "x", 1);
    table_.dsMapClear(map + 7);
    table_.dsMapDestroy(-5);
    EXPECT_EQ(DsMap_Find(map)->GetCount(), 7);

    // Clearing removes the entries but keeps the index live; only destroying the map makes the
    // lookup fail.
    table_.dsMapClear(map);
    ASSERT_NE(DsMap_Find(map), nullptr);
    EXPECT_EQ(DsMap_Find(map)->GetCount(), 0);
    table_.dsMapDestroy(map);
    EXPECT_EQ(DsMap_Find(map), nullptr);
}

TEST_F(RunnerInterfaceServicesTest, NestedStructuresAreMarkedAndGoWithTheirHolder) {
    const int32_t outer = table_.dsMapCreate(0);
    const int32_t list = table_.dsListCreate();
    const int32_t inner = table_.dsMapCreate(0);
    ASSERT_GE(list, 0);
    // Builds a chain: outer holds list, and list holds inner. From here on the holder is
    // responsible for what it holds, so destroying outer is enough to release all three.
    table_.dsMapAddList(outer, "items", list);
    table_.dsListAddMap(list, inner);
    table_.dsListAddInt64(list, int64_t{-1} << 40);

    ASSERT_NE(Entry(outer, "items"), nullptr);
    // The entry is an ordinary number, the nested structure's index, with a mark added to its
    // kind. The mark tells a structure from a plain number when the holder is destroyed.
    EXPECT_EQ(Entry(outer, "items")->value.kind, VALUE_NUMBER | DS_MARK_LIST);
    EXPECT_EQ(Entry(outer, "items")->value.real, list);
    CDS_List* nested = DsList_Find(list);
    ASSERT_EQ(nested->GetCount(), 2);
    EXPECT_EQ(nested->GetValue(0)->kind, VALUE_NUMBER | DS_MARK_MAP);
    EXPECT_EQ(nested->GetValue(0)->real, inner);
    // A negative value beyond 32 bits, so both the width and the sign have to survive the call.
    EXPECT_EQ(nested->GetValue(1)->i64, int64_t{-1} << 40);

    // Marks naming no live structure are refused: they would destroy whatever structure
    // takes that index later.
    table_.dsMapAddList(outer, "ghost", list + 50);
    table_.dsListAddMap(list, inner + 50);
    table_.dsListAddMap(list + 50, inner);
    table_.dsListAddInt64(list + 50, 1);
    EXPECT_EQ(Entry(outer, "ghost"), nullptr);
    // Still the map and the integer from above: the unknown map was refused, and the last two
    // calls named a list that does not exist.
    EXPECT_EQ(nested->GetCount(), 2);

    // Destroying the outer map takes the list and, through it, the inner map.
    table_.dsMapDestroy(outer);
    EXPECT_EQ(DsMap_Find(outer), nullptr);
    EXPECT_EQ(DsList_Find(list), nullptr);
    EXPECT_EQ(DsMap_Find(inner), nullptr);

    const int32_t plain = table_.dsListCreate();
    table_.dsListAddInt64(plain, 4);
    // As with maps, clearing a list empties it and leaves its index valid.
    table_.dsListClear(plain);
    ASSERT_NE(DsList_Find(plain), nullptr);
    EXPECT_EQ(DsList_Find(plain)->GetCount(), 0);
}

// Four threads add 200 entries each to the same map and list, so both must end with 800. An entry
// lost to an unguarded update would lower a count.
TEST_F(RunnerInterfaceServicesTest, MapEntriesFromManyLibraryThreadsLoseNothing) {
    const int32_t map = table_.dsMapCreate(0);
    const int32_t list = table_.dsListCreate();
    constexpr int kThreads = 4;
    constexpr int kEach = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, map, list, t] {
            for (int i = 0; i < kEach; ++i) {
                // The thread number makes keys unique across threads, such as "2:17" for entry 17
                // of thread 2. Shared keys would merge in the map and make its count fall short of
                // 800.
                const std::string key = std::to_string(t) + ":" + std::to_string(i);
                table_.dsMapAddReal(map, key.c_str(), i);
                table_.dsListAddInt64(list, i);
            }
        });
    }
    // All threads have to finish before the counts are read.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(DsMap_Find(map)->GetCount(), kThreads * kEach);
    EXPECT_EQ(DsList_Find(list)->GetCount(), kThreads * kEach);
}

// ---- Buffers --------------------------------------------------------------------------------

TEST_F(RunnerInterfaceServicesTest, BufferCopiesOutAndIn) {
    // Starts with values a successful call would not leave, so the null and 0 expected from the
    // empty buffer below must have been written by the call.
    void* block = reinterpret_cast<void*>(1);
    int32_t size = -1;
    EXPECT_FALSE(table_.bufferCopyOut(3, &block, &size));  // no such buffer
    // The arguments are buffer, offset, data, length, wrapping and growth. The result is the
    // position after the last byte written, or -1 for a refused call.
    EXPECT_EQ(table_.bufferCopyIn(3, 0, "abc", 3, 0, 1), -1);

    const int32_t grow = table_.bufferCreate(0, BUFFER_GROW, 1);
    ASSERT_GE(grow, 0);
    EXPECT_TRUE(table_.bufferCopyOut(grow, &block, &size));  // empty: null and 0
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(size, 0);

    // Five bytes written at offset 2 end at 7. The buffer grows from 0 to 7 bytes, and the text is
    // found 2 bytes into the copy.
    EXPECT_EQ(table_.bufferCopyIn(grow, 2, "hello", 5, 0, 1), 7);
    ASSERT_TRUE(table_.bufferCopyOut(grow, &block, &size));
    ASSERT_EQ(size, 7);
    EXPECT_EQ(std::memcmp(static_cast<char*>(block) + 2, "hello", 5), 0);
    // The block is a copy that now belongs to the caller, who has to release it through the
    // table's own free entry.
    table_.codeFree(block);

    // The fifth argument chooses wrapping, the sixth growth.
    const int32_t small = table_.bufferCreate(2, BUFFER_GROW, 1);
    // Wrapping is asked for, but this buffer is not of the wrapping type, so the text stops at the
    // end: "ab" fits in 2 bytes and the rest is dropped.
    EXPECT_EQ(table_.bufferCopyIn(small, 0, "abcd", 4, 1, 0), 2);  // no growth: clipped
    EXPECT_EQ(Buffer_Get(small)->size, 2);
    EXPECT_EQ(table_.bufferCopyIn(small, 0, "abcd", 4, 0, 1), 4);
    EXPECT_EQ(Buffer_Get(small)->size, 4);
    const int32_t wrap = table_.bufferCreate(4, BUFFER_WRAP, 1);
    // From offset 2, "wx" fills bytes 2 and 3, then "yz" continues at bytes 0 and 1. The memory
    // reads "yzwx" and the next position is 2.
    EXPECT_EQ(table_.bufferCopyIn(wrap, 2, "wxyz", 4, 1, 0), 2);  // wrapped to the start
    EXPECT_EQ(std::memcmp(Buffer_Get(wrap)->data, "yzwx", 4), 0);

    // Nothing to copy from is refused before the buffer is touched.
    EXPECT_EQ(table_.bufferCopyIn(grow, 0, nullptr, 4, 0, 1), -1);
    EXPECT_EQ(table_.bufferCopyIn(grow, 0, "abc", -1, 0, 1), -1);
    EXPECT_FALSE(table_.bufferCopyOut(grow, nullptr, &size));

    IBuffer* buffer = Buffer_Get(grow);
    EXPECT_EQ(table_.bufferGet(grow), buffer);
    EXPECT_EQ(table_.bufferGet(-1), nullptr);
    // Moves the position away from 0, which is also the answer for a null buffer, so that the two
    // results can be told apart.
    buffer->Seek(0, 3);
    EXPECT_EQ(table_.bufferPosition(table_.bufferGet(grow)), 3);
    EXPECT_EQ(table_.bufferData(table_.bufferGet(grow)), buffer->data);
    EXPECT_EQ(table_.bufferPosition(nullptr), 0);
    EXPECT_EQ(table_.bufferData(nullptr), nullptr);
}

TEST_F(RunnerInterfaceServicesTest, BufferCopyFromALibraryThreadWaitsForTheFrameLock) {
    const int32_t buffer = table_.bufferCreate(4, BUFFER_FIXED, 1);
    ASSERT_NE(Buffer_FrameMutex(), nullptr);
    // Atomic because the library thread sets it while this thread reads it.
    std::atomic<bool> copied{false};
    Mutex_Lock(Buffer_FrameMutex());  // the main thread inside a frame
    std::thread library([&] {
        table_.bufferCopyIn(buffer, 0, "abcd", 4, 0, 0);
        copied = true;
    });
    // Leaves the other thread time to reach the lock. If it starts late the flag is still false,
    // so a slow machine cannot fail the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(copied.load());
    EXPECT_EQ(Buffer_Get(buffer)->used, 0);
    // Must come before the join: the library thread needs this lock to finish, and joining while
    // holding it would wait forever.
    Mutex_Unlock(Buffer_FrameMutex());
    library.join();
    EXPECT_TRUE(copied.load());
    EXPECT_EQ(std::memcmp(Buffer_Get(buffer)->data, "abcd", 4), 0);
}

// ---- Save area and sandbox ------------------------------------------------------------------

TEST_F(RunnerInterfaceServicesTest, BundleAndSaveAreaLookups) {
    const std::filesystem::path bundle = Dir() / "game";
    const std::filesystem::path save = Dir() / "save";
    std::filesystem::create_directories(bundle);
    std::filesystem::create_directories(save);
    // Each file exists in one area only, so a lookup that searched the wrong folder gives the
    // wrong answer.
    std::ofstream(bundle / "asset.txt") << "a";
    std::ofstream(save / "slot.txt") << "s";
    // The bundle folder is taken from the data file's path; data.win itself is never created.
    LoadSave_SetDataFilePath((bundle / "data.win").c_str());
    LoadSave_SetSaveDirectory(save.c_str());

    EXPECT_TRUE(table_.bundleFileExists("asset.txt"));
    EXPECT_FALSE(table_.bundleFileExists("slot.txt"));
    EXPECT_TRUE(table_.saveFileExists("slot.txt"));
    EXPECT_FALSE(table_.saveFileExists("asset.txt"));
    // The directory was set without a final slash and comes back with one, ready for a name to be
    // appended.
    EXPECT_EQ(std::string(table_.saveDirectory()), save.string() + "/");

    char out[512];
    ASSERT_TRUE(table_.bundlePath(out, sizeof out, "asset.txt"));
    EXPECT_EQ(std::string(out), (bundle / "asset.txt").string());
    ASSERT_TRUE(table_.savePath(out, sizeof out, "slot.txt"));
    EXPECT_EQ(std::string(out), (save / "slot.txt").string());

    // Refused names and outputs too small give false with nothing to use, never a path.
    std::memset(out, '#', sizeof out);
    // The name climbs out of the save folder and is refused. The '#' fill shows that the call
    // itself wrote the empty string.
    EXPECT_FALSE(table_.savePath(out, sizeof out, "../../escape.txt"));
    EXPECT_EQ(out[0], '\0');
    EXPECT_FALSE(table_.bundlePath(out, 4, "asset.txt"));
    EXPECT_EQ(out[0], '\0');
    // With a size of zero or less there is no room even for a terminator.
    EXPECT_FALSE(table_.savePath(out, 0, "slot.txt"));
    EXPECT_FALSE(table_.savePath(out, -5, "slot.txt"));
    EXPECT_FALSE(table_.savePath(nullptr, 64, "slot.txt"));
    EXPECT_FALSE(table_.bundlePath(out, sizeof out, nullptr));
    EXPECT_FALSE(table_.saveFileExists(nullptr));
}

// Entries in a list (prefix entries and exact ones alike).
int CountEntries(const PathList& list) {
    // Walks the list through borrowed pointers; the entries stay owned by the list.
    int n = 0;
    for (const PathListEntry* entry = list.head.get(); entry != nullptr; entry = entry->next.get()) ++n;
    return n;
}

TEST_F(RunnerInterfaceServicesTest, AllowEntriesWidenTheRightListOnce) {
    const std::filesystem::path save = Dir() / "save";
    std::filesystem::create_directories(save);
    LoadSave_SetDataFilePath((Dir() / "game" / "data.win").c_str());
    LoadSave_SetSaveDirectory(save.c_str());
    // Neither this folder nor the file in it is created, so the answers below depend on the paths
    // and the allow lists, not on what is on disk.
    const std::string outside = (Dir() / "picked").string();
    const std::string file = outside + "/notes.txt";
    char out[512];

    // Reading: the bundle list.
    EXPECT_FALSE(table_.readAllowed(file.c_str()));
    EXPECT_FALSE(table_.bundlePath(out, sizeof out, file.c_str()));
    // True means that the path is allowed now, not that an entry was added: three calls succeed
    // here and the list holds one entry.
    EXPECT_TRUE(table_.allowReadFolder(outside.c_str()));
    EXPECT_TRUE(table_.allowReadFolder(outside.c_str()));  // covered already: not added again
    EXPECT_TRUE(table_.allowReadFile(file.c_str()));       // covered by the folder
    EXPECT_EQ(CountEntries(FileAccess_BundleAllowList()), 1);
    EXPECT_TRUE(table_.readAllowed(file.c_str()));
    EXPECT_TRUE(table_.bundlePath(out, sizeof out, file.c_str()));
    EXPECT_EQ(std::string(out), file);
    EXPECT_FALSE(table_.writeAllowed(file.c_str()));  // the save list is another list
    EXPECT_FALSE(table_.savePath(out, sizeof out, file.c_str()));

    // Writing: the save list; an exact file admits that file only.
    EXPECT_TRUE(table_.allowWriteFile(file.c_str()));
    EXPECT_TRUE(table_.allowWriteFile(file.c_str()));
    EXPECT_EQ(CountEntries(FileAccess_SaveAllowList()), 1);
    EXPECT_TRUE(table_.writeAllowed(file.c_str()));
    EXPECT_TRUE(table_.savePath(out, sizeof out, file.c_str()));
    EXPECT_FALSE(table_.writeAllowed((outside + "/other.txt").c_str()));
    // The exact entry for the file does not cover its folder, so this adds a second one. In the
    // other order, as in the reading half, the folder would have covered the file and the count
    // would stay at 1.
    EXPECT_TRUE(table_.allowWriteFolder(outside.c_str()));
    EXPECT_TRUE(table_.writeAllowed((outside + "/other.txt").c_str()));
    EXPECT_EQ(CountEntries(FileAccess_SaveAllowList()), 2);

    // Entry 83 adds without testing; null and empty paths add nothing and answer false.
    table_.allowReadPath(outside.c_str(), true);
    // The folder was covered already, yet the count goes from 1 to 2, because this entry skips the
    // test that allowReadFolder makes.
    EXPECT_EQ(CountEntries(FileAccess_BundleAllowList()), 2);
    EXPECT_FALSE(table_.allowReadFolder(nullptr));
    EXPECT_FALSE(table_.allowWriteFile(""));
    EXPECT_FALSE(table_.readAllowed(nullptr));
    EXPECT_FALSE(table_.writeAllowed(nullptr));
    table_.allowReadPath(nullptr, false);
    // Unchanged by the null path, even through the entry that adds without testing.
    EXPECT_EQ(CountEntries(FileAccess_BundleAllowList()), 2);
}

}  // namespace

}  // namespace runner_interface_services_test
