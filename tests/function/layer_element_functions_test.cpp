// The background, sprite and tile element built-ins: creation defaults, each family's
// setters and getters, the defaults of missing or wrong-kind elements, index wrapping,
// lookups by name, deleters that take any kind, and the failure texts.
#include <cmath>
#include <limits>

#include "layer_function_support.h"
#include "sprite/sprite.h"
#include "timeline/sequence.h"

namespace layer_element_functions_test {

namespace {

using layerfn::Args;
using layerfn::Outcome;

// Drives the element built-ins by name through the built-in table, with a current room that
// already holds one layer. The tests create elements on that layer through the create built-ins,
// keep the returned ids as reals and pass them to setters, getters, lookups and deleters. Results
// come back through Num, CallN or Call. Where a getter's answer is not enough, the test fetches
// the element itself with Layer_GetElementFromID and looks at its fields. The tests that need
// sprites or sequences first reset those tables and fill slot 0 themselves.
class LayerElementFunctionsTest : public layerfn::LayerFunctionTest {
protected:
    // The base SetUp must come first: it makes room_ and registers the built-ins, and the layer is
    // created in that room. The layer's name matters too, since the lookup test searches for a
    // background named after its layer.
    void SetUp() override {
        LayerFunctionTest::SetUp();
        layer_ = Layer_Create(room_, 0, "Backgrounds_1");
    }
    // The id as a double, because CallN and Num take their arguments as a list of reals.
    double L() const { return layer_->id; }
    CLayer* layer_ = nullptr;
};

TEST_F(LayerElementFunctionsTest, SettersAndGettersRoundTripPerFamily) {
    const double bg = Num("layer_background_create", {L(), 3});
    const double sp = Num("layer_sprite_create", {L(), 10, 20, 4});
    // After the layer come x 1, y 2, sprite 5 and the region 6, 7, 8, 9, as the getters below
    // confirm.
    const double tl = Num("layer_tile_create", {L(), 1, 2, 5, 6, 7, 8, 9});
    // Creation values.
    const struct {
        const char* getter;
        double element;
        double value;
    } created[] = {
        {"layer_background_get_sprite", bg, 3},
        {"layer_background_get_visible", bg, 1},
        {"layer_background_get_blend", bg, 4294967295.0},
        {"layer_background_get_speed", bg, 1},
        {"layer_background_get_htiled", bg, 0},
        {"layer_background_get_xscale", bg, 1},
        {"layer_sprite_get_sprite", sp, 4},
        {"layer_sprite_get_x", sp, 10},
        {"layer_sprite_get_y", sp, 20},
        {"layer_sprite_get_blend", sp, 4294967295.0},
        {"layer_sprite_get_speed", sp, 1},
        {"layer_sprite_get_alpha", sp, 1},
        {"layer_tile_get_sprite", tl, 5},
        {"layer_tile_get_x", tl, 1},
        {"layer_tile_get_visible", tl, 1},
        {"layer_tile_get_blend", tl, 4294967295.0},
    };
    // A fresh blend reads 4294967295, which is 0xFFFFFFFF taken as an unsigned 32-bit number and
    // not as -1.
    for (const auto& c : created) EXPECT_EQ(Num(c.getter, {c.element}), c.value) << c.getter;
    // The region comes back as an array, for which Outcome::number holds just the length, so the
    // elements are compared instead.
    EXPECT_EQ(CallN("layer_tile_get_region", {tl}).array, (std::vector<double>{6, 7, 8, 9}));
    // Every setter against its getter.
    const struct {
        const char* setter;
        const char* getter;
        double element;
        double value;
        // Kept apart from value because some setters convert what they get: a blend of -1 reads
        // back as 4294967295, and a tile visibility of 0.5 reads back as 1.
        double readBack;
    } pairs[] = {
        {"layer_background_visible", "layer_background_get_visible", bg, 0, 0},
        {"layer_background_sprite", "layer_background_get_sprite", bg, 9, 9},
        {"layer_background_change", "layer_background_get_sprite", bg, 11, 11},
        {"layer_background_htiled", "layer_background_get_htiled", bg, 1, 1},
        {"layer_background_vtiled", "layer_background_get_vtiled", bg, 1, 1},
        {"layer_background_stretch", "layer_background_get_stretch", bg, 1, 1},
        {"layer_background_xscale", "layer_background_get_xscale", bg, 2.5, 2.5},
        {"layer_background_yscale", "layer_background_get_yscale", bg, -1, -1},
        {"layer_background_blend", "layer_background_get_blend", bg, -1, 4294967295.0},
        {"layer_background_alpha", "layer_background_get_alpha", bg, 0.25, 0.25},
        {"layer_background_speed", "layer_background_get_speed", bg, 3, 3},
        {"layer_sprite_change", "layer_sprite_get_sprite", sp, 2, 2},
        {"layer_sprite_speed", "layer_sprite_get_speed", sp, 0.5, 0.5},
        {"layer_sprite_xscale", "layer_sprite_get_xscale", sp, 2, 2},
        {"layer_sprite_yscale", "layer_sprite_get_yscale", sp, 3, 3},
        {"layer_sprite_angle", "layer_sprite_get_angle", sp, 90, 90},
        {"layer_sprite_blend", "layer_sprite_get_blend", sp, 255, 255},
        {"layer_sprite_alpha", "layer_sprite_get_alpha", sp, 0.5, 0.5},
        {"layer_sprite_x", "layer_sprite_get_x", sp, -4, -4},
        {"layer_sprite_y", "layer_sprite_get_y", sp, 8, 8},
        {"layer_sprite_index", "layer_sprite_get_index", sp, 7.5, 7.5},  // plain sprites do not wrap
        {"layer_tile_visible", "layer_tile_get_visible", tl, 0, 0},
        {"layer_tile_visible", "layer_tile_get_visible", tl, 0.5, 1},
        {"layer_tile_change", "layer_tile_get_sprite", tl, 12, 12},
        {"layer_tile_xscale", "layer_tile_get_xscale", tl, 2, 2},
        {"layer_tile_yscale", "layer_tile_get_yscale", tl, 4, 4},
        {"layer_tile_blend", "layer_tile_get_blend", tl, 65280, 65280},
        {"layer_tile_alpha", "layer_tile_get_alpha", tl, 0.75, 0.75},
        {"layer_tile_x", "layer_tile_get_x", tl, 30, 30},
        {"layer_tile_y", "layer_tile_get_y", tl, 40, 40},
    };
    // The rows run in order on the same three elements, so changes pile up. The row that sets tile
    // visibility to 0.5 depends on the row before it having stored 0; otherwise the 1 read back
    // could be the creation value.
    for (const auto& p : pairs) {
        CallN(p.setter, {p.element, p.value});
        EXPECT_EQ(Num(p.getter, {p.element}), p.readBack) << p.setter << " " << p.value;
    }
    // A NaN switches a tile on.
    CallN("layer_tile_visible", {tl, 0});
    // The tile was switched off just before, so the 1 read next can come from this call alone.
    CallN("layer_tile_visible", {tl, std::numeric_limits<double>::quiet_NaN()});
    EXPECT_EQ(Num("layer_tile_get_visible", {tl}), 1);
    CallN("layer_tile_region", {tl, 1, 2, 3, 4});
    EXPECT_EQ(CallN("layer_tile_get_region", {tl}).array, (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(Num("layer_sprite_index", {sp, 1}), 0);  // this setter's default is 0
}

TEST_F(LayerElementFunctionsTest, MissingAndWrongKindElementsGiveEachGettersDefault) {
    // This element really exists, so the getters must check its kind and not merely that the id
    // was found.
    const double tm = Num("layer_tilemap_create", {L(), 0, 0, 0, 1, 1});  // of another kind
    // Runs the whole table twice: 999 stands for an id without an element, tm for an element of
    // the wrong kind. Both must give the same answers.
    for (double id : {999.0, tm}) {
        const struct {
            const char* getter;
            // The fallback belongs to the getter, not to the family or the property: a missing
            // background counts as visible (1) but a missing tile does not (0), and scales fall
            // back to 1 while alpha falls back to 0.
            double fallback;
        } cases[] = {
            {"layer_background_get_visible", 1}, {"layer_background_get_xscale", 1},
            {"layer_background_get_alpha", 0},   {"layer_background_get_index", -1},
            {"layer_background_get_blend", 0},   {"layer_sprite_get_xscale", 1},
            {"layer_sprite_get_index", -1},      {"layer_sprite_get_angle", 0},
            {"layer_tile_get_visible", 0},       {"layer_tile_get_yscale", 1},
            {"layer_tile_get_sprite", -1},       {"layer_tile_get_region", -1},
        };
        for (const auto& c : cases) {
            const Outcome out = CallN(c.getter, {id});
            EXPECT_EQ(out.number, c.fallback) << c.getter << " " << id;
            // Joining the two texts checks in one step that the getter neither printed nor raised
            // anything.
            EXPECT_EQ(out.printed + out.error, "") << c.getter;
        }
        CallN("layer_sprite_x", {id, 55});  // changes nothing of the tilemap
    }
    // The tilemap was created with zeros, so a 55 here would mean that the sprite setter wrote to
    // an element of another kind.
    EXPECT_EQ(Layer_GetElementFromID(room_, int32_t(tm))->x, 0);
    // With a wrong count every getter gives -1.
    EXPECT_EQ(CallN("layer_background_get_visible", {}).number, -1);
}

TEST_F(LayerElementFunctionsTest, BackgroundIndexWrapsIntoItsSpritesFrames) {
    Sprite_ResetTable();
    ASSERT_TRUE(Sprite_SetTableLength(1));
    auto* sprite = new CSprite();
    // The frame count is what the index wraps by: 7 becomes 7 - 5 = 2, -1 becomes -1 + 5 = 4, and
    // 4.5 stays because it is below 5. The fraction is kept.
    sprite->frameCount = 5;
    Sprite_Put(0, sprite, "spr_five");
    const double bg = Num("layer_background_create", {L(), 0});
    const struct { double in, stored; } cases[] = {{7, 2}, {-1, 4}, {4.5, 4.5}};
    for (const auto& c : cases) {
        CallN("layer_background_index", {bg, c.in});
        EXPECT_EQ(Num("layer_background_get_index", {bg}), c.stored) << c.in;
    }
    // The table has one slot, so sprite 42 offers no frame count to wrap by. The same 7 that was
    // stored as 2 above now stays 7.
    CallN("layer_background_sprite", {bg, 42});  // no such sprite: stored as given
    CallN("layer_background_index", {bg, 7});
    EXPECT_EQ(Num("layer_background_get_index", {bg}), 7);
}

TEST_F(LayerElementFunctionsTest, ASequenceSpritesIndexWrapsIntoItsFrameKeysAndPlacesTheHead) {
    Sprite_ResetTable();
    Sequence_ResetTable();
    ASSERT_TRUE(Sprite_SetTableLength(1));
    // Three frame keys at 0, 4 and 6, lasting 4, 2 and 2 frames.
    auto* frames = static_cast<CSequenceSpriteFramesTrack*>(SequenceTrack_Create(TRACK_SPRITE_FRAMES));
    // The first pair is spelled out so that the element type of the list can be deduced from it;
    // the other braces then convert to that type.
    for (const auto& [frame, length] : {std::pair{0.0f, 4.0f}, {4.0f, 2.0f}, {6.0f, 2.0f}}) {
        KeyChannelMap<CSpriteFramesTrackKey> channels;
        channels.Insert(0, new CSpriteFramesTrackKey());
        // The map is moved into the store, so every keyframe needs a map and a key of its own,
        // made inside the loop.
        frames->keyframeStore->AddKeyframe(frame, length, false, false, std::move(channels));
    }
    auto* shown = new CSequence();
    // The end of the last key: it starts at 6 and lasts 2 frames.
    shown->length = 8;
    shown->AppendTrack(frames);
    Sequence_AddToTable(shown);
    auto* sprite = new CSprite();
    sprite->frameCount = 3;
    // With a sequence attached, setting the index also moves the element's playback head, which
    // the plain sprite in the first test did not check.
    sprite->sequence = shown;
    Sprite_Put(0, sprite, "spr_sequence");
    const double sp = Num("layer_sprite_create", {L(), 0, 0, 0});
    CLayerElement* e = Layer_GetElementFromID(room_, int32_t(sp));
    const struct {
        double in, stored;
        // The whole part of the stored index picks the key and the fraction goes that far into its
        // length. 1.5 is key 1, from 4 for 2 frames: 4 + 0.5 * 2 = 5. 0.25 gives 0.25 * 4 = 1. 4
        // wraps by three frames to 1, so the head is at 4. -0.5 wraps to 2.5: 6 + 0.5 * 2 = 7.
        float head;
    } cases[] = {{1.5, 1.5, 5}, {0.25, 0.25, 1}, {4, 1, 4}, {-0.5, 2.5, 7}};
    for (const auto& c : cases) {
        CallN("layer_sprite_index", {sp, c.in});
        EXPECT_EQ(Num("layer_sprite_get_index", {sp}), c.stored) << c.in;
        EXPECT_FLOAT_EQ(e->sequenceHeadPosition, c.head) << c.in;
    }
    // The sprite stays in its table after this test, so it is detached first and does not keep
    // pointing at a sequence that the reset table no longer holds.
    sprite->sequence = nullptr;
    Sequence_ResetTable();
}

TEST_F(LayerElementFunctionsTest, LookupsExistenceAndDeleters) {
    const double bg = Num("layer_background_create", {L(), 0});
    const double sp = Num("layer_sprite_create", {L(), 0, 0, 0});
    const double tl = Num("layer_tile_create", {L(), 0, 0, 0, 0, 0, 1, 1});
    EXPECT_EQ(Num("layer_background_exists", {L(), bg}), 1);
    // The sprite is on this layer, yet the answer is 0: the two-argument form checks the kind as
    // well as the id.
    EXPECT_EQ(Num("layer_background_exists", {L(), sp}), 0);
    EXPECT_EQ(Num("layer_sprite_exists", {L(), sp}), 1);
    EXPECT_EQ(Num("layer_tile_exists", {bg}), 1);  // any kind with one argument
    EXPECT_EQ(Num("layer_tile_exists", {L(), bg}), 0);
    EXPECT_EQ(Num("layer_tile_exists", {L(), tl}), 1);
    EXPECT_EQ(CallN("layer_tile_exists", {1, 2, 3}).error,
              "layer_tile_exists() - takes one or two parameters");
    // The background named after its layer (case ignored); a sprite of that name hides it.
    CLayerElement* b = Layer_GetElementFromID(room_, int32_t(bg));
    b->nameStorage = "backgrounds_1";
    // name points into nameStorage, so it must be taken again after each assignment, which may
    // move the text.
    b->name = b->nameStorage.c_str();
    EXPECT_EQ(Num("layer_background_get_id", {L()}), bg);
    CLayerElement* s = Layer_GetElementFromID(room_, int32_t(sp));
    s->nameStorage = "BACKGROUNDS_1";
    s->name = s->nameStorage.c_str();
    // The search stops at the first element with the name and checks the kind afterwards, so it
    // gives -1 and does not go on to the background.
    EXPECT_EQ(Num("layer_background_get_id", {L()}), -1);  // the sprite comes first
    Args named;
    named.Real(L()).Text("backgrounds_1");
    EXPECT_EQ(Call("layer_sprite_get_id", named).number, sp);
    // A deleter takes any kind.
    const double tm = Num("layer_tilemap_create", {L(), 0, 0, 0, 1, 1});
    CallN("layer_sprite_destroy", {tm});
    EXPECT_EQ(Layer_GetElementFromID(room_, int32_t(tm)), nullptr);
    CallN("layer_tile_destroy", {bg});
    EXPECT_EQ(Layer_GetElementFromID(room_, int32_t(bg)), nullptr);
}

TEST_F(LayerElementFunctionsTest, CreatorsAndCountTextsReportAsSpecified) {
    const struct {
        const char* name;
        std::vector<double> args;
        // The texts are compared exactly, including line ends: for a missing layer the background
        // creator raises an error without a newline, the sprite creator raises one with a newline,
        // and the tile creator prints to the console and raises nothing.
        const char* printed;
        const char* error;
    } cases[] = {
        {"layer_background_create",
         {99, 0},
         "",
         "layer_background_create() - could not find specified layer in current room"},
        {"layer_sprite_create",
         {99, 0, 0, 0},
         "",
         "layer_sprite_create() - could not find specified layer in current room\n"},
        {"layer_tile_create",
         {99, 0, 0, 0, 0, 0, 1, 1},
         "layer_tile_create() - could not find specified layer in current room\n",
         ""},
        {"layer_tile_alpha", {1}, "", "\"layer_tile_alpha\"() - wrong number of arguments"},
        {"layer_tile_get_x", {}, "", "\"layer_tile_get_x\"() - wrong number of arguments"},
        {"layer_tile_region", {1}, "", "layer_tile_region() - wrong number of arguments"},
        {"layer_tile_get_region", {}, "", "layer_tile_get_region() - wrong number of arguments"},
        {"layer_sprite_x", {1}, "", "layer_sprite_x() - wrong number of arguments"},
    };
    for (const auto& c : cases) {
        // Built by hand because CallN takes a braced list of reals, and these arguments sit in a
        // vector.
        Args args;
        for (double a : c.args) args.Real(a);
        const Outcome out = Call(c.name, args);
        EXPECT_EQ(out.number, -1) << c.name;
        EXPECT_EQ(out.printed, c.printed) << c.name;
        EXPECT_EQ(out.error, c.error) << c.name;
    }
    // The creators that were given layer 99 must not have put their element on the one layer that
    // exists.
    EXPECT_EQ(layer_->elements.count, 0);
}

}  // namespace

}  // namespace layer_element_functions_test
