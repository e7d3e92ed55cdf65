#include "extension/runner_interface.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <memory>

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
#include "function/function_registry.h"
#include "host/message_box.h"
#include "platform/mutex.h"
#include "platform/timing.h"
#include "script/script.h"
#include "support/base64.h"
#include "support/file_support.h"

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
constexpr int kEntryCount = 99;

// One bit per entry: the missing service was reported.
std::atomic<bool> g_missingReported[kEntryCount];

}  // namespace

// ---- Services the runner does not have yet ----------------------------------------------

// Says once per entry that a library asked for a service this runner does not offer.
static void ReportMissing(int index) {
    if (index < 0 || index >= kEntryCount || g_missingReported[index].exchange(true)) return;
    DebugConsole_Printf("Extension interface: entry %d is not available in this runner; it does nothing\n",
                        index);
}

template <int Index, typename... A>
static void MissingVoid(A...) {
    ReportMissing(Index);
}

template <int Index, typename R, R Neutral, typename... A>
static R MissingValue(A...) {
    ReportMissing(Index);
    return Neutral;
}

static int32_t MissingDsMapCreate(int32_t, ...) {
    ReportMissing(47);
    return -1;
}

static const char* MissingSaveDirectory() {
    ReportMissing(88);
    return "";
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
    Value_Destroy(value);
    value->i64 = 0;
    value->flags = 0;
    value->kind = VALUE_UNDEFINED;
}

static void ValueMakeRealArray(RValue* value, int32_t count, const double* reals) {
    RefDynamicArrayOfRValue* array = Array_Create();
    Value_Destroy(value);
    value->arr = array;
    value->flags = 0;
    value->kind = VALUE_ARRAY;
    if (count <= 0 || reals == nullptr || !Array_Grow(array, count)) return;
    for (int32_t i = 0; i < count; ++i) Value_SetReal(Array_GetElementPtr(array, i), reals[i]);
}

static int32_t ArrayLength(const RValue* value) {
    if (value == nullptr || Value_Kind(value) != VALUE_ARRAY || value->arr == nullptr) return -1;
    return Array_GetLength(value->arr);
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
    t->valueMakeRealArray = ValueMakeRealArray;
    t->scriptFind = Script_Find;
    t->none = nullptr;
    t->functionFind = Function_Find;
}

// Entries 33 to 66.
static void FillServices(QBRunnerInterface* t) {
    t->httpGet = MissingVoid<33>;
    t->httpPostString = MissingVoid<34>;
    t->httpRequest = MissingVoid<35>;
    t->spriteDownloadResponse = MissingValue<36, int32_t, 0>;
    t->spriteDownloadCleanup = MissingVoid<37>;
    t->spriteReserveDownload = MissingValue<38, void*, nullptr>;
    t->timingClock = Timing_Time;
    t->timingSleep = Timing_Sleep;
    t->mutexCreate = MutexCreate;
    t->mutexDestroy = MutexDestroy;
    t->mutexLock = MutexLock;
    t->mutexUnlock = MutexUnlock;
    t->asyncPost = MissingVoid<45>;
    t->asyncPostWithBuffer = MissingVoid<46>;
    t->dsMapCreate = MissingDsMapCreate;
    t->dsMapAddReal = MissingVoid<48>;
    t->dsMapAddString = MissingVoid<49>;
    t->dsMapAddInt64 = MissingValue<50, bool, false>;
    t->bufferCopyOut = MissingValue<51, bool, false>;
    t->bufferCopyIn = MissingValue<52, int32_t, -1>;
    t->bufferCreate = MissingValue<53, int32_t, -1>;
    t->userVariable = &g_userVariable;
    t->asyncRequestId = &g_asyncRequestId;
    t->dsListCreate = MissingValue<56, int32_t, -1>;
    t->dsMapAddList = MissingVoid<57>;
    t->dsListAddMap = MissingVoid<58>;
    t->dsMapClear = MissingVoid<59>;
    t->dsListClear = MissingVoid<60>;
    t->bundleFileExists = MissingValue<61, bool, false>;
    t->bundlePath = MissingValue<62, bool, false>;
    t->saveFileExists = MissingValue<63, bool, false>;
    t->savePath = MissingValue<64, bool, false>;
    t->base64Encode = Base64Encode;
    t->dsListAddInt64 = MissingVoid<66>;
}

// Entries 67 to 98.
static void FillStructsAndFiles(QBRunnerInterface* t) {
    t->allowReadFolder = MissingValue<67, bool, false>;
    t->allowReadFile = MissingValue<68, bool, false>;
    t->allowWriteFolder = MissingValue<69, bool, false>;
    t->allowWriteFile = MissingValue<70, bool, false>;
    t->valueKindName = Value_KindName;
    t->dsMapAddBool = MissingVoid<72>;
    t->dsMapAddValue = MissingVoid<73>;
    t->dsMapDestroy = MissingVoid<74>;
    t->structCreate = StructCreate;
    t->structAddBool = StructAddBool;
    t->structAddReal = StructAddReal;
    t->structAddInt = StructAddInt;
    t->structAddValue = StructAddValue;
    t->structAddString = StructAddString;
    t->readAllowed = MissingValue<81, bool, false>;
    t->writeAllowed = MissingValue<82, bool, false>;
    t->allowReadPath = MissingVoid<83>;
    t->directoryExists = Directory_Exists;
    t->bufferGet = MissingValue<85, void*, nullptr>;
    t->bufferPosition = MissingValue<86, int32_t, 0>;
    t->bufferData = MissingValue<87, void*, nullptr>;
    t->saveDirectory = MissingSaveDirectory;
    t->structAddInt2 = StructAddInt;
    t->structAddInt64 = StructAddInt64;
    t->structMember = StructMember;
    t->structMemberNames = StructMemberNames;
    t->structArgument = StructArgument;
    t->optionValue = OptionValue;
    t->optionText = Extension_GetOptionText;
    t->optionReal = Extension_GetOptionReal;
    t->headerFlag = HeaderFlag;
    t->arrayLength = ArrayLength;
}

void RunnerInterface_Fill(QBRunnerInterface* table) {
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
