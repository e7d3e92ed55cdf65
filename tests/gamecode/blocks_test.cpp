// The blocks and the no-damage hazard: their working state after creation, that a block draws
// nothing even when visible, and the barrier's glow band as the recording device receives it.
#include <cmath>
#include <cstring>

#include "../gpu_fake_support.h"
#include "game_assets.h"
#include "game_room_support.h"

namespace blocks_test {

namespace {

using gametest::GameRoomTest;

class BlocksTest : public GameRoomTest {
protected:
    void SetUp() override {
        GameRoomTest::SetUp();
        if (HasFatalFailure()) return;
        gpu_ = std::make_unique<FakeGpuScope>(384, 216);
    }
    void TearDown() override {
        gpu_.reset();
        GameRoomTest::TearDown();
    }
    static QBObjectBase* Create(int32_t object, double x = 0, double y = 0) {
        Local made;
        CallBuiltin("instance_create_depth", made, x, y, 0.0, static_cast<double>(object));
        return Instance_Of(made.v);
    }
    static std::string Text(QBObjectBase* o, const char* member) {
        Local v, text;
        Object_GetVar(o, Variable_FindSlotId(member), ARRAY_NO_INDEX, &v.v);
        CallBuiltin("string", text, v);
        return text.v.str->text ? text.v.str->text : "";
    }
    static void Set(QBObjectBase* o, const char* member, double value) {
        Local v(value);
        Object_SetVar(o, Variable_FindSlotId(member), ARRAY_NO_INDEX, &v.v);
    }
    static void Run(CompiledFunction event, QBObjectBase* o) {
        Local out;
        event(o, o, &out.v, 0, nullptr);
    }
    std::unique_ptr<FakeGpuScope> gpu_;
};

TEST_F(BlocksTest, EachBlockAndTheHazardStartWithTheirOwnState) {
    struct Case {
        int32_t object;
        const char* member;
        const char* value;  // as string() shows it
    };
    const Case cases[] = {
        {game_asset::object_o_Block, "depth", "-50"},
        {game_asset::object_o_Block, "stuck_check", "1"},
        {game_asset::object_o_Block_Fake, "stuck_check", "1"},  // inherits the block's Create
        {game_asset::object_o_Block_Barrier, "depth", "-45"},
        {game_asset::object_o_Block_Barrier, "barrier_col", "5046527"},
        {game_asset::object_o_Block_Barrier, "alpha_t", "0"},
        {game_asset::object_o_Block_Barrier, "stuck_check", "0"},
        {game_asset::object_o_Block_Limit, "stuck_check", "0"},
        {game_asset::object_o_Block_Limit, "DRAW_TILE", "0"},
        {game_asset::object_o_haz_tp_back, "ATK", "0"},
        {game_asset::object_o_haz_tp_back, "MOVE_BACK", "1"},
        {game_asset::object_o_haz_spikes, "ATK", "0.25"},
        {game_asset::object_o_haz_spikes, "MOVE_BACK", "1"},
    };
    for (const Case& c : cases) {
        QBObjectBase* o = Create(c.object);
        ASSERT_NE(o, nullptr) << c.object;
        EXPECT_EQ(Text(o, c.member), c.value) << c.object << "." << c.member;
    }
    // The limit keeps its object's depth: the block's Create (depth -50) does not run for it.
    EXPECT_EQ(Text(Create(game_asset::object_o_Block_Limit), "depth"), "0");
}

TEST_F(BlocksTest, AVisibleBlockDrawsNothing) {
    QBObjectBase* block = Create(game_asset::object_o_Block, 16, 16);
    Local yes;
    Value_SetBool(&yes.v, true);
    Object_SetVar(block, Variable_FindSlotId("visible"), ARRAY_NO_INDEX, &yes.v);
    gpu_->Clear();
    Run(qvl_Object_o_Block_Draw_0, block);
    EXPECT_TRUE(gpu_->Batches().empty());
}

// The first draw pulses at 0.66 + 0.33 cos 2 degrees; a 32-pixel barrier is two 16-pixel half
// bands, black at the outer edges and the barrier colour where they meet.
TEST_F(BlocksTest, TheBarrierDrawsTwoHalfBandsMeetingAtItsCentreAtThePulsedAlpha) {
    QBObjectBase* barrier = Create(game_asset::object_o_Block_Barrier, 32, 16);
    Set(barrier, "image_xscale", 2);
    gpu_->Clear();
    Run(qvl_Object_o_Block_Barrier_Draw_0, barrier);
    EXPECT_EQ(Text(barrier, "alpha_t"), "1");
    const std::vector<RecordedBatch> batches = gpu_->Batches();
    std::vector<VertexTextured> v;
    for (const RecordedBatch& b : batches) {
        ASSERT_EQ(b.format, static_cast<int32_t>(sizeof(VertexTextured)));
        for (int32_t i = 0; i < b.count; ++i) {
            VertexTextured one;
            std::memcpy(&one, b.bytes.data() + i * sizeof one, sizeof one);
            v.push_back(one);
        }
    }
    ASSERT_FALSE(v.empty());
    const uint32_t alpha = static_cast<uint32_t>(std::lround((0.66 + 0.33 * std::cos(2 * M_PI / 180)) * 255));
    const uint32_t band = 0x4D00FFu;  // 0xBBGGRR of the barrier colour
    // The device's rectangles reach one pixel past their right and bottom edges.
    for (const VertexTextured& c : v) {
        EXPECT_NEAR(static_cast<double>(c.colour >> 24), alpha, 1.0);
        const uint32_t rgb = c.colour & 0xFFFFFFu;
        if (c.x < 40 || c.x > 60) {
            EXPECT_EQ(rgb, 0u) << c.x << ": the outer edges are black";
        } else {
            EXPECT_NEAR(c.x, 48.5, 1.0) << "the two halves meet at the centre";
            EXPECT_EQ(rgb, band) << c.x;
        }
    }
    // The draw leaves the alpha as it found it.
    Local a;
    CallBuiltin("draw_get_alpha", a);
    EXPECT_EQ(a.Real(), 1);
}

}  // namespace

}  // namespace blocks_test
