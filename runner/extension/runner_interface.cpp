#include "extension/runner_interface.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "buffer/buffer_table.h"
#include "code/argument_check.h"
#include "code/array.h"
#include "code/console.h"
#include "code/member_names.h"
#include "code/script_error.h"
#include "code/struct.h"
#include "code/value.h"
#include "code/value_text.h"
#include "code/var_hash_map.h"
#include "extension/extension_options.h"
#include "extension/runner_interface_http.h"
#include "function/function_registry.h"
#include "function/function_value_array.h"
#include "host/message_box.h"
#include "networking/async_event.h"
#include "platform/mutex.h"
#include "platform/timing.h"
#include "script/script.h"
#include "sprite/sprite_download.h"
#include "support/base64.h"
#include "support/ds_common.h"
#include "support/ds_list.h"
#include "support/ds_map.h"
#include "support/ds_registry.h"
#include "support/file_access.h"
#include "support/file_support.h"
#include "support/load_save.h"

namespace {

// Entry 54: a variable of the libraries' own; the runner never reads or writes it.
int32_t g_userVariable = 0;
// Entry 55: the next async request id.
int32_t g_asyncRequestId = 0;
std::atomic<bool> g_headerFlag{false};
std::string g_gameName;

// The members entries 76 to 80, 89 and 90 make.
constexpr uint32_t kMemberFlags = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;
// Entries in the table.

// One bit per entry: the missing service was reported.

}  // namespace

// ---- Asynchronous events ------------------------------------------------------------------

static void AsyncPost(int32_t map, int32_t eventKind) {
    AsyncEvent_Post(map, eventKind);
}

// Entry 46: the library passes (map, kind, buffer); the service takes the buffer second.
static void AsyncPostWithBuffer(int32_t map, int32_t eventKind, int32_t buffer) {
    AsyncEvent_PostWithBuffer(map, buffer, eventKind);
}

// ---- ds_map and ds_list -------------------------------------------------------------------
// Libraries call these from their own threads: every lookup and change happens under one
// hold of "DsMutex", so a structure cannot be destroyed between finding and using it.

static void DsMapAddReal(int32_t map, const char* key, double value) {
    DsMap_AddRealChecked(map, key, value);
}

static void DsMapAddString(int32_t map, const char* key, const char* value) {
    DsMap_AddStringChecked(map, key, value);
}

static void DsMapAddBool(int32_t map, const char* key, bool value) {
    DsMap_AddBool(map, key, value);
}

// Adds a string key made from key and a copy of value; false when the key is null, the
// map does not exist or the key is present already. The caller holds "DsMutex".
static bool AddToMap(int32_t map, const char* key, const RValue* value) {
    CDS_Map* target = DsMap_Find(map);
    if (target == nullptr || key == nullptr || value == nullptr) return false;
    LocalValue keyValue;
    Value_InitString(&keyValue.value, key);
    return target->Add(&keyValue.value, value);
}

static bool DsMapAddInt64(int32_t map, const char* key, int64_t value) {
    DsMutexGuard hold;
    RValue number{};
    Value_InitInt64(&number, value);
    return AddToMap(map, key, &number);
}

static void DsMapAddValue(int32_t map, const char* key, const RValue* value) {
    DsMutexGuard hold;
    AddToMap(map, key, value);
}

// A number naming a nested structure: the map or list that holds it destroys it too.
static RValue NestedMark(int32_t index, uint32_t mark) {
    RValue marked{};
    Value_InitReal(&marked, index);
    marked.kind = VALUE_NUMBER | mark;
    return marked;
}

// Entry 57. Only a live list is put in: a mark naming a free index would destroy whatever
// list takes that index later, when the map is cleared.
static void DsMapAddList(int32_t map, const char* key, int32_t list) {
    DsMutexGuard hold;
    if (DsList_Find(list) == nullptr) return;
    const RValue marked = NestedMark(list, DS_MARK_LIST);
    AddToMap(map, key, &marked);
}

// Entry 58, with the same rule for the map put in.
static void DsListAddMap(int32_t list, int32_t map) {
    DsMutexGuard hold;
    CDS_List* target = DsList_Find(list);
    if (target == nullptr || DsMap_Find(map) == nullptr) return;
    const RValue marked = NestedMark(map, DS_MARK_MAP);
    target->Add(&marked);
}

