// The load queue: a saved state waits here, as a buffer of the buffer table, until the next
// tick applies it. The queue remembers the buffer's slot generation, so a buffer the script
// frees before the tick is never read.
#include <memory>
#include <string>

#include "buffer/buffer.h"
#include "buffer/buffer_table.h"
#include "code/console.h"
#include "code/script_error.h"
#include "debug/debug_messages.h"
#include "io/input_state.h"
#include "io/save_game.h"
#include "support/load_save.h"

namespace {

struct LoadQueue {
    bool queued = false;
    bool fromFile = false;
    int32_t bufferIndex = -1;
    uint32_t generation = 0;
    int32_t fileIndex = -1;  // the queued file load's buffer, -1 none
    bool hasRoomChangeFile = false;
    std::string roomChangeFile;
};

LoadQueue g_queue;

void Queue(int32_t index, bool fromFile) {
    g_queue.queued = true;
    g_queue.fromFile = fromFile;
    g_queue.bufferIndex = index;
    g_queue.generation = Buffer_GetGeneration(index);
    if (fromFile) g_queue.fileIndex = index;
    Debug_PostMessage(DEBUG_MESSAGE_GAME_FLOW, "Load game");
}

// The file's bytes: from the save area when it has the file, else from the bundle.
LoadSaveBlock ReadSavedFile(const char* name, int32_t* size) {
    if (LoadSave_SaveFileExists(name)) return LoadSave_ReadSaveFile(name, size);
    if (LoadSave_FileExists(name)) return LoadSave_ReadBundleFile(name, size);
    return nullptr;
}

// The path a missing file was looked for at (the bundle's, else the name as given).
std::string MissingPath(const char* name) {
    char path[4096];
    if (LoadSave_BundlePath(path, sizeof path, name) == 0 && path[0] != '\0') return path;
    return name;
}

// A fixed buffer over the source's own bytes (not a copy) with the same alignment: the state
// is read through it, so it never wraps around and the source is only read. It must not
// outlive the source.
std::unique_ptr<IBuffer> ReadingView(IBuffer* source) {
    // A request of 512 asks for alignment 1; 511 rounds up to 512.
    const int32_t request = source->alignment >= 512 ? 511 : source->alignment;
    std::unique_ptr<IBuffer> view = Buffer_MakeEmpty();
    view->InitOverMemory(source->data, source->size, BUFFER_FIXED, request, false);
    view->RaiseUsed(source->used);
    return view;
}

// A queued file load's buffer belongs to the queue: it goes when the apply is done with it,
// however the apply ends (a runtime error included).
struct QueuedFileRelease {
    int32_t index = -1;
    ~QueuedFileRelease() {
        if (index != -1) Buffer_Free(index);
    }
};

}  // namespace

void LoadGame_FromFile(const char* name) {
    if (name == nullptr) {
        OutputConsole_Printf("WARNING: Game load failed, null filename passed\n");
        return;
    }
    int32_t size = 0;
    LoadSaveBlock bytes = ReadSavedFile(name, &size);
    if (bytes == nullptr) {
        OutputConsole_Printf("WARNING: Game load failed, %s not found\n", MissingPath(name).c_str());
        return;
    }
    if (g_queue.fileIndex != -1) {
        OutputConsole_Printf("WARNING: Load game being ignored due to load game already queued\n");
        return;
    }
    std::unique_ptr<IBuffer> buffer = Buffer_Make(size, BUFFER_GROW, 1);
    if (buffer != nullptr) {
        buffer->WriteBytes(bytes.get(), 1, size);
        buffer->Seek(0, 0);
    }
    const int32_t index = Buffer_Adopt(std::move(buffer));
    if (Buffer_Get(index) == nullptr) {
        OutputConsole_Printf("WARNING: No buffer available for %d\n", index);
        return;
    }
    Queue(index, true);
}

bool LoadGame_FromBuffer(int32_t bufferIndex) {
    if (g_queue.fileIndex != -1) {
        OutputConsole_Printf("WARNING: Load game being ignored due to load game already queued\n");
        return false;
    }
    if (Buffer_Get(bufferIndex) == nullptr) {
        OutputConsole_Printf("WARNING: No buffer available for %d\n", bufferIndex);
        return false;
    }
    Queue(bufferIndex, false);
    return true;
}

bool LoadGame_Apply() {
    if (!g_queue.queued) return false;
    const LoadQueue taken = g_queue;
    g_queue.queued = false;
    if (taken.fromFile) g_queue.fileIndex = -1;
    IBuffer* source = Buffer_GetIfGeneration(taken.bufferIndex, taken.generation);
    if (source == nullptr) {
        OutputConsole_Printf("WARNING: No buffer available for %d\n", taken.bufferIndex);
        return false;
    }
    // A file load's buffer goes once read; a script's stays its own.
    QueuedFileRelease release;
    if (taken.fromFile) release.index = taken.bufferIndex;
    std::unique_ptr<IBuffer> view = ReadingView(source);
    const SaveGameCheck check = SaveGame_Check(view.get());
    if (check == SaveGameCheck::Damaged) {
        OutputConsole_Printf("WARNING: Game load failed, the saved game is damaged or incomplete\n");
        return false;
    }
    if (check == SaveGameCheck::FormatChanged) {
        Runtime_Error("Save game format has changed");
        return false;
    }
    view->Seek(0, 0);
    const bool read = LoadGame_ReadState(view.get());
    // The script's buffer reads as if the state had been read from it.
    if (!taken.fromFile) source->Seek(0, view->position);
    return read;
}

void LoadGame_SetRoomChangeFile(const char* name) {
    g_queue.hasRoomChangeFile = name != nullptr;
    g_queue.roomChangeFile = name != nullptr ? name : "";
}

void LoadGame_FromRoomChange() {
    IO_Clear();
    LoadGame_FromFile(g_queue.hasRoomChangeFile ? g_queue.roomChangeFile.c_str() : nullptr);
}

bool LoadGame_IsQueued() {
    return g_queue.queued;
}

void LoadGame_Reset() {
    if (g_queue.fileIndex != -1 && Buffer_GetIfGeneration(g_queue.fileIndex, g_queue.generation) != nullptr)
        Buffer_Free(g_queue.fileIndex);
    g_queue = LoadQueue{};
}
