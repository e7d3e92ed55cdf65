// What bones take from their parents and what constraints do to them, on a small rig (y
// up): the four inheritance modes under a turned, scaled parent; a two-bone IK chain whose
// tip reaches its target (bending either way, straight when out of reach); a one-bone IK
// and a transform constraint with their mixes keyed in an animation; linked meshes and
// deform keys; and the readers' refusals of the new members.
#include <gtest/gtest.h>

#include <cmath>

#include "skeleton/sk_animation.h"
#include "skeleton/sk_clipping.h"
#include "skeleton/sk_skeleton.h"
#include "skeleton_fixture.h"

namespace sk_constraints_test {

namespace {

struct Rig {
    std::unique_ptr<SkAtlas> atlas;
    std::unique_ptr<SkSkeletonData> data;
    std::string error;
    explicit Rig(const std::string& json = SkFixture_Text("rig.json")) {
        const std::string atlasText = SkFixture_Text("rig.atlas");
        atlas = SkAtlas_Parse(atlasText.data(), atlasText.size(), "", SkAtlasHooks{}, &error);
        if (atlas != nullptr) data = SkJson_ReadSkeletonData(json.data(), json.size(), atlas.get(), &error);
    }
};

class SkConstraints : public ::testing::Test {
protected:
    void SetUp() override {
        Sk_SetYDown(false);
        ASSERT_NE(rig.data, nullptr) << rig.error;
        skeleton = std::make_unique<SkSkeleton>(rig.data.get());
        skeleton->UpdateWorldTransform();
    }
    SkBone& Bone(const char* name) { return skeleton->bones[static_cast<size_t>(skeleton->FindBone(name))]; }
    // Which side of the line from the origin to the goal the elbow lies on.
    float ElbowSide() {
        const SkBone& elbow = Bone("lower");
        const SkBone& goal = Bone("goal");
        return goal.worldX * elbow.worldY - goal.worldY * elbow.worldX;
    }

