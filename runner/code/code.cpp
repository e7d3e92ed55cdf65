#include "code/code.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "code/compiled_call.h"
#include "code/console.h"
#include "code/gc.h"
#include "code/member_names.h"
#include "code/object_container.h"
#include "code/script_error.h"
#include "code/struct.h"
#include "code/variable_access.h"
#include "code/variable_names.h"
#include "code/vm_run.h"
#include "code/vm_threaded.h"
#include "debug/profiler.h"
#include "function/function_registry.h"
#include "loader/code_chunk.h"
#include "loader/loader_state.h"

// Compiled mode: a compiled game is loaded, every record binds a compiled function and
// none carries bytecode. Without one, records carry the CODE entries' bytecode.
static bool Code_IsCompiledMode() {
    return CompiledCode_GetInfo() != nullptr;
}

CodeRunFlags g_CodeRunFlags;

namespace {

struct CodeState {
    CompiledGameInit gameInit = nullptr;
    std::unique_ptr<CompiledCodeInfo> info;     // the descriptor, kept from load to shutdown
    std::vector<std::unique_ptr<CCode>> table;  // the code table (empty slots are null)
    CCode* listHead = nullptr;                  // every record with a non-negative index
    int32_t listCount = 0;
    std::unordered_map<int32_t, CCode*> byIndex;  // the newest listed record of each code index
    std::string pendingErrorText;                 // what the failed run reported
};

CodeState& State() {
    static CodeState state;
    return state;
}

}  // namespace

// ---- The compiled game's descriptor ------------------------------------------------------

void CompiledCode_SetGame(CompiledGameInit init) {
    State().gameInit = init;
}

bool CompiledCode_Init(CompiledCodeInfo* info) {
    if (info == nullptr || State().gameInit == nullptr) return false;
    *info = CompiledCodeInfo{};
    State().gameInit(info);
    return true;
}

// The reason a filled descriptor cannot be used, or null when it can.
static const char* Descriptor_Problem(const CompiledCodeInfo& info) {
    if (info.codeCount < 0 || info.globalVariableCount < 0 || info.instanceVariableCount < 0)
        return "negative count";
    if (info.codeCount > 0 && info.functions == nullptr) return "code count without compiled-function table";
    if (info.stackTraceHead != nullptr && info.stackTraceHead != StackTrace_HeadAddress())
        return "stack-trace head is not the runtime's";
    return nullptr;
}

// Off under "-oldexec": running a code record does nothing and succeeds.
static bool s_codeExecution = true;

bool g_CodeDirectCalls = false;

// Code_DirectFunction's condition, after a change of either of its parts.
static void Code_UpdateDirectCalls() {
    g_CodeDirectCalls = s_codeExecution && State().info != nullptr;
}

const CompiledCodeInfo* CompiledCode_Load() {
    auto info = std::make_unique<CompiledCodeInfo>();
    if (!CompiledCode_Init(info.get())) return nullptr;
    if (const char* problem = Descriptor_Problem(*info)) {
        OutputConsole_Printf("Compiled code refused: %s\n", problem);
        return nullptr;
    }
    info->stackTraceHead = StackTrace_HeadAddress();
    State().info = std::move(info);
    Code_UpdateDirectCalls();
    // Member reads that find nothing on an object without prototype go on to the static
    // object of the running code.
    Variable_SetStaticObjectHook(CompiledCall_GetStaticObject);
    return State().info.get();
}

const CompiledCodeInfo* CompiledCode_GetInfo() {
    return State().info.get();
}

const CompiledFunctionEntry* CompiledCode_GetEntry(int32_t index) {
    const CompiledCodeInfo* info = CompiledCode_GetInfo();
    if (info == nullptr || index < 0 || index >= info->codeCount) return nullptr;
    return &info->functions[index];
}

// ---- Binding names to ids ------------------------------------------------------------------

