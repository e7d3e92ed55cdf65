// The skeleton built-ins on an instance showing the fixture's skeleton sprite: the edge
// cases of animation selection and positions, attachments, bounds, event frames, the
// lookups that fail with a message, and the argument checks.
#include "../script_error_support.h"
#include "code/array.h"
#include "code/console.h"
#include "code/value.h"
#include "code/object.h"
#include "function/function_graphics_handlers.h"
#include "function/function_skeleton.h"
#include "function/function_value_array.h"
#include "object/instance.h"
#include "skeleton/skeleton_load.h"
#include "skeleton_test_support.h"
#include "sprite/sprite.h"

namespace skeleton_builtins_test {

namespace {

// Runs the script-level skeleton handlers against one instance and checks their return values,
// console text and script errors. Sprite 0 is the hero skeleton and sprite 1 a vector sprite
// without one, so a test picks the valid or the wrong kind by index. Call packs C++ arguments into
// script values, passes self as both objects and leaves the answer in result, which Elements and
// Real read. State reaches the instance's skeleton directly, to prepare a pose or check what a
// handler changed. A new Call destroys the previous answer.
class SkeletonBuiltins : public SkeletonTest {
protected:
    void SetUp() override {
        SkeletonTest::SetUp();
        Skeleton_Init();
        Sprite_ResetTable();
        ASSERT_TRUE(Sprite_SetTableLength(2));
        auto* skel = new CSprite();
        skel->kind = SPRITE_KIND_SKELETON;
        skel->frameCount = SPRITE_SKELETON_FRAME_COUNT;
        skel->skeleton.reset(new CSkeletonSprite());
        ASSERT_TRUE(
            skel->skeleton->LoadFromTexts(SkFixture_Text("hero.json"), SkFixture_Text("hero.atlas"), ""));
        Sprite_Put(0, skel, "spr_hero");
        auto* vector = new CSprite();
        vector->kind = SPRITE_KIND_VECTOR;
        vector->frameCount = 1;
        Sprite_Put(1, vector, "spr_shape");
        self = new CInstance(50, 60, 100001, -1, false);
        self->spriteIndex = 0;
    }
    void TearDown() override {
        Instance_Destroy(self);
        Sprite_ResetTable();
        SkeletonTest::TearDown();
    }
    // Calls handler on self with the arguments; the result is kept in result.
    template <typename... A>
    const RValue& Call(void (*handler)(RValue*, QBObjectBase*, QBObjectBase*, int, RValue*), A... a) {
        // The extra element keeps the array legal for a call without arguments, since C++ has no
        // arrays of length zero; the handler is told the real count.
        RValue args[sizeof...(A) + 1] = {};
        int i = 0;
        (Set(&args[i++], a), ...);
        // The same result value is reused by every call, so its old content is released before the
        // handler writes over it.
        Value_Destroy(&result.value);
        handler(&result.value, self, self, static_cast<int>(sizeof...(A)), args);
        for (int k = 0; k < i; ++k) Value_Destroy(&args[k]);
        return result.value;
    }
    static void Set(RValue* v, const char* s) { Value_MakeString(v, s); }
    static void Set(RValue* v, double d) { Value_InitReal(v, d); }
    // A literal 0 arrives here as an int parameter of Call, so it picks this overload and cannot
    // be mistaken for a null string.
    static void Set(RValue* v, int d) { Value_InitReal(v, d); }
    double Real() const { return result.value.real; }
    std::vector<RValue> Elements() const {
        std::vector<RValue> out;
        for (int32_t i = 0; i < Array_GetLength(result.value.arr); ++i)
            out.push_back(*Array_GetElementPtr(result.value.arr, i));
        return out;
    }
    CSkeletonInstance& State() { return *self->GetSkeletonInstance(); }