// Entry 66. Taken under "DsMutex" like the other list entries: an append from a library
// thread must not race another thread's change of the list table or the list.
static void DsListAddInt64(int32_t list, int64_t value) {
    DsMutexGuard hold;
    CDS_List* target = DsList_Find(list);
    if (target == nullptr) return;
    RValue number{};
    Value_InitInt64(&number, value);
    target->Add(&number);
}

static void DsMapClear(int32_t map) {
    DsMutexGuard hold;
    if (CDS_Map* target = DsMap_Find(map)) target->Clear();
}

static void DsListClear(int32_t list) {
    DsMutexGuard hold;
    if (CDS_List* target = DsList_Find(list)) target->Clear();
}

static void DsMapDestroy(int32_t map) {
    DsMutexGuard hold;
    DsMap_DestroyIndex(map);
}

// ---- Buffers ------------------------------------------------------------------------------
// Entries 51 and 52 hold the frame lock, so a library thread touches a game buffer only
// between frames.

namespace {

// Holds the frame lock for a scope (nothing while the locks are not made yet).
class FrameLock {
public:
    FrameLock() : mutex_(Buffer_FrameMutex()) {
        if (mutex_ != nullptr) Mutex_Lock(mutex_);
    }
    ~FrameLock() {
        if (mutex_ != nullptr) Mutex_Unlock(mutex_);
    }
    FrameLock(const FrameLock&) = delete;
    FrameLock& operator=(const FrameLock&) = delete;

private:
    Mutex* mutex_;
};

}  // namespace

// Entry 51: a copy of the used bytes in a block the library frees with entry 6; an empty
// buffer hands out null and 0. False for no such buffer (or nowhere to put the answer).
static bool BufferCopyOut(int32_t index, void** block, int32_t* size) {
    if (block == nullptr || size == nullptr) return false;
    FrameLock hold;
    const IBuffer* buffer = Buffer_Get(index);
    if (buffer == nullptr) return false;
    const int32_t used = std::clamp(buffer->used, 0, buffer->size);
    if (used == 0) {
        *block = nullptr;
        *size = 0;
        return true;
    }
    void* copy = Code_Alloc(static_cast<size_t>(used));
    if (copy == nullptr) return false;
    std::memcpy(copy, buffer->data, static_cast<size_t>(used));
    *block = copy;
    *size = used;
    return true;
}

// Entry 52: size bytes of data at offset; the end offset or -1. A negative size or missing
// data copies nothing (the copy would otherwise read from a length it was never given).
static int32_t BufferCopyIn(int32_t index, int32_t offset, const void* data, int32_t size, int32_t wrap,
                            int32_t grow) {
    if (data == nullptr || size <= 0) return -1;
    FrameLock hold;
    IBuffer* buffer = Buffer_Get(index);
    if (buffer == nullptr) return -1;
    return Buffer_CopyMemory(buffer, data, size, 0, size, offset, grow != 0, wrap != 0, false);
}

static void* BufferGet(int32_t index) {
    return Buffer_Get(index);
}

static int32_t BufferPosition(void* buffer) {
    return buffer != nullptr ? static_cast<IBuffer*>(buffer)->position : 0;
}

static void* BufferData(void* buffer) {
    return buffer != nullptr ? static_cast<IBuffer*>(buffer)->data : nullptr;
}

// ---- Save area and file sandbox -------------------------------------------------------------
// The read allow list is the one bundle resolution checks, the write list the one save-area
// resolution checks.

// Writes a resolved path into out; true only when a path was written (a refused or empty
// name leaves the empty text and gives false, never a path that is not there).
static bool ResolvedPath(int (*resolve)(char*, size_t, const char*), char* out, int32_t size,
                         const char* name) {
    if (out == nullptr || size <= 0) return false;
    return resolve(out, static_cast<size_t>(size), name) == 0 && out[0] != '\0';
}

static bool BundlePath(char* out, int32_t size, const char* name) {
    return ResolvedPath(LoadSave_BundlePath, out, size, name);
}

static bool SavePath(char* out, int32_t size, const char* name) {
    return ResolvedPath(LoadSave_SavePath, out, size, name);
}

// Adds path to list unless it is admitted already: prefix entries are tested with
// FileAccess_IsAllowed, exact ones with FileAccess_IsListed. True when the path is admitted
// afterwards (a path that has no full form is never added).
static bool AllowOnce(PathList& list, const char* path, bool prefix) {
    if (path == nullptr) return false;
    const auto admitted = [&] {
        return prefix ? FileAccess_IsAllowed(list, path) : FileAccess_IsListed(list, path);
    };
    if (admitted()) return true;
    FileAccess_AllowPath(list, path, prefix);
    return admitted();
}

