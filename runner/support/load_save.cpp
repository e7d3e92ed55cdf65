#include "support/load_save.h"

#include <cstring>
#include <optional>
#include <string>

#include "code/console.h"
#include "host/filesystem.h"
#include "host/memory_pages.h"
#include "platform/job_worker.h"
#include "platform/memory_manager.h"
#include "support/file_access.h"
#include "support/file_support.h"

namespace {

// The base directories and the sandbox switch, all in full form.
struct LoadSaveState {
    std::string dataFileDirectory;  // full form of the data file's folder; empty: none given
    std::string gameDirectory;      // ends with '/'; empty before the data file is known
    std::string saveDirectory;      // ends with '/'; empty: the game has no save area
    bool sandboxOff = false;
};

LoadSaveState& State() {
    static LoadSaveState state;
    return state;
}

// Where a resolved path lies: the root folder it is opened beneath and the part below it.
struct RootedPath {
    std::string root;
    std::string relative;
    bool bundle = false;  // beneath the game directory: looked up ignoring case
};

}  // namespace

// A folder text without its trailing '/' (the root "/" stays).
static std::string WithoutSlash(const std::string& folder) {
    if (folder.size() > 1 && folder.back() == '/') return folder.substr(0, folder.size() - 1);
    return folder;
}

// The full form of a folder with a trailing '/'; empty for an empty text.
static std::string FolderText(const char* folder) {
    const std::string full = FileAccess_FullPath(folder);
    if (full.empty()) return {};
    return full == "/" ? full : full + "/";
}

static std::string CurrentDirectoryFull() {
    const std::optional<std::string> current = Host_CurrentDirectory();
    return current ? FileAccess_FullPath(current->c_str()) : std::string();
}

// The game directory without its '/': the recorded one, else the working directory.
static std::string GameRoot() {
    const std::string& game = State().gameDirectory;
    return game.empty() ? CurrentDirectoryFull() : WithoutSlash(game);
}

// The part of full below base (both full form, full under base); empty for base itself.
static std::string RestAfter(const std::string& full, const std::string& base) {
    if (full.size() <= base.size()) return {};
    return full.substr(base == "/" ? 1 : base.size() + 1);
}

// folder (ending with '/') joined with a relative rest; the folder itself for an empty rest.
static std::string Join(const std::string& folder, const std::string& rest) {
    return rest.empty() ? WithoutSlash(folder) : folder + rest;
}

