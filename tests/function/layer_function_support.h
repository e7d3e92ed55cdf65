// The fixture of the layer and tilemap built-in tests: a fresh built-in table with the layer
// built-ins, a current room with fresh layer pools, and one call that reports everything a
// built-in did: its result, what it printed and the error it raised.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../code/internal_call_support.h"
#include "../room/layer_test_support.h"
#include "code/array.h"
#include "function/function_layer.h"
#include "graphics/draw_layer.h"
#include "graphics/draw_tilemap.h"
#include "room/layer_target.h"
#include "room/room_state.h"

namespace layerfn {

using inttest::Args;

// What one call did.
struct Outcome {
    uint32_t kind = 0;  // value kind of the result
    double number = 0;  // the result as a real (arrays: their length)
    std::string text;   // a string result
    std::vector<double> array;
    std::string printed;  // debug console
    std::string error;    // raised message, or "" for none
};

class LayerFunctionTest : public layertest::LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        Function_Clear();
        Layer_Register();
        Exception_Reset();
        Error_ResetStateForTest();
        Layer_SetTargetRoomIndex(-1);
        Layer_SetForceDrawDepth(false, 0);
        Tilemap_SetGlobalMask(0x7FFFFFFF);
        room_ = NewRoom();
        g_CurrentRoom = room_;
    }
    void TearDown() override {
        Layer_SetTargetRoomIndex(-1);
        Layer_SetForceDrawDepth(false, 0);
        Tilemap_SetGlobalMask(0x7FFFFFFF);
        g_CurrentRoom = nullptr;
        Exception_Reset();
        Error_ResetStateForTest();
        Function_Clear();
        LayerTest::TearDown();
    }

    Outcome Call(const char* name, Args& args, QBObjectBase* self = nullptr) {
        Outcome out;
        (void)Printed();
        inttest::Local result;
        out.error = errortest::ErrorOf([&] { inttest::Call(name, &result.v, self, nullptr, args); }, "");
        out.printed = Printed();
        out.kind = Value_Kind(&result.v);
        if (out.kind == VALUE_STRING) {
            out.text = result.v.str != nullptr && result.v.str->text != nullptr ? result.v.str->text : "";
        } else if (out.kind == VALUE_ARRAY) {
            const RefDynamicArrayOfRValue* a = result.v.arr;
            for (int32_t i = 0; a != nullptr && i < a->length; ++i)
                out.array.push_back(Value_AsReal(&a->elements[i]));
            out.number = static_cast<double>(out.array.size());
        } else if (out.kind != VALUE_UNDEFINED && out.kind != VALUE_UNSET) {
            out.number = Value_AsReal(&result.v);
        }
        return out;
    }
    // Calls with real arguments.
    Outcome CallN(const char* name, std::initializer_list<double> reals) {
        Args args;
        for (double r : reals) args.Real(r);
        return Call(name, args);
    }
    double Num(const char* name, std::initializer_list<double> reals) { return CallN(name, reals).number; }

    CRoom* room_ = nullptr;
};

}  // namespace layerfn