    Rig rig;
    std::unique_ptr<SkSkeleton> skeleton;
};

TEST_F(SkConstraints, ChildrenTakeWhatTheirInheritanceModeAllowsFromATurnedScaledParent) {
    // The parent stands at (0, -200) turned a quarter and scaled 2; each child sits 10 units
    // along its x axis, turned 10 degrees.
    const struct {
        const char* bone;
        float rotation, scaleX, scaleY;
    } cases[] = {
        {"normal", 100, 2, 2},
        {"moves", 10, 1, 1},   // position only
        {"scales", 10, 2, 2},  // the parent's scale but not its rotation
        {"turns", 100, 1, 1},  // the parent's rotation but not its scale
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bone);
        const SkBone& b = Bone(c.bone);
        EXPECT_NEAR(b.worldX, 0, 1e-4);
        EXPECT_NEAR(b.worldY, -180, 1e-4);
        EXPECT_NEAR(b.WorldRotationX(), c.rotation, 1e-3);
        EXPECT_NEAR(b.WorldScaleX(), c.scaleX, 1e-4);
        EXPECT_NEAR(b.WorldScaleY(), c.scaleY, 1e-4);
    }
    // A skeleton scaled down to half keeps the modes' meaning: sizes halve, rotations stay.
    skeleton->scaleX = skeleton->scaleY = 0.5f;
    skeleton->UpdateWorldTransform();
    EXPECT_NEAR(Bone("moves").WorldScaleX(), 0.5f, 1e-4);
    EXPECT_NEAR(Bone("moves").WorldRotationX(), 10, 1e-3);
    EXPECT_NEAR(Bone("turns").WorldScaleX(), 0.5f, 1e-4);
    EXPECT_NEAR(Bone("scales").WorldScaleX(), 1, 1e-4);
}

TEST_F(SkConstraints, TwoBoneIkPutsTheChainsTipOnTheTargetBendingTheWayItIsTold) {
    // The hand sits at the lower bone's tip; the bones below the chain follow it.
    EXPECT_NEAR(Bone("hand").worldX, 60, 1e-3);
    EXPECT_NEAR(Bone("hand").worldY, 60, 1e-3);
    // Both bones keep their lengths: the elbow is 50 from the shoulder and from the goal.
    const SkBone& elbow = Bone("lower");
    EXPECT_NEAR(std::hypot(elbow.worldX, elbow.worldY), 50, 1e-3);
    EXPECT_NEAR(std::hypot(elbow.worldX - 60, elbow.worldY - 60), 50, 1e-3);
    const float bentPositive = ElbowSide();
    EXPECT_LT(bentPositive, -1.0f);  // a positive bend turns the child anticlockwise
    // The animation keys the other bend: the same tip, the elbow mirrored across the line.
    const float ex = elbow.worldX, ey = elbow.worldY;
    SkAnimation_Apply(*rig.data->FindAnimation("bend"), skeleton.get(), 0, 1);
    skeleton->UpdateWorldTransform();
    EXPECT_NEAR(Bone("hand").worldX, 60, 1e-3);
    EXPECT_NEAR(Bone("hand").worldY, 60, 1e-3);
    EXPECT_NEAR(ElbowSide(), -bentPositive, 1e-2);
    EXPECT_NEAR(elbow.worldX, ey, 1e-3);
    EXPECT_NEAR(elbow.worldY, ex, 1e-3);
    // Out of reach, the chain points straight at the target.
    Bone("goal").x = 200, Bone("goal").y = 0;
    skeleton->UpdateWorldTransform();
    EXPECT_NEAR(Bone("upper").WorldRotationX(), 0, 1e-3);
    EXPECT_NEAR(Bone("lower").WorldRotationX(), 0, 1e-3);
    EXPECT_NEAR(Bone("hand").worldX, 100, 1e-3);
    // The local rotations are untouched: the constraint changes only what is applied.
    EXPECT_EQ(Bone("upper").rotation, 0);
}

TEST_F(SkConstraints, OneBoneIkAndTransformConstraintsFollowTheirMixes) {
    EXPECT_NEAR(Bone("aim").WorldRotationX(), 90, 1e-3);  // from (-100, 0) towards (-100, 30)
    // The transform constraint: the target's rotation plus its 10-degree offset, its
    // position and its scales.
    const SkBone& f = Bone("follower");
    EXPECT_NEAR(f.WorldRotationX(), 55, 1e-3);
    EXPECT_NEAR(f.worldX, 300, 1e-3);
    EXPECT_NEAR(f.worldY, 40, 1e-3);
    EXPECT_NEAR(f.WorldScaleX(), 2, 1e-4);
    EXPECT_NEAR(f.WorldScaleY(), 1, 1e-4);
    // Keyed mixes: the IK half way, the transform only halfway in position (y takes x's
    // mix when it has none) and nothing else.
    SkAnimation_Apply(*rig.data->FindAnimation("bend"), skeleton.get(), 0, 1);
    skeleton->UpdateWorldTransform();
    EXPECT_NEAR(Bone("aim").WorldRotationX(), 45, 1e-3);
    EXPECT_NEAR(f.WorldRotationX(), 0, 1e-3);
    EXPECT_NEAR(f.worldX, 250, 1e-3);
    EXPECT_NEAR(f.worldY, 20, 1e-3);
    EXPECT_NEAR(f.WorldScaleX(), 1, 1e-4);
    // Resetting what the animation keyed brings the setup mixes back.
    SkAnimation_ResetKeyed(*rig.data->FindAnimation("bend"), skeleton.get());
    skeleton->UpdateWorldTransform();
    EXPECT_NEAR(Bone("aim").WorldRotationX(), 90, 1e-3);
    EXPECT_NEAR(f.worldX, 300, 1e-3);
}

TEST(SkTransformConstraint, LocalAndRelativeFormsUseTheTargetsLocalValuesOrAddThem) {
    // The target stands at (10, 20) turned 30 and scaled 2 under the root; the bone sits
    // 100 along a holder turned a quarter (so at (0, 100), turned 95 in the world).
    const std::string base = R"({
"bones": [ { "name": "root" }, { "name": "t", "parent": "root", "x": 10, "y": 20, "rotation": 30, "scaleX": 2 },
  { "name": "holder", "parent": "root", "rotation": 90 }, { "name": "b", "parent": "holder", "x": 100, "rotation": 5 } ],
"transform": [ { "name": "c", "bones": [ "b" ], "target": "t" FLAGS } ] })";
    const struct {
        const char* flags;
        float x, y, rotation, scaleX;
    } cases[] = {
        {"", 10, 20, 30, 2},                                         // to the target's world values
        {R"(, "local": true)", -20, 10, 120, 2},                     // its local values under the holder
        {R"(, "local": true, "relative": true)", -20, 110, 125, 2},  // its local values added
        {R"(, "relative": true)", 10, 120, 125, 2},                  // its world values added
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        std::string json = base;
        json.replace(json.find("FLAGS"), 5, c.flags);
        Rig rig(json);
        ASSERT_NE(rig.data, nullptr) << rig.error;
        Sk_SetYDown(false);
        SkSkeleton s(rig.data.get());
        s.UpdateWorldTransform();
        const SkBone& b = s.bones[3];
        EXPECT_NEAR(b.worldX, c.x, 1e-3);
        EXPECT_NEAR(b.worldY, c.y, 1e-3);
        EXPECT_NEAR(b.WorldRotationX(), c.rotation, 1e-3);
        EXPECT_NEAR(b.WorldScaleX(), c.scaleX, 1e-4);
    }
}