static bool AllowReadFolder(const char* path) {
    return AllowOnce(FileAccess_BundleAllowList(), path, true);
}
static bool AllowReadFile(const char* path) {
    return AllowOnce(FileAccess_BundleAllowList(), path, false);
}
static bool AllowWriteFolder(const char* path) {
    return AllowOnce(FileAccess_SaveAllowList(), path, true);
}
static bool AllowWriteFile(const char* path) {
    return AllowOnce(FileAccess_SaveAllowList(), path, false);
}

static bool ReadAllowed(const char* path) {
    return path != nullptr && FileAccess_IsAllowed(FileAccess_BundleAllowList(), path);
}

static bool WriteAllowed(const char* path) {
    return path != nullptr && FileAccess_IsListed(FileAccess_SaveAllowList(), path);
}

// Entry 83: added with the caller's prefix flag, without testing first.
static void AllowReadPath(const char* path, bool prefix) {
    if (path != nullptr) FileAccess_AllowPath(FileAccess_BundleAllowList(), path, prefix);
}

// ---- Consoles and errors ------------------------------------------------------------------

static void DebugPrint(const char* format, ...) {
    char text[1024] = {};
    va_list args;
    va_start(args, format);
    if (format != nullptr) std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Console_Debug().Output("%s", text);
}

static void ReleasePrint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = Console_FormatV(format, args);
    va_end(args);
    OutputConsole_Printf("%s", text.c_str());
}

static int32_t ShowMessage(const char* text) {
    const MessageBoxButton ok{1, "OK"};
    return MessageBox_Show(g_gameName.c_str(), text != nullptr ? text : "", &ok, 1);
}

static void RaiseError(const char* format, ...) {
    char text[1024] = {};
    va_list args;
    va_start(args, format);
    if (format != nullptr) std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Runtime_ErrorText(text);
}

// ---- Values ----------------------------------------------------------------------------

static double ValueReal(const RValue* value) {
    return Value_GetReal(value);
}

static void ValueCopy(RValue* destination, const RValue* source) {
    if (destination != nullptr && source != nullptr) Value_Assign(destination, source);
}

static uint32_t ValueKind(const RValue* value) {
    return Value_Kind(value);
}

// Entry 27: content released, kind undefined, flags 0.
static void ValueSetUndefined(RValue* value) {
    Value_SetUndefined(value);
}

// ---- Structs ------------------------------------------------------------------------------

// The struct a value holds, or null.
static QBObjectBase* StructOf(const RValue* value) {
    if (value == nullptr || Value_Kind(value) != VALUE_OBJECT) return nullptr;
    return value->obj;
}

static void StructCreate(RValue* out) {
    Struct_Create(out);
    Object_InitPlainStruct(out);
}

static void StructAddBool(RValue* target, const char* name, bool value) {
    if (QBObjectBase* object = StructOf(target)) object->AddBool(name, value, kMemberFlags);
}
static void StructAddReal(RValue* target, const char* name, double value) {
    if (QBObjectBase* object = StructOf(target)) object->AddReal(name, value, kMemberFlags);
}
static void StructAddInt(RValue* target, const char* name, int32_t value) {
    if (QBObjectBase* object = StructOf(target)) object->AddInt(name, value, kMemberFlags);
}
static void StructAddValue(RValue* target, const char* name, const RValue* value) {
    QBObjectBase* object = StructOf(target);
    if (object != nullptr && value != nullptr) object->AddValue(name, value, kMemberFlags);
}
static void StructAddString(RValue* target, const char* name, const char* value) {
    if (QBObjectBase* object = StructOf(target)) object->AddString(name, value, kMemberFlags);
}
static void StructAddInt64(RValue* target, const char* name, int64_t value) {
    if (QBObjectBase* object = StructOf(target)) object->AddInt64(name, value, kMemberFlags);
}
static RValue* StructMember(RValue* target, const char* name) {
    QBObjectBase* object = StructOf(target);
    return object != nullptr && name != nullptr ? object->FindVarRefByName(name) : nullptr;
}

// Entry 92: up to *count member names in the map's order; returns the member total.
static int32_t StructMemberNames(RValue* target, const char** names, int32_t* count) {
    const int32_t room = count != nullptr && names != nullptr ? *count : 0;
    int32_t stored = 0;
    QBObjectBase* object = StructOf(target);
    const VarHashMap* members = object != nullptr ? object->members : nullptr;
    if (members != nullptr) {
        members->ForEach([&](int32_t id, RValue*) {
            if (stored < room) names[stored++] = Variable_GetNameById(id);
        });
    }
    if (count != nullptr) *count = stored;
    return members != nullptr ? static_cast<int32_t>(members->count) : 0;
}

