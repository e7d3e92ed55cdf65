// Rollback input: declarations into a bit layout, field encodings, gathering the local
// devices, and a player's bits read back as the script's struct.
#include <gtest/gtest.h>

#include "../collector_test_support.h"
#include "../script_error_support.h"
#include "code/array.h"
#include "code/console.h"
#include "code/gc.h"
#include "code/script_error.h"
#include "code/struct.h"
#include "io/gamepad.h"
#include "io/input_state.h"
#include "multiplayer/rollback_input.h"

namespace rollback_input_test {

namespace {

// Each test starts with no input definitions, no gamepads and an open console capture. The usual
// path is to declare a layout, allocate the players' bits, push bytes through Frame and read
// members of the resulting struct.
class RollbackInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestCollector_Reset();
        Error_ResetStateForTest();
        Rollback_ResetInputForTest();
        // With no gamepad slots, pad fields do not depend on hardware attached to the machine. The
        // gathering test relies on this.
        Gamepad_SetCount(0);
        IO_Init();
        Console_BeginCapture();
    }
    void TearDown() override {
        // Closes the capture opened in SetUp. A test that ends the capture itself to read the text
        // has to begin a new one before it returns.
        Console_EndCapture();
        IO_Shutdown();
        Rollback_ResetInputForTest();
        TestCollector_Restore();
    }
    // A struct with real members, added in order.
    static QBObjectBase* Declaration(std::initializer_list<std::pair<const char*, double>> members) {
        QBObjectBase* s = Struct_CreateObject();
        // The table is created even for an empty list, so Declaration({}) is a struct with no
        // members. That is a different case from an object without a table, which is refused.
        s->CreateVarMap();
        for (const auto& [name, code] : members) s->AddReal(name, code, 0);
        return s;
    }
    static void AddArray(QBObjectBase* s, const char* name, std::initializer_list<double> codes) {
        RValue value{};
        Value_InitUndefined(&value);
        RefDynamicArrayOfRValue* array = Array_CreateInValue(&value);
        // The array gets its final size first, so each index written below already exists.
        Array_Grow(array, static_cast<int32_t>(codes.size()));
        int32_t i = 0;
        for (double c : codes) Value_SetReal(Array_GetElementPtr(array, i++), c);
        s->AddValue(name, &value, 0);
        // The local value is given up after AddValue, and from here on the tests reach the array
        // through the struct's member.
        Value_Destroy(&value);
    }
    // Plays one frame for player 0 with the given bytes and returns the script's struct.
    static QBObjectBase* Frame(std::vector<uint8_t> bytes) {
        // The bytes cover all players, one after another. With two players and a one-byte layout
        // the caller passes {bits, 0}. Committing makes them the current frame, and the frame
        // before it decides the pressed and released members.
        Rollback_SyncInput() = bytes;
        Rollback_CommitFrameInputs();
        RValue result{};
        Value_InitUndefined(&result);
        Rollback_GetInput(0, false, &result);
        return result.obj;
    }
    static double Member(QBObjectBase* s, const char* name) {
        RValue* cell = s->FindVarRefByName(name);
        // -999 marks a missing member. It lies outside the values the tests expect, so an absent
        // name cannot pass for 0 or -1.
        return cell != nullptr ? Value_AsReal(cell) : -999;
    }
};

TEST_F(RollbackInputTest, LabelsSharedByTwoKeysReadAsHeldWhenEitherIs) {
    QBObjectBase* d = Declaration({{"jump", 32}});
    AddArray(d, "left", {37, 65});
    Rollback_DefineInput(d);
    const auto& list = Rollback_InputDefinitions();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].label, "jump");
    EXPECT_EQ(list[1].keyCode, 37);
    EXPECT_EQ(list[2].keyCode, 65);
    // Three one-bit fields, jump at bit 0 and the two left keys at bits 1 and 2, round up to one
    // byte.
    EXPECT_EQ(Rollback_InputSize(), 1);
    Rollback_AllocatePlayerInputs(1);
    // Bit 2 is the A key's field: left reads held.
    QBObjectBase* input = Frame({0x04});
    EXPECT_EQ(Member(input, "left"), 1);
    EXPECT_EQ(Member(input, "jump"), 0);
    // 0x02 sets bit 1, the arrow's field, right after a frame in which bit 2 was set. The label
    // stays held although the key behind it changed.
    input = Frame({0x02});
    EXPECT_EQ(Member(input, "left"), 1);
    // The arrow was just pressed and A just released: shared labels take the first non-zero.
    EXPECT_EQ(Member(input, "left_pressed"), 1);
    EXPECT_EQ(Member(input, "left_released"), 1);
    const std::string console = Console_EndCapture();
    // Members come in the order of the struct's variable table, so the running size varies.
    EXPECT_NE(console.find("Pushing 'left' with keycode '65' to input definition, size "), std::string::npos)
        << console;
    // Reading the text ended the capture, so another is opened for TearDown to close.
    Console_BeginCapture();
}