    CInstance* self = nullptr;
    LocalValue result;
};

TEST_F(SkeletonBuiltins, AnUnknownAnimationStillAnswersTrueAndRestartsTheFrame) {
    // Starts away from frame 0, so that the zeros below can only come from the restart. The failed
    // lookup leaves walk playing but still answers 1, prints nothing and rewinds both imageIndex
    // and the track.
    State().Pose(12, 0, 0, 1, 1, 0, nullptr, nullptr);
    self->imageIndex = 12;
    Console_BeginCapture();
    EXPECT_EQ(Call(F_SkeletonAnimationSet, "missing").real, 1);
    EXPECT_EQ(Console_EndCapture(), "");
    EXPECT_EQ(self->imageIndex, 0);
    EXPECT_EQ(State().GetAnimationFrame(0), 0);
    Call(F_SkeletonAnimationGet);
    EXPECT_STREQ(result.value.str->text, "walk");
    // Call passes self to the handler, so clearing it leaves the handler without an instance. The
    // pointer is put back at the end because TearDown destroys the instance through self.
    CInstance* plain = self;
    self = nullptr;  // no instance: no state
    EXPECT_EQ(Call(F_SkeletonAnimationSet, "idle").real, 0);
    EXPECT_EQ(Call(F_SkeletonAnimationSetExt, "idle", 0).real, -1);
    EXPECT_EQ(Call(F_SkeletonAnimationGetFrame, 0).real, -1);
    self = plain;
}

TEST_F(SkeletonBuiltins, PositionsMapOntoWholeFramesOfTheLoop) {
    // The loop has 30 frames. The expected frames follow from wrapping the position into 0..1,
    // multiplying by 30 and dropping the fraction: 0.999 gives 29.97 and so 29, -0.25 wraps to
    // 0.75, which is 22.5 and so 22, and 2.1 wraps to 0.1, which is 3.
    const struct {
        double position;
        float frame;
    } cases[] = {{1.0, 0}, {0.999, 29}, {-0.25, 22}, {0.5, 15}, {2.1, 3}};
    for (const auto& c : cases) {
        Call(F_SkeletonAnimationSetPosition, 0, c.position);
        EXPECT_NEAR(State().GetAnimationFrame(0), c.frame, 1e-3) << c.position;
    }
    // Set on the state, past the handler that would cut it to a whole frame. Reading the position
    // cuts 14.9 to 14 before dividing by 30.
    State().SetAnimationFrame(0, 14.9f);
    EXPECT_NEAR(Call(F_SkeletonAnimationGetPosition, 0).real, 14.0 / 30, 1e-6);
    EXPECT_EQ(Call(F_SkeletonAnimationGetPosition, 4).real, -1);  // no track 4
}

TEST_F(SkeletonBuiltins, AttachmentsFromSpritesNeedABitmapSpriteAndAFrame) {
    EXPECT_EQ(Call(F_SkeletonAttachmentExists, "head").real, 0);  // only in a skin
    Console_BeginCapture();
    EXPECT_EQ(Call(F_SkeletonAttachmentCreate, "shape", 1, 0, 0.0, 0.0, 1.0, 1.0, 0.0).real, -1);
    EXPECT_NE(Console_EndCapture().find(
                  "ERROR: Sprite 'spr_shape' is not valid for use as an attachment (must be a bitmap)\n"),
              std::string::npos);
    Console_BeginCapture();
    // The same vector sprite with frame -1 prints nothing, so the frame is checked before the
    // kind. Sprite 9 is past the table of two; it too fails with -1 and no message.
    EXPECT_EQ(Call(F_SkeletonAttachmentCreate, "shape", 1, -1, 0.0, 0.0, 1.0, 1.0, 0.0).real, -1);
    EXPECT_EQ(Call(F_SkeletonAttachmentCreate, "shape", 9, 0, 0.0, 0.0, 1.0, 1.0, 0.0).real, -1);
    EXPECT_EQ(Console_EndCapture(), "");
    Console_BeginCapture();
    Call(F_SkeletonAttachmentDestroy, "nothing");
    EXPECT_NE(Console_EndCapture().find(
                  "skeleton_attachment_destroy: Attempted to destroy non-existant attachment 'nothing'\n"),
              std::string::npos);
    Call(F_SkeletonAttachmentSet, "head", 7);  // no sprite 7: the slot is cleared
    Call(F_SkeletonAttachmentGet, "head");
    EXPECT_STREQ(result.value.str->text, "");
}

TEST_F(SkeletonBuiltins, BoundsQueriesAndEventFrames) {
    State().Pose(0, 50, 60, 1, 1, 0, nullptr, nullptr);
    EXPECT_EQ(Call(F_SkeletonGetNumBounds).real, 1);
    // An index without a bounding box still gives an array, with zero vertices and an empty name,
    // so both elements can be read.
    Call(F_SkeletonGetBounds, 5);
    auto e = Elements();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].real, 0);
    EXPECT_STREQ(e[1].str->text, "");
    Call(F_SkeletonGetBounds, 0);
    e = Elements();
    // Vertex count and name come first, then an x and a y for each vertex: 2 + 4 * 2 = 10.
    ASSERT_EQ(e.size(), 10u);
    EXPECT_EQ(e[0].real, 4);
    EXPECT_STREQ(e[1].str->text, "hitbox");
    Call(F_SkeletonGetMinmax);
    e = Elements();
    ASSERT_EQ(e.size(), 4u);
    EXPECT_FLOAT_EQ(e[0].real, 30);
    EXPECT_FLOAT_EQ(e[3].real, 60);
    Console_BeginCapture();
    Call(F_SkeletonAnimationGetEventFrames, "walk", "jump");
    EXPECT_NE(
        Console_EndCapture().find("WARNING: Could not find event with name \"jump\" in animation \"walk\"\n"),
        std::string::npos);
    // A missing event is answered with a single -1 and not with an empty array, unlike
    // GetEventFrames of the state, which returns an empty vector.
    e = Elements();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].real, -1);
    Call(F_SkeletonAnimationGetEventFrames, "walk", "hit");
    e = Elements();
    ASSERT_EQ(e.size(), 1u);
    // The event lies 0.4 s into walk; at 60 frames a second that is frame 24 of the 30.
    EXPECT_FLOAT_EQ(e[0].real, 0.4 * 60);
}

