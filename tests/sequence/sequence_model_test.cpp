// The sequence object model: defaults, sibling lists and their walk order, track ids and the
// track map, tags and links, key classes' defaults and the sequence table's lookups.
#include <gtest/gtest.h>

#include <vector>

#include "code/value.h"
#include "sequence/sequence_test_support.h"
#include "timeline/sequence.h"
#include "timeline/sequence_track.h"

namespace sequence_model_test {

namespace {

class SequenceModelTest : public seqtest::SequenceTest {};

TEST_F(SequenceModelTest, NewSequenceHasItsDefaultsAndEventMembers) {
    auto* s = new CSequence();
    EXPECT_EQ(s->objectKind, OBJECT_KIND_SEQUENCE);
    EXPECT_FLOAT_EQ(s->playbackSpeed, 30.0f);
    EXPECT_FLOAT_EQ(s->volume, 1.0f);
    EXPECT_EQ(s->loopmode, 0);
    EXPECT_EQ(s->firstTrack, nullptr);
    EXPECT_EQ(s->lastTrack, nullptr);
    EXPECT_EQ(s->messageEventKeyframes->GetKeyCount(), 0);
    EXPECT_EQ(s->momentKeyframes->GetKeyCount(), 0);
    // Message events and moments use separate stores. The cast to the shared interface lets the
    // two pointers be compared although their store types differ.
    EXPECT_NE(s->messageEventKeyframes, static_cast<IKeyframeStore*>(s->momentKeyframes));
    // The event members are ordinary variables that a script can look up by name. Until a method
    // is assigned they hold the number -1, so code that calls them has to check the kind of the
    // value first.
    for (const char* member :
         {"event_create", "event_destroy", "event_clean_up", "event_step", "event_step_begin",
          "event_step_end", "event_async_system", "event_broadcast_message"}) {
        SCOPED_TRACE(member);
        const RValue* v = s->FindVarRefByName(member);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(Value_Kind(v), VALUE_NUMBER);
        EXPECT_EQ(v->real, -1.0);
    }
}

// Appending adds at the end, so following prev from lastTrack visits a, b, c in the order c, b, a.
// The outer ends of the list are null in both directions, which is what ends such a walk.
TEST_F(SequenceModelTest, TracksAreWalkedFromTheLastAppended) {
    auto* s = new CSequence();
    CSequenceBaseTrack* a = SequenceTrack_Create(TRACK_GROUP);
    CSequenceBaseTrack* b = SequenceTrack_Create(TRACK_GRAPHIC);
    CSequenceBaseTrack* c = SequenceTrack_Create(TRACK_AUDIO);
    for (CSequenceBaseTrack* t : {a, b, c}) s->AppendTrack(t);
    std::vector<CSequenceBaseTrack*> walk;
    for (CSequenceBaseTrack* t = s->lastTrack; t != nullptr; t = t->prev) walk.push_back(t);
    EXPECT_EQ(walk, (std::vector<CSequenceBaseTrack*>{c, b, a}));
    EXPECT_EQ(s->firstTrack, a);
    EXPECT_EQ(a->prev, nullptr);
    EXPECT_EQ(c->next, nullptr);
    EXPECT_EQ(a->next, b);
    // Children form the same kind of list under their parent. With a single child, firstChild and
    // lastChild are the same track.
    CSequenceBaseTrack* child = SequenceTrack_Create(TRACK_REAL);
    a->AppendChild(child);
    EXPECT_EQ(child->parent, a);
    EXPECT_EQ(a->firstChild, child);
    EXPECT_EQ(a->lastChild, child);
}

TEST_F(SequenceModelTest, TrackIdsAreConsecutiveAcrossSequencesAndFoundInTheTrackMap) {
    // Read before any track is created and used as the base for the checks, so the test does not
    // depend on how many ids were handed out earlier.
    const int32_t first = SequenceTrack_NextId();
    auto* one = new CSequence();
    auto* two = new CSequence();
    CSequenceBaseTrack* a = SequenceTrack_Create(TRACK_BOOL);
    one->AppendTrack(a);
    CSequenceBaseTrack* b = SequenceTrack_Create(TRACK_STRING);
    two->AppendTrack(b);
    EXPECT_EQ(a->id, first);
    // The id counter is shared: b belongs to another sequence and still gets the next number, so
    // an id names one track across both sequences.
    EXPECT_EQ(b->id, first + 1);
    EXPECT_EQ(SequenceTrack_Find(b->id), b);
    EXPECT_EQ(SequenceTrack_Find(-5), nullptr);
}

TEST_F(SequenceModelTest, TrackTypesMakeTheirClassesAndStores) {
    // Track types that keep keyframes. Types 15 and 16 are absent because their stores sit on the
    // sequence, not on a track.
    const int32_t keyed[] = {1, 2, 3, 4, 5, 6, 7, 13, 14, 17, 18};
    const int32_t unkeyed[] = {8, 9, 10, 11};
    for (int32_t type : keyed) {
        CSequenceBaseTrack* t = SequenceTrack_Create(type);
        ASSERT_NE(t, nullptr) << type;
        EXPECT_EQ(t->type, type);
        EXPECT_EQ(t->objectKind, OBJECT_KIND_SEQUENCE_TRACK);
        EXPECT_NE(t->KeyframeStore(), nullptr) << type;
    }
    for (int32_t type : unkeyed) EXPECT_EQ(SequenceTrack_Create(type)->KeyframeStore(), nullptr) << type;
    // Numbers without a track class give null, so a caller with an unchecked type number has to
    // test the result before using it.
    for (int32_t type : {0, 12, 15, 16, 19, -1}) EXPECT_EQ(SequenceTrack_Create(type), nullptr) << type;
}

// A track without tags is enabled and visible. The two tags act independently: a disabled track
// still counts as visible, and an invisible one still counts as enabled.
TEST_F(SequenceModelTest, TagsDecideEnabledAndVisible) {
    CSequenceBaseTrack* plain = SequenceTrack_Create(TRACK_GROUP);
    EXPECT_FALSE(plain->tags);
    EXPECT_TRUE(plain->IsEnabled());
    EXPECT_TRUE(plain->IsVisible());
    CSequenceBaseTrack* disabled = SequenceTrack_Create(TRACK_GROUP);
    disabled->AddTag(std::make_unique<TrackTag>(TAG_DISABLE));
    EXPECT_FALSE(disabled->IsEnabled());
    EXPECT_TRUE(disabled->IsVisible());
    CSequenceBaseTrack* hidden = SequenceTrack_Create(TRACK_GROUP);
    hidden->AddTag(std::make_unique<TrackTag>(TAG_INVISIBLE));
    EXPECT_TRUE(hidden->IsEnabled());
    EXPECT_FALSE(hidden->IsVisible());
}

TEST_F(SequenceModelTest, LinksFollowTheirChainAndStopAtMissingTargetsAndLoops) {
    CSequenceBaseTrack* a = SequenceTrack_Create(TRACK_GRAPHIC);
    CSequenceBaseTrack* b = SequenceTrack_Create(TRACK_GRAPHIC);
    CSequenceBaseTrack* c = SequenceTrack_Create(TRACK_GRAPHIC);
    // The chain runs c -> b -> a. Track_GetLinked follows it to the end and gives a; a track
    // without a link gives itself.
    c->AddTag(std::make_unique<TagLink>(b->id));
    b->AddTag(std::make_unique<TagLink>(a->id));
    EXPECT_EQ(Track_GetLinked(c), a);
    EXPECT_EQ(Track_GetLinked(a), a);
    CSequenceBaseTrack* lost = SequenceTrack_Create(TRACK_GRAPHIC);
    // No track has this id. The result is the track holding the link, not null, so callers get a
    // usable track even when the target is gone.
    lost->AddTag(std::make_unique<TagLink>(-77));
    EXPECT_EQ(Track_GetLinked(lost), lost);
    a->AddTag(std::make_unique<TagLink>(c->id));   // a -> c -> b -> a ...
    // With the loop closed there is no last track. The test asks that the call returns, and that
    // it returns one of the three, but leaves open which one.
    CSequenceBaseTrack* end = Track_GetLinked(c);  // ends, on some track of the loop
    EXPECT_TRUE(end == a || end == b || end == c);
}

TEST_F(SequenceModelTest, KeyClassDefaults) {
    auto* colour = new CColorTrackKey();
    EXPECT_EQ(colour->colour, -1);
    EXPECT_EQ(colour->curve, -1);
    EXPECT_EQ(colour->channel, -1);
    EXPECT_EQ(colour->objectKind, OBJECT_KIND_TRACK_KEY);
    auto* text = new CTextTrackKey();
    // The low byte is the horizontal setting, 1, and the byte above it is the vertical one, 2.
    text->alignment = 0x201;
    EXPECT_EQ(text->AlignmentH(), 1);
    EXPECT_EQ(text->AlignmentV(), 2);
    EXPECT_EQ(text->fontIndex, -1);
    EXPECT_EQ(CSpriteFramesTrackKey().imageIndex, 0);
    EXPECT_STREQ(CAudioTrackKey().className, "SequenceAudioKeyframeData");
    auto* moment = new CMomentEventKey();
    // Like the event members of a sequence, the event of a moment starts as -1 and not as a
    // function.
    EXPECT_EQ(moment->FindVarRefByName("event")->real, -1.0);
}

TEST_F(SequenceModelTest, TableFillsLowestSlotsAndLooksUpByName) {
    auto* a = new CSequence();
    auto* b = new CSequence();
    auto* c = new CSequence();
    // Two sequences share a name on purpose, to show which one a lookup by name prefers.
    b->name = "walk";
    c->name = "walk";
    // The table has to be empty when the test starts, since the slots are expected to be 0, 1 and
    // 2.
    EXPECT_EQ(Sequence_AddToTable(a), 0);
    EXPECT_EQ(Sequence_AddToTable(b), 1);
    EXPECT_EQ(Sequence_AddToTable(c), 2);
    // Slots 1 and 2 both match, and the lower one is returned.
    EXPECT_EQ(Sequence_FindByName("walk"), 1);
    EXPECT_EQ(Sequence_FindByName("run"), -1);
    // Slot 0 is in use but its sequence was never named. An empty slot also gives null, as slot 1
    // does below, so Sequence_Exists is the way to tell the two apart.
    EXPECT_EQ(Sequence_GetName(0), nullptr);
    // Removal empties slot 1 without moving later entries: c keeps index 2, and the name lookup
    // now skips the gap and finds it there.
    Sequence_RemoveFromTable(b);
    EXPECT_FALSE(Sequence_Exists(1));
    EXPECT_EQ(Sequence_GetName(1), nullptr);
    EXPECT_EQ(Sequence_FindByName("walk"), 2);
    EXPECT_TRUE(Sequence_Exists(2));
    // The capacity is one past the last valid index, so asking about it must give false and not
    // read beyond the table.
    EXPECT_FALSE(Sequence_Exists(Sequence_TableCapacity()));
    Sequence_ResetTable();
    EXPECT_EQ(Sequence_FindByName("walk"), -1);
}

}  // namespace

}  // namespace sequence_model_test