TEST_F(SkConstraints, PathConstraintsLayBonesAlongThePathAtTheirSpacing) {
    // The path runs 60 along x from (0, 300), then 60 up; the bones are 30 long and start
    // 10 along it, turned along the path's direction where each one starts.
    const struct {
        const char* bone;
        float x, y, rotation;
    } setup[] = {{"p1", 10, 300, 0}, {"p2", 40, 300, 0}, {"p3", 60, 310, 90}};
    for (const auto& c : setup) {
        SCOPED_TRACE(c.bone);
        EXPECT_NEAR(Bone(c.bone).worldX, c.x, 1e-3);
        EXPECT_NEAR(Bone(c.bone).worldY, c.y, 1e-3);
        EXPECT_NEAR(Bone(c.bone).WorldRotationX(), c.rotation, 1e-2);
    }
    // A keyed position of 50 moves the whole chain along (round the corner).
    SkAnimation_Apply(*rig.data->FindAnimation("bend"), skeleton.get(), 0, 1);
    skeleton->UpdateWorldTransform();
    EXPECT_NEAR(Bone("p1").worldX, 50, 1e-3);
    EXPECT_NEAR(Bone("p2").worldY, 320, 1e-3);
    EXPECT_NEAR(Bone("p3").worldY, 350, 1e-3);
    // Past the open end the last bone goes on in the end's direction.
    skeleton->pathConstraints[0].position = 100;
    skeleton->UpdateWorldTransform();
    EXPECT_NEAR(Bone("p3").worldX, 60, 1e-3);
    EXPECT_NEAR(Bone("p3").worldY, 400, 1e-3);
    EXPECT_NEAR(Bone("p3").WorldRotationX(), 90, 1e-2);
}

TEST(SkPathConstraint, ChainModesPointEachBoneAtTheNextOnesPlace) {
    std::string json = SkFixture_Text("rig.json");
    const std::string tangent = R"("rotateMode": "tangent")";
    json.replace(json.find(tangent), tangent.size(), R"("rotateMode": "chainScale")");
    Rig rig(json);
    ASSERT_NE(rig.data, nullptr) << rig.error;
    Sk_SetYDown(false);
    SkSkeleton s(rig.data.get());
    s.UpdateWorldTransform();
    const SkBone& p2 = s.bones[static_cast<size_t>(s.FindBone("p2"))];
    // From (40, 300) towards the next bone's place (60, 310), stretched to reach it.
    EXPECT_NEAR(p2.WorldRotationX(), std::atan2(10.0f, 20.0f) * 180 / 3.14159265f, 1e-2);
    EXPECT_NEAR(p2.WorldScaleX() * 30, std::hypot(20.0f, 10.0f), 1e-3);
}

