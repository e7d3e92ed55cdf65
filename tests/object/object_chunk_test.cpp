// The OBJT reader: fields, the sprite word's marker, the physics block by format version,
// event tables, inheritance and collision expansion after loading, and damaged entries.
#include <cstring>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "../chunk_image_support.h"
#include "datafile/chunk_object.h"
#include "instance_test_support.h"
#include "object/object_chunk.h"
#include "object/object_event.h"

namespace object_chunk_test {

namespace {

using datafile::ObjectEntry;
using datafile::ObjectEvent;
using datafile::ObjtChunk;
using insttest::InstanceTest;

// The event type is also the position in an object's table of lists. In the image that table
// starts with a count word, so the offset word for type 3 lies 4 + 4 * 3 = 16 bytes into it.
constexpr int32_t kStep = 3;

// A built image and the place of its OBJT payload (Entry(i): the offset of object i).
struct Built : ChunkImage {
    explicit Built(ChunkImage image) : ChunkImage(std::move(image)) {}
    // The version given here is the one the reader goes by. It has to agree with the formatVersion
    // the chunk was encoded with whenever the physics block's layout matters.
    bool Load(int32_t version, std::string* error) {
        return Object_LoadChunk(Span(), payload, payloadSize, version, error);
    }
};

Built Build(const ObjtChunk& chunk) {
    datafile::ImageBuilder builder;
    datafile::Objt_Encode(builder, chunk);
    return Built(ChunkImage_Build(builder, "OBJT"));
}

// Only the name and parent are set; everything else keeps the defaults of ObjectEntry. A parent is
// the position of its entry in the chunk's list, with -1 for none.
ObjectEntry Named(const char* name, int32_t parent = -1) {
    ObjectEntry o;
    o.name = name;
    o.parentIndex = parent;
    return o;
}

// Adds a handler of (type, subtype) running code index code.
void On(ObjectEntry& o, int32_t type, int32_t subtype, int32_t code) {
    // The outer vector is indexed by type, so a first handler of type 3 grows it to four lists,
    // the first three empty. The type must not be negative, as it is cast to an unsigned size.
    if (o.events.size() <= static_cast<size_t>(type)) o.events.resize(static_cast<size_t>(type) + 1);
    o.events[static_cast<size_t>(type)].push_back(ObjectEvent{subtype, code});
}

// The code index the handler of (type, subtype) of object runs; -2 without handler.
int32_t CodeOf(int32_t object, int32_t type, int32_t subtype) {
    // The object must exist, since its record is used unchecked. The result separates no handler
    // (-2) from a handler without code (-1). GetEvent also finds inherited and expanded handlers,
    // unlike GetOwnEvent.
    const CEvent* e = Object_FindRecord(object)->GetEvent(type, subtype);
    if (e == nullptr) return -2;
    return e->code != nullptr ? e->code->index : -1;
}

TEST_F(InstanceTest, TheReaderTakesEveryFieldAndAddsTheInternalObject) {
    ObjtChunk chunk;
    ObjectEntry a = Named("obj_wall");
    a.spriteIndex = 7;
    a.visible = false;
    a.solid = true;
    a.persistent = true;
    a.depth = -40;
    a.maskIndex = 2;
    ObjectEntry b = Named("obj_managed", 0);
    b.managed = true;
    // Parents are given by position, and the empty entry keeps its place. So obj_managed has index
    // 2, not 1, and its parent 0 is the wall.
    chunk.objects = {a, std::nullopt, b};
    Built built = Build(chunk);
    std::string error;
    ASSERT_TRUE(built.Load(15, &error)) << error;

    const CObjectKW* wall = Object_FindRecord(0);
    ASSERT_NE(wall, nullptr);
    EXPECT_STREQ(wall->GetName(), "obj_wall");
    EXPECT_EQ(wall->spriteIndex, 7);
    // Bits 0x40 and 0x10 are set in both records of this test; 0x1 and 0x4 belong to the wall
    // alone, 0x2 and 0x80 to the managed object alone. 0x40 is the mark left by collision
    // expansion after loading.
    EXPECT_EQ(wall->flags, 0x40u | 0x10u | 0x1u | 0x4u) << "invisible, solid, persistent, expanded";
    EXPECT_EQ(wall->depth, -40);
    EXPECT_EQ(wall->maskIndex, 2);
    EXPECT_EQ(wall->parentIndex, -1);
    EXPECT_FALSE(Object_Exists(1)) << "an entry offset of 0 leaves the index empty";
    const CObjectKW* managed = Object_FindRecord(2);
    ASSERT_NE(managed, nullptr);
    EXPECT_EQ(managed->flags, 0x40u | 0x12u | 0x80u);
    EXPECT_EQ(managed->parent, wall);
    EXPECT_EQ(wall->children.Find(2), managed);
    EXPECT_TRUE(Object_AnyManaged());

    EXPECT_EQ(Object_GetInternalIndex(), 3) << "the internal object takes the entry count";
    EXPECT_STREQ(Object_GetName(3), "__QBInternalObject__3");
    // The count is one past the highest index, not the number of records: indices 0, 2 and 3 are
    // filled and 1 is empty, yet the result is 4. Object_Add therefore hands out 4 next and does
    // not reuse the hole at 1.
    EXPECT_EQ(Object_GetCount(), 4);
    EXPECT_EQ(Object_Add(), 4);
    EXPECT_STREQ(Object_GetName(4), "__QBInternalObject__4");
    EXPECT_EQ(Object_FindByName("obj_wall"), 0);
    EXPECT_EQ(Object_FindByName("OBJ_WALL"), -1) << "names are case-sensitive";
    EXPECT_EQ(Object_FindByName("__QBInternalObject__4"), 4);
}

TEST_F(InstanceTest, TheSpriteWordsTopBitIsAMarkerOnlyWhenBits28To30AreClear) {
    // 0x80000005 has bits 28 to 30 clear, so its top bit is split off and 5 remains. In 0x90000005
    // bit 28 is set, so the word is kept whole as a negative index. All bits set is the usual -1
    // for no sprite and must not be taken for a marker.
    struct Case {
        uint32_t word;
        int32_t index;
        uint32_t marker;
    } cases[] = {
        {0x80000005u, 5, 0x80000000u},
        {0xFFFFFFFFu, -1, 0},
        {0x90000005u, static_cast<int32_t>(0x90000005u), 0},
        {12, 12, 0},
    };
    for (const Case& c : cases) {
        ObjtChunk chunk;
        ObjectEntry o = Named("obj");
        o.spriteIndex = static_cast<int32_t>(c.word);
        chunk.objects = {o};
        Built built = Build(chunk);
        std::string error;
        ASSERT_TRUE(built.Load(15, &error)) << error;
        EXPECT_EQ(Object_FindRecord(0)->spriteIndex, c.index) << std::hex << c.word;
        // The table is not reset between cases, so the 0 expected right after the first case also
        // shows that a load replaces the marker of the load before it.
        EXPECT_EQ(Object_GetSpriteMarker(), c.marker) << std::hex << c.word;
    }
}

TEST_F(InstanceTest, ThePhysicsBlockFollowsTheFormatVersion) {
    ObjectEntry o = Named("obj_body");
    o.physicsEnabled = true;
    o.sensor = true;
    o.shape = 2;
    o.density = 1.5f;
    o.collisionGroup = -3;
    o.friction = 0.75f;
    o.awake = false;
    o.kinematic = true;
    o.physicsPoints = {{1.0f, 2.0f}, {3.0f, -4.0f}};
    On(o, kStep, 0, 11);  // the event table must be found after the block
    // The versions stand on both sides of two steps. Version 5 has no physics block, 6 and 8 have
    // one without friction, awake and kinematic, and from 9 those three are read as well. Where a
    // field is absent the record must keep its default: 0.2, true and false.
    struct Case {
        int32_t version;
        bool physics;
        float friction;
        bool awake;
        bool kinematic;
    } cases[] = {
        {5, false, 0.2f, true, false}, {6, true, 0.2f, true, false},   {8, true, 0.2f, true, false},
        {9, true, 0.75f, false, true}, {17, true, 0.75f, false, true},
    };
    for (const Case& c : cases) {
        ObjtChunk chunk;
        // The encoder gets the same version as the reader below, so the image has the layout that
        // version calls for.
        chunk.formatVersion = static_cast<uint8_t>(c.version);
        chunk.objects = {o};
        Built built = Build(chunk);
        std::string error;
        ASSERT_TRUE(built.Load(c.version, &error)) << c.version << ": " << error;
        const CObjectKW* r = Object_FindRecord(0);
        EXPECT_EQ(r->physicsEnabled, c.physics) << c.version;
        EXPECT_EQ(r->sensor, c.physics) << c.version;
        EXPECT_EQ(r->friction, c.friction) << c.version;
        EXPECT_EQ(r->awake, c.awake) << c.version;
        EXPECT_EQ(r->kinematic, c.kinematic) << c.version;
        EXPECT_EQ(r->physicsPointCount, c.physics ? 2 : 0) << c.version;
        if (c.physics) {
            EXPECT_EQ(r->shape, 2);
            EXPECT_EQ(r->density, 1.5f);
            EXPECT_EQ(r->collisionGroup, -3);
            ASSERT_EQ(r->physicsPoints.size(), 2u);
            EXPECT_EQ(r->physicsPoints[1].x, 3.0f);
            EXPECT_EQ(r->physicsPoints[1].y, -4.0f);
        }
        // The event table follows the physics block, whose length depends on the version and the
        // point count. A reader that skipped a wrong number of words would look for the table in
        // the wrong place and miss code 11.
        EXPECT_EQ(CodeOf(0, kStep, 0), 11) << c.version;
    }
}

TEST_F(InstanceTest, ChildrenInheritTheNearestAncestorsHandlersAndKeepTheirOwn) {
    ObjtChunk chunk;
    ObjectEntry grand = Named("grand");
    On(grand, kStep, 0, 1);
    On(grand, 0, 0, 2);  // Create
    ObjectEntry parent = Named("parent", 0);
    On(parent, kStep, 0, 3);
    ObjectEntry child = Named("child", 1);
    ObjectEntry own = Named("own", 1);
    On(own, kStep, 0, 4);
    chunk.objects = {grand, parent, child, own};
    Built built = Build(chunk);
    std::string error;
    ASSERT_TRUE(built.Load(15, &error)) << error;

    // The child has no handlers, so both come from above: Step from parent (3, not 1) and Create
    // from grand, since parent has none of its own.
    EXPECT_EQ(CodeOf(2, kStep, 0), 3) << "the parent is nearer than the grandparent";
    EXPECT_EQ(CodeOf(2, 0, 0), 2) << "what the parent lacks comes from the grandparent";
    EXPECT_EQ(CodeOf(3, kStep, 0), 4) << "the own handler wins";
    EXPECT_EQ(Object_FindRecord(2)->GetOwnEvent(kStep, 0), nullptr);
    EXPECT_NE(Object_FindRecord(3)->GetOwnEvent(kStep, 0), nullptr);
    // The pointers are equal, so a change made through the child's entry changes the ancestor's
    // handler too. Code that frees or edits events has to tell own entries from inherited ones.
    EXPECT_EQ(Object_FindRecord(2)->GetEvent(kStep, 0), Object_FindRecord(1)->GetEvent(kStep, 0))
        << "an inherited entry is the ancestor's handler itself";
    EXPECT_TRUE(Object_IsAncestor(Object_FindRecord(2), 0));
    EXPECT_FALSE(Object_IsAncestor(Object_FindRecord(2), 2)) << "the record itself does not count";

    CObjectKW* c = Object_FindRecord(2);
    // This child had inherited entries only, so nothing is left after the call, neither the one
    // from parent nor the one from grand.
    c->RemoveInheritedEvents();
    EXPECT_FALSE(c->HasEvent(kStep, 0));
    EXPECT_FALSE(c->HasEvent(0, 0));
}

TEST_F(InstanceTest, CollisionHandlersReachTheDescendantsOfTheOtherObject) {
    // The enumerators are both object indices and collision subtypes, so their order must match
    // the order of chunk.objects below.
    enum { A, P, C, G, D, B };
    ObjtChunk chunk;
    ObjectEntry a = Named("a");
    On(a, EVENT_TYPE_COLLISION, P, 20);
    On(a, EVENT_TYPE_COLLISION, D, 21);
    ObjectEntry p = Named("p");
    ObjectEntry c = Named("c", P);
    ObjectEntry g = Named("g", C);
    ObjectEntry d = Named("d", P);
    ObjectEntry b = Named("b", A);  // a child of a takes a's expanded handlers too
    chunk.objects = {a, p, c, g, d, b};
    Built built = Build(chunk);
    std::string error;
    ASSERT_TRUE(built.Load(15, &error)) << error;

    // The handler of a for p, code 20, spreads down p's tree: to c and d as children and to g
    // through c. For d it meets the handler a already has, 21, which stays.
    EXPECT_EQ(CodeOf(A, EVENT_TYPE_COLLISION, C), 20);
    EXPECT_EQ(CodeOf(A, EVENT_TYPE_COLLISION, G), 20) << "grandchildren too";
    EXPECT_EQ(CodeOf(A, EVENT_TYPE_COLLISION, D), 21) << "an own handler is kept";
    EXPECT_EQ(CodeOf(B, EVENT_TYPE_COLLISION, G), 20);
    EXPECT_EQ(CodeOf(P, EVENT_TYPE_COLLISION, A), -2) << "nothing flows the other way";
    // The mark is set on every record, including those that have no collision handler to expand.
    for (int32_t i : {A, P, C, G, D, B}) EXPECT_NE(Object_FindRecord(i)->flags & 0x40u, 0u) << i;
}

TEST_F(InstanceTest, AnOwnCollisionHandlerWithAChildStopsTheDescentBelowIt) {
    enum { A, P, C, G };
    ObjtChunk chunk;
    ObjectEntry a = Named("a");
    On(a, EVENT_TYPE_COLLISION, P, 30);
    On(a, EVENT_TYPE_COLLISION, C, 31);
    // The parents form one chain, p over c over g, and a has handlers for p (30) and c (31). The
    // descent from p stops at c, so g is reached only from c and gets 31. Had it gone on, g could
    // have ended with 30, depending on which handler was expanded first.
    chunk.objects = {a, Named("p"), Named("c", P), Named("g", C)};
    Built built = Build(chunk);
    std::string error;
    ASSERT_TRUE(built.Load(15, &error)) << error;
    EXPECT_EQ(CodeOf(A, EVENT_TYPE_COLLISION, C), 31);
    EXPECT_EQ(CodeOf(A, EVENT_TYPE_COLLISION, G), 31) << "g is c's, not p's";
}

TEST_F(InstanceTest, DamagedEntriesAreRefusedAndLeaveNoObjects) {
    // A good chunk: object 0 (a parent with a Step handler and two physics points), object 1.
    ObjtChunk chunk;
    ObjectEntry first = Named("first");
    first.physicsPoints = {{1.0f, 1.0f}, {2.0f, 2.0f}};
    On(first, kStep, 0, 5);
    chunk.objects = {first, Named("second", 0)};
    const Built good = Build(chunk);
    const uint32_t entry = good.Entry(0);
    // An entry's fixed part is 21 words at this version, and a point takes two. With two points
    // the event table starts 4 * 25 = 100 bytes into the entry.
    const uint32_t table = entry + 4 * (21 + 4);  // after two points
    // The table holds the type count and then one list offset for each type. A list holds its
    // event count and then the event offsets, which is why the first event is read at list + 4.
    const uint32_t list = good.Word(table + 4 + 4 * kStep);
    const uint32_t event = good.Word(list + 4);
    const auto size = static_cast<uint32_t>(good.bytes.size());

    // Each case patches one word of a fresh copy and names a piece of text the error must contain,
    // so a refusal for some other reason does not pass. For the parent loop, object 1 already has
    // parent 0, so giving object 0 the parent 1 closes the circle.
    struct Case {
        const char* what;
        std::function<void(Built&)> damage;
        const char* message;
    } cases[] = {
        {"count", [&](Built& b) { b.Patch(b.payload, 1000); }, "object count"},
        {"entry offset", [&](Built& b) { b.Patch(b.payload + 4, size + 8); }, "object 0"},
        {"name", [&](Built& b) { b.Patch(entry, size - 2 + 0x1000); }, "name"},
        {"point count", [&](Built& b) { b.Patch(entry + 4 * 17, 0x10000000u); }, "physics point"},
        {"negative point count", [&](Built& b) { b.Patch(entry + 4 * 17, 0xFFFFFFFFu); },
         "physics point count"},
        {"type count", [&](Built& b) { b.Patch(table, 0x7FFFFFFFu); }, "event type count"},
        {"list offset", [&](Built& b) { b.Patch(table + 4 + 4 * kStep, size + 100); }, "event count"},
        {"event entry 0", [&](Built& b) { b.Patch(list + 4, 0); }, "event entry offset"},
        {"action offset", [&](Built& b) { b.Patch(event + 8, size); }, "code index"},
        {"parent loop", [&](Built& b) { b.Patch(entry + 4 * 7, 1); }, "parent chain"},
        {"own parent", [&](Built& b) { b.Patch(entry + 4 * 7, 0); }, "parent chain"},
    };
    for (const Case& c : cases) {
        // Damage is done to a copy, so cases do not add up and the offsets worked out above stay
        // valid for each.
        Built damaged = good;
        c.damage(damaged);
        std::string error;
        EXPECT_FALSE(damaged.Load(15, &error)) << c.what;
        // rfind with position 0 can match only at the start, so this checks the prefix of the
        // message.
        EXPECT_EQ(error.rfind("damaged data file: OBJT", 0), 0u) << c.what << ": " << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        // A refused load must not leave a half-filled table: there are no records, and the count
        // is 0, without even the internal object that a successful load adds.
        EXPECT_EQ(Object_GetRecordCount(), 0) << c.what;
        EXPECT_EQ(Object_GetCount(), 0) << c.what;
    }
    // The undamaged image loads after all the refusals. This shows that the patches caused them
    // and that a refused load does not spoil the next one.
    Built intact = good;
    std::string error;
    EXPECT_TRUE(intact.Load(15, &error)) << error;
}

TEST_F(InstanceTest, AnEmptyPayloadHoldsNoObjectsButTheInternalOne) {
    Built built = Build(ObjtChunk{});
    std::string error;
    // The reader is called directly because Built::Load passes the payload's real size, and this
    // case needs a size of 0.
    EXPECT_TRUE(
        Object_LoadChunk(ImageSpan{built.bytes.data(), built.bytes.size()}, built.payload, 0, 15, &error));
    EXPECT_EQ(Object_GetInternalIndex(), 0);
    EXPECT_EQ(Object_GetCount(), 1);
}

// Random words written over a good chunk: every result is a load or a clear refusal, and
// the sanitizers see no bad read (a fault here would be a crash, not a failed check).
TEST_F(InstanceTest, ScrambledChunksLoadOrAreRefusedCleanly) {
    ObjtChunk chunk;
    chunk.formatVersion = 9;
    ObjectEntry a = Named("a");
    a.physicsPoints = {{1.0f, 2.0f}};
    On(a, kStep, 0, 1);
    On(a, EVENT_TYPE_COLLISION, 1, 2);
    chunk.objects = {a, Named("b", 0), std::nullopt, Named("c", 1)};
    const Built good = Build(chunk);
    // The seed is fixed, so a failing round comes up again at the same place on the next run.
    std::mt19937 random(11);
    const uint32_t words = static_cast<uint32_t>(good.bytes.size() / 4);
    // These values are chosen to get past simple checks: small numbers pass as counts or indices,
    // the large ones try the signed limits, and the two payload offsets are valid places that hold
    // the wrong thing.
    const uint32_t pick[] = {
        0, 1, 2, 3, 4, 0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu, good.payload, good.payload + 4};
    int loaded = 0;
    for (int round = 0; round < 3000; ++round) {
        Built b = good;
        for (int n = 1 + static_cast<int>(random() % 3); n > 0; --n) {
            // The position is a word index from the start of the payload to the end of the image,
            // so the bytes before the payload stay intact while whatever lies after it can be hit
            // too.
            const uint32_t at = good.payload / 4 + random() % (words - good.payload / 4);
            const uint32_t value = random() % 2 == 0 ? pick[random() % std::size(pick)]
                                                     : static_cast<uint32_t>(random() % good.bytes.size());
            b.Patch(at * 4, value);
        }
        std::string error;
        if (b.Load(9, &error)) {
            ++loaded;
            continue;
        }
        ASSERT_EQ(error.rfind("damaged data file: OBJT", 0), 0u) << error;
        ASSERT_EQ(Object_GetRecordCount(), 0);
    }
    // If every round were refused, the loop would say nothing about scrambled chunks that do load,
    // so at least one has to.
    EXPECT_GT(loaded, 0);
}

TEST_F(InstanceTest, AnEventWithoutActionsHasNoCode) {
    ObjtChunk chunk;
    ObjectEntry o = Named("o");
    On(o, kStep, 2, 9);
    chunk.objects = {o};
    Built built = Build(chunk);
    const uint32_t table = built.Entry(0) + 4 * 21;
    // The inner read gives the list offset for Step, and the word after the list's count gives the
    // first event's offset. The object has no physics points, so its table starts right after the
    // 21 fixed words.
    const uint32_t event = built.Word(built.Word(table + 4 + 4 * kStep) + 4);
    built.Patch(event + 4, 0);  // action count 0
    built.Patch(event + 8, 0);  // and no action record
    std::string error;
    ASSERT_TRUE(built.Load(15, &error)) << error;
    // The result must be -1, not -2: the handler is still there but has no code to run.
    EXPECT_EQ(CodeOf(0, kStep, 2), -1);
}

// A compiled game of one event body that notes what it saw.
bool g_SawRelative = true;
QBObjectBase* g_SawSelf = nullptr;
// g_SawRelative starts true and g_SawSelf null, the opposite of what the test expects, so its
// checks cannot pass unless this body really ran.
RValue* NotingBody(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    g_SawRelative = Event_GetArgumentRelative();
    g_SawSelf = self;
    return result;
}
CompiledFunctionEntry g_OneBody[] = {{"qvl_Object_o_Step_0", NotingBody, nullptr}};
// codeCount must match the length of the table, since it sets which code indices are valid: with
// 1, only index 0. The table is a global, so the pointer stored here stays good after the call.
void OneBodyInit(CompiledCodeInfo* info) {
    info->codeCount = 1;
    info->functions = g_OneBody;
}

TEST_F(InstanceTest, HandlersBindTheirCodeIndexAndRunWithArgumentRelativeCleared) {
    // The game has to be set and loaded before the chunk, because loading binds each handler's
    // code index to its entry. Tests without a game load indices such as 20 freely; with one, an
    // index outside its table refuses the file.
    CompiledCode_SetGame(OneBodyInit);
    ASSERT_NE(CompiledCode_Load(), nullptr);
    ObjtChunk chunk;
    ObjectEntry o = Named("o");
    On(o, kStep, 0, 0);
    chunk.objects = {o};
    Built built = Build(chunk);
    std::string error;
    ASSERT_TRUE(built.Load(15, &error)) << error;
    CEvent* step = Object_FindRecord(0)->GetEvent(kStep, 0);
    ASSERT_NE(step, nullptr);
    ASSERT_NE(step->code, nullptr);
    EXPECT_STREQ(step->code->name, "qvl_Object_o_Step_0");

    auto* self = new CInstance(0, 0, 100001, -1, false);
    // Set to true beforehand so that both effects of Execute can be seen: the body reads false,
    // and the caller's true is back afterwards.
    Event_SetArgumentRelative(true);
    EXPECT_TRUE(step->Execute(self, self));
    EXPECT_FALSE(g_SawRelative);
    EXPECT_EQ(g_SawSelf, self);
    EXPECT_TRUE(Event_GetArgumentRelative()) << "restored after the run";
    Event_SetArgumentRelative(false);

    // A code index the compiled game does not have refuses the file.
    ObjtChunk bad;
    ObjectEntry b = Named("b");
    On(b, kStep, 0, 1);
    bad.objects = {b};
    Built wrong = Build(bad);
    EXPECT_FALSE(wrong.Load(15, &error));
    EXPECT_NE(error.find("object 0: code index 1 names no code (the game has 1)"), std::string::npos)
        << error;

    // The handlers point at code entries, so the object table is reset before the code is shut
    // down. The game is then taken away, since other tests use code indices that this game of one
    // entry would refuse.
    Object_InitTable();
    Code_Shutdown();
    CompiledCode_SetGame(nullptr);
}

}  // namespace

}  // namespace object_chunk_test
