// Collision categories from the objects' collision events (parents sharing, the 33rd
// object), the filter rule, contacts gathered in a step and run as collision events, the
// manifold cap, the stack growth, and the contact queries.
#include <string>
#include <vector>

#include "code/console.h"
#include "physics_test_support.h"

namespace physics_contacts_test {

namespace {

using phystest::Call;
using phystest::ErrorOf;
using phystest::g_Hits;
using phystest::PhysicsTest;

class PhysicsContactTest : public PhysicsTest {
protected:
    // Objects 0 (falls) and 1 (floor) with collision events with each other.
    void TwoObjects() {
        worldtest::On(worldtest::MakeObject(0), 4, 1);
        worldtest::On(worldtest::MakeObject(1), 4, 0);
        worldtest::Link();
        CollisionPairs_Build(true);
    }
    // From now on, the manifold count of the contact each collision event reports, in order
    // (of the events involving an instance of object only, when it is given).
    static std::vector<int32_t>& ManifoldCountsOfHits(int32_t object = -1) {
        static std::vector<int32_t> counts;
        static int32_t only;
        counts.clear();
        only = object;
        phystest::g_OnHit = [](CInstance* self, CInstance* other) {
            if (only < 0 || self->objectIndex == only || other->objectIndex == only)
                counts.push_back(PhysicsWorld_Current()->reportedContact->manifoldCount);
        };
        return counts;
    }
};

TEST_F(PhysicsContactTest, ObjectsWithEventsGetCategoriesThatSeeEachOther) {
    TwoObjects();
    worldtest::MakeObject(2);
    const int32_t a = World()->AssignCollisionCategory(0);
    const int32_t b = World()->AssignCollisionCategory(1);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(World()->categories[0].mask, 2u);
    EXPECT_EQ(World()->categories[1].mask, 1u);
    EXPECT_EQ(World()->AssignCollisionCategory(2), -1) << "no collision event, no category";
    EXPECT_EQ(World()->AssignCollisionCategory(0), 0) << "a slot is found again";
}

TEST_F(PhysicsContactTest, AChildSharesItsParentsSlotUnlessItHasAnEventOfItsOwn) {
    CObjectKW* parent = worldtest::MakeObject(0);
    worldtest::MakeObject(1, 0);  // inherits the parent's event only
    worldtest::MakeObject(2, 0);  // and has one of its own
    CObjectKW* wall = worldtest::MakeObject(3);
    worldtest::On(parent, 4, 3);
    worldtest::On(Object_FindRecord(2), 4, 2);
    worldtest::On(wall, 4, 0);
    worldtest::Link();
    CollisionPairs_Build(true);
    const int32_t p = World()->AssignCollisionCategory(0);
    EXPECT_EQ(World()->AssignCollisionCategory(1), p);
    EXPECT_NE(World()->AssignCollisionCategory(2), p);
}

TEST_F(PhysicsContactTest, TheThirtyThirdObjectGetsNoCategoryAndCollidesWithNothing) {
    for (int32_t i = 0; i < 34; ++i) worldtest::MakeObject(i)->SetName(("o_" + std::to_string(i)).c_str());
    for (int32_t i = 1; i < 34; ++i) worldtest::On(Object_FindRecord(i), 4, 0);
    worldtest::Link();
    CollisionPairs_Build(true);
    for (int32_t i = 0; i < 32; ++i) EXPECT_EQ(World()->AssignCollisionCategory(i), i);
    EXPECT_EQ(ErrorOf([&] { World()->AssignCollisionCategory(32); }),
              "Unable to assign a collision category for object o_32.\nConsider using parenting to reduce "
              "collision "
              "overheads where possible.");
    Error_SetTrapped(true);
    CInstance* stray = Box(32, 0.0f, 0.0f, 5.0f, 5.0f, 1.0f);
    Error_SetTrapped(false);
    const PhysicsFilterWords words = PhysicsFilter_Get(stray->physicsBody->body->GetFixtureList());
    EXPECT_EQ(words.category, 0u);
    EXPECT_EQ(words.mask, 0u);
    EXPECT_EQ(World()->categories[31].bit, 0x80000000u) << "all 32 bits in use";
}

// A body made before its partner's category existed filters by the words it has once the
// partner's body makes that category; a later body of a known category changes nobody's.
TEST_F(PhysicsContactTest, BodiesMadeBeforeAPartnersCategoryTakeItsBitWhenItIsMade) {
    TwoObjects();
    CInstance* first = Box(0, 0.0f, 0.0f, 5.0f, 5.0f, 1.0f);
    auto words = [](CInstance* i) { return PhysicsFilter_Get(i->physicsBody->body->GetFixtureList()); };
    EXPECT_EQ(words(first).mask, 0u) << "no partner category yet";
    CInstance* floor = Box(1, 0.0f, 100.0f, 50.0f, 5.0f, 0.0f);
    CInstance* second = Box(0, 50.0f, 0.0f, 5.0f, 5.0f, 1.0f);
    for (CInstance* box : {first, second}) {
        EXPECT_EQ(words(box).category, 1u);
        EXPECT_EQ(words(box).mask, 2u);
    }
    EXPECT_EQ(words(floor).category, 2u);
    EXPECT_EQ(words(floor).mask, 1u);
}

TEST_F(PhysicsContactTest, TheFilterRuleUsesGroupsThenBothWords) {
    struct Case {
        int16 groupA, groupB;
        PhysicsFilterWords a, b;
        bool collide;
    };
    const Case cases[] = {
        {0, 0, {1, 2}, {2, 1}, true},
        {0, 0, {1, 2}, {2, 0}, false},
        {0, 0, {0x80000000u, 0x80000000u}, {0x80000000u, 0x80000000u}, true},
        {3, 3, {0, 0}, {0, 0}, true},
        {-3, -3, {1, 1}, {1, 1}, false},
        {3, -3, {1, 1}, {1, 1}, true},
    };
    CInstance* one = Box(0, 0.0f, 0.0f, 5.0f, 5.0f, 1.0f);
    CInstance* two = Box(0, 50.0f, 0.0f, 5.0f, 5.0f, 1.0f);
    b2Fixture* fa = one->physicsBody->body->GetFixtureList();
    b2Fixture* fb = two->physicsBody->body->GetFixtureList();
    for (const Case& c : cases) {
        b2Filter filter;
        filter.groupIndex = c.groupA;
        fa->SetFilterData(filter);
        filter.groupIndex = c.groupB;
        fb->SetFilterData(filter);
        PhysicsFilter_Set(fa, c.a);
        PhysicsFilter_Set(fb, c.b);
        EXPECT_EQ(PhysicsFilter_ShouldCollide(fa, fb), c.collide) << c.groupA << " " << c.groupB;
    }
}

TEST_F(PhysicsContactTest, ABodyLandingOnAnotherRaisesOneEventEachWayWithItsPoints) {
    TwoObjects();
    CInstance* floor = Box(1, 100.0f, 100.0f, 50.0f, 5.0f, 0.0f);
    CInstance* box = Box(0, 100.0f, 90.0f, 5.0f, 5.0f, 1.0f);
    Run(1);
    ASSERT_EQ(g_Hits.size(), 2u);
    // The library's fixture A runs first; each side sees the other's object as subtype.
    const phystest::Hit& first = g_Hits[0];
    const phystest::Hit& second = g_Hits[1];
    EXPECT_EQ(first.other, second.self);
    EXPECT_EQ(second.other, first.self);
    for (const phystest::Hit& hit : {first, second}) {
        EXPECT_EQ(hit.subtype, hit.other == floor->id ? 1 : 0);
        EXPECT_TRUE(hit.self == box->id || hit.self == floor->id);
        EXPECT_EQ(hit.points, 2) << "a box edge on a floor touches in two points";
    }
    EXPECT_EQ(World()->contacts.Count(), 0) << "the stack is emptied";
    EXPECT_EQ(World()->reportedContact, nullptr);
    EXPECT_EQ(World()->GetContactPointCount(box), 0) << "outside the event nothing is reported";

    g_Hits.clear();
    World()->paused = true;
    Run(3);
    EXPECT_TRUE(g_Hits.empty()) << "a paused world raises no events";
}

TEST_F(PhysicsContactTest, ANinthManifoldIsDroppedWithAWarningAndTheEventsStillRun) {
    TwoObjects();
    World()->updateSpeed = 540;  // nine sub-steps of one update
    Box(1, 100.0f, 100.0f, 50.0f, 5.0f, 0.0f);
    Box(0, 100.0f, 90.0f, 5.0f, 5.0f, 1.0f);
    phystest::g_OnHit = [](CInstance*, CInstance*) {
        const PhysicsContact* r = PhysicsWorld_Current()->reportedContact;
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->manifoldCount, kPhysicsMaxManifolds);
    };
    Console_BeginCapture();
    Run(1);
    EXPECT_NE(Console_EndCapture().find("WARNING: Too many manifolds in collision\n"), std::string::npos);
    EXPECT_EQ(g_Hits.size(), 2u);
    EXPECT_EQ(g_Hits[0].points, 16);
}

// A box a twentieth of a pixel above the floor is touching when the step solves it, then
// reaches the floor inside the step and is solved again at that time of impact: the second
// report of the same contact joins its record instead of making a pair of its own.
TEST_F(PhysicsContactTest, AContactSolvedAgainAtItsTimeOfImpactAddsAManifoldToItsRecord) {
    TwoObjects();
    Box(1, 100.0f, 100.0f, 50.0f, 5.0f, 0.0f);
    CInstance* box = Box(0, 100.0f, 89.95f, 5.0f, 5.0f, 1.0f);
    box->physicsBody->body->SetLinearVelocity(b2Vec2(0.0f, 1.0f));
    const std::vector<int32_t>& counts = ManifoldCountsOfHits();
    Run(1);
    ASSERT_EQ(g_Hits.size(), 2u) << "one record: one event each way";
    EXPECT_EQ(counts, (std::vector<int32_t>{2, 2}));
    EXPECT_EQ(g_Hits[0].points, 4);
}

// The same for a bullet just above a box resting on the floor: a sub-step at a bullet's time
// of impact solves its contacts with dynamic bodies too.
TEST_F(PhysicsContactTest, ABulletsContactSolvedAgainAtItsTimeOfImpactJoinsItsRecord) {
    TwoObjects();
    worldtest::On(worldtest::MakeObject(2), 4, 0);
    worldtest::On(Object_FindRecord(0), 4, 2);
    worldtest::Link();
    CollisionPairs_Build(true);
    Box(1, 100.0f, 100.0f, 50.0f, 5.0f, 0.0f);
    CInstance* box = Box(0, 100.0f, 90.0f, 5.0f, 5.0f, 1.0f);
    Run(30);
    CInstance* bullet = Box(2, 100.0f, box->y - 10.05f, 5.0f, 5.0f, 1.0f);
    bullet->physicsBody->body->SetBullet(true);
    bullet->physicsBody->body->SetLinearVelocity(b2Vec2(0.0f, 1.0f));
    const std::vector<int32_t>& counts = ManifoldCountsOfHits(2);
    g_Hits.clear();
    Run(1);
    EXPECT_EQ(g_Hits.size(), 4u) << "the bullet and the box, the box and the floor";
    EXPECT_EQ(counts, (std::vector<int32_t>{2, 2}));
}

// A box across the joint of two edges of one chain touches both: two contacts of one
// fixture pair, so one record with a manifold from each, whether the chain's body is static
// or dynamic (drifting without gravity).
TEST_F(PhysicsContactTest, TheEdgesOfOneChainTouchingABoxMakeOneRecord) {
    for (const b2BodyType type : {b2_staticBody, b2_dynamicBody}) {
        SCOPED_TRACE(type);
        TearDown();
        SetUp();
        TwoObjects();
        CInstance* floor = worldtest::MakeInstance(1, 0.0f, 100.0f);
        CPhysicsFixture* chain = PhysicsFixture_Create();
        chain->SetChain(false);
        for (float x : {0.0f, 100.0f, 200.0f}) ASSERT_TRUE(chain->AddPoint(x * World()->scale, 0.0f));
        ASSERT_GE(World()->CreateBodyForInstance(chain, floor, 0.0f, 0.0f, false), 0);
        PhysicsFixture_Delete(chain->id);
        floor->physicsBody->body->SetType(type);
        floor->physicsBody->body->SetGravityScale(0.0f);
        Box(0, 100.0f, 95.0f, 5.0f, 5.0f, 1.0f);
        const std::vector<int32_t>& counts = ManifoldCountsOfHits();
        Run(1);
        ASSERT_EQ(g_Hits.size(), 2u) << "one record: one event each way";
        ASSERT_EQ(counts.size(), 2u);
        EXPECT_GE(counts[0], 2) << "a manifold from each edge";
        EXPECT_EQ(counts[1], counts[0]);
    }
}

TEST_F(PhysicsContactTest, TheStackDoublesWhenAnEleventhPairIsRecorded) {
    TwoObjects();
    Box(1, 300.0f, 100.0f, 300.0f, 5.0f, 0.0f);
    for (int32_t i = 0; i < 11; ++i) Box(0, 20.0f + i * 40.0f, 90.0f, 5.0f, 5.0f, 1.0f);
    EXPECT_EQ(World()->contacts.Capacity(), 10);
    Run(1);
    EXPECT_EQ(World()->contacts.Capacity(), 20);
    EXPECT_EQ(g_Hits.size(), 22u);
}

// The stack alone, fed the touching contacts of a library world: a row of boxes resting on
// a floor, each box one pair.
class PhysicsContactStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        b2BodyDef def;
        b2PolygonShape shape;
        shape.SetAsBox(100.0f, 1.0f);
        world_.CreateBody(&def)->CreateFixture(&shape, 0.0f);
        def.type = b2_dynamicBody;
        shape.SetAsBox(0.5f, 0.5f);
        for (int32_t i = 0; i < kBoxes; ++i) {
            def.position.Set(-90.0f + 2.0f * static_cast<float>(i), -1.5f);
            world_.CreateBody(&def)->CreateFixture(&shape, 1.0f);
        }
        world_.Step(1.0f / 60.0f, 10, 10);
        for (b2Contact* c = world_.GetContactList(); c != nullptr; c = c->GetNext())
            if (c->IsTouching()) touching_.push_back(c);
    }

    static constexpr int32_t kBoxes = 45;
    b2World world_{b2Vec2(0.0f, 10.0f)};
    std::vector<b2Contact*> touching_;
};

