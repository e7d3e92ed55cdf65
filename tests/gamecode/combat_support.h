// Combat tests: instances with a chosen bounding box (an event-less object wearing a 16 x 16
// sprite scaled to the size), scripts called as one of them, and boxes read back as numbers.
#pragma once

#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "game_room_support.h"

namespace gametest {

class CombatTest : public GameRoomTest {
protected:
    // An instance at (left, top) whose bounding box reaches (right, bottom): a scaled sprite's
    // box spans its scaled size.
    QBObjectBase* MakeBoxed(double left, double top, double right, double bottom,
                            double object = kCallerObject) {
        Local made;
        CallBuiltin("instance_create_depth", made, left, top, 0.0, object);
        QBObjectBase* inst = Instance_Of(made.v);
        Set(inst, "sprite_index", kSquareSprite);
        Set(inst, "image_xscale", (right - left) / 16);
        Set(inst, "image_yscale", (bottom - top) / 16);
        return inst;
    }
    // fn called with self (and other) the instance: out := its result.
    template <typename... A>
    static void As(QBObjectBase* self, CompiledFunction fn, Local& out, A&&... a) {
        compiled_detail::ArgPack<A...> pack(std::forward<A>(a)...);
        fn(self, self, &out.v, static_cast<int>(sizeof...(A)), pack.Pointers());
    }
    static double Var(QBObjectBase* o, const char* name) {
        Local v;
        Object_GetVar(o, Variable_FindSlotId(name), ARRAY_NO_INDEX, &v.v);
        return v.Real();
    }
    static void Get(QBObjectBase* o, const char* name, Local& out) {
        Object_GetVar(o, Variable_FindSlotId(name), ARRAY_NO_INDEX, &out.v);
    }
    static void Set(QBObjectBase* o, const char* name, const RValue& value) {
        Object_SetVar(o, Variable_FindSlotId(name), ARRAY_NO_INDEX, &value);
    }
    static void Set(QBObjectBase* o, const char* name, double value) { Set(o, name, Local(value).v); }
    static void SetGlobal(const char* name, const RValue& value) {
        Variable_SetGlobalValue(Variable_FindSlotId(name), &value);
    }
    static void SetGlobal(const char* name, double value) { SetGlobal(name, Local(value).v); }
    // The numbers of an array (instance references as their ids; any other element reads as
    // NaN); empty for a non-array.
    static std::vector<double> Numbers(const RValue& v) {
        std::vector<double> out;
        if (Value_Kind(&v) != VALUE_ARRAY) return out;
        for (int32_t i = 0; i < v.arr->length; ++i) {
            const RValue& e = v.arr->elements[i];
            const int kind = Value_Kind(&e);
            out.push_back(kind == VALUE_NUMBER || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL ||
                                      kind == VALUE_REF
                              ? Value_AsReal(&e)
                              : std::numeric_limits<double>::quiet_NaN());
        }
        return out;
    }
    // The struct reached from a global through nested members (Settings.VISUAL, ...).
    static QBObjectBase* GlobalStruct(const char* global, std::initializer_list<const char*> path) {
        Local root, out;
        Variable_GetGlobalValue(Variable_FindSlotId(global), &root.v);
        RecordMember(root, path, out);
        return Value_Kind(&out.v) == VALUE_OBJECT ? out.v.obj : nullptr;
    }
    // The struct reached from the active player record (players_list of the main controller
    // at Player_id) through nested members; the record itself for an empty path.
    static QBObjectBase* PlayerRecordPart(std::initializer_list<const char*> path) {
        Local list, id, record, out;
        Target_Get(34, mv::players_list, list);  // o_Controller_main
        Variable_GetGlobalValue(Variable_FindSlotId("Player_id"), &id.v);
        CallBuiltin("ds_list_find_value", record, list, id);
        RecordMember(record, path, out);
        return Value_Kind(&out.v) == VALUE_OBJECT ? out.v.obj : nullptr;
    }
    // An instance's id as the runtime hands it to scripts.
    static double IdOf(QBObjectBase* inst) { return Var(inst, "id"); }

    static constexpr double kSquareSprite = 1;  // 16 x 16, origin at the top-left corner
};

}  // namespace gametest