TEST_F(SkConstraints, DeformKeysMoveMeshesAndLinkedMeshesThatShareThem) {
    SkSlot& slot = skeleton->slots[0];
    const SkAnimation& bend = *rig.data->FindAnimation("bend");
    SkAnimation_Apply(bend, skeleton.get(), 0.5f, 1);
    float v[8];
    SkVertices_ComputeWorldVertices(*slot.attachment, *skeleton, slot, v);
    const float deformed[8] = {0, 0, 5, 10, 10, 10, 10, 0};  // vertex 1 half way to +10 in x
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(v[i], deformed[i], 1e-4) << i;
    // A linked mesh has its parent's geometry and, inheriting its keys, keeps the deform.
    SkAttachment* copy = rig.data->defaultSkin->Get(0, "copy");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->triangles, slot.attachment->triangles);
    EXPECT_EQ(copy->TimelineAttachment(), slot.attachment);
    slot.SetAttachment(copy);
    SkAnimation_Apply(bend, skeleton.get(), 0.5f, 1);
    SkVertices_ComputeWorldVertices(*copy, *skeleton, slot, v);
    EXPECT_NEAR(v[2], 5, 1e-4);
    // One with its own keys drops the deform when shown and the animation does not move it.
    slot.SetAttachment(rig.data->defaultSkin->Get(0, "own"));
    EXPECT_TRUE(slot.deform.empty());
    SkAnimation_Apply(bend, skeleton.get(), 0.5f, 1);
    SkVertices_ComputeWorldVertices(*slot.attachment, *skeleton, slot, v);
    EXPECT_NEAR(v[2], 0, 1e-4);
    // Weighted meshes take offsets per weight: the first vertex's only weight moves (3, 4)
    // in its bone's space.
    skeleton->UpdateWorldTransform();
    SkSlot& weighted = skeleton->slots[1];
    SkVertices_ComputeWorldVertices(*weighted.attachment, *skeleton, weighted, v);
    const SkBone& f = Bone("follower");
    EXPECT_NEAR(v[0], f.a * 3 + f.b * 4 + f.worldX, 1e-3);
    EXPECT_NEAR(v[1], f.c * 3 + f.d * 4 + f.worldY, 1e-3);
    // The third vertex is weighted half and half between the follower and the root.
    EXPECT_NEAR(v[4], 0.5f * (f.b * 10 + f.worldX), 1e-3);
}

