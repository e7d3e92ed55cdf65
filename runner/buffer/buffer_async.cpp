/*
 * Two pending lists feed one pipeline: BufferAsync_Save and BufferAsync_Load build a request and
 * hand it to Queue, which starts it at once, or leaves it in its list while a group is open until
 * BufferAsync_GroupEnd takes the whole list. Both routes meet in AsyncSaveLoad_Start, which moves
 * the requests into a record. Later AsyncSaveLoad_Process does the file work and marks the record
 * complete, and AsyncSaveLoad_Complete lowers the users counts and builds the event's map. The
 * lists, the group state and the options are globals shared by all these calls.
 */
#include "buffer/buffer_async.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "buffer/buffer_table.h"
#include "code/argument_check.h"
#include "code/console.h"
#include "code/script_error.h"
#include "networking/async_event.h"
#include "support/file_access.h"
#include "support/load_save.h"

namespace {

// One queued save or load.
struct BufferAsyncRequest {
    int32_t buffer = -1;
    uint32_t generation = 0;  // the slot's generation when queued (loads)
    std::string fileName;
    std::vector<unsigned char> data;  // saves: the bytes to write
    // For a load this is the count as the caller gave it, so a negative value still means the
    // whole file; for a save it is the clamped length.
    int32_t size = 0;
    int32_t offset = 0;
};
using RequestList = std::vector<BufferAsyncRequest>;  // front = most recently queued

// The asynchronous request record of one started group.
struct ASYNC_SAVE_LOAD_REQ_CONTEXT final : HTTP_REQ_CONTEXT {
    ASYNC_SAVE_LOAD_REQ_CONTEXT(RequestList list, std::string name, bool isSave);
    RequestList requests;
    std::string group;
    bool saving;
    // Starts at 1 and drops to 0 when any file of the group fails; the remaining files are still
    // processed, so 0 does not mean that nothing was done.
    int32_t status = 1;
    int32_t error = 0;
    bool processed = false;
};

// At most one of the two lists holds requests, because each entry point refuses while the other
// list is filled. Outside a group both are empty between calls.
RequestList g_saves;
RequestList g_loads;
bool g_groupOpen = false;
std::string g_groupName;
std::map<std::string, std::string> g_textOptions;
std::map<std::string, int32_t> g_intOptions;

// Lowers the users count a queued load raised, with the completion's messages.
void ReleaseUser(const BufferAsyncRequest& request) {
    // Every users increment made by BufferAsync_Load must be matched by one call here: on
    // completion, on a refused start, or in BufferAsync_Reset while the request is still queued.
    int32_t highest = -1;
    int32_t length = 0;
    Buffer_CountLive(&highest, &length);
    if (request.buffer < 0 || request.buffer >= length) {
        OutputConsole_Printf("Attempting to dec buffer ref count on buffer with invalid index %d\n",
                             request.buffer);
        return;
    }
    // The generation must match, or a slot reused since queueing would have an unrelated buffer's
    // count lowered.
    IBuffer* buffer = Buffer_GetIfGeneration(request.buffer, request.generation);
    if (buffer == nullptr) {
        OutputConsole_Printf("Attempting to dec buffer ref count on buffer that doesn't exist index: %d\n",
                             request.buffer);
        return;
    }
    if (--buffer->users < 0) {
        OutputConsole_Printf("Decrementing buffer ref count to less than zero\n");
        buffer->users = 0;
    }
}

// A name used as it is, not under the group's folder.
bool IsAbsoluteName(const std::string& name) {
    // Names of one or two characters count as relative, whatever they hold. "C:/x" passes the
    // drive test below, while "C:x" does not, since its third character is no slash.
    if (name.size() <= 2) return false;
    if (name[1] == ':' && (name[2] == '\\' || name[2] == '/')) return true;
    return name[0] == '\\' || name[0] == '/';  // also covers "\\?\"
}

// The whole file from the save area when it is there, else from the bundle.
LoadSaveBlock ReadGameFile(const std::string& name, int32_t* length) {
    // The choice rests on existence alone: a save-area file that exists but cannot be read gives
    // null here and does not fall back to the bundle.
    if (LoadSave_SaveFileExists(name.c_str())) return LoadSave_ReadSaveFile(name.c_str(), length);
    return LoadSave_ReadBundleFile(name.c_str(), length);
}

void ProcessSaves(ASYNC_SAVE_LOAD_REQ_CONTEXT* record) {
    char folder[1024] = {};
    LoadSave_SavePath(folder, sizeof folder, record->group.c_str());
    for (const BufferAsyncRequest& request : record->requests) {
        // With no folder for the group, or with an absolute name, the file name is used unchanged;
        // otherwise "a.sav" becomes the folder, a slash and "a.sav".
        const bool alone = folder[0] == '\0' || IsAbsoluteName(request.fileName);
        const std::string path = alone ? request.fileName : std::string(folder) + "/" + request.fileName;
        if (!LoadSave_WriteSaveFile(path.c_str(), request.data.data(),
                                    static_cast<int64_t>(request.data.size())))
            record->status = 0;
    }
}

void ProcessLoads(ASYNC_SAVE_LOAD_REQ_CONTEXT* record) {
    for (const BufferAsyncRequest& request : record->requests) {
        int32_t length = 0;
        LoadSaveBlock file;
        // The group's folder is tried first, then the bare name below. An absolute name skips
        // straight to the second attempt.
        if (!IsAbsoluteName(request.fileName))
            file = ReadGameFile(record->group + "/" + request.fileName, &length);
        if (file == nullptr) file = ReadGameFile(request.fileName, &length);
        if (file == nullptr) {
            record->status = 0;
            continue;
        }
        IBuffer* buffer = Buffer_GetIfGeneration(request.buffer, request.generation);
        // A buffer that is gone, or an empty file, copies nothing yet leaves the status at 1,
        // because the status only tells whether the file could be read.
        if (buffer != nullptr && length > 0)
            Buffer_CopyMemory(buffer, file.get(), length, 0, request.size, request.offset, true, false,
                              false);
    }
}

// The process function: the group's work, once, on the main thread.
void AsyncSaveLoad_Process(HTTP_REQ_CONTEXT* base) {
    auto* record = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(base);
    // A further pass over the same record must not write or load its files a second time.
    if (record->processed) return;
    record->processed = true;
    if (record->saving)
        ProcessSaves(record);
    else
        ProcessLoads(record);
    record->state = REQUEST_COMPLETE;
}

// The completion: loads give their buffers back; the result map goes to the event.
int32_t AsyncSaveLoad_Complete(HTTP_REQ_CONTEXT* base, void*, int32_t* map) {
    auto* record = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(base);
    if (!record->saving) {
        // This runs whatever the status is, since a load that failed raised the count just as one
        // that succeeded did.
        for (const BufferAsyncRequest& request : record->requests) ReleaseUser(request);
    }
    *map = AsyncEvent_CreateMap();
    AsyncEvent_MapAddReal(*map, "id", record->id);
    AsyncEvent_MapAddReal(*map, "status", record->status);
    AsyncEvent_MapAddReal(*map, "error", record->error);
    return ASYNC_EVENT_SAVE_LOAD;
}

ASYNC_SAVE_LOAD_REQ_CONTEXT::ASYNC_SAVE_LOAD_REQ_CONTEXT(RequestList list, std::string name, bool isSave)
    : HTTP_REQ_CONTEXT(nullptr, 0, AsyncSaveLoad_Complete, nullptr, nullptr, false),
      requests(std::move(list)),
      group(std::move(name)),
      saving(isSave) {
    onPass = AsyncSaveLoad_Process;
}

// Refuses loads that mix the bundle and the save area in one group: true when they mix.
bool MixesBundleFiles(const RequestList& requests) {
    // A lone request is not tested, so a single load may come from either place. With two or more,
    // the first name found ends the search; names are tested as given, without the group's folder.
    if (requests.size() <= 1) return false;
    for (const BufferAsyncRequest& request : requests) {
        OutputConsole_Printf("LOAD: checking file %s\n", request.fileName.c_str());
        if (LoadSave_FileExists(request.fileName.c_str())) {
            OutputConsole_Printf("LOAD: numFiles %d, numBundleFiles %d\n", static_cast<int>(requests.size()),
                                 1);
            return true;
        }
    }
    return false;
}

// Starts a group's requests as one record: its asynchronous id, or -1 when refused.
int32_t AsyncSaveLoad_Start(bool saving, RequestList requests, const std::string& group) {
    // From here the requests live only in the parameter. Emptying the lists before the refusal
    // below keeps a later BufferAsync_Reset from releasing the same users twice.
    g_saves.clear();
    g_loads.clear();
    if (!saving) {
        if (MixesBundleFiles(requests)) {
            // No record will exist to complete these loads, so their users are lowered here;
            // otherwise buffer_delete would go on refusing the buffers.
            for (const BufferAsyncRequest& request : requests) ReleaseUser(request);
            Runtime_Error("Do not mix buffer loads from bundle and savedata in one group.");
            return -1;
        }
        OutputConsole_Printf("LOAD: numFiles %d, numBundleFiles %d\n", static_cast<int>(requests.size()), 0);
    }
    // The list owns the record from here on; the dispatcher deletes it.
    auto* record = new ASYNC_SAVE_LOAD_REQ_CONTEXT(std::move(requests), group, saving);
    return record->id;
}

// Queues a request; starts it at once when no group is open.
int32_t Queue(RequestList* list, bool saving, BufferAsyncRequest request) {
    // Inserting at the front reverses the order: queueing a, b, c gives c, b, a, and the group is
    // processed that way. Where loads of one group overlap in a buffer, the bytes of the one
    // queued first therefore remain.
    list->insert(list->begin(), std::move(request));
    if (g_groupOpen) return -1;
    RequestList taken = std::move(*list);
    // Requests outside a group use "default" as their group name, so a load looks in that folder
    // before trying the bare name.
    return AsyncSaveLoad_Start(saving, std::move(taken), "default");
}

}  // namespace

