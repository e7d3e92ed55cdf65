// Fake walls: three hits with growing smoke, debris and shakes, the broken wall's cells
// cleared on its own layer, its event flag set (or not), a remembered wall gone at creation,
// and flags outside the table refused.
#include <algorithm>

#include "autotile_support.h"
#include "game_assets.h"
#include "object/event_dispatch.h"

namespace fake_walls_test {

namespace {

using gametest::AutotileRoomTest;

class FakeWallsTest : public AutotileRoomTest {
protected:
    void SetUp() override {
        AutotileRoomTest::SetUp();
        if (HasFatalFailure()) return;
        Local out;
        Call(qvl_Script_default_set_file, out);  // every event flag -1
        MakeRoom(384, 216);
    }
    static void Run(QBObjectBase* o, int32_t type, int32_t subtype) {
        Instance_PerformEvent(static_cast<CInstance*>(o), static_cast<CInstance*>(o), type, subtype);
    }
    static void HitWall(QBObjectBase* wall) { Run(wall, EVENT_TYPE_OTHER, 10); }
    static double Shake() {
        Local v;
        Target_Get(static_cast<int32_t>(obj::o_Controller_camera), mv::shake, v);
        return v.Real();
    }
    static double Flag(double act, double index) {
        Local out;
        Call(qvl_Script_flag_get, out, act, index);
        return out.Real();
    }
    static int32_t Smoke() {
        return Count(game_asset::object_o_vfx_smoke_00) + Count(game_asset::object_o_vfx_smoke_01);
    }
    static void SetFlagMember(QBObjectBase* o, const char* name, bool b) {
        Local v;
        Set(o, name, SetBool(v, b));
    }
};

// Each hit makes 3 / 4 / 9 smoke puffs, 4 / 6 / 12 debris pairs (thrown from the first open
// face) and shakes the camera by 2 / 3 / 6; the third breaks the wall and sets its flag.
TEST_F(FakeWallsTest, ThreeHitsGrowTheirEffectsAndTheLastBreaksTheWall) {
    QBObjectBase* wall = Place(obj::o_Block_Fake, 64, 96, 2, 1);
    Set(wall, "FLAG_ID", Local(7.0));
    SetFlagMember(wall, "TOP", true);
    struct Hit {
        int32_t smoke, debris;
        double shake;
    };
    int32_t smoke = 0, debris = 0, back = 0;
    for (const Hit h : {Hit{3, 4, 0.02}, Hit{4, 6, 0.03}, Hit{9, 12, 0.06}}) {
        Target_Set(static_cast<int32_t>(obj::o_Controller_camera), mv::shake, Local(0.0));
        ASSERT_EQ(Count(obj::o_Block_Fake), 1);
        HitWall(wall);
        EXPECT_EQ(Smoke() - smoke, h.smoke);
        EXPECT_EQ(Count(game_asset::object_o_vfx_debris) - debris, h.debris);
        EXPECT_EQ(Count(game_asset::object_o_vfx_debris_back) - back, h.debris);
        EXPECT_NEAR(Shake(), h.shake, 1e-12);
        smoke = Smoke();
        debris = Count(game_asset::object_o_vfx_debris);
        back = Count(game_asset::object_o_vfx_debris_back);
        room_->RemoveMarkedInstances(false);
    }
    EXPECT_EQ(Count(obj::o_Block_Fake), 0);
    EXPECT_EQ(Flag(10, 7), 1);
    // From the top face: each piece starts on the wall's top edge and flies up.
    Local first;
    CallBuiltin("instance_find", first, static_cast<double>(game_asset::object_o_vfx_debris), 0.0);
    QBObjectBase* piece = Instance_Of(first.v);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(Get(piece, "y"), 96);
    EXPECT_LT(Get(piece, "yspd"), 0);
}

// A wall 2 cells wide and 3 high at (32, 48) clears columns 2 to 4 and rows 3 to 6 of the fake
// layer, one column and one row more than its own cells, and nothing else; with FLAG_ID -1
// no flag of its act is set.
TEST_F(FakeWallsTest, ABrokenWallClearsItsCellsPlusOneAndAnUnrememberedOneSetsNoFlag) {
    QBObjectBase* wall = Place(obj::o_Block_Fake, 32, 48, 2, 3);
    Paint();
    const double fakes = TilemapNamed("TILES_MAIN_FAKE");
    ASSERT_NE(fakes, -1);
    for (double x = 0; x < 8; ++x)
        for (double y = 0; y < 9; ++y) Put(fakes, x, y, 2);
    for (int i = 0; i < 3; ++i) HitWall(wall);
    room_->RemoveMarkedInstances(false);
    EXPECT_EQ(Count(obj::o_Block_Fake), 0);
    for (double x = 0; x < 8; ++x) {
        for (double y = 0; y < 9; ++y) {
            const bool cleared = x >= 2 && x <= 4 && y >= 3 && y <= 6;
            EXPECT_EQ(Index(fakes, x, y), cleared ? 0 : 2) << x << ", " << y;
        }
    }
    for (double i = 0; i < 256; ++i) ASSERT_EQ(Flag(10, i), -1) << i;
}

// A wall whose flag is set is gone in its Create event; one with no open face still smokes
// but throws no debris.
TEST_F(FakeWallsTest, ARememberedWallIsGoneAtCreationAndAFacelessOneThrowsNoDebris) {
    Local out;
    Call(qvl_Script_flag_set, out, 10.0, 0.0, 1.0);
    QBObjectBase* wall = Place(obj::o_Block_Fake, 64, 96);
    Set(wall, "FLAG_ID", Local(0.0));
    Run(wall, EVENT_TYPE_CREATE, 0);  // the Create again, now with the room's preset
    room_->RemoveMarkedInstances(false);
    EXPECT_EQ(Count(obj::o_Block_Fake), 0);

    QBObjectBase* plain = Place(obj::o_Block_Fake, 64, 96);
    HitWall(plain);
    EXPECT_EQ(Smoke(), 3);
    EXPECT_EQ(Count(game_asset::object_o_vfx_debris), 0);
    EXPECT_EQ(Get(plain, "HP"), 2);
}

// A preset flag outside the 12 acts of 256 flags is refused with a log line: the wall is
// kept, not remembered, and breaking it leaves the flag table as it was.
TEST_F(FakeWallsTest, AFlagOutsideTheTableIsRefusedAndNeverGrowsIt) {
    struct Case {
        double act, flag;
    };
    for (const Case c : {Case{10, 256}, Case{12, 0}, Case{-2, 3}, Case{10, 2.5}}) {
        QBObjectBase* wall = Place(obj::o_Block_Fake, 64, 96);
        Set(wall, "ACT_ID", Local(c.act));
        Set(wall, "FLAG_ID", Local(c.flag));
        (void)LogLines();
        Run(wall, EVENT_TYPE_CREATE, 0);
        room_->RemoveMarkedInstances(false);
        ASSERT_EQ(Count(obj::o_Block_Fake), 1) << c.act << " " << c.flag;
        EXPECT_EQ(Get(wall, "FLAG_ID"), -1);
        const std::vector<std::string> lines = LogLines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
            return l.find("no event flag") != std::string::npos;
        })) << c.act << " " << c.flag;
        for (int i = 0; i < 3; ++i) HitWall(wall);
        room_->RemoveMarkedInstances(false);
        Local flags, row;
        Variable_GetGlobalValue(Variable_FindSlotId("flags_events"), &flags.v);
        ASSERT_EQ(flags.v.arr->length, 12);
        for (int32_t a = 0; a < 12; ++a) {
            Element_Get(flags.v, a, row);
            EXPECT_EQ(row.v.arr->length, 256);
        }
    }
}

}  // namespace

}  // namespace fake_walls_test
