// A small compiled game on the runtime: its own table of compiled functions written in
// the protocol's form (the form every game function follows), its name records and a
// global-initialisation script, loaded, bound and prepared as the loader does. The game
// calls built-ins by index, reads and writes variables by slot id on self, other, global
// and object targets, runs with-blocks, makes and calls methods, builds structs and
// arrays, and raises errors that callers catch.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../object/instance_test_support.h"
#include "code/code.h"
#include "code/compiled_call.h"
#include "code/compiled_support.h"
#include "code/global_struct.h"
#include "code/internal_functions.h"
#include "code/member_names.h"
#include "code/operators.h"
#include "code/script_error.h"
#include "code/script_exception.h"
#include "function/function_registry.h"
#include "room/room.h"
#include "room/room_state.h"
#include "script/script.h"
#include "script/script_execute.h"
#include "variable/builtin_variable.h"

namespace compiled_game_test {

namespace {

// ---- What the game's built-ins saw --------------------------------------------------------

struct LogEntry {
    int32_t selfId;  // the instance's id, -1 for anything else
    std::vector<double> args;
    bool operator==(const LogEntry&) const = default;
};
std::vector<LogEntry> g_log;
int g_initRuns = 0;

int32_t IdOfSelf(QBObjectBase* self) {
    return self != nullptr && self->objectKind == OBJECT_KIND_INSTANCE ? static_cast<CInstance*>(self)->id
                                                                       : -1;
}

void F_Add(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue* args) {
    Value_SetReal(result, Value_AsReal(&args[0]) + Value_AsReal(&args[1]));
}
void F_Log(RValue*, QBObjectBase* self, QBObjectBase*, int argc, RValue* args) {
    LogEntry entry{IdOfSelf(self), {}};
    for (int i = 0; i < argc; ++i) entry.args.push_back(Value_AsReal(&args[i]));
    g_log.push_back(entry);
}
void F_Fail(RValue*, QBObjectBase*, QBObjectBase*, int, RValue* args) {
    Runtime_Error("%s", args[0].str->text);
}

bool GetX(CInstance* self, int32_t, RValue* out) {
    Variable_ReturnFloat(out, self->x);
    return true;
}
bool SetX(CInstance* self, int32_t, RValue* value) {
    self->x = Variable_NarrowToFloat(Variable_ValueToNumber(value));
    return true;
}

// ---- The game's name records (what the name list generates) ----------------------------------

// Object indices of the game's objects.
constexpr int32_t kObjEnemy = 0;
constexpr int32_t kObjBoss = 1;  // child of o_enemy
constexpr int32_t kObjPlayer = 2;

SlotRef kVar_score{"cg_score", -1};  // globals first
SlotRef kVar_initRuns{"cg_init_runs", -1};
SlotRef kVar_bag{"cg_bag", -1};
SlotRef kVar_hp{"cg_hp", -1};
SlotRef kVar_seen{"cg_seen", -1};
SlotRef kVar_who{"cg_who", -1};
SlotRef kVar_px{"cg_px", -1};
SlotRef kVar_py{"cg_py", -1};
SlotRef kVar_x{"x", -1};  // a built-in variable
SlotRef* kVariables[] = {&kVar_score, &kVar_initRuns, &kVar_bag, &kVar_hp, &kVar_seen,
                         &kVar_who,   &kVar_px,       &kVar_py,  &kVar_x,  nullptr};
constexpr int32_t kGlobalCount = 3;

SlotRef kFn_add{"cg_add", -1};
SlotRef kFn_log{"cg_log", -1};
SlotRef kFn_fail{"cg_fail", -1};
SlotRef kFn_newObject{"@@NewObject@@", -1};
SlotRef* kFunctions[] = {&kFn_add, &kFn_log, &kFn_fail, &kFn_newObject, nullptr};

// Scripts carry their reference (100000 + script index) from the start.
SlotRef kScr_add{"qvl_Script_scr_add", 100000};
SlotRef kScr_args{"qvl_Script_scr_args", 100001};
SlotRef kScr_level3{"qvl_Script_scr_level3", 100002};
SlotRef kScr_level2{"qvl_Script_scr_level2", 100003};
SlotRef kScr_level1{"qvl_Script_scr_level1", 100004};
SlotRef kScr_catcher{"qvl_Script_scr_catcher", 100005};
SlotRef kScr_vars{"qvl_Script_scr_vars", 100006};
SlotRef kScr_with{"qvl_Script_scr_with", 100007};
SlotRef kScr_whoami{"qvl_Script_scr_whoami", 100008};
SlotRef kScr_Point{"qvl_Script_Point", 100009};
SlotRef kScr_makePoint{"qvl_Script_scr_make_point", 100010};
SlotRef kScr_recurse{"qvl_Script_scr_recurse", 100011};

// ---- The game's compiled functions ----------------------------------------------------------

#define QVL_SCRIPT(name) \
    RValue* name(QBObjectBase* self, QBObjectBase* other, RValue* result, int argc, RValue** args)
#define QVL_EVENT(name) RValue* name(QBObjectBase* self, QBObjectBase* other, RValue*, int, RValue**)

// global.cg_score = 10; global.cg_init_runs = 1; global.cg_bag = {}
QVL_SCRIPT(qvl_GlobalScript_cg_init) {
    CompiledFrame f("qvl_GlobalScript_cg_init", self, other, result, argc, args, 0);
    Local bag;
    ++g_initRuns;
    f.line(1);
    Global_Set(kVar_score, Local(10));
    f.line(2);
    Global_Set(kVar_initRuns, Local(1));
    f.line(3);
    Builtin(f, kFn_newObject, &bag);
    f.line(4);
    Global_Set(kVar_bag, bag);
    return result;
}

// function scr_add(a, b) { return cg_add(a, b); }
QVL_SCRIPT(qvl_Script_scr_add) {
    CompiledFrame f("qvl_Script_scr_add", self, other, result, argc, args, 2, kScr_add.id);
    f.line(2);
    Builtin(f, kFn_add, result, f.arg(0), f.arg(1));
    return result;
}

// function scr_args(a, b, c) { var r = [argument_count, c]; r[2] = a; cg_log(r[2]); return r; }
QVL_SCRIPT(qvl_Script_scr_args) {
    CompiledFrame f("qvl_Script_scr_args", self, other, result, argc, args, 3, kScr_args.id);
    Local r, element, ignored;
    f.line(2);
    NewArray(f, &r, f.argCount(), f.arg(2));
    f.line(3);
    Element_Set(r, 2, f.arg(0));
    f.line(4);
    Builtin(f, kFn_log, &ignored, Element_Get(r, 2, element));
    f.line(5);
    Value_Assign(result, &r);
    return result;
}

// function scr_level3() { cg_fail("deep trouble"); }
QVL_SCRIPT(qvl_Script_scr_level3) {
    CompiledFrame f("qvl_Script_scr_level3", self, other, result, argc, args, 0, kScr_level3.id);
    Local ignored;
    f.line(30);
    Builtin(f, kFn_fail, &ignored, "deep trouble");
    return result;
}

// function scr_level2() { scr_level3(); }
QVL_SCRIPT(qvl_Script_scr_level2) {
    CompiledFrame f("qvl_Script_scr_level2", self, other, result, argc, args, 0, kScr_level2.id);
    Local ignored;
    f.line(20);
    Script(f, qvl_Script_scr_level3, &ignored);
    return result;
}

// function scr_level1() { scr_level2(); }
QVL_SCRIPT(qvl_Script_scr_level1) {
    CompiledFrame f("qvl_Script_scr_level1", self, other, result, argc, args, 0, kScr_level1.id);
    Local ignored;
    f.line(10);
    Script(f, qvl_Script_scr_level2, &ignored);
    return result;
}

// What scr_catcher saw in its catch block.
struct Caught {
    bool caught = false;
    std::vector<std::string> frames;
    std::string headName;
    int32_t headLine = 0;
    ArrayOwner owner = 0;
    int32_t depth = 0;
};
Caught g_caught;

// function scr_catcher() {
//     var m = method(global.cg_bag, scr_level1);
//     try { m(); } catch (e) { return e; }
// }
QVL_SCRIPT(qvl_Script_scr_catcher) {
    CompiledFrame f("qvl_Script_scr_catcher", self, other, result, argc, args, 0, kScr_catcher.id);
    Local bag, m, ignored;
    f.line(40);
    Global_Get(kVar_bag, bag);
    f.line(41);
    MakeMethod(&m, qvl_Script_scr_level1, bag.v.obj);
    try {
        ScriptTryScope scope;
        f.line(42);
        CallValue(f, m, &ignored);
    } catch (const QBQVLException& e) {
        g_caught.caught = true;
        const RValue& thrown = e.value();
        RValue trace{};
        Value_InitUnset(&trace);
        Object_GetVar(thrown.obj, Variable_FindSlotId("stacktrace"), ARRAY_NO_INDEX, &trace);
        for (int32_t i = 0; Value_Kind(&trace) == VALUE_ARRAY && i < trace.arr->length; ++i)
            g_caught.frames.push_back(trace.arr->elements[i].str->text);
        Value_Destroy(&trace);
        g_caught.headName = StackTrace_GetHead()->name;
        g_caught.headLine = StackTrace_GetHead()->line;
        g_caught.owner = Array_GetCurrentOwner();
        g_caught.depth = CompiledCall_GetDepth();
        f.line(44);
        Value_Assign(result, &thrown);
    }
    return result;
}

// function scr_vars() {
//     self.cg_hp = 50; other.cg_hp = 5; o_enemy.cg_hp = 7;
//     self.cg_seen = o_enemy.cg_hp; global.cg_score += self.cg_seen; self.x = 12.5;
// }
QVL_SCRIPT(qvl_Script_scr_vars) {
    CompiledFrame f("qvl_Script_scr_vars", self, other, result, argc, args, 0, kScr_vars.id);
    Local seen, score;
    f.line(1);
    Member_Set(f.self, kVar_hp, Local(50));
    f.line(2);
    Member_Set(f.other, kVar_hp, Local(5));
    f.line(3);
    Target_Set(kObjEnemy, kVar_hp, Local(7));
    f.line(4);
    Target_Get(kObjEnemy, kVar_hp, seen);
    Member_Set(f.self, kVar_seen, seen);
    f.line(5);
    Global_Get(kVar_score, score);
    Value_AddAssign(&score, &seen);
    Global_Set(kVar_score, score);
    f.line(6);
    Member_Set(f.self, kVar_x, Local(12.5));
    return result;
}

// function scr_with() { with (o_enemy) cg_log(); with (all) cg_log(1); }
QVL_SCRIPT(qvl_Script_scr_with) {
    CompiledFrame f("qvl_Script_scr_with", self, other, result, argc, args, 0, kScr_with.id);
    Local ignored;
    f.line(1);
    for (WithScope w(f, Local(kObjEnemy)); w.Next();) {
        f.line(2);
        Builtin(f, kFn_log, &ignored);
    }
    f.line(3);
    for (WithScope w(f, Local(-3)); w.Next();) {
        f.line(4);
        Builtin(f, kFn_log, &ignored, 1.0);
    }
    return result;
}

// function scr_whoami() { return self; }
QVL_SCRIPT(qvl_Script_scr_whoami) {
    CompiledFrame f("qvl_Script_scr_whoami", self, other, result, argc, args, 0, kScr_whoami.id);
    f.line(1);
    RValue me{};
    me.obj = f.self;
    me.kind = VALUE_OBJECT;
    Value_Assign(result, &me);
    return result;
}

// function Point(x, y) constructor { cg_px = x; cg_py = y; }
QVL_SCRIPT(qvl_Script_Point) {
    CompiledFrame f("qvl_Script_Point", self, other, result, argc, args, 2, kScr_Point.id);
    f.line(1);
    Member_Set(f.self, kVar_px, f.arg(0));
    f.line(2);
    Member_Set(f.self, kVar_py, f.arg(1));
    return result;
}

// function scr_make_point() { return new Point(3, 4); }
QVL_SCRIPT(qvl_Script_scr_make_point) {
    CompiledFrame f("qvl_Script_scr_make_point", self, other, result, argc, args, 0, kScr_makePoint.id);
    f.line(1);
    New(f, result, Local(kScr_Point.id), 3, 4);
    return result;
}

// function scr_recurse() { return scr_recurse(); }  (through its method value)
QVL_SCRIPT(qvl_Script_scr_recurse) {
    CompiledFrame f("qvl_Script_scr_recurse", self, other, result, argc, args, 0, kScr_recurse.id);
    f.line(1);
    CallValue(f, Local(kScr_recurse.id), result);
    return result;
}

// o_player Step: scr_vars(); scr_with(); self.cg_who = method(global.cg_bag, scr_whoami)();
QVL_EVENT(qvl_Object_o_player_Step_0) {
    CompiledFrame f("qvl_Object_o_player_Step_0", self, other);
    Local ignored, bag, m, who;
    f.line(1);
    Script(f, qvl_Script_scr_vars, &ignored);
    f.line(2);
    Script(f, qvl_Script_scr_with, &ignored);
    f.line(3);
    Global_Get(kVar_bag, bag);
    MakeMethod(&m, qvl_Script_scr_whoami, bag.v.obj);
    CallValue(f, m, &who);
    Member_Set(f.self, kVar_who, who);
    return nullptr;
}

// The compiled-function table: code index = position.
CompiledFunctionEntry kTable[] = {
    {"qvl_GlobalScript_cg_init", qvl_GlobalScript_cg_init},
    {"qvl_Script_scr_add", qvl_Script_scr_add, &kScr_add},
    {"qvl_Script_scr_args", qvl_Script_scr_args, &kScr_args},
    {"qvl_Script_scr_level3", qvl_Script_scr_level3, &kScr_level3},
    {"qvl_Script_scr_level2", qvl_Script_scr_level2, &kScr_level2},
    {"qvl_Script_scr_level1", qvl_Script_scr_level1, &kScr_level1},
    {"qvl_Script_scr_catcher", qvl_Script_scr_catcher, &kScr_catcher},
    {"qvl_Script_scr_vars", qvl_Script_scr_vars, &kScr_vars},
    {"qvl_Script_scr_with", qvl_Script_scr_with, &kScr_with},
    {"qvl_Script_scr_whoami", qvl_Script_scr_whoami, &kScr_whoami},
    {"qvl_Script_Point", qvl_Script_Point, &kScr_Point},
    {"qvl_Script_scr_make_point", qvl_Script_scr_make_point, &kScr_makePoint},
    {"qvl_Object_o_player_Step_0", qvl_Object_o_player_Step_0},
    {"qvl_Script_scr_recurse", qvl_Script_scr_recurse, &kScr_recurse},
};
constexpr int32_t kCodeCount = static_cast<int32_t>(sizeof(kTable) / sizeof(kTable[0]));
constexpr int32_t kInitCode = 0;
constexpr int32_t kPlayerStepCode = 12;

// The script table the data file would give: script index -> code index (bit 31 for
// constructors), named as the table's entries.
struct ScriptDef {
    int32_t codeIndex;
    bool constructor;
};
constexpr ScriptDef kScripts[] = {{1, false}, {2, false}, {3, false}, {4, false}, {5, false},  {6, false},
                                  {7, false}, {8, false}, {9, false}, {10, true}, {11, false}, {13, false}};

void CompiledCode_Init_Fixture(CompiledCodeInfo* info) {
    info->globalVariableCount = kGlobalCount;
    info->instanceVariableCount = 6;
    info->codeCount = kCodeCount;
    info->variableReferences = kVariables;
    info->functionReferences = kFunctions;
    info->functions = kTable;
    info->stackTraceHead = StackTrace_HeadAddress();
}

// ---- The fixture: load, bind and prepare the game as start-up does ---------------------------

class CompiledGameTest : public insttest::InstanceTest {
protected:
    void SetUp() override {
        insttest::InstanceTest::SetUp();
        Error_ResetStateForTest();
        Exception_Reset();
        g_log.clear();
        g_initRuns = 0;
        g_caught = Caught{};
        RegisterRunner();
        MakeRoom();
        LoadGame();
    }
    void TearDown() override {
        Script_SetGlobalInitCodes({});
        Script_Clear();
        Code_Shutdown();
        CompiledCode_SetGame(nullptr);
        CompiledCall_SetMaxDepth(COMPILED_CALL_DEFAULT_MAX_DEPTH);
        GlobalStruct_Clear();
        Function_Clear();
        Variable_FreeBuiltins();
        Exception_Reset();
        Error_ResetStateForTest();
        g_CurrentRoom = nullptr;
        room_->activeList.Reset();
        room_.reset();
        insttest::InstanceTest::TearDown();
    }

