// The debugger's read-outs against the serialisation tables: instances (with and without
// path, time-line and physics state, variables by id or by name), structs, arrays, data
// structures with their start rules, buffer pages, element writes, the idle state, the
// game data's sections and the debug side file.
#include <gtest/gtest.h>

#include <cstring>

#include "../collector_test_support.h"
#include "../object/instance_test_support.h"
#include "buffer/buffer.h"
#include "buffer/buffer_table.h"
#include "code/array.h"
#include "code/member_names.h"
#include "code/struct.h"
#include "datafile/image_builder.h"
#include "debug/debug_game_data.h"
#include "debug/debug_packet.h"
#include "debug/debug_serialise.h"
#include "debug/debugger_link.h"
#include "debug_test_client.h"
#include "function/function_ds_grid.h"
#include "loader/debug_side_file.h"
#include "object/instance_map.h"
#include "support/ds_grid.h"
#include "support/ds_list.h"
#include "support/ds_priority.h"
#include "support/ds_queue.h"
#include "support/ds_registry.h"
#include "support/ds_stack.h"
#include "variable/builtin_variable.h"

namespace debug_readouts_test {

namespace {

using debugtest::Bytes;
using debugtest::Reply;

// Handles a request as the link does and returns the reply's body (after magic and size).
Reply Ask(uint32_t command, const std::vector<uint8_t>& payload = {}) {
    // The request goes straight into the packet handler with a null first argument. The answer is
    // then fetched from the link as its last reply, so no client connection takes part.
    const std::vector<uint8_t> message = debugtest::Request(command, payload);
    ProcessDebugPacket(nullptr, message.data(), message.size());
    size_t size = 0;
    const uint8_t* bytes = Debug_LastReply(&size);
    EXPECT_GE(size, 8u);
    // EXPECT_GE records a failure but does not return, so this guard keeps the copies below from
    // reading outside a short reply.
    if (size < 8) return Reply({});
    uint32_t total;
    // The second header word counts the whole message including the 8 header bytes, so a body of
    // 12 bytes arrives with a total of 20.
    std::memcpy(&total, bytes + 4, 4);
    EXPECT_EQ(total, size);
    // The body is copied out, so a Reply stays valid when a later request replaces the link's last
    // reply.
    return Reply(std::vector<uint8_t>(bytes + 8, bytes + size));
}

// The variable tables, data-structure tables, link and known-name limit are global, so the fixture
// resets them on both sides of a test.
class DebugReadoutsTest : public insttest::InstanceTest {
protected:
    // The limit of 0 puts every slot id beyond it, so variables go out by name until a test or the
    // game data raises it.
    void SetUp() override {
        InstanceTest::SetUp();
        Variable_BuiltIn_Init();
        DsTables_ResetForTest();
        Debug_ResetLink();
        Debug_SetKnownNameLimit(0);
    }
    // Undoes SetUp in reverse, with the base fixture last because SetUp started it first.
    void TearDown() override {
        Debug_ResetLink();
        Debug_SetKnownNameLimit(0);
        DsTables_ResetForTest();
        Variable_FreeBuiltins();
        InstanceTest::TearDown();
    }
};

// Asks for two instances, then walks the reply field by field. The fields have no tags, so one
// read too many or too few shifts every check after it.
TEST_F(DebugReadoutsTest, InstancesFollowTheLayoutAndVariablesBeyondTheLimitGoByName) {
    auto* instance = new CInstance(10.0f, 20.0f, 100123, -1, false);
    Instance_Register(instance);
    const int32_t slot = Variable_GetSlotId("debugger_probe");
    // The limit becomes 100000 once the game data is sent with no names of its own, so a slot from
    // 100000 up still lies beyond it.
    ASSERT_GE(slot, 100000);
    Value_InitReal(instance->FindOrAllocSlot(slot), 7.0);

    Reply r = Ask(7, Bytes().U32(2).S32(-5).U32(100123).data);
    EXPECT_EQ(r.U32(), 7u);
    EXPECT_EQ(r.U32(), 2u);
    // The unknown id -5 is echoed with a found word of 0 and no fields, so the next entry starts
    // right after it.
    EXPECT_EQ(r.U32(), static_cast<uint32_t>(-5));
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.U32(), 100123u);
    EXPECT_EQ(r.U32(), 1u);
    // Fields 1-22.
    EXPECT_EQ(r.U32(), 100123u);
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu);  // object_index -1
    EXPECT_EQ(r.F32(), 10.0f);
    EXPECT_EQ(r.F32(), 20.0f);
    // These fields are read past unchecked to keep the cursor in step. The twelve alarms then take
    // 23 to 34 and the path state 35 to 41.
    for (int i = 5; i <= 22; ++i) r.U32();
    for (int i = 0; i < 12; ++i) EXPECT_EQ(r.S32(), -1) << "alarm " << i;
    // No path state: -1 and six zeros.
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(r.U32(), 0u);
    for (int i = 42; i <= 56; ++i) r.U32();
    // No physics body: all 18 fields zero.
    for (int i = 57; i <= 74; ++i) EXPECT_EQ(r.U32(), 0u) << "field " << i;
    // No time-line state.
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.F32(), -1.0f);
    EXPECT_EQ(r.F32(), -1.0f);
    EXPECT_EQ(r.U32(), 0u);
    // Without the newer runtime there is no layer field; then sequence_instance.
    r.U32();  // its kind
    // The variable list: before the game data, by name.
    ASSERT_EQ(r.U32(), 1u);
    // An id of -1 announces that a name follows. A variable known by id has no text at all, as the
    // second request shows.
    EXPECT_EQ(r.S32(), -1);
    EXPECT_EQ(r.Text(), "debugger_probe");
    // Kind 0 is a real, followed by its 8-byte double.
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.F64(), 7.0);
    EXPECT_TRUE(r.AtEnd());

    // Once the limit covers the slot, by id.
    Debug_SetKnownNameLimit(slot + 1);
    Reply again = Ask(7, Bytes().U32(1).U32(100123).data);
    // The variable list ends the reply: count 4, id 4, kind 4 and double 8 make 20 bytes. Cutting
    // from the end avoids walking the 79 numbered fields again.
    std::vector<uint8_t> tail(again.data.end() - 20, again.data.end());
    Reply t(tail);
    EXPECT_EQ(t.U32(), 1u);
    EXPECT_EQ(t.S32(), slot);
    EXPECT_EQ(t.U32(), 0u);
    EXPECT_EQ(t.F64(), 7.0);
}

