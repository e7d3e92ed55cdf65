// On-screen virtual keys through their built-ins and the input step: slots taken and freed,
// the handle errors, and pointers touching keys that press keyboard keys or mouse buttons.
#include "io/virtual_keys.h"

#include <gtest/gtest.h>

#include <vector>

#include "code/script_error.h"
#include "code/value.h"
#include "function/function_registry.h"
#include "function/function_virtual_key.h"
#include "host/window.h"
#include "io/input_save.h"
#include "io/input_state.h"
#include "run/window_proc.h"

namespace virtual_keys_test {

namespace {

class VirtualKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        Function_Clear();
        VirtualKey_Register();
        Window_ResetState();
        WindowProcHooks hooks;
        Input_FillWindowHooks(hooks);
        WindowProc_SetHooks(hooks);
        IO_Init();
    }
    void TearDown() override {
        WindowProc_SetHooks(WindowProcHooks{});
        Window_ResetState();
        IO_Init();
        Function_Clear();
    }
    static double Call(const char* name, const std::vector<double>& list) {
        int32_t id = -1;
        EXPECT_TRUE(Function_Find(name, &id)) << name;
        BuiltinHandler handler = nullptr;
        Function_GetInfo(id, nullptr, &handler, nullptr);
        std::vector<RValue> args(list.size());
        for (size_t i = 0; i < list.size(); ++i) {
            Value_InitUndefined(&args[i]);
            Value_SetReal(&args[i], list[i]);
        }
        RValue result{};
        Value_SetUndefined(&result);
        handler(&result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        // delete, show and hide leave the result undefined.
        return (result.kind & VALUE_KIND_MASK) == VALUE_UNDEFINED ? 0.0 : Value_AsReal(&result);
    }
    static HostEventSink& Sink() { return WindowProc_Sink(); }
    // Pointer slot 0 is the system mouse's left button (its position follows the mouse):
    // holding it away from every key makes touches take slots from 1 on.
    static void HoldMouseAway() {
        Sink().onMouseMove(900, 900);
        Sink().onMouseButton(kMouseLeft, true, 900, 900);
    }
    // Held, pressed, released of a key in this step's snapshot.
    static std::vector<int> KeyFlags(int32_t key) {
        const KeyboardState& k = IO_State().keys;
        const auto i = static_cast<size_t>(key);
        return {k.held[i], k.pressed[i], k.released[i]};
    }
    static std::vector<int> ButtonFlags(int32_t button) {
        const MouseDeviceState& d = IO_State().devices[0];
        const auto i = static_cast<size_t>(button - 1);
        return {d.held[i], d.pressed[i], d.released[i]};
    }
};

TEST_F(VirtualKeysTest, AddTakesTheFirstFreeSlotAndHandlesAreChecked) {
    for (int i = 1; i <= kVirtualKeyCount; ++i) ASSERT_EQ(Call("virtual_key_add", {0, 0, 10, 10, 65}), i);
    EXPECT_EQ(Call("virtual_key_add", {0, 0, 10, 10, 65}), -1) << "all 128 in use";
    Call("virtual_key_delete", {5});
    EXPECT_EQ(Call("Quib_AddVirtualKey", {1, 2, 3, 4, 66}), 5);
    const VirtualKeySlot& slot = IO_VirtualKeys()[4];
    EXPECT_EQ(slot.flags, VIRTUAL_KEY_IN_USE);
    EXPECT_EQ((std::vector<int32_t>{slot.x, slot.y, slot.right, slot.bottom, slot.key}),
              (std::vector<int32_t>{1, 2, 4, 6, 66}));
    Call("virtual_key_show", {5});
    EXPECT_EQ(slot.flags, VIRTUAL_KEY_IN_USE | VIRTUAL_KEY_SHOWN);
    Call("virtual_key_hide", {5});
    EXPECT_EQ(slot.flags, VIRTUAL_KEY_IN_USE);
    for (double handle : {0.0, 129.0, -3.0}) {
        EXPECT_THROW(Call("virtual_key_delete", {handle}), QBQVLException) << handle;
        EXPECT_THROW(Call("virtual_key_show", {handle}), QBQVLException) << handle;
    }
    VirtualKeys_Clear();
    EXPECT_EQ(Call("virtual_key_add", {0, 0, 1, 1, 65}), 1) << "a room's end frees every key";
}

TEST_F(VirtualKeysTest, ATouchedKeyIsPressedThenHeldThenReleased) {
    constexpr int32_t kSpace = 32;
    Call("virtual_key_add", {100, 100, 50, 20, kSpace});
    HoldMouseAway();
    Sink().onPointer(HOST_POINTER_DOWN, 4, 120, 110);
    IO_Update();
    EXPECT_EQ(KeyFlags(kSpace), (std::vector<int>{0, 1, 0})) << "first touched: pressed only";
    IO_Update();
    EXPECT_EQ(KeyFlags(kSpace), (std::vector<int>{1, 0, 0}));
    Sink().onPointer(HOST_POINTER_UPDATE, 4, 150, 110);  // the right edge is outside
    IO_Update();
    EXPECT_EQ(KeyFlags(kSpace), (std::vector<int>{0, 0, 1}));
    IO_Update();
    EXPECT_EQ(KeyFlags(kSpace), (std::vector<int>{0, 0, 0}));
    Sink().onPointer(HOST_POINTER_UPDATE, 4, 149, 119);  // the last pixel inside
    IO_Update();
    EXPECT_EQ(KeyFlags(kSpace), (std::vector<int>{0, 1, 0}));
    Sink().onPointer(HOST_POINTER_UP, 4, 149, 119);
    IO_Update();
    EXPECT_EQ(KeyFlags(kSpace), (std::vector<int>{0, 0, 1}));
}

TEST_F(VirtualKeysTest, KeyCodeZeroIsAMouseButtonAndSlotsFrom32OnNeverRegister) {
    // Slot 0: key code 0 with button 2 (set on the slot, as a saved game can hold it).
    Call("virtual_key_add", {0, 0, 40, 40, 0});
    IO_VirtualKeys()[0].button = kMouseRight;
    for (int i = 1; i < 32; ++i) Call("virtual_key_add", {1000, 1000, 1, 1, 90});
    Call("virtual_key_add", {0, 0, 40, 40, 'B'});  // slot 32: same place, never touched
    HoldMouseAway();
    Sink().onPointer(HOST_POINTER_DOWN, 9, 10, 10);
    IO_Update();
    EXPECT_EQ(ButtonFlags(kMouseRight), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(KeyFlags('B'), (std::vector<int>{0, 0, 0}));
    Sink().onPointer(HOST_POINTER_UP, 9, 10, 10);
    IO_Update();
    EXPECT_EQ(ButtonFlags(kMouseRight), (std::vector<int>{0, 0, 1}));
}

}  // namespace

}  // namespace virtual_keys_test
