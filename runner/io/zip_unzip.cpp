#include "io/zip_unzip.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "code/console.h"
#include "host/filesystem.h"
#include "support/load_save.h"

namespace {
// Discards a read-only archive when it goes out of scope.
struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

// Closes an entry when it goes out of scope.
struct EntryCloser {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;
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

// Opens the archive from its resolved path; null when it cannot be opened or read.
static Archive OpenArchive(const char* archivePath) {
    FILE* stream = LoadSave_OpenFile(archivePath, "rb");
    if (stream == nullptr) return nullptr;
    zip_error_t error;
    zip_error_init(&error);
    // The source owns the stream from here on and closes it.
    zip_source_t* source = zip_source_filep_create(stream, 0, -1, &error);
    if (source == nullptr) {
        std::fclose(stream);
        zip_error_fini(&error);
        return nullptr;
    }
    Archive archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (archive == nullptr) zip_source_free(source);
    zip_error_fini(&error);
    return archive;
}

// Bytes read from an entry at a time.
constexpr uint64_t kEntryReadChunk = 64 * 1024;

// Reads entry index whole (exactly its declared size, which the caller has capped); false
// when it cannot be opened, its data ends early or runs on, or its check sum fails. The
// bytes are taken a chunk at a time, so memory follows what the entry really holds (at
// most twice that, plus a chunk), never the size its header claims.
static bool ReadEntry(zip_t* archive, zip_uint64_t index, uint64_t size, std::vector<char>* bytes) {
    Entry entry(zip_fopen_index(archive, index, 0));
    if (entry == nullptr) return false;
    bytes->clear();
    while (bytes->size() < size) {
        const size_t at = bytes->size();
        const uint64_t want = std::min<uint64_t>(kEntryReadChunk, size - at);
        bytes->resize(at + want);
        const zip_int64_t read = zip_fread(entry.get(), bytes->data() + at, want);
        if (read <= 0) return false;
        bytes->resize(at + static_cast<size_t>(read));
    }
    // One more read must find the end: it also runs the check-sum test.
    char extra = 0;
    return zip_fread(entry.get(), &extra, 1) == 0;
}

// Extracts entry index beneath the folder; false when it is refused or fails.
static bool ExtractEntry(zip_t* archive, zip_uint64_t index, const char* folderPath, const ZipLimits& limits,
                         uint64_t* totalWritten) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0 ||
        (stat.valid & ZIP_STAT_SIZE) == 0)
        return false;
    const std::string name = stat.name;
    // Folders and empty files are not written.
    if (stat.size == 0 || name.back() == '/') return true;
    if (!ZipFile_IsSafeEntryName(name.c_str())) {
        OutputConsole_Printf("UNZIP: refused entry name %s\n", name.c_str());
        return false;
    }
    if (stat.size > limits.maxEntryBytes || stat.size > limits.maxTotalBytes - *totalWritten) {
        OutputConsole_Printf("UNZIP: entry %s is larger than allowed\n", name.c_str());
        return false;
    }
    std::vector<char> bytes;
    if (!ReadEntry(archive, index, stat.size, &bytes)) return false;
    const size_t cut = name.rfind('/');
    const std::string folderPart = cut == std::string::npos ? std::string() : name.substr(0, cut);
    if (!Host_MakeDirectoriesBeneath(folderPath, folderPart.c_str())) return false;
    if (!Host_WriteFileBeneath(folderPath, name.c_str(), bytes.data(), bytes.size())) return false;
    *totalWritten += stat.size;
    return true;
}

int32_t ZipFile_Unzip(const char* archivePath, const char* folderPath, const ZipLimits& limits) {
    Archive archive = archivePath != nullptr ? OpenArchive(archivePath) : nullptr;
    if (archive == nullptr) {
        OutputConsole_Printf("Unable to open %s for decompression\n",
                             archivePath != nullptr ? archivePath : "");
        return 0;
    }
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    uint64_t totalWritten = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        if (folderPath == nullptr ||
            !ExtractEntry(archive.get(), static_cast<zip_uint64_t>(i), folderPath, limits, &totalWritten))
            OutputConsole_Printf("UNZIP: Failed to write compressed file entry :o\n");
    }
    return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
}