// The debugger sends raw addresses, so the read-out has to tell a live object's start from any
// other number. Null and an address inside an object both count as not found.
TEST_F(DebugReadoutsTest, StructsAndArraysAreReadOnlyAtLiveAddresses) {
    TestCollector_Reset();
    RValue s{};
    Struct_Create(&s);
    s.obj->AddReal("speed", 1.5, 0);
    RValue a{};
    RefDynamicArrayOfRValue* array = Array_CreateInValue(&a);
    RValue three{};
    Value_InitReal(&three, 3.0);
    for (int i = 0; i < 3; ++i) Array_SetElementAt(&a, &three, nullptr, i);
    const uint64_t structAddress = reinterpret_cast<uintptr_t>(s.obj);
    const uint64_t arrayAddress = reinterpret_cast<uintptr_t>(array);
    // Eight bytes past the start still lies close to a real struct, so a range check alone would
    // not turn it down.
    const uint64_t bogus = structAddress + 8;

    Reply r = Ask(8, Bytes().U32(3).U64(structAddress).U64(0).U64(bogus).data);
    EXPECT_EQ(r.U32(), 8u);
    EXPECT_EQ(r.U32(), 3u);
    EXPECT_EQ(r.U64(), structAddress);
    // The found word comes first, then the member count, then name, kind and value for each
    // member. A missing struct ends after the found word.
    EXPECT_EQ(r.U32(), 1u);
    ASSERT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.Text(), "speed");
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.F64(), 1.5);
    EXPECT_EQ(r.U64(), 0u);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.U64(), bogus);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_TRUE(r.AtEnd());

    Reply arrays = Ask(12, Bytes().U32(2).U64(arrayAddress).S32(0).U64(bogus).S32(0).data);
    EXPECT_EQ(arrays.U32(), 12u);
    EXPECT_EQ(arrays.U32(), 2u);
    EXPECT_EQ(arrays.U64(), arrayAddress);
    // An array entry has three words between its address and its values. A missing array keeps
    // those three words as zeros, unlike a missing struct, which has one.
    EXPECT_EQ(arrays.U32(), 3u);
    EXPECT_EQ(arrays.U32(), 0u);
    EXPECT_EQ(arrays.U32(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(arrays.U32(), 0u);
        EXPECT_EQ(arrays.F64(), 3.0);
    }
    EXPECT_EQ(arrays.U64(), bogus);
    EXPECT_EQ(arrays.U32(), 0u);
    EXPECT_EQ(arrays.U32(), 0u);
    EXPECT_EQ(arrays.U32(), 0u);
    EXPECT_TRUE(arrays.AtEnd());
    // The values are released after the last request, because both addresses must be live while
    // they are asked for.
    Value_Destroy(&a);
    Value_Destroy(&s);
}