// Copies text into out when it fits with its terminator; otherwise out becomes empty.
static bool WriteOut(char* out, size_t size, const std::string& text) {
    if (text.size() + 1 > size) {
        out[0] = '\0';
        return false;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

// The save-area path of name, or empty when refused (the error line is written then).
static std::string ResolveSave(const char* name, bool report = true) {
    const LoadSaveState& state = State();
    const std::string full = FileAccess_FullPath(name);
    if (full.empty()) return {};
    const bool listed = FileAccess_IsListed(FileAccess_SaveAllowList(), full.c_str());
    std::string result;
    if (!state.saveDirectory.empty()) {
        const std::string saveRoot = WithoutSlash(state.saveDirectory);
        const std::string current = CurrentDirectoryFull();
        const std::string& dataFolder = state.dataFileDirectory;
        // Already in the save area first, then the more specific of the two folders a
        // relative name may be spelled against, so nothing is redirected twice.
        const bool underCurrent = FileAccess_IsUnder(full, current);
        const bool underData = FileAccess_IsUnder(full, dataFolder);
        if (FileAccess_IsUnder(full, saveRoot)) {
            result = full;
        } else if (underData && (!underCurrent || dataFolder.size() > current.size())) {
            result = Join(state.saveDirectory, RestAfter(full, dataFolder));
        } else if (underCurrent) {
            result = Join(state.saveDirectory, RestAfter(full, current));
        }
    }
    if (!result.empty()) {
        if (listed) OutputConsole_Printf("Warning! Save location - redirected to: '%s'\n", result.c_str());
        return result;
    }
    if (state.sandboxOff || listed) return full;
    if (report) OutputConsole_Printf("Error! not allowing file operation with filename '%s'.\n", full.c_str());
    return {};
}

// The bundle path of name, or empty when refused.
static std::string ResolveBundle(const char* name) {
    const std::string full = FileAccess_FullPath(name[0] == '\0' ? "." : name);
    if (full.empty()) return {};
    const std::string gameRoot = GameRoot();
    if (FileAccess_IsUnder(full, gameRoot)) return full;
    const std::string current = CurrentDirectoryFull();
    if (FileAccess_IsUnder(full, current))
        return Join(gameRoot == "/" ? "/" : gameRoot + "/", RestAfter(full, current));
    if (State().sandboxOff || FileAccess_IsListed(FileAccess_BundleAllowList(), full.c_str())) return full;
    return {};
}

// The root a full path is opened beneath: the save area or the game directory when it lies
// in one (the more specific one when both), else the file-system root (a path admitted by
// an allow list or the sandbox switch).
static RootedPath RootFor(const std::string& full) {
    RootedPath rooted{"/", RestAfter(full, "/"), false};
    size_t best = 0;
    const std::string saveRoot = WithoutSlash(State().saveDirectory);
    if (!State().saveDirectory.empty() && FileAccess_IsUnder(full, saveRoot)) {
        rooted = {saveRoot, RestAfter(full, saveRoot), false};
        best = saveRoot.size();
    }
    const std::string gameRoot = GameRoot();
    if (!gameRoot.empty() && gameRoot.size() > best && FileAccess_IsUnder(full, gameRoot))
        rooted = {gameRoot, RestAfter(full, gameRoot), true};
    return rooted;
}

// True when the C mode creates or changes the file.
static bool ModeWrites(const char* mode) {
    return mode != nullptr && (mode[0] == 'w' || mode[0] == 'a' || std::strchr(mode, '+') != nullptr);
}

// The directory part of a relative path (empty when it has none).
static std::string FolderPart(const std::string& relative) {
    const size_t cut = relative.rfind('/');
    return cut == std::string::npos ? std::string() : relative.substr(0, cut);
}

// ---- Base directories --------------------------------------------------------------------

void LoadSave_SetDataFilePath(const char* dataFilePath) {
    LoadSaveState& state = State();
    const std::string path = dataFilePath != nullptr ? dataFilePath : "";
    size_t cut = path.rfind('/');
    if (cut == std::string::npos) cut = path.rfind('\\');
    if (cut == std::string::npos) {
        state.dataFileDirectory.clear();
        state.gameDirectory = FolderText(".");
        return;
    }
    const std::string folder = path.substr(0, cut + 1);
    state.dataFileDirectory = FileAccess_FullPath(folder.c_str());
    state.gameDirectory = FolderText(folder.c_str());
}

// The game's name reduced to one path component: separators and control bytes become '_',
// a name of dots only becomes underscores, and the length is capped (at a character start).
static std::string SafeComponent(const char* name) {
    std::string safe = name != nullptr ? name : "";
    for (char& c : safe) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '/' || c == '\\') c = '_';
    }
    if (safe.find_first_not_of('.') == std::string::npos) safe.assign(safe.size(), '_');
    constexpr size_t MAX_COMPONENT = 200;
    if (safe.size() > MAX_COMPONENT) {
        size_t cut = MAX_COMPONENT;
        while (cut > 0 && (static_cast<unsigned char>(safe[cut]) & 0xC0) == 0x80) --cut;
        safe.resize(cut);
    }
    return safe;
}

const char* LoadSave_InitSaveDirectory(const char* gameName) {
    const std::string component = SafeComponent(gameName);
    const std::string base = Host_UserDataDirectory();
    if (component.empty() || base.empty()) {
        LoadSave_SetSaveDirectory(nullptr);
    } else {
        const std::string folder = base + "/" + component;
        (void)Directory_CreatePath(folder.c_str());
        LoadSave_SetSaveDirectory(folder.c_str());
    }
    DebugConsole_Printf("SavePrePend = %s\n", State().saveDirectory.c_str());
    return State().saveDirectory.c_str();
}

void LoadSave_SetSaveDirectory(const char* directory) {
    State().saveDirectory =
        directory != nullptr && directory[0] != '\0' ? FolderText(directory) : std::string();
}

void LoadSave_SetSandboxOff(bool off) {
    State().sandboxOff = off;
}

bool LoadSave_IsSandboxOff() {
    return State().sandboxOff;
}

void LoadSave_Reset() {
    State() = LoadSaveState{};
}

const char* Game_GetDirectory() {
    return State().gameDirectory.c_str();
}

const char* Game_GetSaveDirectory() {
    return State().saveDirectory.c_str();
}

// ---- Resolvers ---------------------------------------------------------------------------

int LoadSave_BundlePath(char* out, size_t size, const char* name) {
    if (out == nullptr || size == 0) return -1;
    out[0] = '\0';
    if (name == nullptr) return -1;
    (void)WriteOut(out, size, ResolveBundle(name));
    return 0;
}