TEST_F(RollbackInputTest, RefusedDeclarations) {
    // Uniqueness is by key code, not by label: a and b differ but both name 32. The reverse, one
    // label over several codes, is allowed.
    EXPECT_EQ(errortest::ErrorOf([] {
                  Rollback_DefineInput(Declaration({{"a", 32}, {"b", 32}}));
              }),
              "Input definition contains constant 32 twice which is not allowed.");
    QBObjectBase* text = Declaration({});
    text->AddString("name", "x", 0);
    EXPECT_EQ(errortest::ErrorOf([&] { Rollback_DefineInput(text); }),
              "Input definition with label name is not a real value or array of reals.");
    QBObjectBase noTable(0, VALUE_UNSET);  // an object that never had a variable table
    EXPECT_EQ(errortest::ErrorOf([&] { Rollback_DefineInput(&noTable); }), "Empty input definition.");
    QBObjectBase* wide = Declaration({});
    // Codes 100 to 340 give 241 one-bit fields, and 241 / 8 rounds up to 31 bytes. One field fewer
    // would fill exactly 30.
    for (int i = 0; i < 241; ++i) wide->AddReal(("k" + std::to_string(i)).c_str(), 100 + i, 0);
    EXPECT_EQ(errortest::ErrorOf([&] { Rollback_DefineInput(wide); }),
              "Input definition needs 31 bytes, more than the 30 a frame can carry.");
    // A table without members is accepted and leaves the definition list empty, unlike the object
    // without a table above.
    Rollback_DefineInput(Declaration({}));
    EXPECT_TRUE(Rollback_InputDefinitions().empty());
    Rollback_DefaultInputMap();
    // The default map has twelve one-bit keys, and 12 bits round up to 2 bytes.
    EXPECT_EQ(Rollback_InputSize(), 2);
}

TEST_F(RollbackInputTest, DefaultMapLayout) {
    Rollback_DefaultInputMap();
    std::string order;
    // Definition order is also bit order, so moving a label in the map changes which bit its key
    // owns.
    for (const InputDefinition& d : Rollback_InputDefinitions()) order += d.label + " ";
    EXPECT_EQ(order, "space left up right down a c d s w x z ");
}

