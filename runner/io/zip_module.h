// The zip module (librunner_zip.so): libzip's reading of archives, and with libzip the
// libraries it pulls in (OpenSSL's libcrypto among them, for encrypted entries), which cost
// every start-up milliseconds of loading. The runner opens the module beside its executable
// the first time an archive is opened, so a game that never unzips neither loads nor maps
// them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The module's file name, looked for in the runner executable's folder.
constexpr const char* kZipModuleName = "librunner_zip.so";

// An open archive and an open entry of one (the module's own objects).
struct ZipModuleArchive;
struct ZipModuleEntry;

// The module's entry points: the calls of libzip that reading an archive by index takes.
struct RunnerZipModuleTable {
    // The archive read from stream, which it owns from then on (and closes when it cannot be
    // opened); null when it is no archive.
    ZipModuleArchive* (*open)(FILE* stream);
    // How many entries the archive has.
    int64_t (*entryCount)(ZipModuleArchive* archive);
    // The name and uncompressed size of entry index; false when its header gives either not.
    bool (*stat)(ZipModuleArchive* archive, uint64_t index, std::string* name, uint64_t* size);
    // Entry index opened for reading; null when it cannot be.
    ZipModuleEntry* (*openEntry)(ZipModuleArchive* archive, uint64_t index);
    // Up to length bytes of the entry: 0 at its end, below 0 on an error (a failed check sum
    // among them).
    int64_t (*read)(ZipModuleEntry* entry, void* data, uint64_t length);
    void (*closeEntry)(ZipModuleEntry* entry);
    // Closes a read-only archive (and its stream).
    void (*close)(ZipModuleArchive* archive);
};

extern "C" {
// What the module exports: its table, which lives as long as the module.
using RunnerZipModule_TableFn = const RunnerZipModuleTable* (*)();
}

// The module's table, the module opened by the first call (once, whichever thread asks
// first); null when it cannot be loaded.
const RunnerZipModuleTable* ZipModule_Table();
