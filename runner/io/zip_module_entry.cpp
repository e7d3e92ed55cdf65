// The zip module itself: libzip behind the module's table. Built with hidden symbols, so
// only the table is exported.
#include <zip.h>

#include "io/zip_module.h"

namespace {

// The module's handle types are only opaque names for libzip's own pointers, so casting back is
// all the conversion needed.
zip_t* Archive(ZipModuleArchive* archive) {
    return reinterpret_cast<zip_t*>(archive);
}

ZipModuleArchive* Open(FILE* stream) {
    zip_error_t error;
    zip_error_init(&error);
    // The source owns the stream from here on and closes it.
    zip_source_t* source = zip_source_filep_create(stream, 0, -1, &error);
    // Without a source nobody else has taken the stream, so it is closed here.
    if (source == nullptr) {
        std::fclose(stream);
        zip_error_fini(&error);
        return nullptr;
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    // A failed open leaves the source with the caller; freeing it also closes the stream. After
    // success the archive owns it.
    if (archive == nullptr) zip_source_free(source);
    zip_error_fini(&error);
    return reinterpret_cast<ZipModuleArchive*>(archive);
}

int64_t EntryCount(ZipModuleArchive* archive) {
    return zip_get_num_entries(Archive(archive), 0);
}

bool Stat(ZipModuleArchive* archive, uint64_t index, std::string* name, uint64_t* size) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    // A successful call may still leave fields unset, so the valid bits are tested before name and
    // size are read.
    if (zip_stat_index(Archive(archive), index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0 ||
        (stat.valid & ZIP_STAT_SIZE) == 0)
        return false;
    *name = stat.name;
    *size = stat.size;
    return true;
}

ZipModuleEntry* OpenEntry(ZipModuleArchive* archive, uint64_t index) {
    return reinterpret_cast<ZipModuleEntry*>(zip_fopen_index(Archive(archive), index, 0));
}

int64_t Read(ZipModuleEntry* entry, void* data, uint64_t length) {
    return zip_fread(reinterpret_cast<zip_file_t*>(entry), data, length);
}

void CloseEntry(ZipModuleEntry* entry) {
    zip_fclose(reinterpret_cast<zip_file_t*>(entry));
}

void Close(ZipModuleArchive* archive) {
    // Discarding drops the archive without trying to write anything back, which suits one opened
    // read-only.
    zip_discard(Archive(archive));
}

}  // namespace

extern "C" [[gnu::visibility("default")]] const RunnerZipModuleTable* RunnerZipModule_Table() {
    // Initialisers are positional and must follow the field order of the table struct.
    static const RunnerZipModuleTable table{Open, EntryCount, Stat, OpenEntry, Read, CloseEntry, Close};
    return &table;
}
