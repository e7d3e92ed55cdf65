// The square wipe of the zone transition: its lines start at the edge the wave leaves from,
// a new one every 3 steps a cell further, until one stands past the far edge; that one makes
// one more line on its own spot and tells the zone transition the screen is covered. In the
// next room the lines shrink away in the order they came.
#include <algorithm>
#include <vector>

#include "game_assets.h"
#include "object/instance.h"
#include "object/instance_commands.h"
#include "player_support.h"

namespace square_wipe_test {

namespace {

using gametest::PlayerTest;

constexpr double kZone = game_asset::object_o_transition_zone;
constexpr double kSquare = game_asset::object_o_vfx_transition_square;

class SquareWipeTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        if (HasFatalFailure()) return;
        Local out;
        Call(qvl_Script_default_set_file, out);
        AudioAsAtGameStart();  // the zone transition starts music once covered
    }
    // A zone transition of the direction, its first line made as its Alarm 2 makes it.
    QBObjectBase* StartWave(double dir) {
        zone_ = Make(kZone, 0, 0);
        Set(zone_, "DIR", dir);
        Local out;
        qvl_Object_o_transition_zone_Alarm_2(zone_, zone_, &out.v, 0, nullptr);
        return zone_;
    }
    std::vector<QBObjectBase*> Lines() const {
        std::vector<QBObjectBase*> lines;
        for (int32_t n = 0;; ++n) {
            CInstance* i = Instance_Find(nullptr, nullptr, static_cast<int32_t>(kSquare), n);
            if (i == nullptr) return lines;
            lines.push_back(i);
        }
    }
    // The position along the wave's axis of each line, in the order the lines were made.
    std::vector<double> Positions(bool sideways) const {
        std::vector<QBObjectBase*> lines = Lines();
        std::sort(lines.begin(), lines.end(),
                  [](QBObjectBase* a, QBObjectBase* b) { return Get(a, "index_offset") < Get(b, "index_offset"); });
        std::vector<double> at;
        for (QBObjectBase* l : lines) at.push_back(Get(l, sideways ? "x" : "y"));
        return at;
    }
    // Steps (alarms, then Step) until the zone transition has seen the wave end; the step
    // number of every new line.
    std::vector<int> CoverAll() {
        std::vector<int> madeAt;
        size_t count = Lines().size();
        for (int step = 1; step < 200 && Get(zone_, "state") != 22; ++step) {
            Step();
            for (size_t now = Lines().size(); count < now; ++count) madeAt.push_back(step);
        }
        return madeAt;
    }

    QBObjectBase* zone_ = nullptr;
};

TEST_F(SquareWipeTest, EachDirectionSweepsFromItsEdgeToPastTheFarOneAndEndsOnTwoLines) {
    const struct {
        double dir;
        bool sideways;
        double firstX, firstY;
        size_t positions;
        double last;
    } kCases[] = {
        {0, true, 8, 8, 26, 408},  {1, false, 8, 208, 14, 0},  {2, true, 376, 8, 25, -8},
        {3, false, 8, 8, 15, 232},
        // No transition gives another direction; one that does goes right.
        {7, true, 8, 8, 26, 408},  {-1, true, 8, 8, 26, 408},  {2.5, true, 8, 8, 26, 408},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.dir);
        StartWave(c.dir);
        ASSERT_EQ(Lines().size(), 1u);
        EXPECT_EQ(Get(Lines()[0], "x"), c.firstX);
        EXPECT_EQ(Get(Lines()[0], "y"), c.firstY);
        CoverAll();
        const std::vector<double> at = Positions(c.sideways);
        ASSERT_EQ(at.size(), c.positions + 1);
        for (size_t i = 1; i + 1 < at.size(); ++i) EXPECT_EQ(std::abs(at[i] - at[i - 1]), 16) << i;
        EXPECT_EQ(at[at.size() - 2], c.last);
        EXPECT_EQ(at.back(), c.last) << "the line at the edge makes one more on its spot";
        Local out;
        CallBuiltin("instance_destroy", out, Local(kSquare));
        CallBuiltin("instance_destroy", out, Local(kZone));
        room_->RemoveMarkedInstances(false);
    }
}