int LoadSave_SavePath(char* out, size_t size, const char* name) {
    if (out == nullptr || size == 0) return -1;
    out[0] = '\0';
    if (name == nullptr || name[0] == '\0') return -1;
    const std::string path = ResolveSave(name);
    if (!path.empty() && !WriteOut(out, size, path))
        OutputConsole_Printf("Error! not allowing file operation with filename '%s'.\n", path.c_str());
    return 0;
}

// ---- Whole-file operations ---------------------------------------------------------------

void LoadSaveBlockDeleter::operator()(char* block) const {
    MemoryManager::Free(block);
}

// Opens a path (made full) as a C stream beneath its root; writing modes create the
// missing folders first. Null for an empty path or the root folder itself.
static FILE* OpenRooted(const char* path, const char* mode) {
    const std::string full = FileAccess_FullPath(path);
    if (full.empty()) return nullptr;
    const RootedPath rooted = RootFor(full);
    if (rooted.relative.empty()) return nullptr;
    const bool writes = ModeWrites(mode);
    if (writes && !Host_MakeDirectoriesBeneath(rooted.root.c_str(), FolderPart(rooted.relative).c_str()))
        return nullptr;
    return Host_OpenFileBeneath(rooted.root.c_str(), rooted.relative.c_str(), mode, rooted.bundle && !writes);
}

bool File_Exists(const char* path) {
    const std::string full = FileAccess_FullPath(path);
    if (full.empty()) return false;
    const RootedPath rooted = RootFor(full);
    return !rooted.relative.empty() &&
           Host_IsRegularFileBeneath(rooted.root.c_str(), rooted.relative.c_str(), rooted.bundle);
}

bool LoadSave_FileExists(const char* name) {
    if (name == nullptr) return false;
    const std::string path = ResolveBundle(name);
    return !path.empty() && File_Exists(path.c_str());
}

bool LoadSave_SaveFileExists(const char* name) {
    if (name == nullptr || name[0] == '\0') return false;
    const std::string path = ResolveSave(name);
    return !path.empty() && File_Exists(path.c_str());
}

bool LoadSave_SaveFileExistsQuiet(const char* name) {
    if (name == nullptr || name[0] == '\0') return false;
    const std::string path = ResolveSave(name, false);
    return !path.empty() && File_Exists(path.c_str());
}

// Files from this size on are read into memory backed by huge pages where the system has them.
static constexpr size_t kHugePageReadBytes = size_t{8} << 20;

// Reads an open stream whole into a new block with a NUL after the bytes; closes it. The
// bytes go from the file straight into the block in one read.
static LoadSaveBlock ReadStream(FILE* stream, int32_t* size) {
    if (stream == nullptr) return nullptr;
    const int64_t length = Host_StreamFileSize(stream);
    // The size is handed out as a 32-bit count: larger files are refused, never cut.
    if (length < 0 || length >= INT32_MAX) {
        std::fclose(stream);
        return nullptr;
    }
    LoadSaveBlock block(
        static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(length) + 1, __FILE__, __LINE__, false)));
    if (block == nullptr) {
        std::fclose(stream);
        return nullptr;
    }
    // A large file (a data file, a long sound) is fresh memory the read faults in page by
    // page: with huge pages that is one fault per 2 MiB, and later walks over the block
    // miss the address translation cache less often.
    if (static_cast<size_t>(length) >= kHugePageReadBytes)
        Host_AdviseHugePages(block.get(), static_cast<size_t>(length) + 1);
    // A file that shrank meanwhile gives what could be read; one that grew is cut at length.
    const int64_t read = Host_ReadStreamWhole(stream, block.get(), static_cast<size_t>(length));
    std::fclose(stream);
    if (read < 0) return nullptr;
    block.get()[read] = '\0';
    if (size != nullptr) *size = static_cast<int32_t>(read);
    return block;
}

// Reads the whole file beneath its root.
static LoadSaveBlock ReadRooted(const RootedPath& rooted, int32_t* size) {
    if (rooted.relative.empty()) return nullptr;
    return ReadStream(Host_OpenFileBeneath(rooted.root.c_str(), rooted.relative.c_str(), "rb", rooted.bundle),
                      size);
}

LoadSaveBlock LoadSave_ReadUserFile(const char* path, int32_t* size) {
    return path == nullptr ? nullptr : ReadStream(Host_OpenFile(path, "rb"), size);
}