TEST_F(RollbackInputTest, FieldEncodingsAndReadBack) {
    struct Case {
        int32_t code;
        double device;
        uint32_t stored;
        double readBack;
    };
    // The first axis code is stored as (value + 1) * 250, so 0.0 becomes 250 and 1.0 becomes 500,
    // while 32775 stores 0.5 * 250 = 125. For 40962 the value keeps its low 14 bits: 16400 - 16384
    // = 16. The -5 is stored as its 32-bit two's complement pattern and must come back negative.
    const Case cases[] = {
        {32785, -1.0, 0, -1.0}, {32785, 0.0, 250, 0.0},       {32785, 1.0, 500, 1.0}, {32775, 0.5, 125, 0.5},
        {40962, 16400, 16, 16}, {40960, -5, 0xFFFFFFFBu, -5}, {65, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const uint32_t stored = Rollback_StoredNumber(c.code, c.device);
        EXPECT_EQ(stored, c.stored);
        uint8_t bytes[8] = {};
        // Starting at bit 3 makes the wider fields cross a byte boundary, which a field written at
        // bit 0 might not show.
        Rollback_WriteBits(bytes, 3, Rollback_InputWidth(c.code), stored);
        int32_t position = 3;
        EXPECT_EQ(Rollback_ReadBack(c.code, Rollback_ReadBits(bytes, c.code, &position)), c.readBack);
        // Reading moves the position on by the field's width, which is what lets consecutive
        // fields be read one after another.
        EXPECT_EQ(position, 3 + Rollback_InputWidth(c.code));
    }
    EXPECT_EQ(Rollback_InputWidth(32775), 8);
    EXPECT_EQ(Rollback_InputWidth(32785), 9);
    EXPECT_EQ(Rollback_InputWidth(40963), 14);
    // Most significant bit first: 250 in 9 bits is 0 1111 1010, bit 0 of byte 0 taking the 0.
    uint8_t bytes[2] = {};
    Rollback_WriteBits(bytes, 0, 9, 250);
    // The ones land on bits 1 to 5 and 7, counted from the least significant: 2 + 4 + 8 + 16 + 32
    // + 128 = 190, or 0xBE. The ninth bit, a 0, opens the next byte.
    EXPECT_EQ(bytes[0], 0xBE);
    EXPECT_EQ(bytes[1], 0x00);
}

TEST_F(RollbackInputTest, PressedAndReleasedFollowTheFrames) {
    Rollback_DefineInput(Declaration({{"fire", 70}}));
    Rollback_AllocatePlayerInputs(2);
    struct Step {
        uint8_t bits;
        double held, pressed, released;
    };
    // Pressed and released last one frame each. The first step counts as a press because nothing
    // was held before it, the second is held without a press, and the third is the release.
    const Step steps[] = {{1, 1, 1, 0}, {1, 1, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}};
    for (const Step& s : steps) {
        QBObjectBase* input = Frame({s.bits, 0});
        EXPECT_EQ(Member(input, "fire"), s.held);
        EXPECT_EQ(Member(input, "fire_pressed"), s.pressed);
        EXPECT_EQ(Member(input, "fire_released"), s.released);
    }
    RValue result{};
    // Two players were allocated, so 2 is the first id past the end.
    EXPECT_EQ(errortest::ErrorOf([&] { Rollback_GetInput(2, false, &result); }),
              "Input player_id 2 is out of range.");
    EXPECT_EQ(errortest::ErrorOf([&] { Rollback_GetInput(-1, false, &result); }),
              "Input player_id -1 is out of range.");
}

TEST_F(RollbackInputTest, GatheringTheLocalDevices) {
    Rollback_DefineInput(Declaration({{"left", 37}, {"pad", 32769}, {"stick", 32785}, {"mx", 40962}}));
    IO_OnKeyDown(37, 0, false);
    IO_OnMouseMove(16400, 3);
    // The key and mouse events are fed in before the update, and the input is gathered after it.
    IO_Update();
    const std::vector<uint8_t> bytes = Rollback_GatherLocalInput();
    ASSERT_EQ(bytes.size(), 4u);  // 1 + 14 + 1 + 9 bits
    // left (37) at bit 0, mouse x (40962) bits 1..14 hold 16, then the pad fields stay 0.
    Rollback_AllocatePlayerInputs(1);
    QBObjectBase* input = Frame(bytes);
    EXPECT_EQ(Member(input, "left"), 1);
    // The mouse was moved to 16400, which wraps in the 14-bit field to 16.
    EXPECT_EQ(Member(input, "mx"), 16);
    EXPECT_EQ(Member(input, "pad"), 0);     // no gamepad slot
    EXPECT_EQ(Member(input, "stick"), -1);  // stored 0 reads back as -1
}

}  // namespace

namespace {

TEST_F(RollbackInputTest, MockInputDrivesAnotherPlayerFromLocalKeysInASyncTestOnly) {
    Rollback_DefineInput(Declaration({{"fire", 70}}));
    // Player 1's mock listens to key 71 while the real layout listens to 70, so pressing 71 can
    // show up through the mock alone.
    Rollback_DefineMockInput(1, Declaration({{"fire", 71}}));
    Rollback_AllocatePlayerInputs(2);
    // Both players' bits are zero, so a held reading for player 1 cannot come from the frame.
    Rollback_SyncInput() = {0, 0};
    Rollback_CommitFrameInputs();
    IO_OnKeyDown(71, 0, false);
    IO_Update();
    RValue mocked{};
    // The second argument picks the source: true reads the mock's local keys, and the false call
    // below reads the committed bits for the same player and finds nothing held.
    Rollback_GetInput(1, true, &mocked);
    EXPECT_EQ(Member(mocked.obj, "fire"), 1);  // from the local key, not the bits
    EXPECT_EQ(Member(mocked.obj, "fire_pressed"), 1);
    RValue plain{};
    Rollback_GetInput(1, false, &plain);
    EXPECT_EQ(Member(plain.obj, "fire"), 0);
    QBObjectBase noTable(0, VALUE_UNSET);
    EXPECT_EQ(errortest::ErrorOf([&] { Rollback_DefineMockInput(3, &noTable); }),
              "Empty mock input definition for player_id 3.");
    Value_Destroy(&mocked);
    Value_Destroy(&plain);
}

}  // namespace

}  // namespace rollback_input_test
