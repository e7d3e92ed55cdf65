// Variable access by slot id: members through the prototype chain with built-in variables
// and property objects, the paths by target number (object index, instance id, -3, -4,
// -5), the globals, the read error reports and the rollback protection of managed
// instances.
#include "code/variable_access.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../object/instance_test_support.h"
#include "code/array.h"
#include "code/compiled_support.h"
#include "code/global_struct.h"
#include "code/member_names.h"
#include "code/member_run.h"
#include "code/property.h"
#include "code/script_error.h"
#include "code/script_ref.h"
#include "code/struct.h"
#include "code/value.h"
#include "code/var_hash_map.h"
#include "code/variable_names.h"
#include "run/pending_lists.h"
#include "function/function_registry.h"
#include "internal_call_support.h"
#include "multiplayer/rollback_protection.h"
#include "room/room.h"
#include "room/room_state.h"
#include "variable/builtin_variable.h"

namespace variable_access_test {

namespace {

using insttest::MakeObject;
using inttest::ErrorOf;
using inttest::Local;

RValue ObjectValue(QBObjectBase* object) {
    RValue v{};
    v.obj = object;
    v.kind = VALUE_OBJECT;
    return v;
}

// ---- Test built-in variables: x (writable) and id (read-only) of the instance group ----

bool GetX(CInstance* self, int32_t, RValue* out) {
    Variable_ReturnFloat(out, self->x);
    return true;
}
bool SetX(CInstance* self, int32_t, RValue* value) {
    self->x = Variable_NarrowToFloat(Variable_ValueToNumber(value));
    return true;
}
bool GetId(CInstance* self, int32_t, RValue* out) {
    Variable_ReturnNumber(out, self->id);
    return true;
}

// Values that hold no reference, one of each kind (the real with flags of its own).
struct PlainValues {
    RValue flagged{}, int32{}, int64{}, boolean{}, undefined{};
    PlainValues() {
        Value_InitReal(&flagged, 2.5);
        flagged.flags = 7;
        Value_InitInt(&int32, -3);
        Value_InitInt64(&int64, int64_t{1} << 40);
        Value_InitBool(&boolean, true);
        Value_InitUndefined(&undefined);
    }
};

// ---- A property whose accessors log what they saw -----------------------------------------

struct PropertyLog {
    QBObjectBase* getSelf = nullptr;
    QBObjectBase* setSelf = nullptr;
    double stored = -1.0;
    int sets = 0;
};
PropertyLog g_property;

void PropertyGet(RValue* result, QBObjectBase* self, QBObjectBase*, int, RValue*) {
    g_property.getSelf = self;
    Value_SetReal(result, 77.0);
}
void PropertySet(RValue*, QBObjectBase* self, QBObjectBase*, int, RValue* args) {
    g_property.setSelf = self;
    g_property.stored = args[0].real;
    ++g_property.sets;
}

void BuiltinFunction(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    Value_SetReal(result, 1.0);
}

// The instance pending lists the step keeps (object changes this step): filled by a test.
std::vector<CInstance*> g_pending;
void WalkPending(PendingInstanceVisitor visit, void* context) {
    for (CInstance* instance : g_pending) visit(instance, context);
}

class VariableAccessTest : public insttest::InstanceTest {
protected:
    void SetUp() override {
        insttest::InstanceTest::SetUp();
        room_ = std::make_unique<CRoom>();
        g_CurrentRoom = room_.get();
        Error_ResetStateForTest();
        Array_ClearIndexError();
        Variable_FreeBuiltins();
        Variable_AddBuiltin("x", GetX, SetX);
        Variable_AddBuiltin("id", GetId, nullptr);
        Variable_BuiltIn_RegisterGlobals();  // the instance group ends here
        VariableNames_Init(2, 0, 0);
        VariableNames_AddGlobal("vat_builtin_fn");
        VariableNames_AddGlobal("vat_score");
        Function_Clear();
        Function_Add("vat_builtin_fn", BuiltinFunction, 0);
        GlobalStruct_Create(2, 0);
        g_property = PropertyLog{};
        g_pending.clear();
        Variable_SetPendingListsWalker(WalkPending);
        xId = Variable_FindBuiltinId("x");
        idId = Variable_FindBuiltinId("id");
    }
    void TearDown() override {
        Variable_SetPendingListsWalker(nullptr);
        Rollback_ResetProtection();
        Function_Clear();
        VariableNames_Init(0, 0, 0);
        Variable_BuiltIn_Init();  // first global id back to the registered table's
        Variable_FreeBuiltins();
        Array_ClearIndexError();
        Error_ResetStateForTest();
        g_CurrentRoom = nullptr;
        room_->activeList.Reset();
        room_.reset();
        insttest::InstanceTest::TearDown();
    }
    // A registered instance of object with an id, in its object's lists and the room's
    // unless pending.
    CInstance* Spawn(int32_t id, int32_t object, bool inLists = true) {
        auto* instance = new CInstance(0, 0, id, object, inLists);
        Instance_Register(instance);
        if (inLists) room_->activeList.Append(instance);
        return instance;
    }
    static double Real(QBObjectBase* object, int32_t id) {
        const RValue* cell = object->FindOwnVar(id);
        return cell != nullptr && Value_Kind(cell) == VALUE_NUMBER ? cell->real : -999.0;
    }
    std::unique_ptr<CRoom> room_;
    int32_t xId = -1;
    int32_t idId = -1;
    const int32_t hp = Variable_GetSlotId("vat_hp");
    const int32_t missing = Variable_GetSlotId("vat_never_set");
};

// ---- One object ---------------------------------------------------------------------------

TEST_F(VariableAccessTest, PrototypeIsReadWriteCreatesOwnMemberUnlessThePrototypesMemberIsAProperty) {
    QBObjectBase* proto = Struct_CreateObject();
    QBObjectBase* object = Struct_CreateObject();
    object->SetPrototype(proto);
    Local ten(10.0);
    ASSERT_TRUE(Object_SetVar(proto, hp, ARRAY_NO_INDEX, &ten.v));

    Local read;
    ASSERT_TRUE(Object_GetVar(object, hp, ARRAY_NO_INDEX, &read.v));
    EXPECT_EQ(read.v.real, 10.0) << "read through the prototype";
    EXPECT_EQ(object->FindOwnVar(hp), nullptr) << "a read creates nothing";

    Local twenty(20.0);
    ASSERT_TRUE(Object_SetVar(object, hp, ARRAY_NO_INDEX, &twenty.v));
    EXPECT_EQ(Real(object, hp), 20.0) << "the write made an own member";
    EXPECT_EQ(Real(proto, hp), 10.0) << "the prototype keeps its value";

    const int32_t prop = Variable_GetSlotId("vat_prop");
    RValue property = ObjectValue(Property_Create(nullptr, PropertyGet, PropertySet));
    proto->AddValue("vat_prop", &property, 0);
    Local five(5.0);
    ASSERT_TRUE(Object_SetVar(object, prop, ARRAY_NO_INDEX, &five.v));
    EXPECT_EQ(g_property.sets, 1);
    EXPECT_EQ(g_property.stored, 5.0);
    EXPECT_EQ(g_property.setSelf, object) << "an unbound property runs with the accessing object";
    EXPECT_EQ(object->FindOwnVar(prop), nullptr) << "the setter took the write";
    ASSERT_TRUE(Object_GetVar(object, prop, ARRAY_NO_INDEX, &read.v));
    EXPECT_EQ(read.v.real, 77.0);
    EXPECT_EQ(g_property.getSelf, object);
    EXPECT_EQ(Variable_GetCurrentAccessedObject(), nullptr) << "restored after the access";
}

TEST_F(VariableAccessTest, UndeclaredMemberReadIsFalseAndUnsetAndTheCheckedFormReportsIt) {
    QBObjectBase* object = Struct_CreateObject();
    Local read(3.0);
    EXPECT_FALSE(Object_GetVar(object, missing, ARRAY_NO_INDEX, &read.v));
    EXPECT_EQ(Value_Kind(&read.v), VALUE_UNSET);

    RValue target = ObjectValue(object);
    char expected[128];
    std::snprintf(expected, sizeof expected, "Unable to get variable vat_never_set from object %p\n",
                  static_cast<void*>(object));
    EXPECT_EQ(ErrorOf([&] { Variable_GetOnValueChecked(&target, missing, ARRAY_NO_INDEX, &read.v); }),
              expected);
    Local text("not an object");
    EXPECT_FALSE(Variable_GetOnValue(&text.v, missing, ARRAY_NO_INDEX, &read.v))
        << "other kinds read nothing";
    RValue undefined{};
    undefined.kind = VALUE_UNDEFINED;
    EXPECT_EQ(ErrorOf([&] { Variable_GetOnValueChecked(&undefined, missing, ARRAY_NO_INDEX, &read.v); }),
              "I32 argument is undefined")
        << "a value naming no instance is refused";

    // A read for a nested write makes the member an array on the object itself.
    Local element;
    ASSERT_TRUE(Object_GetVar(object, missing, 2, &element.v, true, true));
    ASSERT_EQ(Value_Kind(&element.v), VALUE_PTR);
    const RValue* member = object->FindOwnVar(missing);
    ASSERT_NE(member, nullptr);
    ASSERT_EQ(Value_Kind(member), VALUE_ARRAY);
    EXPECT_EQ(member->arr->length, 3);
    EXPECT_EQ(element.v.ptr, &member->arr->elements[2]);
}

TEST_F(VariableAccessTest, InstanceBuiltinsGoThroughGetterAndSetterAndReadOnlyOnesRefuse) {
    MakeObject(5);
    CInstance* a = Spawn(100001, 5);
    Local seven(7.5);
    EXPECT_TRUE(Object_SetVar(a, xId, ARRAY_NO_INDEX, &seven.v));
    EXPECT_EQ(a->x, 7.5f);
    EXPECT_EQ(a->FindOwnVar(xId), nullptr) << "no member named x was made";
    Local read;
    ASSERT_TRUE(Object_GetVar(a, idId, ARRAY_NO_INDEX, &read.v));
    EXPECT_EQ(read.v.real, 100001.0);

    EXPECT_EQ(ErrorOf([&] { Object_SetVar(a, idId, ARRAY_NO_INDEX, &seven.v); }),
              "unable to set built in variable id\n");
    Error_SetTrapped(true);
    EXPECT_FALSE(Object_SetVar(a, idId, ARRAY_NO_INDEX, &seven.v));
    Error_SetTrapped(false);
    EXPECT_EQ(a->id, 100001);

    // On a struct, and for a global built-in's id on an instance, the id is a plain member.
    QBObjectBase* object = Struct_CreateObject();
    EXPECT_TRUE(Object_SetVar(object, xId, ARRAY_NO_INDEX, &seven.v));
    EXPECT_EQ(Real(object, xId), 7.5);
    const int32_t globalBuiltin = Variable_FindBuiltinId("undefined");
    ASSERT_GE(globalBuiltin, Variable_GetFirstGlobalId());
    EXPECT_TRUE(Object_SetVar(a, globalBuiltin, ARRAY_NO_INDEX, &seven.v));
    ASSERT_TRUE(Object_GetVar(a, globalBuiltin, ARRAY_NO_INDEX, &read.v));
    EXPECT_EQ(read.v.real, 7.5);
}

// Whole-member reads and writes of every kind of value: a read gives back what was written
// (kind, flags and payload; a text or array shared, its count taken), overwriting releases
// the old value, and an own property member still goes through its getter and setter.
TEST_F(VariableAccessTest, WholeMembersReadBackAsWrittenWhateverTheyHold) {
    QBObjectBase* object = Struct_CreateObject();
    PlainValues plain;
    RValue &number = plain.flagged, &int32 = plain.int32, &int64 = plain.int64, &boolean = plain.boolean,
           &undefined = plain.undefined;
    Local text("shared text");
    Local array;
    array.v.arr = Array_Create();
    array.v.kind = VALUE_ARRAY;
    const RValue* cases[] = {&number,  &text.v, &int32,     &array.v, &int64,
                             &boolean, &text.v, &undefined, &number};
    for (const RValue* value : cases) {
        ASSERT_TRUE(Object_SetVar(object, hp, ARRAY_NO_INDEX, value));
        Local read;
        ASSERT_TRUE(Object_GetVar(object, hp, ARRAY_NO_INDEX, &read.v));
        EXPECT_EQ(read.v.kind, value->kind);
        EXPECT_EQ(read.v.flags, value->flags);
        EXPECT_EQ(read.v.i64, value->i64);
        EXPECT_EQ(Variable_GetCurrentAccessedObject(), nullptr);
        // The member and the read each hold the text while the text is stored.
        EXPECT_EQ(text.v.str->count, value == &text.v ? 3 : 1);
    }

    const int32_t prop = Variable_GetSlotId("vat_own_prop");
    RValue property = ObjectValue(Property_Create(nullptr, PropertyGet, PropertySet));
    object->AddValue("vat_own_prop", &property, 0);
    Local read;
    ASSERT_TRUE(Object_GetVar(object, prop, ARRAY_NO_INDEX, &read.v));
    EXPECT_EQ(read.v.real, 77.0);
    EXPECT_EQ(g_property.getSelf, object);
    Local five(5.0);
    ASSERT_TRUE(Object_SetVar(object, prop, ARRAY_NO_INDEX, &five.v));
    EXPECT_EQ(g_property.sets, 1);
    EXPECT_EQ(g_property.stored, 5.0);
    ASSERT_NE(object->FindOwnVar(prop), nullptr);
    EXPECT_TRUE(Value_IsPropertyObject(object->FindOwnVar(prop))) << "the setter took the write";
}

// A write whose value lies in the member map that the write makes grow: the value must be
// read before the map moves (AddressSanitizer sees a stale read otherwise), whether it holds
// a reference (the element store) or not (the new cell's plain store).
TEST_F(VariableAccessTest, WriteOfAMemberIntoANewMemberOfTheSameObjectSurvivesTheMapGrowing) {
    const char* names[] = {"vat_m0", "vat_m1", "vat_m2", "vat_m3", "vat_m4", "vat_m5", "vat_m6", "vat_m7"};
    Local text("kept across the growth");
    Local number(12.5);
    number.v.flags = 5;
    for (const RValue* first : {&text.v, &number.v}) {
        SCOPED_TRACE(Value_Kind(first));
        QBObjectBase* object = Struct_CreateObject();
        ASSERT_TRUE(Object_SetVar(object, Variable_GetSlotId(names[0]), ARRAY_NO_INDEX, first));
        for (int i = 1; i < 8; ++i) {
            const RValue* source = object->FindOwnVar(Variable_GetSlotId(names[i - 1]));
            ASSERT_NE(source, nullptr);
            ASSERT_TRUE(Object_SetVar(object, Variable_GetSlotId(names[i]), ARRAY_NO_INDEX, source));
        }
        EXPECT_EQ(object->members->count, 8u);
        EXPECT_EQ(object->members->capacity, 16u) << "grown once, past 4 of 8";
        const RValue* last = object->FindOwnVar(Variable_GetSlotId(names[7]));
        ASSERT_NE(last, nullptr);
        ASSERT_EQ(last->kind, first->kind);
        EXPECT_EQ(last->flags, first->flags);
        if (Value_Kind(first) == VALUE_STRING) {
            EXPECT_STREQ(last->str->text, "kept across the growth");
            EXPECT_EQ(text.v.str->count, 9) << "each member and the local hold the text";
        } else {
            EXPECT_EQ(last->real, 12.5);
        }
    }
}

// The member map as scripts see it: capacity and ids in entry order (the order in which the
// member names are listed and saved).
std::pair<uint32_t, std::vector<int32_t>> MapOrder(const QBObjectBase* object) {
    std::vector<int32_t> order;
    if (object->members == nullptr) return {0, order};
    object->members->ForEach([&order](int32_t id, RValue*) { order.push_back(id); });
    return {object->members->capacity, order};
}

// Writes of new members, plain values and referencing ones in turn, into a struct and into
// an instance (whose built-in x takes no member): after every write the map has the
// capacity and entry order that inserting the same ids one by one from a map of 8 gives,
// so a name listing made between two writes sees the order it always saw.
TEST_F(VariableAccessTest, NewMembersLieInTheOrderOfOneByOneInsertionAfterEveryWrite) {
    MakeObject(5);
    Local text("a text");
    Local number(1.5);
    RValue boolean{};
    Value_InitBool(&boolean, true);
    RValue int64{};
    Value_InitInt64(&int64, 9);
    const RValue* values[] = {&number.v, &boolean, &text.v, &int64};
    std::vector<int32_t> ids;
    for (int i = 0; i < 11; ++i)
        ids.push_back(Variable_GetSlotId(("vat_order_" + std::to_string(i)).c_str()));
    ids.insert(ids.begin() + 3, xId);
    for (QBObjectBase* object : {Struct_CreateObject(), static_cast<QBObjectBase*>(Spawn(100001, 5))}) {
        const bool instance = object->objectKind == OBJECT_KIND_INSTANCE;
        SCOPED_TRACE(instance ? "instance" : "struct");
        QBObjectBase* reference = Struct_CreateObject();
        for (size_t i = 0; i < ids.size(); ++i) {
            const RValue* value = values[i % 4];
            ASSERT_TRUE(Object_SetVar(object, ids[i], ARRAY_NO_INDEX, value));
            if (!(instance && ids[i] == xId)) reference->AllocAbsentSlot(ids[i]);
            EXPECT_EQ(MapOrder(object), MapOrder(reference)) << "after write " << i;
            if (instance && ids[i] == xId) continue;
            const RValue* cell = object->FindOwnVar(ids[i]);
            ASSERT_NE(cell, nullptr) << "write " << i;
            EXPECT_EQ(cell->kind, value->kind);
            EXPECT_EQ(cell->i64, value->i64);
        }
    }
}

// A run of member writes (a Create event's) ends as the same writes one by one: twin
// objects, one given the run and one the writes in turn, hold the same map (capacity and
// entry order), the same values and counts, and saw the same property calls, for runs that
// take the one pass and runs that must not (an object with members already, a counted
// value, a repeated id, an inherited property, a built-in, a run too long for a layout).
TEST_F(VariableAccessTest, ARunOfMemberWritesEndsAsTheWritesOneByOne) {
    MakeObject(5);
    PlainValues plain;
    Local text("a run's text");
    std::vector<int32_t> fresh;
    for (int i = 0; i < 24; ++i)
        fresh.push_back(Variable_GetSlotId(("vat_run_" + std::to_string(i)).c_str()));
    const int32_t prop = Variable_GetSlotId("vat_run_prop");
    const int32_t inherited = Variable_GetSlotId("vat_run_inherited");
    const RValue* plains[] = {&plain.flagged, &plain.int32, &plain.int64, &plain.boolean, &plain.undefined};
    auto ids = [&fresh](int n) { return std::vector<int32_t>(fresh.begin(), fresh.begin() + n); };
    auto with = [](std::vector<int32_t> v, size_t at, int32_t id) {
        v.insert(v.begin() + static_cast<std::ptrdiff_t>(at), id);
        return v;
    };
    struct Case {
        const char* name;
        bool instance;   // else a struct
        bool hasMember;  // the object holds fresh[23] before the run
        std::vector<int32_t> ids;
        int countedAt;  // the write that stores the text, -1 none
    };
    const Case cases[] = {
        {"six on an instance, as a trail copy's Create", true, false, ids(6), -1},
        {"one", true, false, ids(1), -1},
        {"four, within the first map", false, false, ids(4), -1},
        {"twenty, the longest layout", false, false, ids(20), -1},
        {"twenty-three, past a layout", true, false, ids(23), -1},
        {"an own member already", true, true, ids(6), -1},
        {"a counted value", true, false, ids(6), 2},
        {"a repeated id", false, false, with(ids(5), 3, fresh[1]), -1},
        {"a property the prototype defines", false, false, with(ids(5), 2, prop), -1},
        {"a plain member the prototype has", false, false, with(ids(5), 0, inherited), -1},
        {"a built-in among them", true, false, with(ids(5), 1, xId), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> seen[2];
        for (int form = 0; form < 2; ++form) {
            g_property = PropertyLog{};
            const int32_t textCount = text.v.str->count;
            QBObjectBase* proto = Struct_CreateObject();
            RValue property = ObjectValue(Property_Create(nullptr, PropertyGet, PropertySet));
            proto->AddValue("vat_run_prop", &property, 0);
            proto->AddReal("vat_run_inherited", 4.0, 0);
            QBObjectBase* object =
                c.instance ? static_cast<QBObjectBase*>(Spawn(100020 + form, 5)) : Struct_CreateObject();
            object->SetPrototype(proto);
            if (c.hasMember) {
                ASSERT_TRUE(Object_SetVar(object, fresh[23], ARRAY_NO_INDEX, &plain.flagged));
            }
            std::vector<const RValue*> values;
            for (size_t i = 0; i < c.ids.size(); ++i)
                values.push_back(static_cast<int>(i) == c.countedAt ? &text.v : plains[i % 5]);
            if (form == 0) {
                Object_SetNewMembers(object, c.ids.data(), values.data(),
                                     static_cast<uint32_t>(c.ids.size()));
            } else {
                for (size_t i = 0; i < c.ids.size(); ++i)
                    Object_SetVar(object, c.ids[i], ARRAY_NO_INDEX, values[i]);
            }
            const auto [capacity, order] = MapOrder(object);
            std::string line = "capacity " + std::to_string(capacity) + ":";
            for (int32_t id : order) {
                const RValue* cell = object->FindOwnVar(id);
                line += " " + std::to_string(id) + "=" + std::to_string(cell->kind) + "/" +
                        std::to_string(cell->flags) + "/" +
                        (Value_Kind(cell) == VALUE_STRING ? std::string(cell->str->text)
                                                          : std::to_string(cell->i64));
            }
            seen[form].push_back(line);
            seen[form].push_back("sets " + std::to_string(g_property.sets) + " stored " +
                                 std::to_string(g_property.stored) + " text counts taken " +
                                 std::to_string(text.v.str->count - textCount));
            if (c.instance) seen[form].push_back("x " + std::to_string(static_cast<CInstance*>(object)->x));
            object->SetPrototype(nullptr);
        }
        EXPECT_EQ(seen[0], seen[1]);
    }
    // A run on no object writes nothing and reports nothing, as the writes one by one.
    const int32_t one[] = {fresh[0]};
    const RValue* value[] = {&plain.int32};
    EXPECT_EQ(ErrorOf([&] { Object_SetNewMembers(nullptr, one, value, 1); }), "<no error>");
}

// A Create event's run in the compiled-code form, after a built-in's write as the trail
// copy's Create has it: the copy ends as Member_Set one by one leaves it.
TEST_F(VariableAccessTest, CompiledRunOfMemberWritesIsTheSameAsMemberSetOneByOne) {
    MakeObject(5);
    std::vector<SlotRef> vars{{nullptr, xId}};
    for (const char* name :
         {"vat_crun_a", "vat_crun_b", "vat_crun_c", "vat_crun_d", "vat_crun_e", "vat_crun_f"})
        vars.push_back(SlotRef{nullptr, Variable_GetSlotId(name)});
    Local seven(7.0), one(1.0), zero(0.0), none(-1.0), yes;
    Value_SetBool(&yes.v, true);
    const Local* values[] = {&seven, &one, &zero, &none, &none, &yes, &one};
    std::pair<uint32_t, std::vector<int32_t>> maps[2];
    std::vector<std::string> reads[2];
    for (int form = 0; form < 2; ++form) {
        CInstance* copy = Spawn(100030 + form, 5);
        if (form == 0) {
            Member_Set(copy, vars[0], values[0]->v);
            Member_SetRun(copy, {{vars[1], values[1]->v},
                                 {vars[2], values[2]->v},
                                 {vars[3], values[3]->v},
                                 {vars[4], values[4]->v},
                                 {vars[5], values[5]->v},
                                 {vars[6], values[6]->v}});
        } else {
            for (size_t i = 0; i < vars.size(); ++i) Member_Set(copy, vars[i], values[i]->v);
        }
        maps[form] = MapOrder(copy);
        for (const SlotRef& var : vars) {
            Local out;
            Member_Get(copy, var, out.v);
            reads[form].push_back(std::to_string(out.v.kind) + "/" + std::to_string(out.v.i64));
        }
    }
    EXPECT_EQ(maps[0], maps[1]);
    EXPECT_EQ(maps[0].first, 16u) << "six members pass 4 of 8";
    EXPECT_EQ(maps[0].second.size(), 6u) << "x is the built-in, not a member";
    EXPECT_EQ(reads[0], reads[1]);
}

// ---- Target numbers -------------------------------------------------------------------------

TEST_F(VariableAccessTest, WriteByObjectIndexReachesEveryActiveInstanceOfItAndItsDescendants) {
    CObjectKW* parent = MakeObject(5);
    MakeObject(6, parent);
    MakeObject(7);
    CInstance* own = Spawn(100001, 5);
    CInstance* child = Spawn(100002, 6);
    CInstance* unrelated = Spawn(100003, 7);
    CInstance* deactivated = Spawn(100004, 5);
    deactivated->instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    CInstance* destroyed = Spawn(100005, 6);
    destroyed->instanceFlags |= INSTANCE_FLAG_DESTROY_PENDING;
    CInstance* changed = Spawn(100006, 6, false);  // its object changed this step
    g_pending = {changed, own};                    // own is listed twice: written once

    Local value(42.0);
    EXPECT_TRUE(Variable_SetOnInstances(5, hp, ARRAY_NO_INDEX, &value.v));
    for (CInstance* reached : {own, child, changed}) EXPECT_EQ(Real(reached, hp), 42.0) << reached->id;
    for (CInstance* skipped : {unrelated, deactivated, destroyed})
        EXPECT_EQ(skipped->FindOwnVar(hp), nullptr) << skipped->id;

    // The element form, and a built-in through an object index reaches its setter.
    Local nine(9.0);
    EXPECT_TRUE(Variable_SetElementOnInstances(5, hp, 1, &nine.v));
    EXPECT_TRUE(Variable_SetElementOnInstances(5, xId, ARRAY_NO_INDEX, &nine.v));
    for (CInstance* reached : {own, child, changed}) {
        const RValue* member = reached->FindOwnVar(hp);
        ASSERT_EQ(Value_Kind(member), VALUE_ARRAY);
        EXPECT_EQ(member->arr->elements[1].real, 9.0);
        EXPECT_EQ(reached->x, 9.0f);
    }
    EXPECT_EQ(unrelated->x, 0.0f);

    // A read by object index takes the first active instance.
    Local read;
    ASSERT_TRUE(Variable_GetOnInstances(6, xId, ARRAY_NO_INDEX, &read.v));
    EXPECT_EQ(read.v.real, 9.0);
    RValue number{};
    Value_InitReal(&number, 5.0);
    ASSERT_TRUE(Variable_GetOnValue(&number, idId, ARRAY_NO_INDEX, &read.v));
    EXPECT_EQ(read.v.real, 100001.0);
}

TEST_F(VariableAccessTest, ReadOfAnInstanceOnlyInThePendingListsFindsIt) {
    CObjectKW* parent = MakeObject(5);
    MakeObject(6, parent);
    CInstance* changed = Spawn(100006, 6, false);
    g_pending = {changed};
    EXPECT_EQ(Instance_FirstActiveOfObject(5), changed);
    EXPECT_EQ(Instance_FindByIdOrObject(5), changed);
    changed->instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    EXPECT_EQ(Instance_FirstActiveOfObject(5), nullptr);
    EXPECT_TRUE(Variable_GetNotFound());
}

// Without a walker of the test's own, the step's lists are walked: an instance whose object
// changed this step, and one whose activation changed, are both reached by object index.
TEST_F(VariableAccessTest, TheStepsOwnPendingListsAreWalkedByDefault) {
    Variable_SetPendingListsWalker(nullptr);
    MakeObject(5);
    CInstance* changed = Spawn(100007, 5, false);
    CInstance* activated = Spawn(100008, 5, false);
    PendingObjectChangeList.Add(changed);
    ActivationChangeList.Add(activated);
    EXPECT_EQ(Instance_FirstActiveOfObject(5), changed) << "object changes first";
    Local value(3.0);
    EXPECT_TRUE(Variable_SetOnInstances(5, hp, ARRAY_NO_INDEX, &value.v));
    for (CInstance* reached : {changed, activated}) EXPECT_EQ(Real(reached, hp), 3.0) << reached->id;
    PendingObjectChangeList.Clear();
    ActivationChangeList.Clear();
    EXPECT_EQ(Instance_FirstActiveOfObject(5), nullptr) << "empty lists: nothing pending";
}

TEST_F(VariableAccessTest, DestroyedOrMissingInstanceById) {
    MakeObject(5);
    CInstance* gone = Spawn(100050, 5);
    gone->instanceFlags |= INSTANCE_FLAG_DELETED;
    Local value(1.0);
    EXPECT_EQ(ErrorOf([&] { EXPECT_TRUE(Variable_SetOnInstances(100050, hp, ARRAY_NO_INDEX, &value.v)); }),
              "<no error>");
    EXPECT_EQ(ErrorOf([&] { EXPECT_TRUE(Variable_SetElementOnInstances(100050, hp, 0, &value.v)); }),
              "<no error>");
    EXPECT_EQ(gone->FindOwnVar(hp), nullptr);
    EXPECT_EQ(ErrorOf([&] { Variable_SetOnInstances(100099, hp, ARRAY_NO_INDEX, &value.v); }),
              "Unable to find any instance for object index '100099'");
    EXPECT_EQ(ErrorOf([&] { EXPECT_TRUE(Variable_SetElementOnInstances(100099, hp, 0, &value.v)); }),
              "<no error>");

    Local read(5.0);
    EXPECT_TRUE(Variable_GetOnInstances(100050, hp, ARRAY_NO_INDEX, &read.v)) << "true, nothing read";
    EXPECT_EQ(Value_Kind(&read.v), VALUE_UNSET);
    EXPECT_FALSE(Variable_GetByTarget(100050, hp, ARRAY_NO_INDEX, &read.v));
    EXPECT_TRUE(Variable_GetNotFound());
    EXPECT_EQ(ErrorOf([&] { Variable_GetOnInstancesChecked(100050, hp, ARRAY_NO_INDEX, &read.v); }),
              "Unable to find any instance for object index '100050' name '<undefined>'");
    EXPECT_EQ(ErrorOf([&] { Instance_FindByIdOrObject(100050); }),
              "Unable to find any instance for object index '100050' name '<undefined>'");
}

TEST_F(VariableAccessTest, SelectionsThatFindNoInstanceReportWithTheirOwnTexts) {
    MakeObject(5)->SetName("obj_enemy");
    MakeObject(8);  // no name
    Local value(1.0);
    Local read;
    struct Case {
        const char* what;
        std::function<void()> run;
        const char* error;
    };
    const Case cases[] = {
        {"write, named object", [&] { Variable_SetOnInstances(5, hp, ARRAY_NO_INDEX, &value.v); },
         "Unable to find any instance for object index '5' name 'obj_enemy'"},
        {"write, unnamed object", [&] { Variable_SetOnInstances(8, hp, ARRAY_NO_INDEX, &value.v); },
         "Unable to find any instance for object index '8' name '(null)'"},
        {"write, all", [&] { Variable_SetOnInstances(TARGET_ALL, hp, ARRAY_NO_INDEX, &value.v); },
         "Unable to find any instance for object index '-3'"},
        {"element write stays silent", [&] { Variable_SetElementOnInstances(5, hp, 0, &value.v); },
         "<no error>"},
        {"read, object", [&] { Variable_GetOnInstances(5, hp, ARRAY_NO_INDEX, &read.v); },
         "Unable to find any instance for object index '5' name 'obj_enemy'"},
        {"checked read, unknown object",
         [&] { Variable_GetOnInstancesChecked(9, hp, ARRAY_NO_INDEX, &read.v); },
         "Unable to find any instance for object index '9' name '<undefined>'"},
        {"read, noone",
         [&] { EXPECT_TRUE(Variable_GetOnInstances(TARGET_NOONE, hp, ARRAY_NO_INDEX, &read.v)); },
         "<no error>"},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.run), c.error) << c.what;
    EXPECT_EQ(Value_Kind(&read.v), VALUE_UNDEFINED) << "noone reads undefined";

    // An instance that exists but lacks the member: the plain read error.
    CInstance* a = Spawn(100001, 5);
    EXPECT_EQ(ErrorOf([&] { Variable_GetOnInstances(5, missing, ARRAY_NO_INDEX, &read.v); }),
              "Variable Get 5 (" + std::to_string(missing) + ", -2147483648)");
    (void)a;
}

TEST_F(VariableAccessTest, IndexOutOfRangeOfAReadIsReportedFromThePendingRecord) {
    MakeObject(5);
    CInstance* a = Spawn(100001, 5);
    Local one(1.0);
    ASSERT_TRUE(Object_SetVar(a, hp, 1, &one.v));  // hp = [0, 1]
    Local read;
    const std::string id = std::to_string(hp);
    EXPECT_EQ(ErrorOf([&] { Variable_GetOnInstances(5, hp, 10, &read.v); }),
              "Variable Index [10] out of range [2] - 5." + id + "(" + id + ",10)");
    EXPECT_FALSE(Array_GetIndexError().pending) << "reported once";
    ASSERT_TRUE(Variable_GetOnInstances(100001, hp, 1, &read.v));
    EXPECT_EQ(read.v.real, 1.0);
}

TEST_F(VariableAccessTest, AllInstancesAndGlobalTargets) {
    MakeObject(5);
    MakeObject(7);
    CInstance* a = Spawn(100001, 5);
    CInstance* b = Spawn(100002, 7);
    CInstance* off = Spawn(100003, 7);
    off->instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    Local value(3.0);
    EXPECT_TRUE(Variable_SetOnInstances(TARGET_ALL, hp, ARRAY_NO_INDEX, &value.v));
    EXPECT_EQ(Real(a, hp), 3.0);
    EXPECT_EQ(Real(b, hp), 3.0);
    EXPECT_EQ(off->FindOwnVar(hp), nullptr);
    Local read;
    ASSERT_TRUE(Variable_GetByTarget(TARGET_ALL, hp, ARRAY_NO_INDEX, &read.v));
    EXPECT_EQ(read.v.real, 3.0);

    EXPECT_TRUE(Variable_SetOnInstances(TARGET_GLOBAL, 1, ARRAY_NO_INDEX, &value.v));
    ASSERT_TRUE(Variable_GetOnInstances(TARGET_GLOBAL, 1, ARRAY_NO_INDEX, &read.v));
    EXPECT_EQ(read.v.real, 3.0);
    EXPECT_FALSE(Variable_SetOnInstances(-7, hp, ARRAY_NO_INDEX, &value.v)) << "selects nothing";
}

// ---- Globals --------------------------------------------------------------------------------

TEST_F(VariableAccessTest, UnsetGlobalNamedLikeABuiltinFunctionReadsAsItsMethod) {
    Local read;
    ASSERT_TRUE(Variable_GetGlobal(0, ARRAY_NO_INDEX, &read.v));  // "vat_builtin_fn", never written
    ASSERT_EQ(Value_Kind(&read.v), VALUE_OBJECT);
    ASSERT_TRUE(Object_IsScriptRef(read.v.obj));
    EXPECT_EQ(static_cast<CScriptRef*>(read.v.obj)->nativeHandler, BuiltinFunction);

    Variable_GetGlobal(1, ARRAY_NO_INDEX, &read.v);  // "vat_score": no built-in of that name
    EXPECT_EQ(Value_Kind(&read.v), VALUE_UNSET);
    Local value(2.0);
    Variable_SetGlobal(0, ARRAY_NO_INDEX, &value.v);
    ASSERT_TRUE(Variable_GetGlobal(0, ARRAY_NO_INDEX, &read.v));
    EXPECT_EQ(read.v.real, 2.0) << "a written global reads its own value";
}

TEST_F(VariableAccessTest, FirstGlobalWriteGetsFlagsSevenAndLaterWritesKeepTheFlags) {
    QBObjectBase* global = GlobalStruct_Get();
    const int32_t member = Variable_GetSlotId("vat_global_member");
    for (int32_t id : {1, member}) {
        Local first(1.0);
        Variable_SetGlobal(id, ARRAY_NO_INDEX, &first.v);
        RValue* cell = global->FindOrAllocSlot(id);
        EXPECT_EQ(cell->flags, 7u) << id;
        cell->flags = 1;
        Local second(2.0);
        second.v.flags = 4;
        Variable_SetGlobal(id, ARRAY_NO_INDEX, &second.v);
        cell = global->FindOrAllocSlot(id);
        EXPECT_EQ(cell->flags, 1u) << id;
        EXPECT_EQ(cell->real, 2.0) << id;
    }
    // An element write into an unset global makes it an array, flagged as a first write.
    Local element(5.0);
    const int32_t list = Variable_GetSlotId("vat_global_list");
    Variable_SetGlobal(list, 2, &element.v);
    const RValue* cell = global->FindOwnVar(list);
    ASSERT_EQ(Value_Kind(cell), VALUE_ARRAY);
    EXPECT_EQ(cell->flags, 7u);
    EXPECT_EQ(cell->arr->elements[2].real, 5.0);
    EXPECT_EQ(Global_IsFlagged(100000), 0);
    EXPECT_EQ(Global_IsFlagged(-1), 0);
}

// Whole-global reads and writes in both forms, the inline one compiled code uses and the
// general one, for each kind that takes its own path: plain values are copied (a string's
// references counted), an array read gives the array the current owner, a property object
// in the slot runs its accessors, and an unset global reads as the built-in of its name.
TEST_F(VariableAccessTest, WholeGlobalAccessIsTheSameInlineAndGeneral) {
    struct Form {
        const char* name;
        std::function<void(int32_t, RValue*)> get;
        std::function<void(int32_t, const RValue*)> set;
    };
    const Form forms[] = {
        {"inline", [](int32_t id, RValue* out) { Variable_GetGlobalValue(id, out); },
         [](int32_t id, const RValue* value) { Variable_SetGlobalValue(id, value); }},
        {"general", [](int32_t id, RValue* out) { Variable_GetGlobal(id, ARRAY_NO_INDEX, out); },
         [](int32_t id, const RValue* value) { Variable_SetGlobal(id, ARRAY_NO_INDEX, value); }},
    };
    for (const Form& form : forms) {
        QBObjectBase* global = GlobalStruct_Create(2, 0);
        g_property = PropertyLog{};
        Local text("a global text");
        form.set(1, &text.v);
        EXPECT_EQ(text.v.str->count, 2) << form.name;
        EXPECT_EQ(global->slots[1].flags, 7u) << form.name;
        Local read;
        form.get(1, &read.v);
        EXPECT_EQ(read.v.str, text.v.str) << form.name;
        EXPECT_EQ(text.v.str->count, 3) << form.name;
        Local four(4.0);
        form.set(1, &four.v);
        EXPECT_EQ(text.v.str->count, 2) << form.name << ": the global let go of the text";
        EXPECT_EQ(global->slots[1].flags, 7u) << form.name << ": kept from the first write";

        Local array;
        Value_Destroy(&array.v);
        array.v.arr = Array_Create();
        array.v.kind = VALUE_ARRAY;
        form.set(1, &array.v);
        array.v.arr->owner = 0;
        Array_SetCurrentOwner(0x55);
        form.get(1, &read.v);
        Array_SetCurrentOwner(0);
        EXPECT_EQ(read.v.arr, array.v.arr) << form.name;
        EXPECT_EQ(array.v.arr->owner, 0x55) << form.name << ": an array read gives it the owner";

        form.set(1, &four.v);
        global->slots[1] = ObjectValue(Property_Create(nullptr, PropertyGet, PropertySet));
        form.get(1, &read.v);
        EXPECT_EQ(read.v.real, 77.0) << form.name;
        EXPECT_EQ(g_property.getSelf, global) << form.name;
        form.set(1, &four.v);
        EXPECT_EQ(g_property.sets, 1) << form.name;
        EXPECT_EQ(g_property.stored, 4.0) << form.name;
        EXPECT_TRUE(Value_IsPropertyObject(&global->slots[1])) << form.name << ": the setter took the write";

        form.get(0, &read.v);  // "vat_builtin_fn", never written
        ASSERT_EQ(Value_Kind(&read.v), VALUE_OBJECT) << form.name;
        EXPECT_TRUE(Object_IsScriptRef(read.v.obj)) << form.name;
    }
}

// Compiled code's member reads and writes copy a plain own script member inline and leave
// everything else to Object_GetVar and Object_SetVar: twin objects given the same writes
// and reads by both forms end alike, whatever the member holds, lacks or inherits.
TEST_F(VariableAccessTest, CompiledMemberAccessIsTheSameInlineAndGeneral) {
    struct Form {
        const char* name;
        std::function<void(QBObjectBase*, int32_t, RValue*)> get;
        std::function<void(QBObjectBase*, int32_t, const RValue*)> set;
    };
    const Form forms[] = {
        {"inline", [](QBObjectBase* o, int32_t id, RValue* out) { Member_Get(o, SlotRef{nullptr, id}, *out); },
         [](QBObjectBase* o, int32_t id, const RValue* value) { Member_Set(o, SlotRef{nullptr, id}, *value); }},
        {"general",
         [](QBObjectBase* o, int32_t id, RValue* out) {
             if (!Object_GetVar(o, id, ARRAY_NO_INDEX, out)) Variable_ReportUnableToGet(o, id, ARRAY_NO_INDEX);
         },
         [](QBObjectBase* o, int32_t id, const RValue* value) { Object_SetVar(o, id, ARRAY_NO_INDEX, value); }},
    };
    MakeObject(5);
    PlainValues plain;
    RValue &flagged = plain.flagged, &int64 = plain.int64, &boolean = plain.boolean, &undefined = plain.undefined;
    Local text("a member text");
    const int32_t inherited = Variable_GetSlotId("vat_inherited");
    const int32_t prop = Variable_GetSlotId("vat_inline_prop");
    // What each form's objects end holding, member by member, and what each read gave.
    std::vector<std::string> seen[2];
    for (int f = 0; f < 2; ++f) {
        const Form& form = forms[f];
        g_property = PropertyLog{};
        QBObjectBase* proto = Struct_CreateObject();
        QBObjectBase* object = Struct_CreateObject();
        object->SetPrototype(proto);
        CInstance* instance = Spawn(100010 + f, 5);
        Local nine(9.0);
        ASSERT_TRUE(Object_SetVar(proto, inherited, ARRAY_NO_INDEX, &nine.v));
        RValue property = ObjectValue(Property_Create(nullptr, PropertyGet, PropertySet));
        object->AddValue("vat_inline_prop", &property, 0);
        struct Step {
            QBObjectBase* target;
            int32_t id;
            const RValue* value;  // null: a read
        };
        const Step steps[] = {
            {object, hp, &flagged},      // a new member
            {object, hp, &int64},        // a plain member replaced
            {object, hp, nullptr},       //
            {object, hp, &text.v},       // a counted value over a plain one
            {object, hp, nullptr},       //
            {object, hp, &boolean},      // a plain value over a counted one: the text let go
            {object, hp, nullptr},       //
            {object, hp, &undefined},    //
            {object, hp, nullptr},       //
            {object, inherited, nullptr},  // only the prototype has it
            {object, inherited, &flagged}, // the write makes an own member
            {object, inherited, nullptr},  //
            {object, prop, nullptr},       // an own property: its getter
            {object, prop, &int64},        // and its setter
            {object, xId, &flagged},       // a built-in's id on a struct is a member
            {object, xId, nullptr},        //
            {instance, xId, &flagged},     // on an instance its setter
            {instance, xId, nullptr},      // and getter
            {instance, hp, &boolean},      // a script member of an instance
            {instance, hp, nullptr},       //
        };
        for (const Step& step : steps) {
            std::string line = std::to_string(step.id) + (step.value != nullptr ? " := " : " -> ");
            RValue read{};
            Value_InitUndefined(&read);
            if (step.value != nullptr) {
                form.set(step.target, step.id, step.value);
            } else {
                form.get(step.target, step.id, &read);
            }
            const RValue* cell = step.target->FindOwnVar(step.id);
            const RValue& shown = step.value != nullptr && cell != nullptr ? *cell : read;
            // An object's payload is its address, which differs between the twins.
            const bool isObject = Value_Kind(&shown) == VALUE_OBJECT;
            line += std::to_string(shown.kind) + "/" + std::to_string(shown.flags) + "/" +
                    (isObject ? std::string("object") : std::to_string(shown.i64));
            if (Value_Kind(&shown) == VALUE_STRING) line += "=" + std::string(shown.str->text);
            line += " count " + std::to_string(text.v.str->count) + " x " + std::to_string(instance->x);
            Value_Destroy(&read);
            seen[f].push_back(line);
        }
        seen[f].push_back("sets " + std::to_string(g_property.sets) + " stored " + std::to_string(g_property.stored));
        // A member nobody has is the same error either way.
        std::string error = ErrorOf([&] {
            RValue read{};
            form.get(object, missing, &read);
        });
        char pointer[32];
        std::snprintf(pointer, sizeof pointer, "%p", static_cast<void*>(object));
        seen[f].push_back(error.substr(0, error.find(pointer)));
        object->SetPrototype(nullptr);
    }
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0].back(), "Unable to get variable vat_never_set from object ");
    EXPECT_EQ(text.v.str->count, 1) << "no form kept the text";
}