TEST_F(PhysicsContactStackTest, RecordsKeepTheirManifoldsAndPairsWhileTheStackDoubles) {
    ASSERT_EQ(touching_.size(), static_cast<size_t>(kBoxes));
    PhysicsContactStack stack;
    stack.ExpectRepeats(PhysicsRepeats::kAny);
    // The first pair reported three times before the stack first grows.
    for (int32_t i = 0; i < 3; ++i) stack.AddContact(touching_[0]);
    std::vector<int32_t> capacities{stack.Capacity()};
    for (b2Contact* c : touching_) {
        stack.AddContact(c);
        if (stack.Capacity() != capacities.back()) capacities.push_back(stack.Capacity());
    }
    EXPECT_EQ(capacities, (std::vector<int32_t>{10, 20, 40, 80}));
    ASSERT_EQ(stack.Count(), kBoxes);
    for (int32_t i = 0; i < kBoxes; ++i) {
        const PhysicsContact& r = stack.At(i);
        b2Contact* c = touching_[static_cast<size_t>(i)];
        EXPECT_EQ(r.fixtureA, c->GetFixtureA()) << i;
        EXPECT_EQ(r.fixtureB, c->GetFixtureB()) << i;
        ASSERT_EQ(r.manifoldCount, i == 0 ? 4 : 1) << i;
        b2WorldManifold expected;
        c->GetWorldManifold(&expected);
        EXPECT_EQ(r.bodyA, c->GetFixtureA()->GetBody()) << i;
        EXPECT_EQ(r.bodyB, c->GetFixtureB()->GetBody()) << i;
        for (int32_t m = 0; m < r.manifoldCount; ++m) {
            EXPECT_EQ(r.Manifold(m).pointCount, c->GetManifold()->pointCount) << i;
            EXPECT_EQ(r.Manifold(m).points[0].x, expected.points[0].x) << i;
            EXPECT_EQ(r.Manifold(m).points[1].y, expected.points[1].y) << i;
            EXPECT_EQ(r.Manifold(m).normal.y, expected.normal.y) << i;
        }
    }
}


