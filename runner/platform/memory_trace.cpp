/*
 * Collects tagged records in memory and appends them to a file in batches. One function-local
 * static stream serves all callers, and its mutex guards every use of its state, file writes
 * included. The file is opened only for the length of each append, so a path that cannot be
 * written shows up at the first flush, not when the stream is opened.
 */
#include "platform/memory_trace.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "host/filesystem.h"

namespace {

constexpr size_t kTraceHeaderBytes = 8;  // tag and length

struct TraceStream {
    std::mutex lock;
    bool open = false;
    std::string path;
    std::vector<unsigned char> buffer;
    size_t capacity = 0;
};

TraceStream& Stream() {
    static TraceStream stream;
    return stream;
}

// Appends bytes to the stream's file; false when it cannot be opened or written.
bool AppendToFile(const std::string& path, const unsigned char* data, size_t size) {
    if (size == 0) return true;
    FILE* file = Host_OpenFile(path.c_str(), "ab");
    if (file == nullptr) return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    // fclose comes first in the test so that the file is closed even after a short write; its
    // result counts because stdio may report a failed write only there.
    return std::fclose(file) == 0 && written;
}

// The caller holds the stream's lock. The buffer is emptied even when the write fails, so those
// records are dropped, not retried.
bool FlushLocked(TraceStream& stream) {
    const bool ok = AppendToFile(stream.path, stream.buffer.data(), stream.buffer.size());
    stream.buffer.clear();
    return ok;
}

// Reads exactly four tag characters, so no terminator is needed; a length of 258 is stored as the
// bytes 2, 1, 0, 0.
void AppendRecord(std::vector<unsigned char>* out, const char* tag, const void* data, uint32_t length) {
    out->insert(out->end(), tag, tag + 4);
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<unsigned char>(length >> (8 * i)));
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (length > 0) out->insert(out->end(), bytes, bytes + length);
}

}  // namespace

bool MemoryTrace_Open(const char* path, size_t bufferBytes) {
    if (path == nullptr || path[0] == '\0') return false;
    // Has to come before the guard below: it takes the same mutex, which is not re-entrant.
    MemoryTrace_Close();
    TraceStream& stream = Stream();
    std::lock_guard<std::mutex> guard(stream.lock);
    stream.path = path;
    stream.capacity = bufferBytes != 0 ? bufferBytes : MEMORY_TRACE_DEFAULT_BUFFER;
    stream.buffer.clear();
    stream.buffer.reserve(stream.capacity);
    stream.open = true;
    return true;
}

void MemoryTrace_Close() {
    TraceStream& stream = Stream();
    std::lock_guard<std::mutex> guard(stream.lock);
    if (!stream.open) return;
    FlushLocked(stream);
    stream.open = false;
    stream.path.clear();
    stream.buffer = {};
}

bool MemoryTrace_IsOpen() {
    TraceStream& stream = Stream();
    std::lock_guard<std::mutex> guard(stream.lock);
    return stream.open;
}

bool MemoryTrace_Record(const char* tag, const void* data, uint32_t length) {
    TraceStream& stream = Stream();
    std::lock_guard<std::mutex> guard(stream.lock);
    if (!stream.open || tag == nullptr || (data == nullptr && length > 0)) return false;
    const size_t size = kTraceHeaderBytes + length;
    bool ok = true;
    // With a capacity of 100 and 90 bytes buffered, a 5-byte payload needs 13 and flushes first; a
    // record that fills the buffer exactly stays in it.
    if (stream.buffer.size() + size > stream.capacity) ok = FlushLocked(stream);
    // The flush above has already written the older records, so the file keeps their order.
    if (size > stream.capacity) {
        std::vector<unsigned char> record;
        AppendRecord(&record, tag, data, length);
        return AppendToFile(stream.path, record.data(), record.size()) && ok;
    }
    AppendRecord(&stream.buffer, tag, data, length);
    return ok;
}

bool MemoryTrace_Flush() {
    TraceStream& stream = Stream();
    std::lock_guard<std::mutex> guard(stream.lock);
    return stream.open && FlushLocked(stream);
}
