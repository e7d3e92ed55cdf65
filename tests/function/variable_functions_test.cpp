// The variable and struct built-ins called through the built-in table: globals by name
// (declared, made at run time, built-in), struct members and their static structs, and
// instance targets given as object indices or instance ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "../code/internal_call_support.h"
#include "../object/instance_test_support.h"
#include "code/array.h"
#include "code/global_struct.h"
#include "code/global_variables.h"
#include "code/member_names.h"
#include "code/struct.h"
#include "code/var_hash_map.h"
#include "code/variable_access.h"
#include "code/variable_names.h"
#include "function/function_misc.h"
#include "function/function_variable.h"
#include "object/instance_map.h"
#include "object/object_table.h"
#include "variable/builtin_variable.h"

namespace variable_functions_test {

namespace {

using inttest::Args;
using inttest::ErrorOf;

// The test's global built-in: a level number that scripts can read and write.
double g_level = 0.0;
bool GetLevel(CInstance*, int32_t, RValue* out) {
    Value_InitReal(out, g_level);
    return true;
}
bool SetLevel(CInstance*, int32_t, RValue* value) {
    g_level = Value_AsReal(value);
    return true;
}
bool GetX(CInstance* self, int32_t, RValue* out) {
    Value_InitReal(out, self != nullptr ? self->x : 0.0);
    return true;
}
bool SetX(CInstance* self, int32_t, RValue* value) {
    if (self != nullptr) self->x = static_cast<float>(Value_AsReal(value));
    return true;
}

class VariableFunctionsTest : public insttest::InstanceTest {
protected:
    void SetUp() override {
        insttest::InstanceTest::SetUp();
        Function_Clear();
        Script_Clear();
        Exception_Reset();
        Error_ResetStateForTest();
        Misc_RegisterFunctions();
        Variable_FreeBuiltins();
        // Its own name: member names live for the whole process, and a name another test
        // used as a struct member before it was a built-in stays a member name.
        Variable_AddBuiltin("vft_x", GetX, SetX);
        Variable_BuiltIn_RegisterGlobals();  // the instance group ends here
        Variable_AddBuiltin("vft_level", GetLevel, SetLevel);
        VariableNames_Init(1, 0, 0);
        VariableNames_AddGlobal("vft_declared");
        GlobalStruct_Create(1, 0);
        g_level = 0.0;
    }
    void TearDown() override {
        GlobalStruct_Clear();
        VariableNames_Init(0, 0, 0);
        Variable_BuiltIn_Init();
        Variable_FreeBuiltins();
        Exception_Reset();
        Error_ResetStateForTest();
        Script_Clear();
        Function_Clear();
        insttest::InstanceTest::TearDown();
    }

