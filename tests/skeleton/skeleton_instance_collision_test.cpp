// Instances whose sprite is a skeleton collide by their skeleton's bounding-box
// attachments: the box around them is the instance's box (also in the collision tree), and
// exact tests use the polygons themselves. The skeleton here is one right triangle with
// its right angle at the origin, legs 40 long (screen y down: it stands above and to the
// right of the instance's position).
#include <vector>

#include "object/collision_test_support.h"
#include "object/collision_shape.h"
#include "skeleton/sk_skeleton.h"
#include "skeleton/skeleton_load.h"
#include "skeleton/skeleton_sprite.h"
#include "skeleton_fixture.h"

namespace skeleton_instance_collision_test {

namespace {

const char kTriangle[] = R"({
"bones": [ { "name": "root" } ],
"slots": [ { "name": "hit", "bone": "root", "attachment": "hit" } ],
"skins": [ { "name": "default", "attachments": {
  "hit": { "hit": { "type": "boundingbox", "vertexCount": 3, "vertices": [ 0, 0, 40, 0, 0, 40 ] } } } } ],
"animations": { "still": {} }
})";

class SkeletonInstanceCollision : public colltest::CollisionTest {
protected:
    void SetUp() override {
        CollisionTest::SetUp();
        Skeleton_Init();
        CSprite* s = Sprite_Get(Sprite_AddEmpty());
        s->kind = SPRITE_KIND_SKELETON;
        s->frameCount = SPRITE_SKELETON_FRAME_COUNT;
        s->skeleton.reset(new CSkeletonSprite());
        ASSERT_TRUE(s->skeleton->LoadFromTexts(kTriangle, SkFixture_Text("hero.atlas"), "")) << s->skeleton->error;
        triangle_ = s->index;
        box_ = colltest::MakeBoxSprite(10, 10)->index;
        CObjectKW* o = insttest::MakeObject(0);
        o->flags |= OBJECT_DEF_SOLID;
    }
    void TearDown() override {
        // The fixture deletes its instances without the room's release, which is what
        // frees a skeleton state: hand the states back to the skeleton module first.
        for (CInstance* in : skeletons_) {
            if (in->skeleton == nullptr) continue;
            Instance_GetEngineHooks().skeletonFree(in->skeleton);
            in->skeleton = nullptr;
        }
        CollisionTest::TearDown();
        Sk_SetYDown(false);
    }
    CInstance* Skeleton(float x, float y) {
        skeletons_.push_back(Place(0, x, y, triangle_));
        return skeletons_.back();
    }
    CInstance* Box(float x, float y) { return Place(0, x, y, box_); }

    int32_t triangle_ = -1, box_ = -1;
    std::vector<CInstance*> skeletons_;
};

TEST_F(SkeletonInstanceCollision, TheBoxIsTheSkeletonsAndExactTestsUseItsPolygon) {
    CInstance* in = Skeleton(100, 100);  // the triangle (100, 100), (140, 100), (100, 60)
    // Inside the triangle, in its box's empty corner, outside the box.
    EXPECT_TRUE(Instance_CollidesPoint(in, 105, 95, true));
    EXPECT_FALSE(Instance_CollidesPoint(in, 130, 70, true));
    EXPECT_TRUE(Instance_CollidesPoint(in, 130, 70, false));  // not precise: the box decides
    EXPECT_FALSE(Instance_CollidesPoint(in, 145, 95, false));
    EXPECT_FLOAT_EQ(in->bbox.left, 100);
    EXPECT_FLOAT_EQ(in->bbox.top, 60);
    EXPECT_FLOAT_EQ(in->bbox.right, 140);
    EXPECT_FLOAT_EQ(in->bbox.bottom, 100);
    EXPECT_NE(in->instanceFlags & INSTANCE_FLAG_PRECISE, 0u);
    EXPECT_EQ(in->instanceFlags & INSTANCE_FLAG_BBOX_STALE, 0u);
    const struct {
        const char* what;
        bool (*test)(CInstance*, float, float, float, float, bool);
        float x1, y1, x2, y2;
        bool hit;
    } cases[] = {
        {"a line across the triangle", Instance_CollidesLine, 90, 90, 150, 90, true},
        {"a line in the empty corner", Instance_CollidesLine, 125, 65, 139, 61, false},
        {"a rectangle over an edge", Instance_CollidesRectangle, 95, 95, 105, 90, true},
        {"a rectangle in the empty corner", Instance_CollidesRectangle, 128, 62, 138, 72, false},
        // Wholly inside and crossing no edge: the skeleton's rectangle test says no.
        {"a rectangle inside the triangle", Instance_CollidesRectangle, 102, 95, 106, 90, false},
        {"a circle on the triangle", Instance_CollidesEllipse, 105, 85, 115, 95, true},
        {"a circle in the empty corner", Instance_CollidesEllipse, 127, 67, 133, 73, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.test(in, c.x1, c.y1, c.x2, c.y2, true), c.hit);
        EXPECT_TRUE(c.test(in, c.x1, c.y1, c.x2, c.y2, false));  // every case meets the box
    }
    // Moving and turning the instance moves and turns the polygon.
    in->SetPosition(200, 100);
    in->imageAngle = 90;  // a quarter turn anticlockwise: (200, 100), (200, 60), (160, 100)
    EXPECT_TRUE(Instance_CollidesPoint(in, 195, 90, true));
    EXPECT_FALSE(Instance_CollidesPoint(in, 205, 95, true));  // inside it before the turn
    EXPECT_FALSE(Instance_CollidesPoint(in, 105, 95, true));
}

TEST_F(SkeletonInstanceCollision, AgainstASpriteInstanceTheTrianglesPixelsDecideEitherWayRound) {
    CInstance* skel = Skeleton(100, 100);
    CInstance* box = Box(128, 62);  // inside the skeleton's box, outside the triangle
    EXPECT_FALSE(Instance_CollidesWith(skel, box, true));
    EXPECT_FALSE(Instance_CollidesWith(box, skel, true));
    box->SetPosition(102, 88);  // inside the triangle
    EXPECT_TRUE(Instance_CollidesWith(skel, box, true));
    EXPECT_TRUE(Instance_CollidesWith(box, skel, true));
    box->SetPosition(141, 88);  // beyond the box
    EXPECT_FALSE(Instance_CollidesWith(box, skel, true));
}

TEST_F(SkeletonInstanceCollision, TwoSkeletonsCollideWhenTheirPolygonsEdgesCross) {
    CInstance* a = Skeleton(100, 100);
    CInstance* b = Skeleton(135, 65);  // the boxes overlap in a's empty corner
    EXPECT_FALSE(Instance_CollidesWith(a, b, true));
    EXPECT_FALSE(Instance_CollidesWith(b, a, true));
    b->SetPosition(110, 95);
    EXPECT_TRUE(Instance_CollidesWith(a, b, true));
    EXPECT_TRUE(Instance_CollidesWith(b, a, true));
}

TEST_F(SkeletonInstanceCollision, TheCollisionTreeHoldsTheSkeletonsBox) {
    CInstance* in = Skeleton(0, 0);
    Collision_AddInstance(in);
    in->SetPosition(100, 100);
    std::vector<CInstance*> hits;
    Collision_Search(130, 62, 132, 64, [&](CInstance* found) {
        hits.push_back(found);
        return true;
    });
    EXPECT_EQ(hits, std::vector<CInstance*>{in});
    EXPECT_FLOAT_EQ(in->bbox.top, 60);
    std::string error;
    EXPECT_TRUE(Collision_CheckTree(&error)) << error;
}

}  // namespace

}  // namespace skeleton_instance_collision_test