// Contacts recorded before repeats were expected are found again after (the pair table is
// filled from the records and grows past its first size here), and emptying the stack
// forgets them, so the next step starts every pair afresh.
TEST_F(PhysicsContactStackTest, EveryPairIsFoundAgainUntilTheStackIsEmptied) {
    PhysicsContactStack stack;
    for (b2Contact* c : touching_) stack.AddContact(c);
    stack.ExpectRepeats(PhysicsRepeats::kAny);
    for (auto c = touching_.rbegin(); c != touching_.rend(); ++c) stack.AddContact(*c);
    ASSERT_EQ(stack.Count(), kBoxes);
    for (int32_t i = 0; i < kBoxes; ++i) {
        EXPECT_EQ(stack.At(i).fixtureA, touching_[static_cast<size_t>(i)]->GetFixtureA()) << i;
        EXPECT_EQ(stack.At(i).manifoldCount, 2) << i;
    }
    const auto refill = [&] {
        stack.ExpectRepeats(PhysicsRepeats::kAny);
        for (b2Contact* c : touching_) stack.AddContact(c);
        EXPECT_EQ(stack.Count(), kBoxes);
        for (int32_t i = 0; i < kBoxes; ++i) EXPECT_EQ(stack.At(i).manifoldCount, 1) << i;
    };
    stack.Clear();
    refill();
    while (stack.Count() > 0) stack.DropTop();  // as the replay empties it
    refill();
}

