// The SEQN reader: the hand-written golden record read into the object model, the frame
// rule of event keyframes, the field rules of the key readers, event binding, and damaged
// chunks refused with the loader's message.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "chunk_image_support.h"
#include "code/value.h"
#include "datafile/chunk_sequence.h"
#include "script/script.h"
#include "sequence/seqn_golden.h"
#include "sequence/sequence_test_support.h"
#include "timeline/sequence_chunk.h"

namespace seqn_chunk_test {

namespace {

// The golden payload in a data image written by hand: "FORM", "SEQN", the payload and the
// texts after it inside the same chunk.
struct HandImage {
    // The whole file image: a 16-byte header of four words, then the record, then the NUL-ended
    // texts. Offsets stored in the record count from the start of this vector.
    std::vector<uint8_t> bytes;
    // Covers the record and the texts, because the record's text offsets must land inside the
    // chunk.
    uint32_t payloadSize = 0;

    ImageSpan Span() const { return ImageSpan{bytes.data(), bytes.size()}; }
    // The offset is a file offset, not a payload offset, and is not checked: four bytes must exist
    // there. The copy goes through memcpy, so the offset needs no alignment.
    void Patch(uint32_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); }
    uint32_t Word(uint32_t at) const {
        uint32_t w = 0;
        std::memcpy(&w, bytes.data() + at, 4);
        return w;
    }
};

// The four header words "FORM", its size, "SEQN" and its size take 16 bytes, so the first payload
// word sits at file offset 16.
constexpr uint32_t kPayload = 16;

// Builds the payload twice, since text offsets depend on the record's length. The first pass
// answers 0 for each text and serves to measure. That works because an offset takes one word
// whatever its value, so both passes have the same length.
HandImage GoldenImage(int32_t linkId) {
    const uint32_t recordBytes = seqgolden::Payload(
                                     kPayload, [](const std::string&) { return 0u; }, linkId)
                                     .size();
    std::map<std::string, uint32_t> offsets;
    Golden texts;
    for (const std::string& s : seqgolden::Strings()) {
        // The text will start after the header, the record and the texts already laid down.
        // "seq_intro" takes 10 bytes with its NUL, so "done" starts 10 bytes after it.
        offsets[s] = kPayload + recordBytes + texts.size();
        texts.text(s).u8(0);
    }
    while (texts.size() % 4 != 0) texts.u8(0);
    // Looking texts up with at() makes a text that Payload names but Strings() lacks throw,
    // instead of quietly giving offset 0.
    Golden payload = seqgolden::Payload(
        kPayload, [&](const std::string& s) { return offsets.at(s); }, linkId);
    HandImage image;
    image.payloadSize = payload.size() + texts.size();
    Golden file;
    // The FORM size counts what follows it: the 8 bytes of the SEQN tag and size, plus the
    // payload.
    file.text("FORM").u32(8 + image.payloadSize).text("SEQN").u32(image.payloadSize);
    image.bytes = file.bytes;
    image.bytes.insert(image.bytes.end(), payload.bytes.begin(), payload.bytes.end());
    image.bytes.insert(image.bytes.end(), texts.bytes.begin(), texts.bytes.end());
    return image;
}

class SeqnChunkTest : public seqtest::SequenceTest {
protected:
    // The base fixture is set up first and torn down last. Both names must be registered before a
    // test loads the golden image, since the reader already resolves binding names while loading.
    void SetUp() override {
        seqtest::SequenceTest::SetUp();
        Script_Clear();
        Script_Add(0, "qvl_Script_seq_step", 0);
        Script_Add(1, "qvl_Script_seq_moment", 0);
    }
    void TearDown() override {
        Script_Clear();
        seqtest::SequenceTest::TearDown();
    }