int32_t BufferAsync_Save(int32_t index, const char* fileName, int32_t offset, int32_t size) {
    if (!g_loads.empty()) {
        Runtime_Error("mixing async save and loads in the same group");
        return -1;
    }
    IBuffer* buffer = Buffer_GetOrError(index);
    if (buffer == nullptr) return -1;
    BufferAsyncRequest request;
    request.buffer = index;
    request.fileName = fileName != nullptr ? fileName : "";
    // Start and length are clamped in 64 bits so that their sum cannot overflow. With 10 used
    // bytes, offset 4 and size 20 give start 4 and length 6; offset 15 gives start 10 and length
    // 0, which queues an empty file.
    const int64_t start = std::clamp<int64_t>(offset, 0, buffer->used);
    int64_t length = size;
    if (length < 0 || start + length > buffer->used) length = buffer->used - start;
    // The copy detaches the save from its buffer, so later writes to the buffer, or its deletion,
    // do not affect the file, and no users count is needed.
    request.data.assign(buffer->data + start, buffer->data + start + length);
    request.size = static_cast<int32_t>(length);
    request.offset = static_cast<int32_t>(start);
    return Queue(&g_saves, true, std::move(request));
}

int32_t BufferAsync_Load(int32_t index, const char* fileName, int32_t offset, int32_t size) {
    if (!g_saves.empty()) {
        Runtime_Error("mixing async save and loads in the same group");
        return -1;
    }
    IBuffer* buffer = Buffer_GetOrError(index);
    if (buffer == nullptr) return -1;
    // Raised only after both checks have passed, so the early returns above leave no count to
    // undo.
    ++buffer->users;
    BufferAsyncRequest request;
    request.buffer = index;
    request.generation = Buffer_GetGeneration(index);
    request.fileName = fileName != nullptr ? fileName : "";
    request.size = size;
    request.offset = offset;
    return Queue(&g_loads, false, std::move(request));
}