TEST_F(PhysicsContactTest, RemovingAFixtureInAnEventSkipsItsLaterRecords) {
    TwoObjects();
    Box(1, 300.0f, 100.0f, 300.0f, 5.0f, 0.0f);
    Box(0, 100.0f, 90.0f, 5.0f, 5.0f, 1.0f);
    CInstance* second = Box(0, 200.0f, 90.0f, 5.0f, 5.0f, 1.0f);
    static CInstance* victim;
    victim = second;
    phystest::g_OnHit = [](CInstance*, CInstance*) {
        if (victim->physicsBody != nullptr) victim->physicsBody->RemoveFixture(0);
    };
    Run(1);
    for (const auto& hit : g_Hits) EXPECT_NE(hit.self, second->id);
    EXPECT_EQ(g_Hits.size(), 2u) << "only the first pair ran; the second's fixture went";
}

// Freeing an instance's physics clears its fixtures from the records still waiting, so the
// replay (which reads ahead of the record it runs) neither reads those bodies nor runs them.
TEST_F(PhysicsContactTest, BodiesFreedByTheFirstEventLeaveEveryLaterRecordSkipped) {
    TwoObjects();
    Box(1, 300.0f, 100.0f, 300.0f, 5.0f, 0.0f);
    static std::vector<CInstance*> boxes;
    boxes.clear();
    for (int i = 0; i < 16; ++i) boxes.push_back(Box(0, 20.0f + 30.0f * i, 90.0f, 5.0f, 5.0f, 1.0f));
    phystest::g_OnHit = [](CInstance*, CInstance*) {
        for (CInstance* box : boxes) Instance_FreePhysics(box);
    };
    Run(1);
    ASSERT_EQ(g_Hits.size(), 2u) << "the first pair runs both ways; the other 15 lost their bodies";
    for (const CInstance* box : boxes) EXPECT_EQ(box->physicsBody, nullptr);
}