bool CompiledCode_BindGlobals() {
    const CompiledCodeInfo* info = CompiledCode_GetInfo();
    if (info == nullptr) return false;
    VariableNames_Init(info->globalVariableCount, info->instanceVariableCount, 0);
    if (info->variableReferences == nullptr) return true;
    for (int32_t i = 0; i < info->globalVariableCount; ++i) {
        SlotRef* ref = info->variableReferences[i];
        if (ref == nullptr) break;
        if (ref->name == nullptr) continue;
        ref->id = VariableNames_Find(ref->name, 0);
        VariableNames_AddGlobal(ref->name);
    }
    return true;
}

// The id of a variable reference the program did not number: the built-in variable's id,
// else the member slot id that run-time lookups by name give too (so a member named in
// compiled code and by name at run time is one member).
static int32_t VariableRef_IdByName(const char* name) {
    return VariableNames_IsNewLayout() ? Variable_GetSlotId(name) : Variable_FindIdByName(name);
}

// Binds one variable reference; false (error set) for a name that cannot take its id.
static bool VariableRef_Bind(SlotRef* ref, std::string* error) {
    if (ref->name == nullptr) return true;
    if (ref->id < VARIABLE_SLOT_BASE) {
        ref->id = VariableRef_IdByName(ref->name);
        if (ref->id >= 0) return true;
    } else if (Variable_RegisterName(ref->name, ref->id)) {
        return true;
    }
    if (error != nullptr)
        *error = Console_Format("variable '%s' cannot take id %d", ref->name, static_cast<int>(ref->id));
    return false;
}

// Binds one function reference; false (error set) for a name no built-in, script or
// extension function has.
static bool FunctionRef_Bind(SlotRef* ref, std::string* error) {
    if (ref->name == nullptr) return true;
    int32_t id = -1;
    Function_Find(ref->name, &id);
    ref->id = id;
    if (id >= 0) return true;
    if (error != nullptr) *error = Console_Format("function '%s' is not known to the runner", ref->name);
    return false;
}

// Binds a null-terminated list with bind; stops at the first failure.
static bool BindList(SlotRef* const* list, bool (*bind)(SlotRef*, std::string*), std::string* error) {
    if (list == nullptr) return true;
    for (SlotRef* const* it = list; *it != nullptr; ++it)
        if (!bind(*it, error)) return false;
    return true;
}

bool CompiledCode_BindReferences(std::string* error) {
    const CompiledCodeInfo* info = CompiledCode_GetInfo();
    if (info == nullptr) {
        if (error != nullptr) *error = "no compiled code is loaded";
        return false;
    }
    if (!BindList(info->variableReferences, VariableRef_Bind, error)) return false;
    if (!BindList(info->functionReferences, FunctionRef_Bind, error)) return false;
    if (!BindList(CompiledCall_RuntimeReferences(), FunctionRef_Bind, error)) return false;
    for (int32_t i = 0; i < info->codeCount; ++i) {
        const CompiledFunctionEntry& entry = info->functions[i];
        int32_t id = -1;
        if (entry.reference != nullptr && entry.name != nullptr && Function_Find(entry.name, &id) && id > 0)
            entry.reference->id = id;
    }
    return true;
}

// ---- Bytecode buffers and code records --------------------------------------------------

VMBuffer::~VMBuffer() {
    VM_ReleaseThreadedCode(this);
}

// True when the trace name says the function takes the script form.
static bool Name_IsScript(const char* name) {
    return name != nullptr &&
           (std::strncmp(name, "qvl_Script", 10) == 0 || std::strncmp(name, "qvl_GlobalScript", 16) == 0);
}