TEST_F(SkeletonBuiltins, LookupsThatFailSayWhy) {
    Console_BeginCapture();
    // An unknown instance is only reported on the console, whereas the failures after it raise a
    // script error, whose text ErrorOf returns.
    Call(F_DrawSkeletonInstance, -1, "", "", 0.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0xFFFFFF, 1.0);
    EXPECT_NE(Console_EndCapture().find("skeleton_draw_instance: could not find specified instance -1\n"),
              std::string::npos);
    EXPECT_EQ(errortest::ErrorOf([&] { Call(F_SkeletonAnimationList, 1, 0); }),
              "skeleton_animation_list: Sprite is not a Skeleton");
    EXPECT_EQ(errortest::ErrorOf([&] { Call(F_SkeletonSlotData, 5, 0); }),
              "skeleton_slot_map: Sprite is not a Skeleton");
    EXPECT_EQ(errortest::ErrorOf([&] { Call(F_SkeletonSkinList, 0, 987); }),
              "Data structure with index does not exist.");
    EXPECT_EQ(errortest::ErrorOf([&] { Call(F_SkeletonSkinCreate, "mix", 3); }),
              "skeleton_skin_create argument 2 incorrect type (number) expecting an Array");
    EXPECT_EQ(Call(F_SkeletonSkinSet, "red").real, 1);
    Call(F_SkeletonSkinGet);
    EXPECT_STREQ(result.value.str->text, "red");
    // 4294967295 is 0xFFFFFFFF, all 32 bits set, returned as an unsigned number and not as -1. An
    // unknown slot thus reads as full colour with alpha 1, and no error is expected.
    EXPECT_EQ(Call(F_SkeletonSlotColourGet, "nope").real, 4294967295.0);
    EXPECT_EQ(Call(F_SkeletonSlotAlphaGet, "nope").real, 1);
}

