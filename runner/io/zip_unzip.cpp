#include "io/zip_unzip.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "code/console.h"
#include "host/filesystem.h"
#include "io/zip_module.h"
#include "support/load_save.h"

namespace {
// Closes a read-only archive when it goes out of scope.
struct ArchiveCloser {
    const RunnerZipModuleTable* zip;
    void operator()(ZipModuleArchive* archive) const { zip->close(archive); }
};
using Archive = std::unique_ptr<ZipModuleArchive, ArchiveCloser>;

// Closes an entry when it goes out of scope.
struct EntryCloser {
    const RunnerZipModuleTable* zip;
    void operator()(ZipModuleEntry* entry) const { zip->closeEntry(entry); }
};
using Entry = std::unique_ptr<ZipModuleEntry, EntryCloser>;
}  // namespace

bool ZipFile_IsSafeEntryName(const char* name) {
    if (name == nullptr || name[0] == '\0' || name[0] == '/') return false;
    if (std::strchr(name, '\\') != nullptr || std::strchr(name, ':') != nullptr) return false;
    const std::string text = name;
    size_t start = 0;
    while (true) {
        const size_t end = text.find('/', start);
        const std::string part =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

// Opens the archive from its resolved path; null when it cannot be opened or read, or the
// zip module cannot be loaded.
static Archive OpenArchive(const RunnerZipModuleTable* zip, const char* archivePath) {
    FILE* stream = LoadSave_OpenFile(archivePath, "rb");
    if (stream == nullptr) return Archive(nullptr, {zip});
    if (zip == nullptr) {
        std::fclose(stream);
        return Archive(nullptr, {zip});
    }
    return Archive(zip->open(stream), {zip});
}

// Bytes read from an entry at a time.
constexpr uint64_t kEntryReadChunk = 64 * 1024;

// Reads entry index whole (exactly its declared size, which the caller has capped); false
// when it cannot be opened, its data ends early or runs on, or its check sum fails. The
// bytes are taken a chunk at a time, so memory follows what the entry really holds (at
// most twice that, plus a chunk), never the size its header claims.
static bool ReadEntry(const RunnerZipModuleTable* zip, ZipModuleArchive* archive, uint64_t index,
                      uint64_t size, std::vector<char>* bytes) {
    Entry entry(zip->openEntry(archive, index), {zip});
    if (entry == nullptr) return false;
    bytes->clear();
    while (bytes->size() < size) {
        const size_t at = bytes->size();
        const uint64_t want = std::min<uint64_t>(kEntryReadChunk, size - at);
        bytes->resize(at + want);
        const int64_t read = zip->read(entry.get(), bytes->data() + at, want);
        if (read <= 0) return false;
        bytes->resize(at + static_cast<size_t>(read));
    }
    // One more read must find the end: it also runs the check-sum test.
    char extra = 0;
    return zip->read(entry.get(), &extra, 1) == 0;
}

// Extracts entry index beneath the folder; false when it is refused or fails.
static bool ExtractEntry(const RunnerZipModuleTable* zip, ZipModuleArchive* archive, uint64_t index,
                         const char* folderPath, const ZipLimits& limits, uint64_t* totalWritten) {
    std::string name;
    uint64_t size = 0;
    if (!zip->stat(archive, index, &name, &size)) return false;
    // Folders and empty files are not written.
    if (size == 0 || name.back() == '/') return true;
    if (!ZipFile_IsSafeEntryName(name.c_str())) {
        OutputConsole_Printf("UNZIP: refused entry name %s\n", name.c_str());
        return false;
    }
    if (size > limits.maxEntryBytes || size > limits.maxTotalBytes - *totalWritten) {
        OutputConsole_Printf("UNZIP: entry %s is larger than allowed\n", name.c_str());
        return false;
    }
    std::vector<char> bytes;
    if (!ReadEntry(zip, archive, index, size, &bytes)) return false;
    const size_t cut = name.rfind('/');
    const std::string folderPart = cut == std::string::npos ? std::string() : name.substr(0, cut);
    if (!Host_MakeDirectoriesBeneath(folderPath, folderPart.c_str())) return false;
    if (!Host_WriteFileBeneath(folderPath, name.c_str(), bytes.data(), bytes.size())) return false;
    *totalWritten += size;
    return true;
}

int32_t ZipFile_Unzip(const char* archivePath, const char* folderPath, const ZipLimits& limits) {
    const RunnerZipModuleTable* zip = archivePath != nullptr ? ZipModule_Table() : nullptr;
    Archive archive = archivePath != nullptr ? OpenArchive(zip, archivePath) : Archive(nullptr, {zip});
    if (archive == nullptr) {
        OutputConsole_Printf("Unable to open %s for decompression\n",
                             archivePath != nullptr ? archivePath : "");
        return 0;
    }
    const int64_t count = zip->entryCount(archive.get());
    uint64_t totalWritten = 0;
    for (int64_t i = 0; i < count; ++i) {
        if (folderPath == nullptr ||
            !ExtractEntry(zip, archive.get(), static_cast<uint64_t>(i), folderPath, limits, &totalWritten))
            OutputConsole_Printf("UNZIP: Failed to write compressed file entry :o\n");
    }
    return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
}