    // The hand-written image has its payload at the constant kPayload, while the overload below
    // takes the place from the built image. When either returns false, the refusal message is in
    // error.
    bool Load(const HandImage& image, std::string* error) {
        return Sequence_Load(image.Span(), kPayload, image.payloadSize, error);
    }
    bool Load(const ChunkImage& image, std::string* error) {
        return Sequence_Load(image.Span(), image.payload, image.payloadSize, error);
    }
};

// The tracks of a list walked from the last.
std::vector<CSequenceBaseTrack*> Walk(CSequenceBaseTrack* last) {
    // The tracks are linked through prev, so the result has the last record at index 0. Tests that
    // cast its elements depend on that order.
    std::vector<CSequenceBaseTrack*> out;
    for (CSequenceBaseTrack* t = last; t != nullptr; t = t->prev) out.push_back(t);
    return out;
}

TEST_F(SeqnChunkTest, GoldenRecordLoadsIntoTheObjectModel) {
    // Must be read before loading: the first track of the sequence takes this id, and the golden
    // link tag has to name it. Reading the id does not use it up, as body->id == base shows below.
    const int32_t base = SequenceTrack_NextId();
    const HandImage image = GoldenImage(base);
    std::string error;
    ASSERT_TRUE(Load(image, &error)) << error;
    CSequence* s = Sequence_Get(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(*s->name, "seq_intro");
    EXPECT_EQ(s->id, 0);
    EXPECT_TRUE(s->fromDataFile);
    EXPECT_EQ(s->loopmode, 1);
    EXPECT_FLOAT_EQ(s->playbackSpeed, 60.0f);
    EXPECT_FLOAT_EQ(s->length, 100.0f);
    EXPECT_FLOAT_EQ(s->xorigin, 4.0f);
    EXPECT_FLOAT_EQ(s->yorigin, -2.0f);
    EXPECT_FLOAT_EQ(s->volume, 0.5f);

    // The message at 99.9999 of 100 frames is read as the end, with length 0.
    ASSERT_EQ(s->messageEventKeyframes->GetKeyCount(), 1);
    // The record gives this message a length of 2, which the reader drops to 0.
    const auto* message = s->messageEventKeyframes->TypedKey(0);
    EXPECT_FLOAT_EQ(message->frame, 100.0f);
    EXPECT_FLOAT_EQ(message->length, 0.0f);
    ASSERT_NE(message->channels.Find(0), nullptr);
    EXPECT_EQ(message->channels.Find(0)->events, (std::vector<std::optional<std::string>>{"done"}));

    // Tracks: walked from the last, in reverse record order; ids depth first.
    const auto tracks = Walk(s->lastTrack);
    ASSERT_EQ(tracks.size(), 3u);
    // These casts are unchecked and rest on the record order body, sound, shadow. Reordering the
    // golden tracks means changing the indices here too.
    auto* shadow = static_cast<CSequenceGraphicTrack*>(tracks[0]);
    auto* sound = static_cast<CSequenceAudioTrack*>(tracks[1]);
    auto* body = static_cast<CSequenceGraphicTrack*>(tracks[2]);
    EXPECT_EQ(*shadow->name, "shadow");
    EXPECT_EQ(body->id, base);
    // The child "position" takes base + 1 before the reader goes on to the next top-level track,
    // so sound gets base + 2.
    EXPECT_EQ(sound->id, base + 2);
    EXPECT_EQ(shadow->id, base + 3);
    EXPECT_EQ(sound->type, TRACK_AUDIO);

    auto* position = static_cast<CSequenceRealTrack*>(body->lastChild);
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->id, base + 1);
    EXPECT_EQ(position->type, TRACK_REAL);
    EXPECT_EQ(position->parent, body);
    EXPECT_EQ(position->subType, 1);
    EXPECT_TRUE(position->yielding);
    EXPECT_EQ(position->interpolation, 1);
    // The own curve is in the curve table; the embedded one stands alone.
    ASSERT_EQ(position->ownCurves.size(), 1u);
    CAnimCurve* own = position->ownCurves[0];
    EXPECT_TRUE(AnimCurveManager::Contains(own));
    EXPECT_FALSE(own->fromDataFile);
    ASSERT_EQ(own->channels.size(), 1u);
    EXPECT_EQ(*own->channels[0]->name, "x");
    // The curve runs straight from (0, 0) to (1, 8), so halfway it gives 4.
    EXPECT_FLOAT_EQ(own->channels[0]->Evaluate(0.5f), 4.0f);
    ASSERT_EQ(position->keyframeStore->GetKeyCount(), 1);
    const auto* realKey = position->keyframeStore->TypedKey(0);
    EXPECT_TRUE(realKey->stretch);
    CRealTrackKey* real = realKey->channels.Find(0);
    ASSERT_NE(real, nullptr);
    EXPECT_FLOAT_EQ(real->value, 1.5f);
    EXPECT_EQ(real->embeddedCurveFlag, 1);
    EXPECT_EQ(real->curve, -1);
    ASSERT_NE(real->embeddedCurve, nullptr);
    EXPECT_EQ(real->embeddedCurve->id, -1);
    EXPECT_FALSE(AnimCurveManager::Contains(real->embeddedCurve));
    ASSERT_EQ(real->embeddedCurve->channels.size(), 1u);
    CAnimCurveChannel* bezier = real->embeddedCurve->channels[0];
    EXPECT_FALSE(bezier->name);
    EXPECT_EQ(bezier->type, ANIMCURVE_BEZIER);
    bezier->Resample();
    EXPECT_EQ(bezier->samples.size(), 9u);

    // The linked track's keyframe went to body's store; its own store stayed empty.
    EXPECT_EQ(shadow->keyframeStore->GetKeyCount(), 0);
    // Frame 0 is body's own key with sprite 3; frame 50 is the one written under shadow with
    // sprite 7.
    ASSERT_EQ(body->keyframeStore->GetKeyCount(), 2);
    EXPECT_EQ(body->keyframeStore->TypedKey(0)->channels.Find(0)->spriteIndex, 3);
    const auto* linked = body->keyframeStore->TypedKey(1);
    EXPECT_FLOAT_EQ(linked->frame, 50.0f);
    EXPECT_TRUE(linked->disabled);
    EXPECT_EQ(linked->channels.Find(0)->spriteIndex, 7);
    EXPECT_EQ(Track_GetLinked(shadow), body);

    const CAudioTrackKey* audio = sound->keyframeStore->TypedKey(0)->channels.Find(0);
    EXPECT_EQ(audio->soundIndex, 2);
    EXPECT_EQ(audio->emitterIndex, -1);
    EXPECT_EQ(audio->playbackMode, 1);

    // Both bindings count; only the one with a kind is kept.
    EXPECT_EQ(s->eventBindingCount, 2);
    // Kind 3 maps to 100000, the reference found for qvl_Script_seq_step, which SetUp registered
    // at index 0. The binding of kind -1 adds to the count alone.
    EXPECT_EQ(s->eventBindings, (std::map<int32_t, int32_t>{{3, 100000}}));
    ASSERT_EQ(s->momentKeyframes->GetKeyCount(), 1);
    CMomentEventKey* moment = s->momentKeyframes->TypedKey(0)->channels.First();
    EXPECT_FLOAT_EQ(s->momentKeyframes->Key(0)->frame, 12.0f);
    // After loading, the moment still holds its function as a name; turning it into a method is
    // left to Sequence_BindEvents.
    EXPECT_EQ(moment->eventName, "qvl_Script_seq_moment");
}

// Binding is a second stage after loading: it turns the resolved binding into a method value on
// the sequence, and each moment's name into a method on the key, after which the name is dropped.
// Events without a binding read as -1.
TEST_F(SeqnChunkTest, BindingEventsMakesMethodsAndFreesMomentNames) {
    const HandImage image = GoldenImage(SequenceTrack_NextId());
    std::string error;
    ASSERT_TRUE(Load(image, &error)) << error;
    ASSERT_TRUE(Sequence_BindEvents());
    CSequence* s = Sequence_Get(0);
    const RValue* step = s->FindVarRefByName("event_step");
    ASSERT_EQ(Value_Kind(step), VALUE_OBJECT);
    EXPECT_TRUE(step->obj->IsScriptRef());
    EXPECT_EQ(s->FindVarRefByName("event_create")->real, -1.0);
    CMomentEventKey* moment = s->momentKeyframes->TypedKey(0)->channels.First();
    EXPECT_FALSE(moment->eventName);
    const RValue* event = moment->FindVarRefByName("event");
    ASSERT_EQ(Value_Kind(event), VALUE_OBJECT);
    EXPECT_TRUE(event->obj->IsScriptRef());
    // The methods stay alive with the sequence.
    seqtest::Watch watch(step->obj);
    // Nothing in the test holds a reference to the method, so it survives the collections through
    // the sequence alone.
    seqtest::CollectTwice();
    EXPECT_TRUE(watch.Alive());
}

TEST_F(SeqnChunkTest, MissingFunctionsAreCountedButNotBound) {
    // Emptying the table before the load makes the lookups fail while reading. The load still
    // succeeds and eventBindingCount stays 2, but no binding is kept and both event variables read
    // -1. The moment's name is released even though it matched nothing.
    Script_Clear();
    const HandImage image = GoldenImage(SequenceTrack_NextId());
    std::string error;
    ASSERT_TRUE(Load(image, &error)) << error;
    Sequence_BindEvents();
    CSequence* s = Sequence_Get(0);
    EXPECT_EQ(s->eventBindingCount, 2);
    EXPECT_TRUE(s->eventBindings.empty());
    EXPECT_EQ(s->FindVarRefByName("event_step")->real, -1.0);
    CMomentEventKey* moment = s->momentKeyframes->TypedKey(0)->channels.First();
    EXPECT_EQ(moment->FindVarRefByName("event")->real, -1.0);
    EXPECT_FALSE(moment->eventName);
}

// ---- Fixtures made by the writer --------------------------------------------------------

using datafile::SeqChannel;
using datafile::SeqKeyframe;
using datafile::SeqTrack;
using datafile::SequenceEntry;
using datafile::SeqWord;

// Encodes through the data file writer, so these tests can vary one field without counting offsets
// by hand. They therefore depend on the writer and the reader agreeing, which the golden image
// does not.
ChunkImage WriterImage(const datafile::SequenceChunk& chunk) {
    datafile::ImageBuilder b;
    datafile::Seqn_Encode(b, chunk);
    return ChunkImage_Build(b, "SEQN");
}

// The stretch and disabled fields keep the defaults of SeqKeyframe.
SeqKeyframe Key(float frame, float length, std::vector<SeqChannel> channels) {
    SeqKeyframe k;
    k.frame = frame;
    k.length = length;
    k.channels = std::move(channels);
    return k;
}

// The type is passed without its prefix: "BoolTrack" is written as "KWBoolTrack", the name the
// reader looks up.
SeqTrack Track(const std::string& type, std::vector<SeqKeyframe> keys) {
    SeqTrack t;
    t.typeName = "KW" + type;
    t.keyframes = std::move(keys);
    return t;
}

TEST_F(SeqnChunkTest, EventKeyframesNearTheEndAreMovedToItButTrackKeyframesAreNot) {
    SequenceEntry s;
    s.length = 100.0f;
    // The order matters: 99.9999 must come before 100 to occupy that frame first. 99.9997 lies
    // just outside the tolerance and stays where it is. The single word 0 in each channel is its
    // count of event names.
    for (float frame : {99.9999f, 99.9997f, 100.0f, 3.0f})
        s.messages.push_back(Key(frame, 4.0f, {SeqChannel{0, {SeqWord::Int(0)}, {}}}));
    s.moments.push_back(Key(99.9999f, 4.0f, {SeqChannel{0, {SeqWord::Int(0)}, {}}}));
    s.tracks.push_back(Track("BoolTrack", {Key(99.9999f, 4.0f, {SeqChannel{0, {SeqWord::Int(1)}, {}}})}));
    std::string error;
    ASSERT_TRUE(Load(WriterImage({{s}}), &error)) << error;
    CSequence* seq = Sequence_Get(0);
    // 99.9999 became 100, which then met the keyframe at 100: that one was refused.
    const IKeyframeStore* messages = seq->messageEventKeyframes;
    ASSERT_EQ(messages->GetKeyCount(), 3);
    EXPECT_FLOAT_EQ(messages->Key(0)->frame, 3.0f);
    EXPECT_EQ(messages->Key(1)->frame, 99.9997f);
    EXPECT_EQ(messages->Key(2)->frame, 100.0f);
    // The written length of 4 is dropped from the message at frame 3 as well, so clearing the
    // length does not depend on the move to the end.
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(messages->Key(i)->length, 0.0f);
    EXPECT_EQ(seq->momentKeyframes->Key(0)->frame, 100.0f);
    const IKeyframeStore* track = seq->lastTrack->KeyframeStore();
    EXPECT_EQ(track->Key(0)->frame, 99.9999f);
    EXPECT_EQ(track->Key(0)->length, 4.0f);
}

TEST_F(SeqnChunkTest, KeyReadersTakeTheirWordsAsTheTablesSay) {
    SequenceEntry s;
    // 0x100 reads as false and 0x101 as true, so a word that is merely non-zero is not enough for
    // a bool key.
    s.tracks.push_back(Track("BoolTrack", {Key(0, 1, {SeqChannel{0, {SeqWord::Int(0x100)}, {}}}),
                                           Key(1, 1, {SeqChannel{0, {SeqWord::Int(0x101)}, {}}})}));
    auto text = [](int32_t wrap) {
        // The channel number is 2, so the lookups below use Find(2). The words are text, wrap,
        // alignment and font. Alignment 0x201 splits into horizontal 1 from the low byte and
        // vertical 2 from the next.
        return SeqChannel{
            2, {SeqWord::Text("hi"), SeqWord::Int(wrap), SeqWord::Int(0x201), SeqWord::Int(5)}, {}};
    };
    s.tracks.push_back(Track("TextTrack", {Key(0, 1, {text(2)}), Key(1, 1, {text(1)})}));
    SeqTrack moment = Track("StringTrack", {Key(0, 1, {SeqChannel{0, {SeqWord::Text(std::nullopt)}, {}}})});
    s.tracks.push_back(moment);
    // A moment channel with a count of 0 names no function, so its eventName must stay unset.
    s.moments.push_back(Key(0, 0, {SeqChannel{4, {SeqWord::Int(0)}, {}}}));
    std::string error;
    ASSERT_TRUE(Load(WriterImage({{s}}), &error)) << error;
    const auto tracks = Walk(Sequence_Get(0)->lastTrack);
    auto* strings = static_cast<CSequenceStringTrack*>(tracks[0]);
    auto* texts = static_cast<CSequenceTextTrack*>(tracks[1]);
    auto* bools = static_cast<CSequenceBoolTrack*>(tracks[2]);
    EXPECT_FALSE(bools->keyframeStore->TypedKey(0)->channels.Find(0)->value);
    EXPECT_TRUE(bools->keyframeStore->TypedKey(1)->channels.Find(0)->value);
    const CTextTrackKey* wrap2 = texts->keyframeStore->TypedKey(0)->channels.Find(2);
    EXPECT_FALSE(wrap2->wrap);
    EXPECT_EQ(wrap2->text, "hi");
    EXPECT_EQ(wrap2->AlignmentH(), 1);
    EXPECT_EQ(wrap2->AlignmentV(), 2);
    EXPECT_EQ(wrap2->fontIndex, 5);
    EXPECT_TRUE(texts->keyframeStore->TypedKey(1)->channels.Find(2)->wrap);
    EXPECT_FALSE(strings->keyframeStore->TypedKey(0)->channels.Find(0)->value);
    EXPECT_FALSE(Sequence_Get(0)->momentKeyframes->TypedKey(0)->channels.Find(4)->eventName);
}

TEST_F(SeqnChunkTest, OddTagsAndCurveEntriesAreSkipped) {
    SequenceEntry s;
    SeqTrack group;
    group.typeName = "KWGroupTrack";
    // Three tags are written and two are kept. Both the enabled and the visible state still
    // change, so the entry with 7 is the one passed over, and it does not stop the reading of
    // those after it.
    group.tags = {{7, 0}, {2, 0}, {1, 0}};
    s.tracks.push_back(group);
    std::string error;
    datafile::ImageBuilder b;
    datafile::Seqn_Encode(b, {{s}});
    ChunkImage image = ChunkImage_Build(b, "SEQN");
    ASSERT_TRUE(Load(image, &error)) << error;
    CSequenceBaseTrack* track = Sequence_Get(0)->lastTrack;
    EXPECT_FALSE(track->IsEnabled());
    EXPECT_FALSE(track->IsVisible());
    EXPECT_EQ(track->tags->size(), 2u);
}

TEST_F(SeqnChunkTest, EntriesFillSlotsInOrderAndAnEmptyEntryStillTakesOne) {
    SequenceEntry a, c;
    a.name = "twin";
    c.name = "twin";
    std::string error;
    ASSERT_TRUE(Load(WriterImage({{a, std::nullopt, c}}), &error)) << error;
    // Two entries share a name, and the lookup returns the lower slot.
    EXPECT_EQ(Sequence_FindByName("twin"), 0);
    EXPECT_EQ(Sequence_GetName(1), nullptr);
    CSequence* empty = Sequence_Get(1);
    // The missing middle entry still yields a real object with its slot as id and default values,
    // such as a speed of 30, so the entry after it keeps index 2.
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->fromDataFile);
    EXPECT_EQ(empty->id, 1);
    EXPECT_FLOAT_EQ(empty->playbackSpeed, 30.0f);
    EXPECT_EQ(Sequence_Get(2)->id, 2);
}