LoadSaveBlock LoadSave_ReadWholeFile(const char* path, int32_t* size) {
    const std::string full = FileAccess_FullPath(path);
    return full.empty() ? nullptr : ReadRooted(RootFor(full), size);
}

LoadSaveBlock LoadSave_ReadBundleFile(const char* name, int32_t* size) {
    if (name == nullptr) return nullptr;
    const std::string path = ResolveBundle(name);
    return path.empty() ? nullptr : LoadSave_ReadWholeFile(path.c_str(), size);
}

LoadSaveBlock LoadSave_ReadSaveFile(const char* name, int32_t* size) {
    if (name == nullptr || name[0] == '\0') return nullptr;
    const std::string path = ResolveSave(name);
    return path.empty() ? nullptr : LoadSave_ReadWholeFile(path.c_str(), size);
}

HostMappedFile LoadSave_MapWholeFile(const char* path) {
    const std::string full = FileAccess_FullPath(path);
    if (full.empty()) return {};
    const RootedPath rooted = RootFor(full);
    if (rooted.relative.empty()) return {};
    FILE* stream = Host_OpenFileBeneath(rooted.root.c_str(), rooted.relative.c_str(), "rb", rooted.bundle);
    if (stream == nullptr) return {};
    HostMappedFile mapped = Host_MapStream(stream, static_cast<size_t>(INT32_MAX) - 1);
    std::fclose(stream);
    return mapped;
}

HostMappedFile LoadSave_MapBundleFile(const char* name) {
    if (name == nullptr) return {};
    const std::string path = ResolveBundle(name);
    return path.empty() ? HostMappedFile{} : LoadSave_MapWholeFile(path.c_str());
}

namespace {
// One queued asynchronous read.
struct AsyncRead {
    RootedPath file;  // resolved on the calling thread: the job reads no shared state
    LoadSaveAsyncCallback callback;
    void* context;
};
}  // namespace

// The job: reads the file, hands the block to the callback and frees the record.
static void AsyncReadJob(void* data) {
    std::unique_ptr<AsyncRead> request(static_cast<AsyncRead*>(data));
    int32_t size = 0;
    LoadSaveBlock block = ReadRooted(request->file, &size);
    if (block == nullptr) size = 0;
    request->callback(std::move(block), size, request->context);
}

bool LoadSave_ReadBundleFileAsync(const char* name, LoadSaveAsyncCallback callback, void* context) {
    if (name == nullptr || callback == nullptr) return false;
    const std::string path = ResolveBundle(name);
    const RootedPath file = path.empty() ? RootedPath{} : RootFor(path);
    auto request = std::make_unique<AsyncRead>(AsyncRead{file, callback, context});
    if (g_JobWorkerPool.Submit(AsyncReadJob, 0, request.get()) < 0) return false;
    (void)request.release();  // the job owns it now
    return true;
}

bool LoadSave_WriteSaveFile(const char* name, const void* data, int64_t length) {
    if (name == nullptr || name[0] == '\0' || length < 0 || (data == nullptr && length > 0)) return false;
    const std::string path = ResolveSave(name);
    if (path.empty()) return false;
    const RootedPath rooted = RootFor(path);
    if (rooted.relative.empty()) return false;
    if (!Host_MakeDirectoriesBeneath(rooted.root.c_str(), FolderPart(rooted.relative).c_str())) return false;
    return Host_WriteFileBeneath(rooted.root.c_str(), rooted.relative.c_str(), data,
                                 static_cast<size_t>(length));
}

bool LoadSave_DeleteSaveFile(const char* name) {
    if (name == nullptr || name[0] == '\0') return false;
    const std::string path = ResolveSave(name);
    if (path.empty()) return false;
    const RootedPath rooted = RootFor(path);
    return !rooted.relative.empty() && Host_DeleteFileBeneath(rooted.root.c_str(), rooted.relative.c_str());
}

FILE* LoadSave_OpenFile(const char* path, const char* mode) {
    if (path == nullptr || mode == nullptr) return nullptr;
    return OpenRooted(path, mode);
}

bool File_CreateFolderFor(const char* path) {
    if (path == nullptr) return false;
    const std::string text = path;
    size_t cut = text.rfind('\\');
    if (cut == std::string::npos) cut = text.rfind('/');
    if (cut == std::string::npos) return false;
    const std::string full = FileAccess_FullPath(text.substr(0, cut + 1).c_str());
    if (full.empty()) return false;
    const RootedPath rooted = RootFor(full);
    return Host_MakeDirectoriesBeneath(rooted.root.c_str(), rooted.relative.c_str());
}
