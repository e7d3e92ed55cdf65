// The rooms' instance code as the built data file binds it: every code is found on one
// placed instance of its own room.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "../run/room_flow_reset.h"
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
// code in the creation slot; 659 and 20 of them in all.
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
    const int32_t sandbox = 6;  // rm_sandbox's own pre-create codes
    EXPECT_EQ(preCreate - sandbox, 659);
    EXPECT_EQ(creation, 20);
}

}  // namespace

}  // namespace room_codes_test