// Entry 93: the struct argument's value, or a script error naming the built-in.
static RValue* StructArgument(RValue* args, int32_t index) {
    if (args == nullptr || index < 0) return nullptr;
    RValue* arg = &args[index];
    if (Value_Kind(arg) == VALUE_OBJECT) return arg;
    Runtime_Error("%s argument %d incorrect type (%s) expecting a struct (object)",
                  CurrentBuiltinName != nullptr ? CurrentBuiltinName : "<unknown>", index + 1,
                  Value_KindName(arg));
    return nullptr;
}

// ---- Mutexes, encoding, options, header -----------------------------------------------

static Mutex* MutexCreate(const char* name) {
    auto holder = std::make_unique<Mutex>();
    Mutex_Create(holder.get(), name);
    return holder.release();
}

static void MutexDestroy(Mutex* mutex) {
    if (mutex == nullptr) return;
    std::unique_ptr<Mutex> holder(mutex);
    Mutex_Destroy(holder.get());
}

static void MutexLock(Mutex* mutex) {
    if (mutex != nullptr) Mutex_Lock(mutex);
}

static void MutexUnlock(Mutex* mutex) {
    if (mutex != nullptr) Mutex_Unlock(mutex);
}

// Entry 65: refused (false) when the output cannot hold the encoded text and its zero.
static bool Base64Encode(const void* data, int32_t length, char* out, int32_t outSize) {
    if (data == nullptr || out == nullptr || length < 0 || outSize < 4) return false;
    if (outSize / 4 - 1 < (length + 2) / 3) return false;
    base64_encode(data, length, out, outSize);
    return true;
}

// Entry 94: (out, extension, option).
static void OptionValue(RValue* out, const char* extension, const char* option) {
    if (out != nullptr) Extension_GetOptionValue(extension, option, out);
}

static int32_t HeaderFlag() {
    return g_headerFlag.load() ? 1 : 0;
}

// ---- The table -----------------------------------------------------------------------------

// Entries 0 to 32.
static void FillCore(QBRunnerInterface* t) {
    t->debugPrint = DebugPrint;
    t->releasePrint = ReleasePrint;
    t->messageBox = ShowMessage;
    t->runtimeError = RaiseError;
    t->codeAlloc = Code_Alloc;
    t->codeRealloc = Code_Realloc;
    t->codeFree = Code_Free;
    t->codeStrDup = Code_StrDup;
    t->argBool = Arg_GetBool;
    t->argFloat = Arg_GetFloat;
    t->argReal = Arg_GetReal;
    t->argInt32 = Arg_GetInt32;
    t->argUInt32 = Arg_GetUInt32;
    t->argInt64 = Arg_GetNumber;
    t->argPointer = Arg_GetPointer;
    t->argPtrOrNumber = Arg_GetPtrOrNumber;
    t->argString = Arg_GetString;
    t->valueBool = Value_GetBool;
    t->valueReal = ValueReal;
    t->valuePointer = Value_GetPtr;
    t->valueInt64 = Value_GetInt64;
    t->valueInt32 = Value_GetInt32;
    t->valueHash = Value_Hash;
    t->arraySetElement = Array_SetElement;
    t->arrayAccessElement = Array_AccessElement;
    t->valueCopy = ValueCopy;
    t->valueKind = ValueKind;
    t->valueSetUndefined = ValueSetUndefined;
    t->valueSetString = Value_SetString;
    t->valueMakeRealArray = Value_MakeRealArray;
    t->scriptFind = Script_Find;
    t->none = nullptr;
    t->functionFind = Function_Find;
}