CCode::CCode(uint32_t codeIndex, int32_t kindArgument) {
    Value_InitUnset(&constant);
    constant.flags = 0;
    index = static_cast<int32_t>(codeIndex & ~CODE_INDEX_CONSTRUCTOR);
    if ((codeIndex & CODE_INDEX_CONSTRUCTOR) != 0) flags |= CODE_FLAG_CONSTRUCTOR;
    if (Code_IsCompiledMode()) {
        // An index the compiled table does not have binds nothing and runs nothing.
        compiled = CompiledCode_GetEntry(index);
        name = compiled != nullptr ? compiled->name : nullptr;
        scriptFlag = Name_IsScript(name) ? 1 : 0;
    } else {
        TakeEntryBytecode();
    }
    kind = kindArgument + 1;
    word = 1;
    // Every record but the one for "no code" (-1) is listed: a constructor's record (bit 31
    // set) must be found by its code index like any other.
    if (codeIndex != 0xFFFFFFFFu) {
        next = State().listHead;
        State().listHead = this;
        ++State().listCount;
        State().byIndex[index] = this;
    }
}

void CCode::TakeEntryBytecode() {
    CodeEntryView entry;
    if (!Loader_GetCodeEntry(static_cast<uint32_t>(index), &entry)) return;
    name = entry.name;
    auto buffer = std::make_unique<VMBuffer>();
    // The loader checked the block (VM_CheckCode) and that the start is an instruction.
    buffer->code = entry.bytecode;
    buffer->length = static_cast<int32_t>(entry.length);
    buffer->localCount = entry.localCount;
    buffer->argumentWord = entry.argumentWord;
    buffer->start = static_cast<int32_t>(entry.start);
    bytecode = std::move(buffer);
    localCount = entry.localCount;
    argumentCount = entry.argumentWord & 0x1FFF;
    flags |= static_cast<uint32_t>(entry.argumentWord >> 13);
}

// Takes record out of the global list; false when it is not in it.
static bool CodeList_Unlink(CCode* record) {
    for (CCode** link = &State().listHead; *link != nullptr; link = &(*link)->next) {
        if (*link != record) continue;
        *link = record->next;
        --State().listCount;
        return true;
    }
    return false;
}

// The newest listed record with index, found by walking the list.
static CCode* CodeList_Find(int32_t index) {
    for (CCode* record = State().listHead; record != nullptr; record = record->next)
        if (record->index == index) return record;
    return nullptr;
}

// A record leaves the index map; an older record with its index takes its place.
static void CodeIndex_Forget(CCode* record) {
    auto it = State().byIndex.find(record->index);
    if (it == State().byIndex.end() || it->second != record) return;
    CCode* older = CodeList_Find(record->index);
    if (older != nullptr) {
        it->second = older;
    } else {
        State().byIndex.erase(it);
    }
}

CCode::~CCode() {
    // Always searched for, even when marked unlisted: a listed record left behind would be
    // a dangling entry of the list.
    CodeList_Unlink(this);
    CodeIndex_Forget(this);
    Value_Destroy(&constant);
}

// The collector frees the static objects at its shutdown: the records forget them.
static void CodeList_ForgetStaticObjects() {
    for (CCode* record = State().listHead; record != nullptr; record = record->next)
        record->staticObject = nullptr;
}

QBObjectBase* CCode::GetStaticObject() {
    if (staticObject == nullptr) {
        GC_AddShutdownHook(CodeList_ForgetStaticObjects);
        QBObjectBase* object = Struct_CreateObject();
        object->className = name != nullptr ? name : "";
        // Only the record refers to it: keep it for the run.
        GCContainer_KeepForRun(object);
        staticObject = object;
    }
    return staticObject;
}

CCode* Code_GetListHead() {
    return State().listHead;
}

int32_t Code_GetListCount() {
    return State().listCount;
}

CCode* Code_FindByIndex(int32_t index) {
    auto it = State().byIndex.find(index);
    return it != State().byIndex.end() ? it->second : nullptr;
}

// ---- The code table -------------------------------------------------------------------

