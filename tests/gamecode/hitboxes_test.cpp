// The hitbox scripts on the data file's instances: boxes made from arguments and bounding
// boxes, the overlap codes, the attack boxes of the attack sprites, the enemy queries with
// single and listed hurtboxes, and the debug drawing.
#include <cstddef>
#include <cstring>

#include "../gpu_fake_support.h"
#include "combat_support.h"

namespace hitboxes_test {

namespace {

using gametest::CombatTest;
using Box = std::vector<double>;

class HitboxTest : public CombatTest {
protected:
    static Box Make(const Box& numbers) {
        Local out;
        MakeArray(out, numbers);
        return Numbers(out.v);
    }
    // The instance's hurtbox := one box.
    static void SetHurt(QBObjectBase* inst, const Box& box) {
        Local array;
        MakeArray(array, box);
        Set(inst, "hurtbox", array.v);
    }
    // The instance's hurtbox := a list of boxes.
    static void SetHurtList(QBObjectBase* inst, const std::vector<Box>& boxes) {
        Local list;
        CallBuiltin("array_create", list, 0.0);
        for (size_t i = 0; i < boxes.size(); ++i) {
            Local box;
            MakeArray(box, boxes[i]);
            Element_Set(list.v, static_cast<int32_t>(i), box.v);
        }
        Set(inst, "hurtbox", list.v);
    }
};

TEST_F(HitboxTest, BoxesAreMadeFromArgumentsAndTheCallersBoundingBox) {
    Local out, undefined;
    Call(qvl_Script_hitbox_set, out, 1.0, 2.0, 3.0, 4.0);
    EXPECT_EQ(Numbers(out.v), (Box{1, 2, 3, 4, 65280}));
    Call(qvl_Script_hitbox_set, out, 1.0, 2.0, 3.0, 4.0, 255.0);
    EXPECT_EQ(Numbers(out.v), (Box{1, 2, 3, 4, 255}));
    Call(qvl_Script_hitbox_set, out, 1.0);
    ASSERT_EQ(Value_Kind(&out.v), VALUE_ARRAY);
    ASSERT_EQ(out.v.arr->length, 5);
    EXPECT_TRUE(IsUndefined(out.v.arr->elements[3])) << "a missing coordinate is stored as undefined";

    Call(qvl_Script_hitbox_set_empty, out);
    EXPECT_EQ(Numbers(out.v), (Box{-1000, -1000, -1000, -1000, 65280}));
    Call(qvl_Script_hitbox_set_empty, out, undefined);
    EXPECT_EQ(Numbers(out.v), (Box{-1000, -1000, -1000, -1000, 65280}));
    Call(qvl_Script_hitbox_set_empty, out, 255.0);
    EXPECT_EQ(Numbers(out.v), (Box{-1000, -1000, -1000, -1000, 255}));

    QBObjectBase* inst = MakeBoxed(10, 20, 30, 40);
    ASSERT_EQ((Box{Var(inst, "bbox_left"), Var(inst, "bbox_top"), Var(inst, "bbox_right"), Var(inst, "bbox_bottom")}),
              (Box{10, 20, 30, 40}));
    As(inst, qvl_Script_hitbox_set_default, out);
    EXPECT_EQ(Numbers(out.v), (Box{10, 20, 30, 40, 65280}));
}

// hitbox_update takes the caller's current bounding box, grown or shrunk by the margin, and
// keeps the colour of the box it is given without changing that box.
TEST_F(HitboxTest, UpdateFollowsTheBoundingBoxAndKeepsTheColour) {
    QBObjectBase* inst = MakeBoxed(10, 20, 30, 40);
    Local box, out;
    MakeArray(box, {0, 0, 1, 1, 255});
    As(inst, qvl_Script_hitbox_update, out, box, -3.0);
    EXPECT_EQ(Numbers(out.v), (Box{13, 23, 27, 37, 255}));
    As(inst, qvl_Script_hitbox_update, out, box);
    EXPECT_EQ(Numbers(out.v), (Box{10, 20, 30, 40, 255}));
    As(inst, qvl_Script_hitbox_update, out, box, 2.0);
    EXPECT_EQ(Numbers(out.v), (Box{8, 18, 32, 42, 255}));
    EXPECT_EQ(Numbers(box.v), (Box{0, 0, 1, 1, 255})) << "the given box is left as it was";

    Set(inst, "x", 110.0);
    As(inst, qvl_Script_hitbox_update, out, box);
    EXPECT_EQ(Numbers(out.v), (Box{110, 20, 130, 40, 255})) << "a moved instance gives a moved box";
}

// The overlap code of b against a: 1 when b lies wholly inside a, 2 when they meet any other
// way, 0 apart; edges belong to the boxes, and reversed edges describe the same box.
TEST_F(HitboxTest, OverlapCodesIncludeEdgesAndNormaliseBoxes) {
    struct Case {
        Box a, b;
        double code;
        const char* what;
    };
    const Case cases[] = {
        {{0, 0, 10, 10, 0}, {10, 0, 20, 10, 0}, 2, "sharing the right edge"},
        {{0, 0, 10, 10, 0}, {0, 10, 10, 20, 0}, 2, "sharing the bottom edge"},
        {{0, 0, 10, 10, 0}, {10, 10, 12, 12, 0}, 2, "sharing a corner"},
        {{0, 0, 10, 10, 0}, {2, 2, 8, 8, 0}, 1, "b inside a"},
        {{0, 0, 10, 10, 0}, {0, 0, 10, 10, 0}, 1, "the same box"},
        {{2, 2, 8, 8, 0}, {0, 0, 10, 10, 0}, 2, "a inside b"},
        {{0, 0, 10, 10, 0}, {5, 5, 15, 15, 0}, 2, "crossing"},
        {{0, 0, 10, 10, 0}, {10.5, 0, 20, 10, 0}, 0, "half a pixel apart"},
        {{10, 10, 0, 0, 0}, {8, 8, 2, 2, 0}, 1, "reversed edges"},
    };
    for (const Case& c : cases) {
        Local a, b, out;
        MakeArray(a, c.a);
        MakeArray(b, c.b);
        Call(qvl_Script_hitbox_in_hitbox, out, a, b);
        EXPECT_EQ(out.Real(), c.code) << c.what;
    }
    QBObjectBase* inst = MakeBoxed(10, 20, 30, 40);
    Local b, out, id(IdOf(inst));
    MakeArray(b, {30, 40, 50, 50, 255});
    Call(qvl_Script_hitbox_in_hitbox, out, id, b);
    EXPECT_EQ(out.Real(), 2) << "an instance is taken as its bounding box";
    MakeArray(b, {31, 41, 50, 50, 255});
    Call(qvl_Script_hitbox_in_hitbox, out, id, b);
    EXPECT_EQ(out.Real(), 0);
}

// The slashes widen the bounding box by 2 on each side, by 4 once turned 90 degrees or more
// either way (a value within the tolerance below 90 counts); thrusts and the like keep the
// bounding box; any other sprite gives the no-size box at (-1, -1).
TEST_F(HitboxTest, AttackBoxesFollowTheSpriteAndTheAngle) {
    constexpr double kNone = -1;  // no attack geometry
    struct Case {
        double sprite, angle, widen;
    };
    const Case cases[] = {
        {21, 180, 4}, {21, 0, 2},   {21, -45, 2}, {54, -90, 4}, {55, 89.999999, 4}, {55, 89.9, 2},
        {65, 180, 0}, {57, 0, 0},   {64, 0, 0},   {240, 0, 0},  {193, 0, 0},        {19, 0, 0},
        {32, 0, 0},   {22, 0, kNone}, {-1, 0, kNone},
    };
    QBObjectBase* inst = MakeBoxed(10, 20, 30, 40);
    for (const Case& c : cases) {
        // A turned instance has a turned bounding box: the attack box is checked against the
        // instance's own bounding box at that angle.
        Set(inst, "image_angle", c.angle);
        const Box bbox{Var(inst, "bbox_left"), Var(inst, "bbox_top"), Var(inst, "bbox_right"),
                       Var(inst, "bbox_bottom")};
        const Box expected = c.widen == kNone ? Box{-1, -1, -1, -1, 255}
                                              : Box{bbox[0] - c.widen, bbox[1], bbox[2] + c.widen, bbox[3], 255};
        Local out;
        As(inst, qvl_Script_hitbox_update_attack, out, c.sprite);
        EXPECT_EQ(Numbers(out.v), expected) << "sprite " << c.sprite << " at " << c.angle;
    }
}

// Queries by bounding box never return the caller; the list query counts and collects.
TEST_F(HitboxTest, ObjectQueriesFindOthersByBoundingBox) {
    QBObjectBase* self = MakeBoxed(100, 100, 120, 120);
    QBObjectBase* near = MakeBoxed(118, 100, 140, 120);
    MakeBoxed(300, 300, 320, 320);
    Local box, out, list;
    MakeArray(box, {100, 100, 120, 120, 255});
    As(self, qvl_Script_hitbox_get_object, out, kCallerObject, box);
    EXPECT_EQ(out.Real(), IdOf(near));
    MakeArray(box, {200, 200, 210, 210, 255});
    As(self, qvl_Script_hitbox_get_object, out, kCallerObject, box);
    EXPECT_EQ(out.Real(), -4);

    CallBuiltin("ds_list_create", list);
    MakeArray(box, {0, 0, 400, 400, 255});
    As(self, qvl_Script_hitbox_get_objects, out, kCallerObject, box, list);
    Local size;
    CallBuiltin("ds_list_size", size, list);
    EXPECT_EQ(size.Real(), out.Real());
    EXPECT_GE(out.Real(), 2) << "both others (the test's caller at the origin may count too)";
    Local found;
    for (int i = 0; i < static_cast<int>(size.Real()); ++i) {
        CallBuiltin("ds_list_find_value", found, list, static_cast<double>(i));
        EXPECT_NE(found.Real(), IdOf(self));
    }
    CallBuiltin("ds_list_destroy", out, list);
}

// A nearer candidate whose single hurtbox misses is left out, a farther one that is hit comes
// back as the only pair; every candidate's id still goes into the caller's list.
TEST_F(HitboxTest, EnemiesAreTheCandidatesWhoseHurtboxMeetsTheAttack) {
    QBObjectBase* attacker = MakeBoxed(500, 500, 510, 510);
    QBObjectBase* nearer = MakeBoxed(100, 100, 120, 120);
    QBObjectBase* farther = MakeBoxed(130, 100, 170, 120);
    SetHurt(nearer, {100, 80, 102, 90, 65280});     // outside the attack box
    SetHurt(farther, {130, 100, 170, 120, 65535});  // meets it
    Local box, list, out;
    MakeArray(box, {95, 100, 131, 120, 255});  // centre (113, 110): nearer's position is nearer
    CallBuiltin("ds_list_create", list);
    Local attackerId(IdOf(attacker));
    As(attacker, qvl_Script_hitbox_get_enemies, out, kCallerObject, attackerId, box, list);
    ASSERT_EQ(Value_Kind(&out.v), VALUE_ARRAY);
    ASSERT_EQ(out.v.arr->length, 1);
    Local pair, id, hurt;
    Element_Get(out, 0, pair);
    Element_Get(pair, 0, id);
    Element_Get(pair, 1, hurt);
    EXPECT_EQ(id.Real(), IdOf(farther));
    EXPECT_EQ(Numbers(hurt.v), (Box{130, 100, 170, 120, 65535}));
    Local size, first;
    CallBuiltin("ds_list_size", size, list);
    EXPECT_EQ(size.Real(), 2);
    CallBuiltin("ds_list_find_value", first, list, 0.0);
    EXPECT_EQ(first.Real(), IdOf(nearer)) << "the list is ordered nearest first";

    // Both hit: one pair each, nearest to the box's centre first.
    SetHurt(nearer, {100, 100, 120, 120, 65280});
    CallBuiltin("ds_list_clear", out, list);
    As(attacker, qvl_Script_hitbox_get_enemies, out, kCallerObject, attackerId, box, list);
    ASSERT_EQ(out.v.arr->length, 2);
    Element_Get(out, 0, pair);
    Element_Get(pair, 0, id);
    EXPECT_EQ(id.Real(), IdOf(nearer));
    CallBuiltin("ds_list_destroy", out, list);

    // Nothing in reach: an empty array.
    MakeArray(box, {900, 900, 910, 910, 255});
    CallBuiltin("ds_list_create", list);
    As(attacker, qvl_Script_hitbox_get_enemies, out, kCallerObject, attackerId, box, list);
    ASSERT_EQ(Value_Kind(&out.v), VALUE_ARRAY);
    EXPECT_EQ(out.v.arr->length, 0);
    CallBuiltin("ds_list_destroy", out, list);
}

// An enemy with a list of hurt boxes is hit on the box whose corner lies nearest to the
// attacker, even when the attack met only the enemy's bounding box; ties keep the first box.
TEST_F(HitboxTest, ListedHurtboxesGiveTheBoxNearestTheAttacker) {
    QBObjectBase* enemy = MakeBoxed(100, 100, 160, 120);
    const Box left{140, 100, 150, 110, 65280}, right{150, 100, 160, 110, 65535};
    SetHurtList(enemy, {left, right});
    QBObjectBase* attacker = MakeBoxed(200, 100, 210, 110);  // position (200, 100): right is nearer
    Local box, list, out, pair, hurt, attackerId(IdOf(attacker)), enemyId(IdOf(enemy));
    MakeArray(box, {100, 115, 105, 120, 255});  // meets neither listed box
    CallBuiltin("ds_list_create", list);
    As(attacker, qvl_Script_hitbox_get_enemies, out, kCallerObject, attackerId, box, list);
    ASSERT_EQ(out.v.arr->length, 1);
    Element_Get(out, 0, pair);
    Element_Get(pair, 1, hurt);
    EXPECT_EQ(Numbers(hurt.v), right);
    CallBuiltin("ds_list_destroy", out, list);

    Set(attacker, "x", 150.0);  // both boxes have a corner at (150, 100): the first wins
    As(attacker, qvl_Script_hitbox_get_nearest_box, out, attackerId, enemyId);
    EXPECT_EQ(Numbers(out.v), left);

    Set(enemy, "hurtbox", 7.0);  // not an array: handed back as it is
    As(attacker, qvl_Script_hitbox_get_nearest_box, out, attackerId, enemyId);
    EXPECT_EQ(out.Real(), 7);
    SetHurt(enemy, {1, 2, 3, 4, 255});  // one box is no list: its numbers are no boxes
    EXPECT_THROW(As(attacker, qvl_Script_hitbox_get_nearest_box, out, attackerId, enemyId), QBQVLException);

    Local noone(-4.0);  // a missing instance: the caller's own bounding box in green
    As(attacker, qvl_Script_hitbox_get_nearest_box, out, noone, enemyId);
    EXPECT_EQ(Numbers(out.v), (Box{150, 100, 160, 110, 65280}));
}

// hitbox_get_enemy looks at the first candidate only: its meeting box, else -4.
TEST_F(HitboxTest, OneEnemyQueryExaminesTheFirstCandidate) {
    QBObjectBase* self = MakeBoxed(500, 500, 510, 510);
    QBObjectBase* enemy = MakeBoxed(100, 100, 160, 120);
    const Box body{100, 100, 150, 120, 65280}, head{150, 100, 160, 110, 65535};
    SetHurtList(enemy, {body, head});
    Local box, out, pair, hurt;
    MakeArray(box, {155, 105, 170, 108, 255});
    As(self, qvl_Script_hitbox_get_enemy, out, kCallerObject, box);
    ASSERT_EQ(Value_Kind(&out.v), VALUE_ARRAY);
    Element_Get(out, 1, hurt);
    EXPECT_EQ(Numbers(hurt.v), head);
    MakeArray(box, {155, 115, 170, 120, 255});  // the bounding box only
    As(self, qvl_Script_hitbox_get_enemy, out, kCallerObject, box);
    EXPECT_EQ(out.Real(), -4);
    SetHurt(enemy, body);
    MakeArray(box, {120, 110, 125, 115, 255});
    As(self, qvl_Script_hitbox_get_enemy, out, kCallerObject, box);
    ASSERT_EQ(Value_Kind(&out.v), VALUE_ARRAY);
    Element_Get(out, 1, hurt);
    EXPECT_EQ(Numbers(hurt.v), body);
}

TEST_F(HitboxTest, CornersRunTopLeftTopRightBottomLeftBottomRight) {
    Local box, out, corner;
    MakeArray(box, {1, 2, 3, 4, 255});
    Call(qvl_Script_hitbox_get_corners, out, box);
    ASSERT_EQ(out.v.arr->length, 4);
    const Box expected[] = {{1, 2}, {3, 2}, {1, 4}, {3, 4}};
    for (int i = 0; i < 4; ++i) {
        Element_Get(out, i, corner);
        EXPECT_EQ(Numbers(corner.v), expected[i]) << i;
    }
}

// A box that is not an array raises the runtime's script error, never a crash.
TEST_F(HitboxTest, ANonBoxIsAScriptError) {
    Local a, notBox(7.0), out;
    MakeArray(a, {0, 0, 10, 10, 0});
    EXPECT_THROW(Call(qvl_Script_hitbox_in_hitbox, out, a, notBox), QBQVLException);
    Local shortBox;
    MakeArray(shortBox, {0, 0});
    EXPECT_THROW(Call(qvl_Script_hitbox_in_hitbox, out, a, shortBox), QBQVLException);
}

// The debug drawing: per box a quarter-alpha fill and a full outline, shifted by the view,
// each in its own colour unless a colour is given.
TEST_F(HitboxTest, DrawHitboxFillsAndOutlinesEachBoxInItsColour) {
    FakeGpuScope gpu(384, 216);
    MakeMainController();  // the view's corner comes from it
    Local boxes, out;
    CallBuiltin("array_create", boxes, 0.0);
    const double colours[] = {255, 65280, 65535};
    for (int i = 0; i < 3; ++i) {
        Local box;
        MakeArray(box, {10.0 * i, 10, 10.0 * i + 5, 15, colours[i]});
        Element_Set(boxes.v, i, box.v);
    }
    // The colours of the vertices drawn, a run of one colour counted once.
    auto draw = [&](const RValue* colour) {
        gpu.Clear();
        if (colour == nullptr)
            Call(qvl_Script_draw_hitbox, out, boxes);
        else
            Call(qvl_Script_draw_hitbox, out, boxes, *colour);
        std::vector<uint32_t> runs;
        for (const RecordedBatch& b : gpu.Batches()) {
            const size_t stride = static_cast<size_t>(b.format);
            const size_t at = stride == sizeof(VertexTextured) ? offsetof(VertexTextured, colour)
                                                               : offsetof(VertexColoured, colour);
            for (int i = 0; i < b.count; ++i) {
                uint32_t c = 0;
                std::memcpy(&c, b.bytes.data() + i * stride + at, sizeof c);
                if (runs.empty() || runs.back() != c) runs.push_back(c);
            }
        }
        return runs;
    };
    const std::vector<uint32_t> own = draw(nullptr);
    ASSERT_EQ(own.size(), 6u) << "a fill and an outline per box";
    for (int i = 0; i < 3; ++i) {
        const uint32_t fill = own[2 * i], outline = own[2 * i + 1];
        EXPECT_EQ(fill & 0xFFFFFF, static_cast<uint32_t>(colours[i])) << i;
        EXPECT_EQ(outline & 0xFFFFFF, static_cast<uint32_t>(colours[i])) << i;
        EXPECT_NEAR(fill >> 24, 64, 1) << "a quarter alpha";
        EXPECT_EQ(outline >> 24, 255u);
    }
    Local magenta(16711935.0);
    const std::vector<uint32_t> given = draw(&magenta.v);
    ASSERT_EQ(given.size(), 6u);
    for (uint32_t c : given) EXPECT_EQ(c & 0xFFFFFF, 16711935u) << "every box in the colour given";
}

}  // namespace

}  // namespace hitboxes_test