void BufferAsync_GroupBegin(const char* name) {
    if (g_groupOpen) {
        Runtime_Error("only one buffer group at a time");
        return;
    }
    const std::string text = name != nullptr ? name : "";
    // The name serves as a single folder level in the paths built later, hence no slashes.
    if (text.find_first_of(" \t\r\n\\/") != std::string::npos) {
        Runtime_Error("Group name should not contain whitespace or slash characters.");
        return;
    }
    g_groupName = text;
    g_groupOpen = true;
}

int32_t BufferAsync_GroupEnd() {
    if (!g_groupOpen) {
        Runtime_Error("no matching buffer_group_begin");
        return -1;
    }
    const bool loads = !g_loads.empty();
    if (!loads && g_saves.empty()) {
        Runtime_Error("no content in group to save");
        return -1;
    }
    RequestList taken = std::move(loads ? g_loads : g_saves);
    const int32_t id = AsyncSaveLoad_Start(!loads, std::move(taken), g_groupName);
    // The refused requests are already dropped and released, so other files can be queued before
    // the group is ended again.
    if (id == -1) return -1;  // refused: the group stays open
    // Reset after each group that starts, so an account index applies to one group only; the other
    // options keep their values until they are set again or BufferAsync_Reset runs.
    g_intOptions["accountindex"] = -1;
    g_groupOpen = false;
    g_groupName.clear();
    return id;
}