    // The runner's built-ins and built-in variables.
    void RegisterRunner() {
        Function_Clear();
        InternalFunctions_Register();
        Function_Add("cg_add", F_Add, 2);
        Function_Add("cg_log", F_Log, -1);
        Function_Add("cg_fail", F_Fail, 1);
        Variable_FreeBuiltins();
        Variable_AddBuiltin("x", GetX, SetX);
        Variable_BuiltIn_RegisterGlobals();
    }

    // o_enemy with its child o_boss, and o_player; two enemies, a boss and the player, in
    // the current room's list in that order.
    void MakeRoom() {
        room_ = std::make_unique<CRoom>();
        g_CurrentRoom = room_.get();
        CObjectKW* enemy = insttest::MakeObject(kObjEnemy);
        insttest::MakeObject(kObjBoss, enemy);
        insttest::MakeObject(kObjPlayer);
        enemy1_ = NewInstance(100001, kObjEnemy);
        enemy2_ = NewInstance(100002, kObjEnemy);
        boss_ = NewInstance(100003, kObjBoss);
        player_ = NewInstance(100004, kObjPlayer);
    }

    CInstance* NewInstance(int32_t id, int32_t objectIndex) {
        auto* instance = new CInstance(0.0f, 0.0f, id, objectIndex, true);
        Instance_Register(instance);
        room_->activeList.Append(instance);
        return instance;
    }