TEST_F(SkeletonBuiltins, SpriteInfoDescribesTheAtlasBonesAndSlots) {
    Call(F_SpriteGetInfo, 0);
    ASSERT_EQ(Value_Kind(&result.value), static_cast<uint32_t>(VALUE_OBJECT));
    QBObjectBase* info = result.value.obj;
    const auto member = [](QBObjectBase* o, const char* name) { return o->FindVarRefByName(name); };
    // A missing member turns into a number no check expects, so the test reports a mismatch and
    // does not follow a null pointer.
    const auto real = [&](QBObjectBase* o, const char* name) {
        const RValue* v = member(o, name);
        return v != nullptr ? Value_AsReal(v) : -99999.0;
    };
    const auto text = [&](QBObjectBase* o, const char* name) {
        const RValue* v = member(o, name);
        return v != nullptr && Value_Kind(v) == VALUE_STRING ? std::string(v->str->text) : std::string("?");
    };
    const auto element = [](const RValue* array, int32_t i) { return Array_GetElementPtr(array->arr, i); };
    EXPECT_EQ(real(info, "type"), SPRITE_KIND_SKELETON);
    EXPECT_EQ(real(info, "num_atlas"), 1);
    const RValue* textures = member(info, "atlas_textures");
    ASSERT_NE(textures, nullptr);
    ASSERT_EQ(Value_ArrayLength(textures), 1);
    EXPECT_EQ(element(textures, 0)->real, -1);  // the page file is not there: no texture
    EXPECT_EQ(real(info, "premultiplied"), 0);
    const RValue* animations = member(info, "animation_names");
    ASSERT_NE(animations, nullptr);
    ASSERT_EQ(Value_ArrayLength(animations), 2);
    EXPECT_STREQ(element(animations, 0)->str->text, "walk");
    EXPECT_STREQ(element(animations, 1)->str->text, "idle");
    const RValue* skins = member(info, "skin_names");
    ASSERT_NE(skins, nullptr);
    ASSERT_EQ(Value_ArrayLength(skins), 2);
    EXPECT_STREQ(element(skins, 1)->str->text, "red");
    const RValue* bones = member(info, "bones");
    ASSERT_NE(bones, nullptr);
    ASSERT_EQ(Value_ArrayLength(bones), 4);
    QBObjectBase* root = element(bones, 0)->obj;
    // The member is there but undefined, since the root has no parent; leaving it out would give a
    // null pointer here.
    EXPECT_EQ(Value_Kind(member(root, "parent")), static_cast<uint32_t>(VALUE_UNDEFINED));
    QBObjectBase* arm = element(bones, 2)->obj;
    EXPECT_EQ(text(arm, "name"), "arm");
    EXPECT_EQ(text(arm, "parent"), "body");
    EXPECT_EQ(real(arm, "index"), 2);
    EXPECT_EQ(real(arm, "x"), 20);
    EXPECT_EQ(real(arm, "scale_x"), 1);
    EXPECT_EQ(real(arm, "transform_mode"), 0);
    EXPECT_EQ(real(element(bones, 1)->obj, "length"), 40);
    const RValue* slots = member(info, "slots");
    ASSERT_NE(slots, nullptr);
    ASSERT_EQ(Value_ArrayLength(slots), 4);
    QBObjectBase* armSlot = element(slots, 1)->obj;
    EXPECT_EQ(text(armSlot, "bone"), "arm");
    EXPECT_EQ(text(armSlot, "attachment"), "arm");
    EXPECT_EQ(real(armSlot, "blend_mode"), SK_BLEND_ADDITIVE);
    EXPECT_FALSE(armSlot->HasVar("dark_red"));  // dark members only for a dark colour
    QBObjectBase* head = element(slots, 2)->obj;
    // Colour channels are bytes scaled to 0..1: 0x20 is 32, and 32 / 255 is about 0.125.
    EXPECT_NEAR(real(head, "dark_red"), 0x20 / 255.0, 1e-6);
    EXPECT_EQ(real(head, "dark_alpha"), 1);
    EXPECT_EQ(real(head, "alpha"), 1);
    // Other kinds of sprite have none of these members.
    Call(F_SpriteGetInfo, 1);
    ASSERT_EQ(Value_Kind(&result.value), static_cast<uint32_t>(VALUE_OBJECT));
    EXPECT_FALSE(result.value.obj->HasVar("num_atlas"));
    EXPECT_FALSE(result.value.obj->HasVar("bones"));
}

}  // namespace

}  // namespace skeleton_builtins_test
