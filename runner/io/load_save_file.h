// The emulated file: a whole file held in memory while it is open. Opening reads the file
// at once; reads, writes and seeks act on the bytes in memory; closing a file opened for
// writing writes its content back in one go into the save area. Script file handles,
// saved games, file copies and file digests all work through it, so disk access never
// happens per byte.
//
// The bytes grow geometrically when written past their end (appends cost O(1) amortised);
// the file's size is the bytes held, the used size the length written on close. Main
// thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One open emulated file.
struct LoadSaveFile {
    std::vector<unsigned char> bytes;  // the file's bytes; bytes.size() is the file's size
    int64_t position = 0;              // the file position (may lie past the end)
    int64_t used = 0;                  // length written on close, never above the size
    std::string name;                  // where close writes to (a save-area name)
    bool writes = false;               // opened with 'w', 'a' or '+': written on close
    bool text = false;                 // opened with 't'
};

// Opens name with a C-style mode: 'r' or 'a' read the file from the bundle, else from the
// save area ('t': a UTF-8 byte-order mark at the start of a file of more than 2 bytes is
// skipped); 'w', 'a' or '+' make it writable ('a' at the end; without a file read, empty).
// Null when nothing could be read and the mode does not write, or for a null or empty name.
std::unique_ptr<LoadSaveFile> LoadSave_FOpen(const char* name, const char* mode);
// A read-only emulated file over a copy of size bytes (no name, position 0, no mark skipped).
std::unique_ptr<LoadSaveFile> LoadSave_FOpenMemory(const void* data, size_t size);
// Closes the file: a writable one with a name writes its used bytes into the save area.
// True unless that write failed. The file is freed either way.
bool LoadSave_FClose(std::unique_ptr<LoadSaveFile> file);
// The byte at the position (0 to 255) and position + 1; at or past the end -1 (end of file,
// never confused with a 0xFF byte), the position still moved on by one.
int LoadSave_FGetC(LoadSaveFile& file);
// Writes text at the position, every line feed not preceded by a carriage return (one at
// the very start counts as not preceded) as CR LF; returns the bytes written.
int64_t LoadSave_FPuts(LoadSaveFile& file, const char* text);
// The bytes from the position up to and including the next line feed (up to the end when
// none follows), the position moved past them: what LoadSave_FGetC gives byte by byte until
// a line feed or the end, the position moved on by one more when the end was met. The view
// lies in the file's bytes and lasts until the file changes.
std::string_view LoadSave_FGetLine(LoadSaveFile& file);
// Copies up to size x count bytes from the position out; returns the bytes moved.
int64_t LoadSave_FRead(LoadSaveFile& file, void* memory, size_t size, size_t count);
// Copies size x count bytes in at the position (the file grows as needed); returns the
// bytes moved.
int64_t LoadSave_FWrite(LoadSaveFile& file, const void* memory, size_t size, size_t count);
// whence 0: position := max(offset, 0); 1: offset added (not below 0); 2: size minus the
// offset taken between 0 and the size; other values nothing. Returns the position.
int64_t LoadSave_FSeek(LoadSaveFile& file, int64_t offset, int whence);
// The position.
int64_t LoadSave_FTell(const LoadSaveFile& file);
// True when the position is at or past the size.
bool LoadSave_FEOF(const LoadSaveFile& file);
// True at the end or when the byte at the position is CR or LF.
bool LoadSave_IsEOLN(const LoadSaveFile& file);
// Skips white space (as isspace in the C locale), then reads the longest number at the
// position as strtod does, never past the file's end; stores it in *value and moves past
// it. Returns the characters of the number (0: none, *value 0, only the space skipped).
int64_t LoadSave_ReadReal(LoadSaveFile& file, double* value);