    // The loader's steps: descriptor, globals, global struct, scripts, references, prepare.
    void LoadGame() {
        for (SlotRef* ref : kVariables)
            if (ref != nullptr) ref->id = -1;
        for (SlotRef* ref : kFunctions)
            if (ref != nullptr) ref->id = -1;
        CompiledCode_SetGame(CompiledCode_Init_Fixture);
        ASSERT_NE(CompiledCode_Load(), nullptr);
        ASSERT_TRUE(CompiledCode_BindGlobals());
        GlobalStruct_Create(kGlobalCount, 6);
        Script_Reset(static_cast<int32_t>(std::size(kScripts)));
        for (size_t i = 0; i < std::size(kScripts); ++i) {
            const uint32_t word = static_cast<uint32_t>(kScripts[i].codeIndex) |
                                  (kScripts[i].constructor ? SCRIPT_CODE_CONSTRUCTOR : 0u);
            Script_Add(static_cast<int32_t>(i), kTable[kScripts[i].codeIndex].name, word);
        }
        std::string error;
        ASSERT_TRUE(CompiledCode_BindReferences(&error)) << error;
        Script_SetGlobalInitCodes({kInitCode});
        ASSERT_TRUE(Script_Prepare());
    }

    // Member id of object as a number (NaN when it is no number).
    static double MemberOf(QBObjectBase* object, const SlotRef& var) {
        RValue out{};
        Value_InitUnset(&out);
        Object_GetVar(object, var.id, ARRAY_NO_INDEX, &out);
        const double d = Value_Kind(&out) == VALUE_NUMBER ? out.real : std::nan("");
        Value_Destroy(&out);
        return d;
    }
    static double GlobalOf(const SlotRef& var) {
        RValue out{};
        Value_InitUnset(&out);
        Variable_GetGlobal(var.id, ARRAY_NO_INDEX, &out);
        const double d = Value_Kind(&out) == VALUE_NUMBER ? out.real : std::nan("");
        Value_Destroy(&out);
        return d;
    }
    // Calls script reference ref as a method value with numbers as arguments.
    static void CallScript(int32_t ref, QBObjectBase* self, RValue* result, std::vector<double> numbers) {
        std::vector<RValue> values(numbers.size());
        std::vector<RValue*> pointers;
        for (size_t i = 0; i < numbers.size(); ++i) {
            Value_InitReal(&values[i], numbers[i]);
            pointers.push_back(&values[i]);
        }
        RValue callee{};
        Value_InitReal(&callee, ref);
        Method_CallValue(self, self, result, static_cast<int>(numbers.size()), &callee, pointers.data());
    }