// Runs a table of start values through the read-out, then writes elements into the list and the
// small grid.
TEST_F(DebugReadoutsTest, DataStructuresSendTheirRangeByStart) {
    const int32_t list = DsList_Create();
    RValue v{};
    // Each position holds its own index, so the first value sent shows where the range began.
    for (int i = 0; i < 120; ++i) {
        Value_InitReal(&v, i);
        DsList_Get(list)->Add(&v);
    }
    const int32_t small = DsGrid_Create(10, 10);
    const int32_t large = DsGrid_Create(30, 30);
    struct Case {
        uint32_t kind;
        int32_t index;
        int32_t start;
        std::vector<uint32_t> head;  // the words after kind, index and start
        int32_t values;              // values that follow
        double first;                // the first value (list) when any
    };
    // A list sends at most 50 values: 120 - 100 leaves 20, while start 50 is cut from 70 to 50.
    // Start 130 gives a count of -10 and no values. With start -1 the 100-cell grid comes whole
    // but the 900-cell one sends its size alone; start 3 then fetches one line of 30. A missing
    // index or unknown kind gives a single word of all ones.
    const Case cases[] = {
        {0, list, 100, {120, 20}, 20, 100.0}, {0, list, -1, {120, 0}, 0, 0},
        {0, list, 50, {120, 50}, 50, 50.0},   {0, list, 130, {120, static_cast<uint32_t>(-10)}, 0, 0},
        {5, small, -1, {10, 10, 10}, 100, 0}, {5, large, -1, {30, 30, 0}, 0, 0},
        {5, large, 3, {30, 30, 1}, 30, 0},    {5, large, 30, {30, 30, 0}, 0, 0},
        {0, 999, 0, {0xFFFFFFFFu}, 0, 0},     {9, 0, 0, {0xFFFFFFFFu}, 0, 0},
    };
    for (const Case& c : cases) {
        Reply r = Ask(13, Bytes().U32(1).U32(c.kind).S32(c.index).S32(c.start).data);
        r.U32();
        ASSERT_EQ(r.U32(), 1u);
        EXPECT_EQ(r.U32(), c.kind);
        EXPECT_EQ(r.U32(), static_cast<uint32_t>(c.index));
        // A negative start is echoed as 0, so the reply does not show that -1 was asked.
        EXPECT_EQ(r.U32(), static_cast<uint32_t>(std::max(c.start, 0)));
        for (uint32_t word : c.head) EXPECT_EQ(r.U32(), word) << c.kind << "/" << c.start;
        // Each value takes 12 bytes, a kind and a double. Just the list's first value is compared,
        // since the grid cells were not filled here.
        for (int32_t i = 0; i < c.values; ++i) {
            EXPECT_EQ(r.U32(), 0u);
            const double value = r.F64();
            if (i == 0 && c.kind == 0) {
                EXPECT_EQ(value, c.first);
            }
        }
        EXPECT_TRUE(r.AtEnd()) << c.kind << "/" << c.start;
    }
    // Writing an element: inside the list replaced, outside refused.
    Reply w = Ask(17, Bytes().U32(0).S32(list).U32(5).U32(0).U32(0).F64(-2.0).data);
    w.U32();
    // The word after the command tells whether the write was done: 1 for written, 0 for refused.
    EXPECT_EQ(w.U32(), 1u);
    EXPECT_EQ(DsList_Get(list)->GetValue(5)->real, -2.0);
    Reply refused = Ask(17, Bytes().U32(0).S32(list).U32(500).U32(0).U32(0).F64(1.0).data);
    refused.U32();
    EXPECT_EQ(refused.U32(), 0u);
    // A grid uses both position words, here cell 2, 3, where the list left the second at 0. Kind 1
    // makes the value a text.
    Reply text = Ask(17, Bytes().U32(5).S32(small).U32(2).U32(3).U32(1).Text("cell").data);
    text.U32();
    EXPECT_EQ(text.U32(), 1u);
    EXPECT_STREQ(DsGrid_Find(small)->Cell(2, 3)->str->text, "cell");
}

