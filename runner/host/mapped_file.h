// A file's bytes seen in place, through the system's file cache, instead of read into memory
// of the process: only the pages something reads take memory, and only while it needs them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The bytes of a regular file mapped read-only for as long as the object lives. What is
// read is the file as it is on disk: a file replaced by another (renamed over it) stays
// readable as it was, but reading past the new end of one cut shorter in place while mapped
// stops the process (SIGBUS), so only files that nothing writes while the runner runs
// (installed fonts, the game's bundle while the sandbox keeps the game's writes in its save
// area) are read this way.
class HostMappedFile {
public:
    HostMappedFile() = default;
    ~HostMappedFile();
    HostMappedFile(HostMappedFile&& other) noexcept;
    HostMappedFile& operator=(HostMappedFile&& other) noexcept;
    HostMappedFile(const HostMappedFile&) = delete;
    HostMappedFile& operator=(const HostMappedFile&) = delete;

    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    friend HostMappedFile Host_MapStream(FILE* stream, size_t most);
    void Release();
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// Maps the whole regular file open as stream (which stays open; it may be closed at once).
// Empty when it is not a regular file, is empty or larger than most bytes, or the system
// maps nothing: the caller then reads the file as before.
HostMappedFile Host_MapStream(FILE* stream, size_t most);
