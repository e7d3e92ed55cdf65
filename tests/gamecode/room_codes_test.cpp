// The rooms' instance code as the built data file binds it: every code is found on one
// placed instance of its own room.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "../run/room_flow_reset.h"
#include "code/value.h"
#include "object/instance.h"
#include "code/code.h"
#include "game_files_support.h"
#include "object/event_lists.h"
#include "object/object_table.h"
#include "room/room.h"
#include "room/room_state.h"
#include "room/room_table.h"
#include "run/room_flow.h"

namespace room_codes_test {

namespace {

using gametest::GameFilesTest;

constexpr int32_t kRoomCount = 38;

class RoomCodesTest : public GameFilesTest {
protected:
    void TearDown() override {
        EventLists_Free();
        RoomFlow_ResetState();
        GameFilesTest::TearDown();
    }
    // The compiled function behind a placed instance's code slot (a position in the code
    // table), or null when the slot is empty.
    static const CompiledFunctionEntry* Entry(int32_t slot) {
        const CCode* code = slot >= 0 ? Code_GetByIndex(slot) : nullptr;
        return code != nullptr ? code->compiled : nullptr;
    }
    static std::string CodeName(int32_t slot) {
        const CompiledFunctionEntry* entry = Entry(slot);
        return entry != nullptr && entry->name != nullptr ? entry->name : "";
    }
};

// Room by room, the codes on its placed instances are that room's codes, numbered from 0
// without gaps, each on one instance, a pre-create code in the pre-create slot and a creation
// code in the creation slot; 660 and 20 of them in all (room 28's wipe exit the latest).
TEST_F(RoomCodesTest, EveryCodeIsOnOnePlacedInstanceOfItsRoom) {
    int32_t preCreate = 0, creation = 0;
    std::set<std::string> seen;
    for (int32_t room = 1; room < kRoomCount; ++room) {
        const CRoom* r = Room_Find(room);
        ASSERT_NE(r, nullptr);
        const std::string prefix = std::string("qvl_RoomCC_") + Room_GetName(room) + "_";
        std::set<int32_t> numbers;
        for (const RoomInstanceRecord& rec : *r->storedInstances) {
            EXPECT_FALSE(Entry(rec.preCreateCode) != nullptr && Entry(rec.creationCode) != nullptr)
                << "one code per instance";
            for (int32_t slot = 0; slot < 2; ++slot) {
                const int32_t code = slot == 0 ? rec.preCreateCode : rec.creationCode;
                if (Entry(code) == nullptr) continue;
                const std::string name = CodeName(code);
                (slot == 0 ? preCreate : creation) += 1;
                if (room == 4) continue;  // the sandbox's own codes are named by what they place
                SCOPED_TRACE(name);
                ASSERT_EQ(name.rfind(prefix, 0), 0u) << "a code of another room";
                const std::string rest = name.substr(prefix.size());
                const size_t cut = rest.find('_');
                ASSERT_NE(cut, std::string::npos);
                EXPECT_EQ(rest.substr(cut + 1), slot == 0 ? "PreCreate" : "Create");
                EXPECT_TRUE(numbers.insert(std::stoi(rest.substr(0, cut))).second) << "numbered twice";
                EXPECT_TRUE(seen.insert(name).second);
            }
        }
        if (room == 4) continue;
        ASSERT_FALSE(numbers.empty()) << Room_GetName(room);
        EXPECT_EQ(*numbers.rbegin(), static_cast<int32_t>(numbers.size()) - 1) << Room_GetName(room) << ": gaps";
    }
    const int32_t sandbox = 9;  // rm_sandbox's own pre-create codes
    EXPECT_EQ(preCreate - sandbox, 660);
    EXPECT_EQ(creation, 20);
}

// A preset keeps the kind the room editor gave it: true/false as bools, enumeration constants
// as 64-bit integers, numbers as reals however large or fractional, texts as texts. Each code
// runs on a bare instance of its placed object, the way the room start runs it before Create.
TEST_F(RoomCodesTest, PresetsKeepTheirKindsAndValues) {
    struct Preset {
        const char* field;
        int kind;
        double number;
        const char* text;
    };
    struct Case {
        const char* room;
        int32_t code;
        std::vector<Preset> presets;
    } cases[] = {
        {"r_Rodezere_A_01", 5, {{"LEFT", VALUE_BOOL, 1, nullptr}, {"RIGHT", VALUE_BOOL, 1, nullptr}}},
        {"r_Rodezere_A_02_00", 11, {{"light_col", VALUE_NUMBER, 889189017, nullptr}, {"light_rad", VALUE_NUMBER, 40, nullptr}}},
        {"r_TD_Rodezere_A_00", 23, {{"player_y", VALUE_NUMBER, -48, nullptr}, {"transition", VALUE_STRING, 0, "SLOWFADE"}}},
        {"r_TestArea_01", 58, {{"event_id", VALUE_NUMBER, 102.1, nullptr}}},
        {"r_Rodezere_HQ_00_00", 1, {{"LUT_index", VALUE_INT64, 5, nullptr}, {"tl_colormap_index", VALUE_NUMBER, 3, nullptr}}},
        {"r_Rodezere_C_03", 10, {{"TRANSITION", VALUE_STRING, 0, "TOP"}, {"ROOM_TO", VALUE_NUMBER, 34, nullptr}}},
        {"r_Rodezere_C_03_00", 5, {{"TRANSITION", VALUE_STRING, 0, "BOTTOM"}, {"ROOM_TO", VALUE_NUMBER, 33, nullptr}}},
    };
    for (const Case& c : cases) {
        const std::string name = std::string("qvl_RoomCC_") + c.room + "_" + std::to_string(c.code) + "_PreCreate";
        SCOPED_TRACE(name);
        const RoomInstanceRecord* placed = nullptr;
        for (int32_t room = 1; room < kRoomCount && placed == nullptr; ++room) {
            for (const RoomInstanceRecord& rec : *Room_Find(room)->storedInstances)
                if (CodeName(rec.preCreateCode) == name) placed = &rec;
        }
        ASSERT_NE(placed, nullptr);
        // Owned by its object's instance chain from here on; the fixture's tear-down frees it.
        CInstance* self = new CInstance(0.0f, 0.0f, 900001 + (&c - cases), placed->objectIndex, true);
        Local out;
        Entry(placed->preCreateCode)->function(self, self, &out.v, 0, nullptr);
        for (const Preset& p : c.presets) {
            SCOPED_TRACE(p.field);
            Local v;
            Object_GetVar(self, Variable_FindSlotId(p.field), ARRAY_NO_INDEX, &v.v);
            EXPECT_EQ(static_cast<int>(v.v.kind), p.kind);
            if (p.text != nullptr) {
                EXPECT_EQ(Text(v.v), p.text);
            } else if (p.kind == VALUE_INT64) {
                EXPECT_EQ(v.v.i64, static_cast<int64_t>(p.number));
            } else {
                EXPECT_EQ(v.v.real, p.number);
            }
        }
    }
}

}  // namespace

}  // namespace room_codes_test