// Element writes into stacks (counted from the top), queues (from the head) and priority
// queues (by position, the priority kept); positions outside refused.
TEST_F(DebugReadoutsTest, StacksQueuesAndPriorityQueuesTakeElementWrites) {
    const int32_t stack = DsStack_Create(), queue = DsQueue_Create(), priority = DsPriority_Create();
    RValue v{}, p{};
    for (int i = 0; i < 4; ++i) {
        Value_InitReal(&v, i);
        // Priorities 0, 10, 20 and 30 differ from the values 0 to 3 except at the first, so a
        // write that hit the priority would show.
        Value_InitReal(&p, 10 * i);
        DsTables_Stacks().Get(stack)->Push(&v);
        DsQueue_Find(queue)->Enqueue(&v);
        DsTables_Priorities().Get(priority)->Add(&v, &p);
    }
    RValue dropped{};
    Value_InitUndefined(&dropped);
    DsQueue_Find(queue)->Dequeue(&dropped);  // the head moves to the value 1
    // Sends one real value to position a, with the second position word 0, and returns the done
    // word.
    auto write = [this](uint32_t kind, int32_t index, uint32_t a, double value) {
        Reply r = Ask(17, Bytes().U32(kind).S32(index).U32(a).U32(0).U32(0).F64(value).data);
        r.U32();
        return r.U32();
    };
    // The stack holds 0 to 3 with 3 on top in slot 3, so position 1 from the top is slot 3 - 1 =
    // 2.
    EXPECT_EQ(write(2, stack, 1, -5.0), 1u);
    EXPECT_EQ(DsTables_Stacks().Get(stack)->Slot(2)->real, -5.0) << "one below the top of 0..3";
    EXPECT_EQ(write(2, stack, 4, 1.0), 0u);
    // After the dequeue the queue holds 1, 2 and 3, so position 0 is the value 1 and position 3 is
    // already outside.
    EXPECT_EQ(write(3, queue, 0, -6.0), 1u);
    EXPECT_EQ(DsQueue_Find(queue)->Head()->real, -6.0);
    EXPECT_EQ(write(3, queue, 3, 1.0), 0u) << "three values are left after the head";
    EXPECT_EQ(write(4, priority, 3, -7.0), 1u);
    EXPECT_EQ(DsTables_Priorities().Get(priority)->ValueAt(3)->real, -7.0);
    EXPECT_EQ(DsTables_Priorities().Get(priority)->PriorityAt(3)->real, 30.0);
    // Position -1 travels as an unsigned word and must be refused, not taken as the last element.
    EXPECT_EQ(write(4, priority, static_cast<uint32_t>(-1), 1.0), 0u);
    EXPECT_EQ(write(2, stack + 100, 0, 1.0), 0u);
    Value_Destroy(&dropped);
}

// Pages are 1024 bytes, so 3000 bytes make pages 0, 1 and 2, the last with 3000 - 2048 = 952
// bytes.
TEST_F(DebugReadoutsTest, BufferPagesAreClampedToTheLastPage) {
    const int32_t index = Buffer_Create(3000, BUFFER_FIXED, 1);
    IBuffer* buffer = Buffer_Get(index);
    ASSERT_NE(buffer, nullptr);
    // As 7 is odd, the bytes repeat only after 256 steps, so a smaller shift within a page shows
    // in the comparison.
    for (int i = 0; i < 3000; ++i) buffer->data[i] = static_cast<uint8_t>(i * 7);
    Reply r = Ask(16, Bytes().S32(3).S32(index).U32(5).S32(index).U32(1).S32(index + 50).U32(0).data);
    EXPECT_EQ(r.U32(), 16u);
    EXPECT_EQ(r.U32(), 3u);
    // Page 5 is answered with page 2, while page 1 comes back full and unclamped.
    for (uint32_t page : {5u, 1u}) {
        const uint32_t start = page == 5 ? 2048 : 1024;
        const uint32_t count = page == 5 ? 952 : 1024;
        EXPECT_EQ(r.U32(), static_cast<uint32_t>(index));
        EXPECT_EQ(r.U32(), 3000u);
        EXPECT_EQ(r.U32(), uint32_t{BUFFER_FIXED});
        EXPECT_EQ(r.U32(), 1u);
        EXPECT_EQ(r.U32(), 0u);
        EXPECT_EQ(r.U32(), start);
        ASSERT_EQ(r.U32(), count);
        EXPECT_EQ(std::memcmp(r.data.data() + r.at, buffer->data + start, count), 0);
        // The comparison reads the page in place, so the cursor is moved past it by hand.
        r.at += count;
    }
    // A missing buffer sends its index and a word of all ones, with no header or bytes.
    EXPECT_EQ(r.U32(), static_cast<uint32_t>(index + 50));
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu);
    EXPECT_TRUE(r.AtEnd());
    Buffer_Free(index);
}