int32_t BufferAsync_GroupOption(const char* option, const RValue* value) {
    const std::string name = option != nullptr ? option : "";
    if (name == "subtitle" || name == "slottitle") {
        g_textOptions[name] = Arg_GetString(value, 0);
        return 1;
    }
    if (name == "ps4_titleid" || name == "ps4_fingerprint" || name == "ps5_titleid" ||
        name == "ps5_fingerprint") {
        const std::string text = Arg_GetString(value, 0);
        // An empty text removes the entry, unlike the two titles above, which are stored even when
        // empty.
        if (text.empty())
            g_textOptions.erase(name);
        else
            g_textOptions[name] = text;
        return 1;
    }
    if (name == "showdialog") {
        g_intOptions[name] = Arg_GetBool(value, 0) ? 1 : 0;
        return 1;
    }
    if (name == "temprloc") {
        FileAccess_AllowPath(FileAccess_SaveAllowList(), Arg_GetString(value, 0), true);
        return 0;
    }
    if (name == "savepadindex" || name == "saveslotsize" || name == "vita_outofspace_msg" ||
        name == "accountindex" || name == "ps_create_backup") {
        g_intOptions[name] = Arg_GetInt32(value, 0);
        return 0;
    }
    if (name == "ps5_nospace_dialog" || name == "ps5_retrysavewhennospace") {
        g_intOptions[name] = Arg_GetInt32(value, 0) != 0 ? 1 : 0;
        return 0;
    }
    OutputConsole_Printf("unknown option %s passed to F_BUFFER_Async_Group_Option\n", name.c_str());
    return 0;
}

bool BufferAsync_IsGroupOpen() {
    return g_groupOpen;
}

int32_t BufferAsync_GetIntOption(const char* option) {
    // Looks up without inserting, so asking for an option never creates it; an unset option and
    // one stored as 0 give the same answer.
    const auto found = g_intOptions.find(option != nullptr ? option : "");
    return found != g_intOptions.end() ? found->second : 0;
}

void BufferAsync_Reset() {
    // Covers only loads still waiting in an open group. Loads already started belong to their
    // record and are released when it completes.
    for (const BufferAsyncRequest& request : g_loads) ReleaseUser(request);
    g_loads.clear();
    g_saves.clear();
    g_groupOpen = false;
    g_groupName.clear();
    g_textOptions.clear();
    g_intOptions.clear();
}