TEST(SkConstraintReader, RefusesConstraintsMeshesAndDeformsThatDoNotFit) {
    const std::string rig = SkFixture_Text("rig.json");
    const auto edit = [&](const std::string& from, const std::string& to, std::string text = "") {
        if (text.empty()) text = rig;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    };
    const struct {
        std::string json;
        const char* message;
    } cases[] = {
        {edit(R"("bones": [ "upper", "lower" ])", R"("bones": [ "upper", "lower", "aim" ])"), "one or two bones"},
        {edit(R"("bones": [ "upper", "lower" ])", R"("bones": [ "upper", "aim" ])"), "not the first one's child"},
        {edit(R"("target": "goal")", R"("target": "hand")"), "moves its own target"},
        {edit(R"("target": "goal")", R"("target": "nowhere")"), "no target bone"},
        {edit(R"("bones": [ "follower" ])", R"("bones": [ "follower", "follower" ])"), "names a bone twice"},
        {edit(R"("transform": "noScale")", R"("transform": "sideways")"), "unknown transform mode"},
        {edit(R"("target": "leader", )", R"("target": "leader", "local": 1, )"), "not true or false"},
        {edit(R"("parent": "plain" })", R"("parent": "missing" })"), "parent mesh not found"},
        {edit(R"("parent": "plain", "timelines")", R"("parent": "copy", "timelines")",
              edit(R"("parent": "plain" })", R"("parent": "own" })")),
         "in a ring"},
        {edit(R"("offset": 2)", R"("offset": 7)"), "outside its attachment"},
        {edit(R"("mesh": { "plain": { "deform")", R"("mesh": { "nothing": { "deform")"), "deformed attachment not found"},
        {edit(R"("ik": { "arm")", R"("ik": { "leg")"), "IK constraint not found"},
        {edit(R"("bendPositive": false)", R"("bendPositive": 0)"), "not true or false"},
        {edit(R"("target": "track")", R"("target": "nothing")"), "no target slot"},
        {edit(R"("spacingMode": "length")", R"("spacingMode": "elastic")"), "unknown value"},
        {edit(R"("vertexCount": 9)", R"("vertexCount": 8)"), "bad vertex count"},
        {edit(R"("rail": { "position")", R"("rail": { "speed")"), "unknown path timeline"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Rig r(c.json);
        EXPECT_EQ(r.data, nullptr);
        EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
    }
}

TEST(SkClipper, ConcavePolygonsSplitIntoPiecesThatCoverThemExactly) {
    // An L of three 10 x 10 squares, given clockwise.
    const std::vector<float> l = {0, 0, 0, 20, 10, 20, 10, 10, 20, 10, 20, 0};
    const auto pieces = SkClipper::ConvexPieces(l);
    float area = 0;
    for (const auto& p : pieces) {
        ASSERT_EQ(p.size(), 6u);
        area += ((p[2] - p[0]) * (p[5] - p[1]) - (p[3] - p[1]) * (p[4] - p[0])) / 2;
        EXPECT_GT(area, 0);  // every piece counter-clockwise
    }
    EXPECT_NEAR(area, 300, 1e-3);
    EXPECT_TRUE(SkClipper::ConvexPieces({0, 0, 1, 1}).empty());  // not a polygon
}

TEST(SkClipper, TrianglesAreCutToThePolygonWithTheirUvsCarriedAlong) {
    SkSkeletonData data;
    data.bones.push_back(SkBoneData{});
    data.slots.push_back(SkSlotData{});
    SkSkeleton skeleton(&data);
    skeleton.UpdateWorldTransform();
    SkAttachment clip;
    clip.type = SK_ATTACHMENT_CLIPPING;
    clip.vertices = {0, 0, 0, 20, 10, 20, 10, 10, 20, 10, 20, 0};  // the L again
    clip.worldVerticesLength = 12;
    SkClipper clipper;
    clipper.ClipStart(skeleton, skeleton.slots[0], clip);
    ASSERT_TRUE(clipper.IsClipping());
    // A 20 x 20 square whose uvs are its position / 20.
    const float positions[8] = {0, 0, 0, 20, 20, 20, 20, 0};
    const float uvs[8] = {0, 0, 0, 1, 1, 1, 1, 0};
    const uint16_t quad[6] = {0, 1, 2, 2, 3, 0};
    clipper.ClipTriangles(positions, uvs, quad, 6);
    const std::vector<float>& p = clipper.clippedPositions;
    ASSERT_EQ(p.size() % 6, 0u);
    ASSERT_EQ(clipper.clippedUVs.size(), p.size());
    float area = 0;
    for (size_t t = 0; t < p.size(); t += 6)
        area += std::fabs((p[t + 2] - p[t]) * (p[t + 5] - p[t + 1]) - (p[t + 3] - p[t + 1]) * (p[t + 4] - p[t])) / 2;
    EXPECT_NEAR(area, 300, 1e-3);  // the square less the cut-away quarter
    for (size_t i = 0; i < p.size(); i += 2) {
        EXPECT_FALSE(p[i] > 10.001f && p[i + 1] > 10.001f) << "a vertex in the cut-away quarter";
        EXPECT_NEAR(clipper.clippedUVs[i], p[i] / 20, 1e-5);
        EXPECT_NEAR(clipper.clippedUVs[i + 1], p[i + 1] / 20, 1e-5);
    }
    // Clipping ends at the end slot only; a clip without one lasts to the skeleton's end.
    clipper.ClipEnd(skeleton.slots[0]);
    EXPECT_TRUE(clipper.IsClipping());
    clipper.ClipEnd();
    EXPECT_FALSE(clipper.IsClipping());
}

}  // namespace

}  // namespace sk_constraints_test