// Under rollback protection a write to a managed instance keeps its checks inline too.
TEST_F(VariableAccessTest, CompiledMemberWriteKeepsTheRollbackChecks) {
    CObjectKW* managed = MakeObject(5);
    managed->SetName("obj_managed");
    managed->flags |= OBJECT_DEF_MANAGED;
    CInstance* a = Spawn(100001, 5);
    Local one(1.0), two(2.0);
    Member_Set(a, SlotRef{nullptr, hp}, one.v);
    Rollback_SetProtection(true);
    {
        const RollbackReadOnlyScope readOnly;
        EXPECT_EQ(ErrorOf([&] { Member_Set(a, SlotRef{nullptr, hp}, two.v); }),
                  "Writing to variable 'vat_hp' in managed object 'obj_managed' which is read-only. No error");
    }
    EXPECT_EQ(Real(a, hp), 1.0) << "the refused write changed nothing";
}

// ---- Names in error reports ---------------------------------------------------------------

TEST_F(VariableAccessTest, TypeNameOfWhatATargetNames) {
    MakeObject(5)->SetName("obj_player");
    CInstance* a = Spawn(100001, 5);
    QBObjectBase* plain = Struct_CreateObject();
    plain->className = "___struct___42";
    QBObjectBase* script = Struct_CreateObject();
    script->className = "qvl_Script_Vector";
    QBObjectBase* nameless = Struct_CreateObject();
    nameless->className = nullptr;
    Local method;
    Method_Create(&method.v, BuiltinFunction, nullptr);
    struct Case {
        int32_t target;
        QBObjectBase* self;
        const char* name;
        bool notFound;
    };
    const Case cases[] = {
        {5, nullptr, "obj_player", false},
        {100001, nullptr, "obj_player", false},
        {TARGET_SELF, a, "obj_player", false},
        {TARGET_SELF, plain, "struct", false},
        {TARGET_SELF, script, "Vector", false},
        {TARGET_SELF, method.v.obj, "function", false},
        {TARGET_SELF, nameless, "<unknown_object>", true},
        {TARGET_NOONE, nullptr, "<unknown_object>", true},
        {6, nullptr, "<unknown_object>", true},
    };
    for (const Case& c : cases) {
        Variable_SetNotFound(false);
        EXPECT_STREQ(Object_TypeName(c.target, c.self, nullptr), c.name) << c.target;
        EXPECT_EQ(Variable_GetNotFound(), c.notFound) << c.target;
    }
}