    // Calls built-in name with args; self is the test's self.
    void Run(const char* name, Args& args, RValue* out) { inttest::Call(name, out, self_, nullptr, args); }
    // The result of a call as a number (NaN for any other kind, -1000 for undefined).
    double Number(const char* name, Args& args) {
        LocalValue out;
        Run(name, args, &out.value);
        if (Value_Kind(&out.value) == VALUE_UNDEFINED) return -1000.0;
        if (Value_Kind(&out.value) != VALUE_NUMBER && Value_Kind(&out.value) != VALUE_BOOL) return NAN;
        return out.value.real;
    }
    bool Exists(const char* builtin, const RValue& target, const char* name) {
        Args args;
        args.Value(target).Text(name);
        LocalValue out;
        Run(builtin, args, &out.value);
        EXPECT_EQ(out.value.kind, VALUE_BOOL) << builtin << " " << name;
        return out.value.real != 0.0;
    }
    // A new plain struct value (kept alive by the test's holder).
    RValue NewStruct() {
        holders_.emplace_back();
        Struct_Create(&holders_.back().value);
        Object_InitPlainStruct(&holders_.back().value);
        return holders_.back().value;
    }
    CInstance* Spawn(int32_t id, int32_t object) {
        auto* instance = new CInstance(0, 0, id, object, true);
        Instance_Register(instance);
        return instance;
    }
    static RValue Target(double number) {
        RValue v{};
        Value_InitReal(&v, number);
        return v;
    }
    // The texts of an array result, sorted (member order is the map's storage order).
    static std::vector<std::string> SortedTexts(const RValue& value) {
        std::vector<std::string> texts;
        if (Value_Kind(&value) != VALUE_ARRAY || value.arr == nullptr) return {"<not an array>"};
        for (int32_t i = 0; i < value.arr->length; ++i) {
            const RValue& e = value.arr->elements[i];
            texts.push_back(Value_Kind(&e) == VALUE_STRING ? e.str->text : "<not a string>");
        }
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    std::deque<LocalValue> holders_{};  // a deque: its values never move
    QBObjectBase* self_ = nullptr;
};

double GlobalSlot0() {
    LocalValue v;
    Variable_GetGlobalValue(0, &v.value);
    return Value_Kind(&v.value) == VALUE_NUMBER ? v.value.real : -999.0;
}

TEST_F(VariableFunctionsTest, GlobalsByNameUseTheDeclaredSlotTheMemberMapOrTheBuiltIn) {
    // Declared global: stored where compiled code reads it (its global index).
    {
        Args exists, set, get;
        exists.Text("vft_declared");
        EXPECT_EQ(Number("variable_global_exists", exists), 0.0);
        set.Text("vft_declared").Real(3);
        EXPECT_EQ(Number("variable_global_set", set), -1000.0);
        EXPECT_EQ(GlobalSlot0(), 3.0);
        get.Text("vft_declared");
        EXPECT_EQ(Number("variable_global_get", get), 3.0);
        EXPECT_EQ(Number("variable_global_exists", exists), 1.0);
    }
    // A global made at run time: the name gets a slot id only when it is set.
    {
        Args get, set, exists;
        get.Text("vft_fresh");
        EXPECT_EQ(Number("variable_global_get", get), -1000.0);
        EXPECT_EQ(Variable_FindSlotId("vft_fresh"), -1) << "a read makes no slot id";
        set.Text("vft_fresh").Real(7);
        Number("variable_global_set", set);
        const int32_t id = Variable_FindSlotId("vft_fresh");
        ASSERT_GE(id, VARIABLE_SLOT_BASE);
        LocalValue compiled;
        ASSERT_TRUE(Variable_GetGlobal(id, ARRAY_NO_INDEX, &compiled.value));
        EXPECT_EQ(compiled.value.real, 7.0);
        EXPECT_EQ(Number("variable_global_get", get), 7.0);
        exists.Text("vft_fresh");
        EXPECT_EQ(Number("variable_global_exists", exists), 1.0);
    }
    // Built-ins: the global group through getter and setter, the instance group not at all.
    {
        g_level = 4;
        Args get, set, getX, setX;
        get.Text("vft_level");
        EXPECT_EQ(Number("variable_global_get", get), 4.0);
        set.Text("vft_level").Real(9);
        Number("variable_global_set", set);
        EXPECT_EQ(g_level, 9.0);
        getX.Text("vft_x");
        EXPECT_EQ(Number("variable_global_get", getX), -1000.0);
        setX.Text("vft_x").Real(5);
        Number("variable_global_set", setX);
        EXPECT_EQ(Number("variable_global_get", getX), -1000.0);
        EXPECT_EQ(GlobalStruct_Get()->FindOwnVar(Variable_FindBuiltinId("vft_x")), nullptr);
        EXPECT_EQ(Number("variable_global_exists", getX), 0.0);
    }
}

TEST_F(VariableFunctionsTest, EverySetterRefusesInternalNames) {
    const RValue s = NewStruct();
    const char* setters[] = {"variable_instance_set", "variable_struct_set", "variable_struct_set_pre",
                             "variable_struct_set_post"};
    for (const char* setter : setters) {
        Args args;
        args.Value(s).Text("@@x").Real(1);
        LocalValue out;
        EXPECT_EQ(ErrorOf([&] { Run(setter, args, &out.value); }),
                  "illegal to use internal names (names that start with @@)")
            << setter;
    }
    Args global;
    global.Text("@@x").Real(1);
    LocalValue out;
    EXPECT_EQ(ErrorOf([&] { Run("variable_global_set", global, &out.value); }),
              "illegal to use internal names (names that start with @@)");
    EXPECT_EQ(s.obj->members == nullptr ? 0u : s.obj->members->count, 0u);
    // One "@" is an ordinary name.
    Args single;
    single.Value(s).Text("@x").Real(1);
    EXPECT_EQ(ErrorOf([&] { Run("variable_struct_set", single, &out.value); }), "<no error>");
}

TEST_F(VariableFunctionsTest, StructMembersAreSetReadListedAndRemoved) {
    const RValue s = NewStruct();
    {
        Args a, b;
        a.Value(s).Text("vft_a").Real(1);
        b.Value(s).Text("vft_b").Text("two");
        Number("variable_struct_set", a);
        Number("variable_struct_set", b);
    }
    Args count, names, getA, removeA, removeNever, removeUnused;
    count.Value(s);
    names.Value(s);
    getA.Value(s).Text("vft_a");
    EXPECT_EQ(Number("variable_struct_get", getA), 1.0);
    EXPECT_TRUE(Exists("variable_struct_exists", s, "vft_a"));
    EXPECT_EQ(Number("variable_struct_names_count", count), 2.0);
    LocalValue list;
    Run("variable_struct_get_names", names, &list.value);
    EXPECT_EQ(SortedTexts(list.value), (std::vector<std::string>{"vft_a", "vft_b"}));

    // A name never used, and a name used elsewhere but not by this struct, remove nothing.
    removeNever.Value(s).Text("vft_never_used");
    Number("variable_struct_remove", removeNever);
    EXPECT_EQ(Variable_FindSlotId("vft_never_used"), -1);
    Variable_GetSlotId("vft_used_elsewhere");
    removeUnused.Value(s).Text("vft_used_elsewhere");
    Number("variable_struct_remove", removeUnused);
    EXPECT_EQ(Number("variable_struct_names_count", count), 2.0);

    removeA.Value(s).Text("vft_a");
    Number("variable_struct_remove", removeA);
    EXPECT_EQ(Number("variable_struct_names_count", count), 1.0);
    EXPECT_EQ(Number("variable_struct_get", getA), -1000.0);
    EXPECT_FALSE(Exists("variable_struct_exists", s, "vft_a"));
    Args getB;
    getB.Value(s).Text("vft_b");
    LocalValue b;
    Run("variable_struct_get", getB, &b.value);
    ASSERT_EQ(Value_Kind(&b.value), VALUE_STRING);
    EXPECT_STREQ(b.value.str->text, "two");
}

TEST_F(VariableFunctionsTest, RemovingManyMembersKeepsTheRestReachable) {
    // Removal shifts later entries of the member map back: every member left must still
    // be found, whatever the order of removal.
    const RValue s = NewStruct();
    constexpr int kMembers = 40;
    for (int i = 0; i < kMembers; ++i) {
        Args set;
        set.Value(s).Text(("vft_m" + std::to_string(i)).c_str()).Real(i);
        Number("variable_struct_set", set);
    }
    for (int i = 0; i < kMembers; i += 3) {
        Args remove;
        remove.Value(s).Text(("vft_m" + std::to_string(i)).c_str());
        Number("variable_struct_remove", remove);
    }
    for (int i = 0; i < kMembers; ++i) {
        Args get;
        get.Value(s).Text(("vft_m" + std::to_string(i)).c_str());
        EXPECT_EQ(Number("variable_struct_get", get), i % 3 == 0 ? -1000.0 : i) << i;
    }
    Args count;
    count.Value(s);
    EXPECT_EQ(Number("variable_struct_names_count", count), kMembers - (kMembers + 2) / 3);
}

TEST_F(VariableFunctionsTest, SetPreGivesTheNewValueAndSetPostTheOldOne) {
    const RValue s = NewStruct();
    Args set, post, pre, fresh, get;
    set.Value(s).Text("vft_n").Real(1);
    Number("variable_struct_set", set);
    post.Value(s).Text("vft_n").Real(2);
    EXPECT_EQ(Number("variable_struct_set_post", post), 1.0);
    get.Value(s).Text("vft_n");
    EXPECT_EQ(Number("variable_struct_get", get), 2.0);
    pre.Value(s).Text("vft_n").Real(3);
    EXPECT_EQ(Number("variable_struct_set_pre", pre), 3.0);
    EXPECT_EQ(Number("variable_struct_get", get), 3.0);
    // A member that did not exist had no value before: undefined, never unset.
    fresh.Value(s).Text("vft_new").Real(5);
    EXPECT_EQ(Number("variable_struct_set_post", fresh), -1000.0);

    // On the global struct both go through the global rules (declared slot).
    RValue global{};
    global.obj = GlobalStruct_Get();
    global.kind = VALUE_OBJECT;
    Args gpre, gpost;
    gpre.Value(global).Text("vft_declared").Real(8);
    EXPECT_EQ(Number("variable_struct_set_pre", gpre), 8.0);
    EXPECT_EQ(GlobalSlot0(), 8.0);
    gpost.Value(global).Text("vft_declared").Real(9);
    EXPECT_EQ(Number("variable_struct_set_post", gpost), 8.0);
    EXPECT_EQ(GlobalSlot0(), 9.0);
}

TEST_F(VariableFunctionsTest, StaticStructsAreReadSetAndNeverMadeIntoALoop) {
    const RValue a = NewStruct();
    const RValue b = NewStruct();
    const RValue c = NewStruct();
    LocalValue out;
    {
        Args get;
        get.Value(a);
        Run("static_get", get, &out.value);
        ASSERT_EQ(Value_Kind(&out.value), VALUE_OBJECT);
        EXPECT_EQ(out.value.obj, Struct_GetPlainPrototype()) << "a literal's static struct is the shared one";
    }
    Args ab, bc;
    ab.Value(a).Value(b);
    bc.Value(b).Value(c);
    Run("static_set", ab, &out.value);
    Run("static_set", bc, &out.value);
    EXPECT_EQ(a.obj->prototype, b.obj);
    EXPECT_EQ(b.obj->prototype, c.obj);

    // A member only the static struct's static struct holds counts, and reads through.
    Args setC, getA;
    setC.Value(c).Text("vft_shared").Real(11);
    Run("variable_struct_set", setC, &out.value);
    EXPECT_TRUE(Exists("variable_struct_exists", a, "vft_shared"));
    getA.Value(a).Text("vft_shared");
    EXPECT_EQ(Number("variable_struct_get", getA), 11.0);
    Args names;
    names.Value(a);
    EXPECT_EQ(Number("variable_struct_names_count", names), 0.0);

    // Links that would close a loop are refused and change nothing.
    const std::string loop = "static_set :: the static struct would make a loop of static structs";
    QBObjectBase* const cStatic = c.obj->prototype;
    Args ca, aa;
    ca.Value(c).Value(a);
    aa.Value(a).Value(a);
    EXPECT_EQ(ErrorOf([&] { Run("static_set", ca, &out.value); }), loop);
    EXPECT_EQ(ErrorOf([&] { Run("static_set", aa, &out.value); }), loop);
    EXPECT_EQ(c.obj->prototype, cStatic);
    EXPECT_EQ(a.obj->prototype, b.obj);

    Args notStruct;
    notStruct.Value(a).Real(3);
    EXPECT_EQ(ErrorOf([&] { Run("static_set", notStruct, &out.value); }),
              "static_set argument 2 incorrect type (number) needs to be a struct");
}

TEST_F(VariableFunctionsTest, ExistenceTestsEndOnAChainThatLoops) {
    // A loop made behind the built-ins' back (static_set refuses one) must not hang a walk.
    const RValue a = NewStruct();
    const RValue b = NewStruct();
    a.obj->SetPrototype(b.obj);
    b.obj->SetPrototype(a.obj);
    Variable_GetSlotId("vft_absent");
    EXPECT_FALSE(Exists("variable_struct_exists", a, "vft_absent"));
    b.obj->SetPrototype(nullptr);
}

TEST_F(VariableFunctionsTest, NumberTargetsSelectInstancesOfAnObjectOrAnId) {
    insttest::MakeObject(1, insttest::MakeObject(0));
    Object_ResolveInheritance();
    CInstance* parent = Spawn(100001, 0);
    CInstance* child = Spawn(100002, 1);
    const int32_t hp = Variable_GetSlotId("vft_hp");
    RValue ten{};
    Value_InitReal(&ten, 10);
    Object_SetVar(child, hp, ARRAY_NO_INDEX, &ten);

    struct Case {
        double target;
        bool expected;
    };
    const Case cases[] = {{0, true}, {1, true}, {100001, false}, {100002, true}, {-4, false}, {7, false}};
    for (const Case& c : cases)
        EXPECT_EQ(Exists("variable_instance_exists", Target(c.target), "vft_hp"), c.expected) << c.target;
    // Deactivated and destroyed instances do not count.
    child->instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    EXPECT_FALSE(Exists("variable_instance_exists", Target(0), "vft_hp"));
    child->instanceFlags &= ~INSTANCE_FLAG_DEACTIVATED;
    child->instanceFlags |= INSTANCE_FLAG_DESTROY_PENDING;
    EXPECT_FALSE(Exists("variable_instance_exists", Target(1), "vft_hp"));
    child->instanceFlags &= ~INSTANCE_FLAG_DESTROY_PENDING;

    // Built-in instance variables go through their getters and setters.
    Args setX, getX;
    setX.Real(100001).Text("vft_x").Real(12);
    Number("variable_instance_set", setX);
    EXPECT_EQ(parent->x, 12.0f);
    getX.Real(100001).Text("vft_x");
    EXPECT_EQ(Number("variable_instance_get", getX), 12.0);
    EXPECT_TRUE(Exists("variable_instance_exists", Target(100001), "vft_x"));

    // The entry point for compiled code writes the same way; an object index names its
    // first instance.
    RValue target{}, name{}, value{};
    Value_InitReal(&target, 1);
    Value_InitString(&name, "vft_mp");
    Value_InitReal(&value, 4);
    Variable_InstanceSet(nullptr, nullptr, &target, &name, &value);
    Value_Destroy(&name);
    const RValue* mp = child->FindOwnVar(Variable_FindSlotId("vft_mp"));
    ASSERT_NE(mp, nullptr);
    EXPECT_EQ(mp->real, 4.0);

    // Names of an instance are its members only; noone gives the defaults.
    LocalValue list;
    Args names, noneNames, noneCount, noneGet;
    names.Real(100002);
    Run("variable_instance_get_names", names, &list.value);
    EXPECT_EQ(SortedTexts(list.value), (std::vector<std::string>{"vft_hp", "vft_mp"}));
    noneNames.Real(-4);
    Run("variable_instance_get_names", noneNames, &list.value);
    EXPECT_EQ(SortedTexts(list.value), std::vector<std::string>{});
    noneCount.Real(-4);
    EXPECT_EQ(Number("variable_instance_names_count", noneCount), -1.0);
    noneGet.Real(-4).Text("vft_hp");
    EXPECT_EQ(Number("variable_instance_get", noneGet), -1000.0);
}

}  // namespace

}  // namespace variable_functions_test