TEST_F(SeqnChunkTest, LinkToATrackOfAnotherKeyClassKeepsTheKeyframesOnTheTrack) {
    const int32_t base = SequenceTrack_NextId();
    SequenceEntry s;
    s.tracks.push_back(Track("AudioTrack", {}));
    SeqTrack graphic = Track("GraphicTrack", {Key(0, 1, {SeqChannel{0, {SeqWord::Int(9)}, {}}})});
    // The link names the audio track, which is read first and gets id base. Its store holds audio
    // keys, so a graphic key cannot be moved there and stays with its own track.
    graphic.tags = {{0, base}};
    s.tracks.push_back(graphic);
    std::string error;
    ASSERT_TRUE(Load(WriterImage({{s}}), &error)) << error;
    auto* g = static_cast<CSequenceGraphicTrack*>(Sequence_Get(0)->lastTrack);
    EXPECT_EQ(g->keyframeStore->GetKeyCount(), 1);
    EXPECT_EQ(g->prev->KeyframeStore()->GetKeyCount(), 0);
}

// ---- Damage ---------------------------------------------------------------------------

TEST_F(SeqnChunkTest, DamagedWordsAreRefusedWithTheLoadersMessage) {
    // File offsets in the golden image: the record starts at 28.
    struct Case {
        const char* what;
        std::vector<std::pair<uint32_t, uint32_t>> patches;
    } cases[] = {
        {"sequence count past the chunk", {{20, 0x40000000}}},
        {"entry outside the image", {{24, 0xFFFFFF00}}},
        {"negative message count", {{60, 0xFFFFFFFF}}},
        {"huge message count", {{60, 0x7FFFFFFF}}},
        {"huge channel count", {{80, 5000}}},
        {"huge message text count", {{88, 0x3FFFFFFF}}},
        {"message text outside", {{92, 0xFFFFFFF0}}},
        {"track count past the image", {{96, 1000000}}},
        {"unknown track type", {{100, 0}}},
        {"child count past the image", {{128, 0x10000000}}},
        {"negative tag count", {{152, 0x80000000}}},
        {"curve channel count", {{172, 0x7FFFFFFF}}},
        {"catmull-rom iterations beyond the sample limit", {{180, 1}, {184, 0x7FFFFFFF}}},
        {"point count past the image", {{188, 0x10000000}}},
        {"keyframe count above the limit", {{244, 40000}}},
        {"negative keyframe count", {{244, 0xFFFFFFF0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh image, so patches do not add up.
        HandImage image = GoldenImage(SequenceTrack_NextId());
        for (const auto& [at, value] : c.patches) image.Patch(at, value);
        std::string error;
        EXPECT_FALSE(Load(image, &error));
        // With rfind and position 0 the comparison is made at the start alone, so this tests for a
        // prefix.
        EXPECT_EQ(error.rfind("damaged data file: SEQN: ", 0), 0u) << error;
        // A refused load must leave no slots behind, even when the damage lies deep inside an
        // entry that was partly read.
        EXPECT_EQ(Sequence_TableCapacity(), 0);
    }
}

TEST_F(SeqnChunkTest, GoldenOffsetsUsedByTheDamageCasesHoldWhatTheyShould) {
    // Guards the offsets typed into the damage cases. If a word is added to the golden record, the
    // later patches would hit other fields and might still be refused, for the wrong reason; this
    // test fails instead.
    const HandImage image = GoldenImage(0);
    EXPECT_EQ(image.Word(60), 1u);   // message keyframes
    EXPECT_EQ(image.Word(96), 3u);   // tracks
    EXPECT_EQ(image.Word(128), 1u);  // body's children
    EXPECT_EQ(image.Word(172), 1u);  // own curve's channels
    EXPECT_EQ(image.Word(188), 2u);  // its points
    EXPECT_EQ(image.Word(240), 1u);  // interpolation
    EXPECT_EQ(image.Word(244), 1u);  // position's keyframes
}

TEST_F(SeqnChunkTest, EveryTruncationIsRefusedWithoutReadingOutside) {
    const HandImage whole = GoldenImage(SequenceTrack_NextId());
    // The cuts go word by word, starting after the first payload word. The texts take 138 bytes
    // and are padded to 140, so even the last cut, 4 bytes short, removes the final letter and NUL
    // of the last text.
    for (uint32_t size = kPayload + 4; size < whole.bytes.size(); size += 4) {
        HandImage cut = whole;
        cut.bytes.resize(size);
        // The size passed in is reduced with the bytes, so the chunk still fits its image and the
        // refusal has to come from reading the contents.
        cut.payloadSize = std::min<uint32_t>(cut.payloadSize, size > kPayload ? size - kPayload : 0);
        std::string error;
        EXPECT_FALSE(Load(cut, &error)) << size;
        EXPECT_EQ(error.rfind("damaged data file: SEQN", 0), 0u) << size << ": " << error;
    }
}

TEST_F(SeqnChunkTest, TracksNestedTooDeeplyAreRefused) {
    SeqTrack track;
    track.typeName = "KWGroupTrack";
    // Wraps the innermost group in kMaxTrackDepth parents, which makes kMaxTrackDepth + 1 levels,
    // one more than is accepted.
    for (int i = 0; i < kMaxTrackDepth; ++i) {
        SeqTrack parent;
        parent.typeName = "KWGroupTrack";
        parent.children.push_back(std::move(track));
        track = std::move(parent);
    }
    SequenceEntry s;
    s.tracks.push_back(track);
    std::string error;
    EXPECT_FALSE(Load(WriterImage({{s}}), &error));
    EXPECT_NE(error.find("nest deeper than 64 levels"), std::string::npos) << error;
    // One level less loads.
    SeqTrack inner = std::move(s.tracks[0].children[0]);
    // The child goes through a local, because it lives in the vector owned by the track being
    // overwritten; assigning it directly could destroy the source during the assignment.
    s.tracks[0] = std::move(inner);
    EXPECT_TRUE(Load(WriterImage({{s}}), &error)) << error;
}

TEST_F(SeqnChunkTest, EmptyPayloadHoldsNoSequences) {
    const HandImage image = GoldenImage(0);
    std::string error;
    EXPECT_TRUE(Sequence_Load(image.Span(), kPayload, 0, &error));
    EXPECT_EQ(Sequence_TableCapacity(), 0);
    // The payload starts 16 bytes into the image, so a size equal to the whole image ends 16 bytes
    // past it and must be refused.
    EXPECT_FALSE(Sequence_Load(image.Span(), kPayload, image.bytes.size(), &error));
}

}  // namespace

}  // namespace seqn_chunk_test