// The running game answers with ten words. The end check shows that the further fields of the held
// state are left out.
TEST_F(DebugReadoutsTest, StateWhileRunningIsTheIdleState) {
    auto* instance = new CInstance(0.0f, 0.0f, 100200, 3, false);
    Instance_Register(instance);
    DsList_Create();
    Reply r = Ask(11, Bytes().S32(0x9).data);  // globals and instance ids
    EXPECT_EQ(r.U32(), 11u);
    EXPECT_EQ(r.U32(), 0u);  // not paused
    EXPECT_EQ(r.U32(), 0u);  // no global struct in this fixture
    // The list made above is counted here; the other five data-structure tables are empty.
    EXPECT_EQ(r.U32(), 1u);  // one list slot
    for (int i = 0; i < 5; ++i) EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.U32(), 0u);  // no current room: no instance ids
    EXPECT_TRUE(r.AtEnd());
}

// Sections come in a fixed order, a tag and then a count with its entries. Where the count depends
// on the program, the entries are read through to reach the next tag.
TEST_F(DebugReadoutsTest, GameDataSectionsAndTheKnownNameLimit) {
    Reply r = Ask(2);
    EXPECT_EQ(r.U32(), 2u);
    // VER_ arrives as the bytes 5F 52 45 56.
    EXPECT_EQ(std::memcmp(r.data.data() + r.at, "\x5F\x52\x45\x56", 4), 0);
    // The byte comparison did not move the cursor, so this reads the same four bytes as a word.
    EXPECT_EQ(r.U32(), DEBUG_TAG_VERSION);
    EXPECT_EQ(r.U32(), 17u);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.U32(), DEBUG_TAG_CODE);
    const uint32_t codes = r.U32();
    for (uint32_t i = 0; i < codes; ++i) {
        r.U32();
        r.Text();
    }
    EXPECT_EQ(r.U32(), DEBUG_TAG_OBJECTS);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.U32(), DEBUG_TAG_SCRIPTS);
    const uint32_t scripts = r.U32();
    EXPECT_EQ(scripts, 0u);
    EXPECT_EQ(r.U32(), DEBUG_TAG_FUNCTIONS);
    const uint32_t builtins = r.U32();
    for (uint32_t i = 0; i < builtins; ++i) r.Text();
    EXPECT_EQ(r.U32(), 0u);  // no script names
    EXPECT_EQ(r.U32(), DEBUG_TAG_ROOMS);
    EXPECT_EQ(r.U32(), 0u);
    // A game without time lines sends TMLN and 0.
    EXPECT_EQ(r.U32(), DEBUG_TAG_TIMELINES);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_TRUE(r.AtEnd());
    // SetUp left the limit at 0, so sending the game data is what raised it.
    EXPECT_EQ(Debug_KnownNameLimit(), 100000);
}

// This reply has no command word, so the body is compared as a whole.
TEST_F(DebugReadoutsTest, DebugFileIsSentAsLoadedOrAsAZeroWord) {
    // The side file is global, so it is dropped first to make the empty case hold whatever ran
    // before.
    DebugSideFile_Free();
    Reply none = Ask(21);
    EXPECT_EQ(none.data, (std::vector<uint8_t>{0, 0, 0, 0})) << "no side file: a u32 0 and nothing else";

    datafile::ImageBuilder builder;
    builder.AddChunk("INST").U32(2).U32(7).U32(9);
    const std::vector<uint8_t> file = builder.Build();
    ASSERT_TRUE(DebugSideFile_Load(file));
    Reply sent = Ask(21);
    EXPECT_EQ(sent.data, file) << "the side file's bytes, without a command word";
    DebugSideFile_Free();
}

}  // namespace

}  // namespace debug_readouts_test
