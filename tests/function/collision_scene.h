// Shared pieces of the collision and movement built-in tests: a fixture with empty object,
// sprite and data-structure tables, an empty collision system and a current room whose
// active list the tests fill, and calls of a handler with self, other and plain arguments.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "../script_error_support.h"
#include "code/script_error.h"
#include "code/value.h"
#include "object/collision_query.h"
#include "object/collision_test_support.h"
#include "object/collision_tree.h"
#include "object/instance_map.h"
#include "object/instance_test_support.h"
#include "room/room.h"
#include "room/room_state.h"
#include "support/ds_list.h"
#include "support/ds_registry.h"

namespace scenetest {

// A result slot that releases itself.
struct Result {
    RValue v{};
    Result() { v.kind = VALUE_UNDEFINED; }
    ~Result() { Value_Destroy(&v); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
};

inline RValue Num(double d) {
    RValue v{};
    Value_InitReal(&v, d);
    return v;
}
inline RValue Undefined() {
    RValue v{};
    v.kind = VALUE_UNDEFINED;
    return v;
}

// The id an instance reference names, or -1 for anything else.
inline int32_t RefId(const RValue& v) {
    if (Value_Kind(&v) != VALUE_REF) return -1;
    EXPECT_EQ(static_cast<uint64_t>(v.i64) >> 32, 0x7FF80000u);
    return static_cast<int32_t>(v.i64 & 0xFFFFFFFF);
}

// Calls handler(args) with self and other into result.
inline void CallInto(Result& result, BuiltinHandler handler, QBObjectBase* self, std::vector<RValue> args,
                     QBObjectBase* other = nullptr) {
    handler(&result.v, self, other, static_cast<int>(args.size()), args.data());
}
// The real (or bool) result of handler(numbers...).
inline double CallReal(BuiltinHandler handler, QBObjectBase* self, std::initializer_list<double> numbers,
                       QBObjectBase* other = nullptr) {
    std::vector<RValue> args;
    for (double d : numbers) args.push_back(Num(d));
    Result result;
    CallInto(result, handler, self, args, other);
    const uint32_t kind = Value_Kind(&result.v);
    EXPECT_TRUE(kind == VALUE_NUMBER || kind == VALUE_BOOL) << "kind " << kind;
    return result.v.real;
}
// The id of the instance handler(numbers...) returns; -4 for noone, -1 for neither.
inline int32_t CallId(BuiltinHandler handler, QBObjectBase* self, std::initializer_list<double> numbers,
                      QBObjectBase* other = nullptr) {
    std::vector<RValue> args;
    for (double d : numbers) args.push_back(Num(d));
    Result result;
    CallInto(result, handler, self, args, other);
    if (Value_Kind(&result.v) == VALUE_NUMBER && result.v.real == -4.0) return -4;
    return RefId(result.v);
}
// The message of the script error that fn raises, or "<no error>".
using errortest::ErrorOf;
// The ids a ds_list holds (each an instance reference), in order.
inline std::vector<int32_t> ListIds(int32_t list) {
    std::vector<int32_t> ids;
    CDS_List* l = DsList_Find(list);
    for (int32_t i = 0; l != nullptr && i < l->GetCount(); ++i) ids.push_back(RefId(*l->GetValue(i)));
    return ids;
}

// The collision fixture with the query path automatic, no error pending and no data
// structure left over.
class SceneTest : public colltest::CollisionTest {
protected:
    void SetUp() override {
        CollisionTest::SetUp();
        CollisionQuery_SetPath(CollisionQueryPath::Auto);
        Error_ResetStateForTest();
        DS_FreeAll();
    }
    void TearDown() override {
        CollisionQuery_SetPath(CollisionQueryPath::Auto);
        DS_FreeAll();
        Error_ResetStateForTest();
        CollisionTest::TearDown();
    }

    // An instance of object at (x, y) showing sprite, in the room's active list, the
    // object's lists and (when it takes part) the collision tree.
    CInstance* Place(int32_t objectIndex, float x, float y, int32_t sprite) {
        CInstance* in = CollisionTest::Place(objectIndex, x, y, sprite);
        Instance_Register(in);
        Collision_AddInstance(in);
        return in;
    }
    // A solid instance (solid through the setter, so the tree keeps it).
    CInstance* PlaceSolid(int32_t objectIndex, float x, float y, int32_t sprite) {
        CInstance* in = Place(objectIndex, x, y, sprite);
        in->SetSolid(true);
        Collision_AddInstance(in);
        return in;
    }
};

// A box sprite of w x h (origin at its top left unless given), collision by box.
using colltest::MakeBoxSprite;

}  // namespace scenetest
