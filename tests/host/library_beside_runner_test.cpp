// The runner's own modules open from its executable's folder, and nothing else does: the zip
// module opens there and is the one the unzip code uses; names that leave the folder, name
// a full path or name no file open nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/library.h"
#include "io/zip_module.h"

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

}  // namespace

}  // namespace library_beside_runner_test