TEST_F(SquareWipeTest, ARightWaveAddsAColumnEveryThreeStepsAndLocksThePlayerWhileItCovers) {
    MakePlayer(100, 100);
    StartWave(0);
    const std::vector<int> madeAt = CoverAll();
    ASSERT_EQ(madeAt.size(), 26u);
    EXPECT_EQ(madeAt[0], 1) << "the first line's alarm was set to 1";
    for (size_t i = 1; i < madeAt.size(); ++i) EXPECT_EQ(madeAt[i] - madeAt[i - 1], 3) << i;
    EXPECT_EQ(Get("main_state"), 2);
    // A line is full 28 steps after it is made and stays so.
    QBObjectBase* first = Lines()[0];
    EXPECT_EQ(Get(first, "image_index"), 14);
}

TEST_F(SquareWipeTest, NoZoneTransitionOrOneThatIsDoneMakesNoLineAndIsLeftAlone) {
    StartWave(0);
    QBObjectBase* line = Lines()[0];
    Set(zone_, "state", 22);
    Local out;
    qvl_Object_o_vfx_transition_square_Alarm_0(line, line, &out.v, 0, nullptr);
    EXPECT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Get(zone_, "state"), 22);
    Set(line, "x", 500);  // past the far edge: would report the end
    CallBuiltin("instance_destroy", out, Local(kZone));
    room_->RemoveMarkedInstances(false);
    qvl_Object_o_vfx_transition_square_Alarm_0(line, line, &out.v, 0, nullptr);
    EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(SquareWipeTest, InTheNextRoomTheLinesShrinkAwayInTheOrderTheyCameFourStepsApart) {
    StartWave(0);
    CoverAll();
    Local done;
    CallBuiltin("instance_destroy", done, Local(kZone));  // the room change is not the subject
    for (int i = 0; i < 80; ++i) Step();                  // every line full
    std::vector<QBObjectBase*> lines = Lines();
    std::vector<std::pair<double, double>> ids;  // index_offset, id
    for (QBObjectBase* l : lines) {
        Local out;
        qvl_Object_o_vfx_transition_square_Other_4(l, l, &out.v, 0, nullptr);
        EXPECT_EQ(Get(l, "state"), 28);
        ids.emplace_back(Get(l, "index_offset"), Get(l, "id"));
    }
    std::sort(ids.begin(), ids.end());
    std::vector<int> goneAt(ids.size(), 0);
    for (int step = 1; step < 200; ++step) {
        Step();
        for (size_t i = 0; i < ids.size(); ++i) {
            Local exists;
            CallBuiltin("instance_exists", exists, ids[i].second);
            if (goneAt[i] == 0 && !exists.Truthy()) goneAt[i] = step;
        }
    }
    EXPECT_EQ(goneAt[0], 29);
    for (size_t n = 1; n < goneAt.size(); ++n) EXPECT_EQ(goneAt[n], 28 + 4 * static_cast<int>(n)) << n;
}

TEST_F(SquareWipeTest, ALineNotYetFullRevealsFromTheFrameItHad) {
    StartWave(0);
    QBObjectBase* line = Lines()[0];
    Set(line, "image_index", 6);
    Set(line, "index_offset", 0);
    Local out;
    qvl_Object_o_vfx_transition_square_Other_4(line, line, &out.v, 0, nullptr);
    CallBuiltin("instance_destroy", out, Local(kZone));
    room_->RemoveMarkedInstances(false);
    qvl_Object_o_vfx_transition_square_Step_0(line, line, &out.v, 0, nullptr);
    EXPECT_EQ(Get(line, "image_index"), 5.5);
}

}  // namespace

}  // namespace square_wipe_test