TEST_F(PhysicsContactTest, AFixtureRemovedByTheFirstEventLeavesTheSecondWithNoPoints) {
    TwoObjects();
    Box(1, 100.0f, 100.0f, 50.0f, 5.0f, 0.0f);
    Box(0, 100.0f, 90.0f, 5.0f, 5.0f, 1.0f);
    phystest::g_OnHit = [](CInstance*, CInstance* other) {
        if (other->physicsBody != nullptr) other->physicsBody->RemoveFixture(0);
    };
    Run(1);
    ASSERT_EQ(g_Hits.size(), 2u) << "both directions run, as the instances still stand";
    EXPECT_EQ(g_Hits[0].points, 2);
    EXPECT_EQ(g_Hits[1].points, 0) << "its fixture is gone: nothing concerns it any more";
}

TEST_F(PhysicsContactTest, PointsAndNormalsCountAcrossManifoldsInTheOrderAdded) {
    CInstance* a = Box(0, 0.0f, 0.0f, 5.0f, 5.0f, 1.0f);
    CInstance* b = Box(0, 50.0f, 0.0f, 5.0f, 5.0f, 1.0f);
    CInstance* c = Box(0, 90.0f, 0.0f, 5.0f, 5.0f, 1.0f);
    PhysicsContact r;
    PhysicsExtraManifolds extra;
    r.fixtureA = a->physicsBody->body->GetFixtureList();
    r.fixtureB = b->physicsBody->body->GetFixtureList();
    r.bodyA = a->physicsBody->body;
    r.bodyB = b->physicsBody->body;
    r.manifoldCount = 2;
    r.extra = &extra;
    r.first.pointCount = 1;
    r.first.points[0] = b2Vec2(1.0f, 2.0f);
    r.first.normal = b2Vec2(0.0f, 1.0f);
    extra.manifolds[0].pointCount = 1;
    extra.manifolds[0].points[0] = b2Vec2(2.0f, 2.0f);
    extra.manifolds[0].normal = b2Vec2(0.0f, -1.0f);
    World()->reportedContact = &r;
    float x = 0, y = 0;
    EXPECT_EQ(World()->GetContactPointCount(a), 2);
    EXPECT_TRUE(World()->GetContactPoint(b, 1, &x, &y));
    EXPECT_FLOAT_EQ(x, 20.0f) << "metres back to pixels";
    EXPECT_TRUE(World()->GetContactNormal(a, 1, &x, &y));
    EXPECT_EQ(y, -1.0f) << "the second manifold's normal, unscaled";
    EXPECT_FALSE(World()->GetContactPoint(a, 2, &x, &y));
    EXPECT_FALSE(World()->GetContactPoint(a, -1, &x, &y));
    EXPECT_EQ(World()->GetContactPointCount(c), 0) << "not this instance's collision";
    World()->reportedContact = nullptr;
}

}  // namespace

}  // namespace physics_contacts_test