int32_t Code_Add(int32_t codeIndex, int32_t kind) {
    std::vector<std::unique_ptr<CCode>>& table = State().table;
    if (table.size() == table.capacity()) {
        const CompiledCodeInfo* info = CompiledCode_GetInfo();
        const size_t capacity = table.capacity();
        size_t grown =
            capacity == 0 && info != nullptr ? static_cast<size_t>(info->codeCount) : (capacity * 3 + 1) / 2;
        if (grown <= capacity) grown = capacity + 1;
        table.reserve(grown);
    }
    std::unique_ptr<CCode> record;
    if (codeIndex != -1)
        record = std::make_unique<CCode>(static_cast<uint32_t>(codeIndex), kind);
    table.push_back(std::move(record));
    return static_cast<int32_t>(table.size()) - 1;
}

CCode* Code_GetByIndex(int32_t index) {
    const std::vector<std::unique_ptr<CCode>>& table = State().table;
    if (index < 0 || static_cast<size_t>(index) >= table.size()) return nullptr;
    return table[static_cast<size_t>(index)].get();
}

int32_t Code_GetCount() {
    return static_cast<int32_t>(State().table.size());
}

// ---- Running code ----------------------------------------------------------------------

// Calls a record's compiled function in the form its name says.
static void Code_CallCompiled(QBObjectBase* self, QBObjectBase* other, const CCode* code, RValue* result) {
    CompiledFunction function = code->compiled->function;
    if (function == nullptr) return;
    if (!code->IsScript()) {
        function(self, other, nullptr, 0, nullptr);
        return;
    }
    if (result != nullptr) {
        function(self, other, result, 0, nullptr);
        return;
    }
    LocalValue dropped;
    function(self, other, &dropped.value, 0, nullptr);
}


void Code_SetExecutionEnabled(bool enabled) {
    s_codeExecution = enabled;
    Code_UpdateDirectCalls();
}

bool Code_ExecutionEnabled() {
    return s_codeExecution;
}

bool Code_Execute(QBObjectBase* self, QBObjectBase* other, CCode* code, RValue* result, int /*argc*/) {
    if (code == nullptr || !s_codeExecution) return true;
    // Bytecode runs without a compiled game; compiled records need one.
    if (CompiledCode_GetInfo() == nullptr && code->bytecode == nullptr) return true;
    g_CodeRunFlags.failed = false;
    Error_SetRaised(false);
    if (code->kind == CODE_KIND_CONSTANT) {
        if (result != nullptr) Value_Set(result, &code->constant);
        return true;
    }
    if (code->compiled != nullptr) {
        Code_CallCompiled(self, other, code, result);
    } else if (code->bytecode != nullptr) {
        ProfilerScope sample(PROFILER_KIND_CODE, code->index);
        VM_Exec(code, self, other, result, nullptr, 0, nullptr);
    }
    return !g_CodeRunFlags.failed;
}

// Takes the pending error text and clears the failure.
static std::string Code_TakePendingError() {
    g_CodeRunFlags.failed = false;
    std::string text;
    text.swap(State().pendingErrorText);
    return text;
}

bool Code_RaisePendingError() {
    const std::string text = Code_TakePendingError();
    Runtime_ErrorText(text.c_str());
    return false;
}

bool Code_ExecuteChecked(QBObjectBase* self, QBObjectBase* other, CCode* code, RValue* result, int argc) {
    if (Code_Execute(self, other, code, result, argc)) return true;
    return Code_RaisePendingError();
}

bool Code_ExecuteOrError(QBObjectBase* self, QBObjectBase* other, CCode* code, RValue* result, int argc) {
    if (Code_Execute(self, other, code, result, argc)) return true;
    Code_TakePendingError();
    if (result != nullptr) Value_SetString(result, "ERROR");
    return false;
}

void Code_SetPendingError(const char* text) {
    g_CodeRunFlags.failed = true;
    State().pendingErrorText = text != nullptr ? text : "";
}

void Code_Shutdown() {
    // The loader's image and tables go with the code records, so a relaunch starts empty.
    Loader_Shutdown();
    State().table.clear();
    State().table.shrink_to_fit();
    State().info.reset();
    Code_UpdateDirectCalls();
    g_CodeRunFlags.failed = false;
    State().pendingErrorText.clear();
}
