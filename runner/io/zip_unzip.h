// Extraction of zip archives (the zip_unzip built-in). Archive entries are untrusted: a
// name that is absolute, holds a drive, a '\\', an empty, "." or ".." part is refused; an
// entry larger than the cap, or one whose data ends early, is not written; entries are read
// by index (two entries may share a name). Nothing is written outside the target folder.
#pragma once

#include <cstdint>

// Caps on what one extraction writes.
struct ZipLimits {
    uint64_t maxEntryBytes = uint64_t{256} << 20;  // one entry's uncompressed size
    uint64_t maxTotalBytes = uint64_t{1} << 30;    // all entries together
};

// True when an entry name may be written below a folder: relative, '/'-separated, with no
// empty, "." or ".." part, no '\\' and no ':' (a drive or a stream name elsewhere).
bool ZipFile_IsSafeEntryName(const char* name);

// Opens the archive at a resolved path (opened beneath its root, as every resolved path)
// and writes each entry of size above 0 beneath folderPath, an existing folder the caller
// resolved and checked (it is the root of every write: links inside it cannot lead out).
// Returns the archive's entry count, or 0 with "Unable to open %s for decompression\n" on
// the output console when it cannot be opened (as when the zip module, which reads it,
// cannot be loaded). A failed entry logs
// "UNZIP: Failed to write compressed file entry :o" and the rest go on.
int32_t ZipFile_Unzip(const char* archivePath, const char* folderPath, const ZipLimits& limits = {});
