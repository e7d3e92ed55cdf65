// The runner's own modules open from its executable's folder, and nothing else does: the zip,
// JPEG, bzip2, GIF and Ogg decoder modules open there and are the ones the runner's code
// reads through; names that leave the folder, name a full path or name no file open nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/library.h"
#include "image/bzip2_module.h"
#include "image/gif_module.h"
#include "image/jpeg_module.h"
#include "io/zip_module.h"
#include "sound/tremor_module.h"

namespace library_beside_runner_test {

namespace {

TEST(LibraryBesideRunnerTest, OpensTheRunnersModulesAndNothingOutsideItsFolder) {
    HostLibrary zip = Host_LibraryOpenBesideRunner(kZipModuleName);
    ASSERT_NE(zip, nullptr) << kZipModuleName << " is built beside the test executable";
    const auto entry =
        reinterpret_cast<RunnerZipModule_TableFn>(Host_LibrarySymbol(zip, "RunnerZipModule_Table"));
    ASSERT_NE(entry, nullptr);
    const RunnerZipModuleTable* table = entry();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(ZipModule_Table(), table);  // the unzip code reads through this very module
    // A stream that holds no archive opens none (and the module closes it).
    FILE* notAnArchive = std::tmpfile();
    ASSERT_NE(notAnArchive, nullptr);
    std::fputs("no zip here", notAnArchive);
    std::rewind(notAnArchive);
    EXPECT_EQ(table->open(notAnArchive), nullptr);
    Host_LibraryClose(zip);

    for (const std::string name :
         {"", "../librunner_zip.so", "/usr/lib/x86_64-linux-gnu/libc.so.6", "librunner_none.so"})
        EXPECT_EQ(Host_LibraryOpenBesideRunner(name.c_str()), nullptr) << name;
    EXPECT_EQ(Host_LibraryOpenBesideRunner(nullptr), nullptr);
}

// The decoders' modules: each exports its table, every entry filled, and the runner's accessor
// gives that very table (the module is opened once and stays).
TEST(LibraryBesideRunnerTest, DecoderModulesGiveTheTablesTheRunnerUses) {
    struct Case {
        const char* file;
        const char* symbol;
        const void* (*runnerTable)();
        size_t entries;
    };
    const Case cases[] = {
        {kJpegModuleName, "RunnerJpegModule_Table", [] { return static_cast<const void*>(JpegModule_Table()); },
         sizeof(RunnerJpegModuleTable) / sizeof(void*)},
        {kBzip2ModuleName, "RunnerBzip2Module_Table", [] { return static_cast<const void*>(Bzip2Module_Table()); },
         sizeof(RunnerBzip2ModuleTable) / sizeof(void*)},
        {kGifModuleName, "RunnerGifModule_Table", [] { return static_cast<const void*>(GifModule_Table()); },
         sizeof(RunnerGifModuleTable) / sizeof(void*)},
        {kTremorModuleName, "RunnerTremorModule_Table",
         [] { return static_cast<const void*>(TremorModule_Table()); },
         sizeof(RunnerTremorModuleTable) / sizeof(void*)},
    };
    for (const Case& c : cases) {
        HostLibrary module = Host_LibraryOpenBesideRunner(c.file);
        ASSERT_NE(module, nullptr) << c.file << " is built beside the test executable";
        using TableFn = const void* (*)();
        const auto entry = reinterpret_cast<TableFn>(Host_LibrarySymbol(module, c.symbol));
        ASSERT_NE(entry, nullptr) << c.file;
        const void* table = entry();
        ASSERT_NE(table, nullptr) << c.file;
        const auto* slots = static_cast<void* const*>(table);
        for (size_t i = 0; i < c.entries; ++i) EXPECT_NE(slots[i], nullptr) << c.file << " entry " << i;
        EXPECT_EQ(c.runnerTable(), table) << c.file;
        Host_LibraryClose(module);
    }
}

}  // namespace

}  // namespace library_beside_runner_test