// Entries 33 to 66.
static void FillServices(QBRunnerInterface* t) {
    t->httpGet = RunnerInterface_HttpGet;
    t->httpPostString = RunnerInterface_HttpPostString;
    t->httpRequest = RunnerInterface_HttpRequest;
    // The runner's own pair for downloading an image into a sprite reserved with entry 38.
    t->spriteDownloadResponse = [](void* request, void* userData, int32_t* mapIndex) {
        return Sprite_Add(static_cast<HTTP_REQ_CONTEXT*>(request), userData, mapIndex);
    };
    t->spriteDownloadCleanup = [](void* request) {
        Sprite_ReleaseAddRequest(static_cast<HTTP_REQ_CONTEXT*>(request));
    };
    t->spriteReserveDownload = [](int32_t* spriteIndex, int32_t xOrigin, int32_t yOrigin, int32_t frames,
                                  int32_t flags) -> void* {
        return Sprite_NewAsyncRequest(spriteIndex, xOrigin, yOrigin, frames, flags);
    };
    t->timingClock = Timing_Time;
    t->timingSleep = Timing_Sleep;
    t->mutexCreate = MutexCreate;
    t->mutexDestroy = MutexDestroy;
    t->mutexLock = MutexLock;
    t->mutexUnlock = MutexUnlock;
    t->asyncPost = AsyncPost;
    t->asyncPostWithBuffer = AsyncPostWithBuffer;
    t->dsMapCreate = CreateDsMap;
    t->dsMapAddReal = DsMapAddReal;
    t->dsMapAddString = DsMapAddString;
    t->dsMapAddInt64 = DsMapAddInt64;
    t->bufferCopyOut = BufferCopyOut;
    t->bufferCopyIn = BufferCopyIn;
    t->bufferCreate = Buffer_Create;
    t->userVariable = &g_userVariable;
    t->asyncRequestId = &g_asyncRequestId;
    t->dsListCreate = DsList_Create;
    t->dsMapAddList = DsMapAddList;
    t->dsListAddMap = DsListAddMap;
    t->dsMapClear = DsMapClear;
    t->dsListClear = DsListClear;
    t->bundleFileExists = LoadSave_FileExists;
    t->bundlePath = BundlePath;
    t->saveFileExists = LoadSave_SaveFileExists;
    t->savePath = SavePath;
    t->base64Encode = Base64Encode;
    t->dsListAddInt64 = DsListAddInt64;
}

// Entries 67 to 98.
static void FillStructsAndFiles(QBRunnerInterface* t) {
    t->allowReadFolder = AllowReadFolder;
    t->allowReadFile = AllowReadFile;
    t->allowWriteFolder = AllowWriteFolder;
    t->allowWriteFile = AllowWriteFile;
    t->valueKindName = Value_KindName;
    t->dsMapAddBool = DsMapAddBool;
    t->dsMapAddValue = DsMapAddValue;
    t->dsMapDestroy = DsMapDestroy;
    t->structCreate = StructCreate;
    t->structAddBool = StructAddBool;
    t->structAddReal = StructAddReal;
    t->structAddInt = StructAddInt;
    t->structAddValue = StructAddValue;
    t->structAddString = StructAddString;
    t->readAllowed = ReadAllowed;
    t->writeAllowed = WriteAllowed;
    t->allowReadPath = AllowReadPath;
    t->directoryExists = Directory_Exists;
    t->bufferGet = BufferGet;
    t->bufferPosition = BufferPosition;
    t->bufferData = BufferData;
    t->saveDirectory = Game_GetSaveDirectory;
    t->structAddInt2 = StructAddInt;
    t->structAddInt64 = StructAddInt64;
    t->structMember = StructMember;
    t->structMemberNames = StructMemberNames;
    t->structArgument = StructArgument;
    t->optionValue = OptionValue;
    t->optionText = Extension_GetOptionText;
    t->optionReal = Extension_GetOptionReal;
    t->headerFlag = HeaderFlag;
    t->arrayLength = Value_ArrayLength;
}

void RunnerInterface_Fill(QBRunnerInterface* table) {
    // The frame lock must exist before a library thread can reach entries 51 and 52.
    Buffer_InitLocks();
    FillCore(table);
    FillServices(table);
    FillStructsAndFiles(table);
}

void RunnerInterface_AsyncCallbacks(void* out[4]) {
    QBRunnerInterface table;
    RunnerInterface_Fill(&table);
    out[0] = reinterpret_cast<void*>(table.asyncPost);
    out[1] = reinterpret_cast<void*>(table.dsMapCreate);
    out[2] = reinterpret_cast<void*>(table.dsMapAddReal);
    out[3] = reinterpret_cast<void*>(table.dsMapAddString);
}

void RunnerInterface_SetHeaderFlag(bool set) {
    g_headerFlag.store(set);
}

int32_t* RunnerInterface_AsyncRequestCounter() {
    return &g_asyncRequestId;
}

void RunnerInterface_SetGameName(const char* name) {
    g_gameName = name != nullptr ? name : "";
}