    std::unique_ptr<CRoom> room_;
    CInstance* enemy1_ = nullptr;
    CInstance* enemy2_ = nullptr;
    CInstance* boss_ = nullptr;
    CInstance* player_ = nullptr;
};

TEST_F(CompiledGameTest, GlobalInitialisationRunsOnceAtPrepare) {
    EXPECT_EQ(g_initRuns, 1);
    EXPECT_EQ(GlobalOf(kVar_score), 10.0);
    EXPECT_EQ(GlobalOf(kVar_initRuns), 1.0);
    // Every name of the game got its id at load.
    EXPECT_EQ(kFn_add.id, Function_GetCount() - 3);
    EXPECT_EQ(kVar_x.id, Variable_FindBuiltinId("x"));
    EXPECT_GE(kVar_hp.id, VARIABLE_SLOT_BASE);
    // Running the game's code later does not initialise again.
    CCode step(kPlayerStepCode, 0);
    Code_Execute(player_, enemy1_, &step, nullptr, 0);
    EXPECT_EQ(g_initRuns, 1);
    EXPECT_EQ(StackTrace_GetHead(), nullptr);
    EXPECT_EQ(CompiledCall_GetDepth(), 0);
}

TEST_F(CompiledGameTest, BuiltinsByIndexAndScriptArguments) {
    Local result;
    CallScript(kScr_add.id, player_, &result, {2, 3});
    EXPECT_EQ(result.v.real, 5.0);

    // Fewer arguments than declared: the missing ones are undefined; more: all are kept.
    CallScript(kScr_args.id, player_, &result, {6});
    ASSERT_EQ(Value_Kind(&result.v), VALUE_ARRAY);
    ASSERT_EQ(result.v.arr->length, 3);
    EXPECT_EQ(result.v.arr->elements[0].real, 3.0);
    EXPECT_EQ(Value_Kind(&result.v.arr->elements[1]), VALUE_UNDEFINED);
    EXPECT_EQ(result.v.arr->elements[2].real, 6.0);
    CallScript(kScr_args.id, player_, &result, {1, 2, 9, 4, 5});
    EXPECT_EQ(result.v.arr->elements[0].real, 5.0);
    EXPECT_EQ(result.v.arr->elements[1].real, 9.0);
    EXPECT_EQ(result.v.arr->elements[2].real, 1.0);
    EXPECT_EQ(g_log, (std::vector<LogEntry>{{100004, {6}}, {100004, {1}}}));
}

TEST_F(CompiledGameTest, VariablesBySlotIdOnEveryTarget) {
    enemy1_->instanceFlags |= INSTANCE_FLAG_DEACTIVATED;  // the first of o_enemy is not active
    CCode step(kPlayerStepCode, 0);
    ASSERT_TRUE(Code_Execute(player_, enemy1_, &step, nullptr, 0));

    EXPECT_EQ(MemberOf(player_, kVar_hp), 50.0);  // self
    EXPECT_EQ(MemberOf(enemy1_, kVar_hp), 5.0);   // other (written directly, active or not)
    // A write to an object goes to all its active instances and its children's ...
    EXPECT_EQ(MemberOf(enemy2_, kVar_hp), 7.0);
    EXPECT_EQ(MemberOf(boss_, kVar_hp), 7.0);
    // ... and a read takes the first active one.
    EXPECT_EQ(MemberOf(player_, kVar_seen), 7.0);
    EXPECT_EQ(GlobalOf(kVar_score), 17.0);  // global
    EXPECT_EQ(player_->x, 12.5f);           // a built-in variable by its id
}

TEST_F(CompiledGameTest, WithBlocksVisitInTheSpecifiedOrder) {
    enemy1_->instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    CCode step(kPlayerStepCode, 0);
    ASSERT_TRUE(Code_Execute(player_, enemy1_, &step, nullptr, 0));
    const std::vector<LogEntry> expected = {
        {100003, {}},  {100002, {}},                  // with (o_enemy): its active instances, last first
        {100004, {1}}, {100003, {1}}, {100002, {1}},  // with (all): the room list's last first
    };
    EXPECT_EQ(g_log, expected);
}

TEST_F(CompiledGameTest, MethodValuesBindTheirSelf) {
    CCode step(kPlayerStepCode, 0);
    ASSERT_TRUE(Code_Execute(player_, enemy1_, &step, nullptr, 0));
    Local who, bag;
    Object_GetVar(player_, kVar_who.id, ARRAY_NO_INDEX, &who.v);
    Variable_GetGlobal(kVar_bag.id, ARRAY_NO_INDEX, &bag.v);
    ASSERT_EQ(Value_Kind(&who.v), VALUE_OBJECT);
    ASSERT_EQ(Value_Kind(&bag.v), VALUE_OBJECT);
    // Called from the player's event, the method ran with the struct it was bound to.
    EXPECT_EQ(who.v.obj, bag.v.obj);
    EXPECT_NE(who.v.obj, static_cast<QBObjectBase*>(player_));
}

TEST_F(CompiledGameTest, NewAndArrayLiteralsThroughTheInternalFunctions) {
    Local point;
    CallScript(kScr_makePoint.id, player_, &point, {});
    ASSERT_EQ(Value_Kind(&point.v), VALUE_OBJECT);
    EXPECT_EQ(MemberOf(point.v.obj, kVar_px), 3.0);
    EXPECT_EQ(MemberOf(point.v.obj, kVar_py), 4.0);
    EXPECT_EQ(point.v.obj->prototype, Script_GetByIndex(9)->staticObject);
}

TEST_F(CompiledGameTest, ErrorThreeCallsDeepReportsThreeFrames) {
    // Called from native code: exactly the three frames, each at its current line.
    try {
        Local ignored;
        CallScript(kScr_level1.id, player_, &ignored, {});
        FAIL() << "no error";
    } catch (const QBQVLException& e) {
        EXPECT_STREQ(e.what(), "deep trouble");
        Local trace;
        Object_GetVar(e.value().obj, Variable_FindSlotId("stacktrace"), ARRAY_NO_INDEX, &trace.v);
        ASSERT_EQ(Value_Kind(&trace.v), VALUE_ARRAY);
        ASSERT_EQ(trace.v.arr->length, 3);
        EXPECT_STREQ(trace.v.arr->elements[0].str->text, "qvl_Script_scr_level3 (line 30)");
        EXPECT_STREQ(trace.v.arr->elements[1].str->text, "qvl_Script_scr_level2 (line 20)");
        EXPECT_STREQ(trace.v.arr->elements[2].str->text, "qvl_Script_scr_level1 (line 10)");
    }
    EXPECT_EQ(StackTrace_GetHead(), nullptr);
    EXPECT_EQ(CompiledCall_GetDepth(), 0);

    // Caught by compiled code: the head, the array owner and the depth are the catcher's.
    Array_SetCurrentOwner(77);
    Local caught;
    CallScript(kScr_catcher.id, player_, &caught, {});
    ASSERT_TRUE(g_caught.caught);
    EXPECT_EQ(g_caught.frames, (std::vector<std::string>{
                                   "qvl_Script_scr_level3 (line 30)", "qvl_Script_scr_level2 (line 20)",
                                   "qvl_Script_scr_level1 (line 10)", "qvl_Script_scr_catcher (line 42)"}));
    EXPECT_EQ(g_caught.headName, "qvl_Script_scr_catcher");
    EXPECT_EQ(g_caught.headLine, 42);
    EXPECT_EQ(g_caught.owner, reinterpret_cast<ArrayOwner>(static_cast<QBObjectBase*>(player_)));
    EXPECT_EQ(g_caught.depth, 1);
    EXPECT_EQ(Value_Kind(&caught.v), VALUE_OBJECT);  // the error struct was returned
    EXPECT_EQ(Array_GetCurrentOwner(), 77);
    EXPECT_EQ(StackTrace_GetHead(), nullptr);
    Array_SetCurrentOwner(0);
}

TEST_F(CompiledGameTest, RunawayRecursionStopsWithAScriptError) {
    // The default limit: deep enough for any game, and the native stack holds it (also in
    // sanitizer builds).
    try {
        Local ignored;
        CallScript(kScr_recurse.id, player_, &ignored, {});
        FAIL() << "no error";
    } catch (const QBQVLException& e) {
        EXPECT_EQ(e.message(), "Stack overflow: compiled code nested deeper than " +
                                   std::to_string(COMPILED_CALL_DEFAULT_MAX_DEPTH) +
                                   " calls in qvl_Script_scr_recurse");
    }
    EXPECT_EQ(StackTrace_GetHead(), nullptr);
    EXPECT_EQ(CompiledCall_GetDepth(), 0);
}

}  // namespace

}  // namespace compiled_game_test

#undef QVL_SCRIPT
#undef QVL_EVENT