// ---- Rollback protection ------------------------------------------------------------------

TEST_F(VariableAccessTest, ManagedInstancesRefuseWritesWhileReadOnlyAndReferencesToUnmanagedOnes) {
    CObjectKW* managed = MakeObject(5);
    managed->SetName("obj_managed");
    managed->flags |= OBJECT_DEF_MANAGED;
    MakeObject(6)->SetName("obj_free");
    CInstance* a = Spawn(100001, 5);
    Spawn(100002, 6);
    Local value(1.0);
    RValue reference{};
    reference.i64 = 100002;
    reference.kind = VALUE_REF;

    // Off: no checks at all.
    {
        const RollbackReadOnlyScope readOnly;
        EXPECT_TRUE(Object_SetVar(a, hp, ARRAY_NO_INDEX, &value.v));
        EXPECT_TRUE(Object_SetVar(a, missing, ARRAY_NO_INDEX, &reference));
    }
    Rollback_SetProtection(true);
    Local other(2.0);
    {
        const RollbackReadOnlyScope readOnly;
        EXPECT_EQ(
            ErrorOf([&] { Object_SetVar(a, hp, ARRAY_NO_INDEX, &other.v); }),
            "Writing to variable 'vat_hp' in managed object 'obj_managed' which is read-only. No error");
    }
    EXPECT_EQ(Rollback_GetReadOnlyCount(), 0);
    EXPECT_EQ(Real(a, hp), 1.0) << "the refused write changed nothing";
    EXPECT_EQ(ErrorOf([&] { Object_SetVar(a, hp, ARRAY_NO_INDEX, &reference); }),
              "Writing reference to unmanaged object 'obj_free' to variable 'vat_hp' in managed object "
              "'obj_managed'.");
    EXPECT_TRUE(Object_SetVar(a, hp, ARRAY_NO_INDEX, &other.v)) << "outside a read-only phase";
    EXPECT_EQ(Real(a, hp), 2.0);
    Rollback_LeaveReadOnly();
    EXPECT_EQ(Rollback_GetReadOnlyCount(), 0) << "the counter never goes below 0";
}

}  // namespace

}  // namespace variable_access_test
