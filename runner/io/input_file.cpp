/*
 * Keeps one stdio stream that either feeds stored input records into the snapshot or appends the
 * snapshot's records, as the playback flag given at open decides. Reading and writing each return
 * at once in the other mode or without a stream. A short read or a failed write closes the stream,
 * so later calls do nothing until another open.
 */
#include "io/input_file.h"

#include <cstdio>
#include <string>

#include "code/console.h"
#include "host/filesystem.h"
#include "io/input_record.h"

namespace {

struct InputFile {
    FILE* file = nullptr;
    std::string name;
    bool playback = false;
};

InputFile g_file;

// Leaves name and playback as they are, so InputFile_IsPlayback still answers true after the
// recording has run out.
void CloseStream() {
    if (g_file.file != nullptr) std::fclose(g_file.file);
    g_file.file = nullptr;
}

}  // namespace

void InputFile_Open(const char* name, bool playback) {
    InputFile_Close();
    if (name == nullptr || name[0] == '\0') return;
    g_file.file = Host_OpenFile(name, playback ? "rb" : "w+b");
    // The playback flag is still false here, so a playback file that fails to open does not shut
    // out live input.
    if (g_file.file == nullptr) {
        DebugConsole_Printf("Unable to open input file %s\n", name);
        return;
    }
    // setvbuf must come before the first read or write on the stream.
    std::setvbuf(g_file.file, nullptr, _IONBF, 0);
    g_file.name = name;
    g_file.playback = playback;
}

void InputFile_Close() {
    // Closing comes first, because the reset below overwrites the only copy of the handle.
    CloseStream();
    g_file = InputFile{};
}

bool InputFile_IsPlayback() {
    return g_file.playback;
}

bool InputFile_Play(InputState& state) {
    if (!g_file.playback || g_file.file == nullptr) return false;
    InputRecordBytes record{};
    const size_t got = std::fread(record.data(), 1, record.size(), g_file.file);
    // The decoder's verdict is passed on with the stream left open, so the next call reads the
    // record after this one.
    if (got == record.size()) return InputRecord_Decode(record.data(), got, state);
    // Zero bytes without a stream error is the ordinary end of the file and gets no message.
    if (got != 0 || std::ferror(g_file.file) != 0)
        DebugConsole_Printf("Input file %s ends inside a record (%zu of %zu bytes): playback stopped\n",
                            g_file.name.c_str(), got, record.size());
    // The end, or a cut record: nothing more is read; live input stays ignored.
    CloseStream();
    return false;
}

void InputFile_Record(const InputState& state) {
    if (g_file.playback || g_file.file == nullptr) return;
    const InputRecordBytes record = InputRecord_Encode(state);
    if (std::fwrite(record.data(), 1, record.size(), g_file.file) == record.size() &&
        std::fflush(g_file.file) == 0)
        return;
    DebugConsole_Printf("Unable to write input file %s: recording stopped\n", g_file.name.c_str());
    CloseStream();
}
