// Sequence elements drawn by the layer on the real GL device: the element's transform about
// the sequence origin, the frame a graphic key shows, a key ending at the sequence's end, a
// nested sequence's own frame, a clip mask and a wrapping text clipped to its frame.
#include <cstring>
#include <functional>

#include "../chunk_image_support.h"
#include "../header_test_support.h"
#include "datafile/chunk_particle.h"
#include "font/font_table.h"
#include "graphics/draw_layer.h"
#include "graphics/draw_state.h"
#include "graphics/text.h"
#include "graphics_api/gl_fixture.h"
#include "graphics_api/gr_texture.h"
#include "graphics_api/view.h"
#include "particle/particle_chunk.h"
#include "particle/particle_draw.h"
#include "particle/particle_layer.h"
#include "particle/particle_system.h"
#include "particle/particle_types.h"
#include "platform/time_source.h"
#include "room/layer_pool.h"
#include "room/room.h"
#include "room/room_state.h"
#include "sprite/sprite.h"
#include "sprite/texture_table.h"
#include "timeline/eval_node.h"
#include "timeline/sequence.h"
#include "timeline/sequence_draw.h"
#include "timeline/sequence_element.h"
#include "timeline/sequence_playback.h"
#include "timeline/sequence_stack.h"

namespace sequence_draw_gl_test {

namespace {

// The bytes run alpha, blue, green, red from the top, so red is 0xFF0000FF. The pixel checks
// compare whole words, alpha included.
constexpr uint32_t kBlack = 0xFF000000u, kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u, kBlue = 0xFFFF0000u,
                   kWhite = 0xFFFFFFFFu;
// Frame colours of the 4-frame sprite.
constexpr uint32_t kFrames[4] = {kRed, kGreen, kBlue, kWhite};

// Sprites on one 40 x 8 page: 0 has four solid 8 x 8 frames (red, green, blue, white);
// 1 is one frame whose left half is red and right half green; 2 is one frame whose left
// half is opaque white and right half fully transparent; 3 is a nine-slice sprite with a
// white 2-pixel border around a red centre.
class SpritePage {
public:
    // Lays seven cells of 8 x 8 side by side, uploads them once, writes one page entry for each
    // cell and builds the four sprites from these entries. It needs a live device and must run
    // before a test draws or asks for a sprite.
    void Make() {
        // The page starts as zeros, which are fully transparent; the mask sprite's right half
        // keeps that value.
        std::vector<uint32_t> page(kW * 8, 0);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x)
                for (int f = 0; f < 4; ++f) page[y * kW + f * 8 + x] = kFrames[f];
            for (int x = 0; x < 8; ++x) page[y * kW + 32 + x] = x < 4 ? kRed : kGreen;
            for (int x = 0; x < 8; ++x) page[y * kW + 40 + x] = x < 4 ? kWhite : 0u;
            for (int x = 0; x < 8; ++x)
                page[y * kW + 48 + x] = x < 2 || x > 5 || y < 2 || y > 5 ? kWhite : kRed;
        }
        TextureInfo info;
        DeviceTexture* device = GR_Texture_CreateFromPixels(reinterpret_cast<const uint8_t*>(page.data()),
                                                            page.size() * 4, kW, 8, &info);
        texture_ = Texture_CreateFromDevice(device, kW, 8);
        for (int f = 0; f < 7; ++f) {
            // One entry in the layout the sprite code reads: source x and y, source size, offset,
            // target size, full size, and the texture last. Cell f starts at x = 8f, so the mask
            // in cell 5 starts at 40. The texture index is narrowed to 16 bits.
            const int16_t e[11] = {int16_t(f * 8), 0, 8, 8, 0, 0, 8, 8, 8, 8, int16_t(texture_)};
            std::memcpy(entries_[f], e, sizeof e);
        }
        Sprite_SetTableLength(4);
        Put(0, {0, 1, 2, 3}, "spr_frames");
        Put(1, {4}, "spr_halves");
        Put(2, {5}, "spr_mask");
        Put(3, {6}, "spr_panel");
        // With 2 pixels on each side of an 8-pixel sprite, the stretched middle is 4 pixels wide,
        // which matches the red centre painted above.
        auto* nine = new CNineSliceData();
        nine->left = nine->top = nine->right = nine->bottom = 2;
        nine->enabled = true;
        Sprite_Get(3)->SetNineSlice(nine);
    }
    void Free() {
        // Queued vertices are drawn first, while the texture they refer to still exists. The
        // sprites go before the texture for the same reason, and texture_ returns to -1 so that a
        // second call does not free it again.
        VertexBuilder_Flush();
        Sprite_FreeAll();
        if (texture_ >= 0) Texture_Free(texture_);
        texture_ = -1;
    }

private:
    static constexpr int kW = 56;
    void Put(int32_t index, std::vector<int> frames, const char* name) {
        auto* s = new CSprite();
        // The sprites keep pointers into entries_ instead of copies, so this object must stay in
        // place until Free has released them.
        for (int f : frames) s->pageEntries.push_back(reinterpret_cast<const uint8_t*>(entries_[f]));
        s->frameCount = static_cast<int32_t>(frames.size());
        s->width = s->height = 8;
        // Speed 1 with type 1 moves one image for each frame of the sequence, which is what the
        // frame numbers in the tests are computed from.
        s->playbackSpeed = 1;
        s->playbackSpeedType = 1;
        s->UpdateCullRadius();
        Sprite_Put(index, s, name);
    }
    int32_t texture_ = -1;
    int16_t entries_[7][11] = {};
};

class SequenceDrawGLTest : public GLDeviceTest {
protected:
    // The device comes first, since clearing and texture creation need it. The global tables are
    // emptied before anything is added, and the layer is made last because it needs the room.
    void SetUp() override {
        GLDeviceTest::SetUp();
        GR_ResetDrawColourState();
        LayerPool_ResetAll();
        Sequence_ResetTable();
        SequenceManager::ResetInstances();
        // Speeds of type 0 are per second, and the nested test mixes them, so the game clock needs
        // a known rate. TearDown sets it back to 0.
        TimeSource_SetRate(&GameTimeSource, 60.0);
        room_.width = kWidth;
        room_.height = kHeight;
        g_CurrentRoom = &room_;
        GR_Set_View_Area(0, 0, kWidth, kHeight, 0);
        GR_D3D_Clear(kBlack, 1.0f, 7);
        sprites_.Make();
        layer_ = Layer_Create(&room_, 0, "sequences");
    }
    void TearDown() override {
        // Taken down from the users to the used: the elements go while their instances, sequences
        // and sprites still exist, and the sprites go while the device is still alive. The pointer
        // to the member room is then cleared so that it does not dangle.
        Layer_ClearRoom(&room_);
        SequenceManager::ResetInstances();
        Sequence_ResetTable();
        sprites_.Free();
        g_CurrentRoom = nullptr;
        LayerPool_ResetAll();
        TimeSource_SetRate(&GameTimeSource, 0.0);
        GLDeviceTest::TearDown();
    }

    // Speed 1 with type 1 moves the head one frame per update. The sequence must be in the table
    // before Element or Nested use it, since they refer to it by id.
    static CSequence* MakeSequence(float length) {
        auto* s = new CSequence();
        s->length = length;
        s->playbackSpeed = 1;
        s->playbackSpeedType = 1;
        Sequence_AddToTable(s);
        return s;
    }
    // Makes a track with one enabled keyframe holding a single key in channel 0. The casts are
    // unchecked, so Track, Key and type must belong together. The fill callback runs at once,
    // before the key enters the store, so it may safely use the caller's arguments.
    template <class Track, class Key>
    static Track* KeyedTrack(int32_t type, float frame, float length, bool stretch,
                             std::function<void(Key*)> fill) {
        auto* t = static_cast<Track*>(SequenceTrack_Create(type));
        auto* d = new Key();
        fill(d);
        KeyChannelMap<Key> channels;
        channels.Insert(0, d);
        t->keyframeStore->AddKeyframe(frame, length, stretch, false, std::move(channels));
        return t;
    }
    // The default key covers frames 0 to 100, longer than the sequences made here, so the sprite
    // shows at each head unless a test narrows it.
    static CSequenceBaseTrack* Graphic(int32_t sprite, float frame = 0, float length = 100,
                                       bool stretch = false) {
        return KeyedTrack<CSequenceGraphicTrack, CGraphicTrackKey>(
            TRACK_GRAPHIC, frame, length, stretch, [=](CGraphicTrackKey* d) { d->spriteIndex = sprite; });
    }
    static CSequenceBaseTrack* Nested(const CSequence* nested, float frame, float length) {
        return KeyedTrack<CSequenceSequenceTrack, CSequenceTrackKey>(
            TRACK_SEQUENCE, frame, length, false, [=](CSequenceTrackKey* d) { d->sequence = nested->id; });
    }
    // Adding the element also gives it a sequence instance, which DrawAt then finds through
    // sequenceInstanceId. The element starts at (0, 0) and tests move it afterwards.
    CLayerElement* Element(const CSequence* sequence) {
        CLayerElement* e = LayerElement_New(LAYER_ELEMENT_SEQUENCE);
        e->sequenceIndex = sequence->id;
        Layer_AddElement(&room_, layer_, e, true);
        return e;
    }
    // Draws the element with its head at head, on a cleared target; the pixels.
    std::vector<uint32_t> DrawAt(CLayerElement* e, float head) {
        GR_D3D_Clear(kBlack, 1.0f, 7);
        CSequenceInstance* inst = SequenceManager::GetInstance(e->sequenceInstanceId);
        // ASSERT cannot be used in a function that returns a value, so a missing instance is
        // reported and an empty result returned.
        EXPECT_NE(inst, nullptr);
        if (inst == nullptr) return {};
        inst->headPosition = head;
        // The head is written directly into the instance, and the flag tells the draw to take
        // notice of it. The clock is not involved, so each drawing depends on the given head
        // alone.
        e->changeFlags |= SEQUENCE_ELEMENT_CHANGED_HEAD;
        Layer_DrawSequence(GR_Get_View_Rect(), layer_, e);
        return Read();
    }

    CRoom room_;
    CLayer* layer_ = nullptr;
    SpritePage sprites_;
};

TEST_F(SequenceDrawGLTest, TheElementTurnsAndScalesItsContentAboutTheSequenceOrigin) {
    CSequence* s = MakeSequence(10);
    // The 8 x 8 sprite's middle becomes the pivot, so turning and scaling keep it centred on the
    // element.
    s->xorigin = s->yorigin = 4;  // the sprite's centre
    s->AppendTrack(Graphic(1));
    CLayerElement* e = Element(s);
    e->x = 32;
    e->y = 24;
    e->angle = 90;
    e->xscale = e->yscale = 2;
    // At scale 2 the sprite covers x 24 to 39 and y 16 to 31. The checks at y 15, x 41 and x 23
    // lie just outside.
    const auto p = DrawAt(e, 0);
    // 16 x 16 about (32, 24); turned a quarter anticlockwise, the right (green) half is on top.
    EXPECT_EQ(At(p, 32, 17), kGreen);
    EXPECT_EQ(At(p, 25, 20), kGreen);
    EXPECT_EQ(At(p, 38, 27), kRed);
    EXPECT_EQ(At(p, 32, 30), kRed);
    EXPECT_EQ(At(p, 32, 15), kBlack);
    EXPECT_EQ(At(p, 41, 24), kBlack);
    EXPECT_EQ(At(p, 23, 24), kBlack);
    // The sequence is pushed on a stack while it draws; a count of 0 shows that pushes and pops
    // matched.
    EXPECT_EQ(SequenceStack_Count(), 0);

    // Untransformed, only the origin moves: the sprite's centre at (0, 0).
    e->x = e->y = e->angle = 0;
    e->xscale = e->yscale = 1;
    const auto q = DrawAt(e, 0);
    // The sprite now covers -4 to 3 on both axes, so pixel 0 shows its column 4, the first green
    // one.
    EXPECT_EQ(At(q, 0, 0), kGreen);
    EXPECT_EQ(At(q, 3, 3), kGreen);
    EXPECT_EQ(At(q, 5, 5), kBlack);
}

TEST_F(SequenceDrawGLTest, AStretchedGraphicKeyShowsTheFrameOfTheTimeSinceItStarted) {
    CSequence* s = MakeSequence(20);
    // The key starts at 2 with length 1, but being stretched it goes on showing after that length
    // has passed.
    s->AppendTrack(Graphic(0, 2, 1, true));
    CLayerElement* e = Element(s);
    e->x = 8;
    e->y = 8;
    // The frame is the whole part of head - 2, wrapped at the 4 images: 5.9 gives 3.9 and frame 3,
    // 6 gives 4 and wraps to 0, and 11 gives 9 and frame 1.
    const struct {
        float head;
        int frame;
    } cases[] = {{2, 0}, {3.5f, 1}, {5.9f, 3}, {6, 0}, {11, 1}};
    for (const auto& c : cases) {
        const auto p = DrawAt(e, c.head);
        EXPECT_EQ(At(p, 12, 12), kFrames[c.frame]) << "head " << c.head;
    }
    // Before the key: nothing.
    EXPECT_EQ(At(DrawAt(e, 1), 12, 12), kBlack);
}

TEST_F(SequenceDrawGLTest, ASpriteMadeFromASequenceShowsTheFrameOfItsFramesTrack) {
    // The frames sprite plays its images backwards through its own sequence.
    auto* frames = static_cast<CSequenceSpriteFramesTrack*>(SequenceTrack_Create(TRACK_SPRITE_FRAMES));
    for (int32_t k = 0; k < 4; ++k) {
        auto* d = new CSpriteFramesTrackKey();
        // Key k shows image 3 - k, so the order is reversed. A draw that ignored this track and
        // counted images itself would give other colours.
        d->imageIndex = 3 - k;
        KeyChannelMap<CSpriteFramesTrackKey> channels;
        channels.Insert(0, d);
        frames->keyframeStore->AddKeyframe(static_cast<float>(k), 1, false, false, std::move(channels));
    }
    CSequence* shown = MakeSequence(4);
    // Looping lets a head past the 4 frames of this sequence wrap instead of stopping at its end.
    shown->loopmode = 1;
    shown->AppendTrack(frames);
    Sprite_Get(0)->sequence = shown;
    CSequence* s = MakeSequence(20);
    s->AppendTrack(Graphic(0));
    CLayerElement* e = Element(s);
    // The sprite's own head is head times speed, wrapped at 4, and the image is 3 minus that.
    // Speed 1 at head 5 wraps to 1 and shows image 2; speed 2 at head 1 reaches 2 and shows image
    // 1.
    const struct {
        float speed, head;
        int frame;
    } cases[] = {{1, 0, 3}, {1, 1, 2}, {1, 3, 0}, {1, 5, 2}, {2, 1, 1}};
    for (const auto& c : cases) {
        shown->playbackSpeed = c.speed;
        EXPECT_EQ(At(DrawAt(e, c.head), 4, 4), kFrames[c.frame]) << c.speed << " " << c.head;
    }
    // Detached here because TearDown resets the sequence table before it frees the sprites, and
    // the sprite would still point at the sequence in between.
    Sprite_Get(0)->sequence = nullptr;
}

TEST_F(SequenceDrawGLTest, AKeyEndingAtTheSequenceEndStillShowsWhenTheHeadSitsThere) {
    CSequence* s = MakeSequence(10);
    s->AppendTrack(Graphic(1, 5, 5));  // [5, 10): ends at the end
    CSequence* t = MakeSequence(10);
    t->AppendTrack(Graphic(1, 4, 5));  // [4, 9): ends before it
    CLayerElement* ends = Element(s);
    CLayerElement* before = Element(t);
    // A key normally excludes its end frame. Here the end is also the sequence's end, where the
    // head can come to rest, so the key must still show.
    EXPECT_EQ(At(DrawAt(ends, 10), 2, 2), kRed);
    EXPECT_EQ(At(DrawAt(before, 10), 2, 2), kBlack);
    // Shows that the second sequence does draw inside its key, so the black pixel above comes from
    // the key having ended.
    EXPECT_EQ(At(DrawAt(before, 8.5f), 2, 2), kRed);
}

TEST_F(SequenceDrawGLTest, ANestedSequenceShowsTheFrameOfItsOwnLocalTime) {
    CSequence* inner = MakeSequence(8);
    inner->AppendTrack(Graphic(0, 0, 1, true));
    CSequence* outer = MakeSequence(20);
    // The nested key covers outer frames 4 up to 14, which is why head 15 shows nothing.
    outer->AppendTrack(Nested(inner, 4, 10));
    CLayerElement* e = Element(outer);
    e->x = 20;
    e->y = 10;
    // Outer head 6.5 is inner head 2.5: frame 2 (blue); outside the key nothing.
    EXPECT_EQ(At(DrawAt(e, 6.5f), 24, 14), kBlue);
    // The local time is 5 - 4 = 1, so the inner sprite shows frame 1, green.
    EXPECT_EQ(At(DrawAt(e, 5), 24, 14), kGreen);
    EXPECT_EQ(At(DrawAt(e, 15), 24, 14), kBlack);
    // An inner sequence twice as fast (per second at 60 against the outer's 30).
    inner->playbackSpeed = 60;
    inner->playbackSpeedType = 0;
    outer->playbackSpeed = 30;
    outer->playbackSpeedType = 0;
    // The local time is multiplied by the ratio of the speeds, 60 / 30 = 2: outer head 5 gives (5
    // - 4) * 2 = 2, so the frame moves from green to blue.
    EXPECT_EQ(At(DrawAt(e, 5), 24, 14), kBlue);
}

TEST_F(SequenceDrawGLTest, ANineSliceSpriteScaledByItsTrackKeepsItsBorderWidth) {
    CSequence* s = MakeSequence(10);
    CSequenceBaseTrack* panel = Graphic(3);
    auto* scale = static_cast<CSequenceRealTrack*>(SequenceTrack_Create(TRACK_REAL));
    // The scale comes from a child parameter track, not from the element.
    scale->subType = PARAM_SCALE;
    KeyChannelMap<CRealTrackKey> channels;
    // Channel 0 is the horizontal factor and channel 1 the vertical one, so both are needed for an
    // even scale.
    for (int32_t c = 0; c < 2; ++c) {
        auto* d = new CRealTrackKey();
        d->value = 2;
        channels.Insert(c, d);
    }
    scale->keyframeStore->AddKeyframe(0, 10, false, false, std::move(channels));
    panel->AppendChild(scale);
    s->AppendTrack(panel);
    CLayerElement* e = Element(s);
    e->x = e->y = 8;
    const auto p = DrawAt(e, 0);
    // 16 x 16 from (8, 8): the border stays 2 pixels wide instead of growing to 4.
    EXPECT_EQ(At(p, 9, 9), kWhite);
    // The pixel that decides the test: plain scaling would make the border cover 8 to 11 and leave
    // this one white.
    EXPECT_EQ(At(p, 11, 11), kRed);
    EXPECT_EQ(At(p, 20, 16), kRed);
    EXPECT_EQ(At(p, 22, 16), kWhite);
    EXPECT_EQ(At(p, 23, 23), kWhite);
    EXPECT_EQ(At(p, 24, 24), kBlack);
}

TEST_F(SequenceDrawGLTest, AClipMaskShowsTheSubjectOnlyWhereTheMaskHasAlpha) {
    CSequence* s = MakeSequence(10);
    CSequenceBaseTrack* clip = SequenceTrack_Create(TRACK_CLIP_MASK);
    CSequenceBaseTrack* mask = SequenceTrack_Create(TRACK_CLIP_MASK_MASK);
    CSequenceBaseTrack* subject = SequenceTrack_Create(TRACK_CLIP_MASK_SUBJECT);
    // The mask and the subject are containers; what they clip with or show comes from the tracks
    // appended to them. Both sprites start at the element, so they cover the same 8 x 8 pixels.
    mask->AppendChild(Graphic(2));     // left half opaque
    subject->AppendChild(Graphic(0));  // frame 0 red over the whole 8 x 8
    clip->AppendChild(mask);
    clip->AppendChild(subject);
    s->AppendTrack(clip);
    CLayerElement* e = Element(s);
    e->x = 8;
    e->y = 8;
    const auto p = DrawAt(e, 0);
    EXPECT_EQ(At(p, 9, 12), kRed);
    EXPECT_EQ(At(p, 11, 12), kRed);
    EXPECT_EQ(At(p, 13, 12), kBlack);  // the mask's transparent half
    EXPECT_EQ(At(p, 15, 12), kBlack);
    EXPECT_EQ(At(p, 9, 6), kBlack);
    // The mask itself draws no colour, the stencil is back at 0 and the states restored:
    // a later rectangle covers everything.
    EXPECT_EQ(SequenceDraw_ClipMaskLevel(), 0);
    EXPECT_EQ(RenderStateCache::GetRenderState(RenderState_Cache(), RS_colorwriteenable), 15);
    EXPECT_EQ(RenderStateCache::GetRenderState(RenderState_Cache(), RS_stencilenable), 0);
    // If the stencil test or the colour mask had stayed on, this rectangle would leave pixel 13,
    // which the mask excluded, black.
    Rect(0, 0, kWidth, kHeight, kGreen);
    EXPECT_EQ(At(Read(), 13, 12), kGreen);
}

// A clip mask inside another's subject: its subject shows only where both masks drew,
// and a track of the outer subject drawn beside it still shows within the outer mask.
TEST_F(SequenceDrawGLTest, ANestedClipMaskClipsToBothMasksAndLeavesTheOuterSubjectDrawing) {
    // Adds a position track, with x in channel 0 and y in channel 1, and returns the moved track
    // so that the calls can be nested while building the tree.
    const auto moved = [](CSequenceBaseTrack* track, float x, float y) {
        auto* position = static_cast<CSequenceRealTrack*>(SequenceTrack_Create(TRACK_REAL));
        position->subType = PARAM_POSITION;
        KeyChannelMap<CRealTrackKey> channels;
        for (int32_t c = 0; c < 2; ++c) {
            auto* d = new CRealTrackKey();
            d->value = c == 0 ? x : y;
            channels.Insert(c, d);
        }
        position->keyframeStore->AddKeyframe(0, 10, false, false, std::move(channels));
        track->AppendChild(position);
        return track;
    };
    // Builds the three-track structure that a clip mask needs. The shown tracks may themselves be
    // clip masks, which is how the inner one gets into the outer subject.
    const auto clipMask = [](CSequenceBaseTrack* maskTrack, std::vector<CSequenceBaseTrack*> shown) {
        CSequenceBaseTrack* clip = SequenceTrack_Create(TRACK_CLIP_MASK);
        CSequenceBaseTrack* mask = SequenceTrack_Create(TRACK_CLIP_MASK_MASK);
        CSequenceBaseTrack* subject = SequenceTrack_Create(TRACK_CLIP_MASK_SUBJECT);
        mask->AppendChild(maskTrack);
        for (CSequenceBaseTrack* t : shown) subject->AppendChild(t);
        clip->AppendChild(mask);
        clip->AppendChild(subject);
        return clip;
    };
    CSequence* s = MakeSequence(10);
    // Outer mask: x 8-11 (the opaque half of sprite 2); inner mask: x 10-13. The inner
    // subject is red over y 8-15; the outer subject's other track is sprite 1 (red left
    // half) moved down to y 12-19.
    CSequenceBaseTrack* inner = clipMask(moved(Graphic(2), 2, 0), {Graphic(0)});
    s->AppendTrack(clipMask(Graphic(2), {inner, moved(Graphic(1), 0, 4)}));
    CLayerElement* e = Element(s);
    e->x = 8;
    e->y = 8;
    const auto p = DrawAt(e, 0);
    EXPECT_EQ(At(p, 10, 9), kRed);    // inside both masks
    EXPECT_EQ(At(p, 11, 9), kRed);
    EXPECT_EQ(At(p, 9, 9), kBlack);   // the outer mask only
    EXPECT_EQ(At(p, 12, 9), kBlack);  // the inner mask only
    // Column 9 is outside the inner mask, so red here shows that the inner mask does not restrict
    // its sibling in the outer subject.
    EXPECT_EQ(At(p, 9, 13), kRed);    // the outer subject's other track
    EXPECT_EQ(At(p, 9, 17), kBlack);  // ... below the outer mask
    EXPECT_EQ(SequenceDraw_ClipMaskLevel(), 0);
    EXPECT_EQ(RenderStateCache::GetRenderState(RenderState_Cache(), RS_colorwriteenable), 15);
    EXPECT_EQ(RenderStateCache::GetRenderState(RenderState_Cache(), RS_stencilenable), 0);
}

class SequenceTextGLTest : public SequenceDrawGLTest {
protected:
    void SetUp() override {
        // The font library is started after the device and shut down before it.
        SequenceDrawGLTest::SetUp();
        Font_InitFreeType();
    }
    void TearDown() override {
        Font_Shutdown();
        SequenceDrawGLTest::TearDown();
    }
    // A text track with a frame-size parameter track.
    static CSequenceBaseTrack* Text(const char* text, bool wrap, float w, float h) {
        auto* t =
            KeyedTrack<CSequenceTextTrack, CTextTrackKey>(TRACK_TEXT, 0, 100, false, [=](CTextTrackKey* d) {
                d->text = text;
                d->wrap = wrap;
            });
        // The frame size is a child parameter track with the width in channel 0 and the height in
        // channel 1. It covers the same 100 frames as the text key, so the size holds for as long
        // as the text shows.
        auto* frame = static_cast<CSequenceRealTrack*>(SequenceTrack_Create(TRACK_REAL));
        frame->subType = PARAM_FRAME_SIZE;
        KeyChannelMap<CRealTrackKey> channels;
        for (int32_t c = 0; c < 2; ++c) {
            auto* d = new CRealTrackKey();
            d->value = c == 0 ? w : h;
            channels.Insert(c, d);
        }
        frame->keyframeStore->AddKeyframe(0, 100, false, false, std::move(channels));
        t->AppendChild(frame);
        return t;
    }
    // Lit pixels (red above 128) at or below row y0, and above it.
    static std::pair<int, int> InkSplit(const std::vector<uint32_t>& p, int y0) {
        int above = 0, below = 0;
        // Reading one channel above 128 ignores the faint edges of smoothed letters, which makes
        // the counts steady. Row y0 itself belongs to the lower part.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (Channel(At(p, x, y), 0) > 128) (y >= y0 ? below : above) += 1;
        return {above, below};
    }
};

TEST_F(SequenceTextGLTest, AWrappingTextTallerThanItsFrameIsClippedToIt) {
    const char* words = "ab cd ef gh ij kl mn op";
    CSequence* clipped = MakeSequence(10);
    clipped->AppendTrack(Text(words, true, 24, 30));
    CSequence* open = MakeSequence(10);
    open->AppendTrack(Text(words, true, 24, 100));
    // The two sequences differ in frame height alone. The 100-pixel one is the control: it proves
    // that these words really wrap to more than 30 pixels.
    CLayerElement* a = Element(clipped);
    CLayerElement* b = Element(open);
    const auto [openAbove, openBelow] = InkSplit(DrawAt(b, 0), 31);
    EXPECT_GT(openAbove, 10);
    EXPECT_GT(openBelow, 10);  // the lines run down past a 30-pixel frame
    // The split at 31 instead of 30 leaves one row of tolerance at the frame's lower edge.
    const auto [clipAbove, clipBelow] = InkSplit(DrawAt(a, 0), 31);
    EXPECT_GT(clipAbove, 10);
    EXPECT_EQ(clipBelow, 0);
    // Clipping text uses the stencil as a clip mask does, so the depth and both render states must
    // be back to their resting values.
    EXPECT_EQ(SequenceDraw_TextClipDepth(), 0);
    EXPECT_EQ(RenderStateCache::GetRenderState(RenderState_Cache(), RS_stencilenable), 0);
    EXPECT_EQ(RenderStateCache::GetRenderState(RenderState_Cache(), RS_colorwriteenable), 15);
}

TEST_F(SequenceTextGLTest, AWordWiderThanTheFrameIsClippedOnlyBeyondTwoPixelsOfSlack) {
    // The width is measured with the same default font that the text key uses, since the two frame
    // widths below are derived from it.
    Font_SetCurrent(-1);
    const int32_t width = GR_Text_Width("mmmmmm", -1, -1);
    // Keeps width - 8 well above 0, so both frames are usable.
    ASSERT_GT(width, 20);
    // Lit pixels at or right of column x0.
    const auto inkFrom = [](const std::vector<uint32_t>& p, int x0) {
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = x0; x < kWidth; ++x) n += Channel(At(p, x, y), 0) > 128;
        return n;
    };
    // An overhang of 2 pixels is tolerated and still leaves ink right of the frame; an overhang of
    // 8 is cut, and nothing may be lit from the frame's width on.
    const struct {
        int frameWidth;
        bool clipped;
    } cases[] = {{width - 2, false}, {width - 8, true}};
    for (const auto& c : cases) {
        CSequence* s = MakeSequence(10);
        s->AppendTrack(Text("mmmmmm", true, static_cast<float>(c.frameWidth), 40));
        const auto p = DrawAt(Element(s), 0);
        EXPECT_EQ(inkFrom(p, c.frameWidth) == 0, c.clipped) << c.frameWidth;
        // Makes sure that the clipped case passes because the text was cut, not because nothing
        // was drawn.
        EXPECT_GT(inkFrom(p, 0), 20);
        Layer_ClearRoom(&room_);
        // The clearing leaves no layer to use, and the next round's Element call adds to layer_,
        // so it is made again.
        layer_ = Layer_Create(&room_, 0, "sequences");
    }
}

}  // namespace

namespace {

// Two particle-system assets, each one burst emitter of one 16 x 16 white square: asset 0 at
// (24, 24), asset 1 at (40, 24).
class SequenceParticleGLTest : public SequenceDrawGLTest {
protected:
    void SetUp() override {
        SequenceDrawGLTest::SetUp();
        // The wrapper stops this SetUp when the helper fails fatally; a plain call would let it
        // carry on with a missing header.
        ASSERT_NO_FATAL_FAILURE(TestHeader_UseRuntime(true));
        ParticleTextures_Create();
        datafile::ParticleEmitterEntry square;
        square.mode = 1;
        square.number = 1;
        square.shape = 2;
        // At 0.25 the square is 16 pixels wide, so it covers x 16 to 31 around 24. The second
        // asset around 40 covers 32 to 47, and the two never overlap.
        square.sizeMin = square.sizeMax = 0.25f;
        square.centreX = 24;
        square.centreY = 24;
        datafile::ParticleEmitterEntry right = square;
        right.centreX = 40;
        datafile::ImageBuilder b;
        // The emitters get indices 0 and 1 in this order, and each system entry below lists one of
        // them by index.
        datafile::Psem_Encode(b, {square, right});
        datafile::Psys_Encode(b, {datafile::ParticleSystemEntry{"ps_left", {}, {0}},
                                  datafile::ParticleSystemEntry{"ps_right", {}, {1}}});
        image_ = ChunkImage_Build(b, "PSEM");
        const auto* psys = b.Layout().Find("PSYS");
        std::string error;
        // The emitters are loaded before the systems that refer to them. Both come from the same
        // image, so the PSYS place is taken from the builder's layout.
        ASSERT_TRUE(ParticleEmitter_Load(image_.Span(), image_.payload, image_.payloadSize, &error)) << error;
        ASSERT_TRUE(ParticleSystem_Load(image_.Span(), psys->payloadOffset, psys->payloadSize, &error))
            << error;
    }
    void TearDown() override {
        // The elements and instances go first, as they hold particle systems; then the systems,
        // their types, the assets and the textures. The base TearDown clears the room and the
        // instances again, so those calls must accept an empty state.
        Layer_ClearRoom(&room_);
        SequenceManager::ResetInstances();
        ParticleSystem_DestroyAll();
        ParticleTypes_FreeAll();
        ParticleAssets_Clear();
        ParticleTextures_Free();
        Header_Reset();
        SequenceDrawGLTest::TearDown();
    }
    // Takes pairs of frame and asset index. Each key lasts 10 frames, so keys at 0 and 10 follow
    // each other without a gap.
    static CSequenceBaseTrack* Particles(std::initializer_list<std::pair<float, int32_t>> keys) {
        auto* t = static_cast<CSequenceParticleTrack*>(SequenceTrack_Create(TRACK_PARTICLE));
        for (const auto& [frame, asset] : keys) {
            auto* d = new CParticleTrackKey();
            d->particleSystemIndex = asset;
            KeyChannelMap<CParticleTrackKey> channels;
            channels.Insert(0, d);
            t->keyframeStore->AddKeyframe(frame, 10, false, false, std::move(channels));
        }
        return t;
    }
    static int32_t SystemOf(const CSequenceInstance* inst, const CSequenceBaseTrack* track) {
        const int32_t* s = const_cast<CSequenceInstance*>(inst)->particleStates.FindValue(track->id);
        // Returns -2 for a track that has no entry in the instance, so the callers' check for at
        // least 0 also catches a system that was never made.
        return s != nullptr ? *s : -2;
    }
    ChunkImage image_;
};

TEST_F(SequenceParticleGLTest, AParticleTrackDrawsTheSystemOfItsKeyAndReplacesItWhenTheKeyChanges) {
    CSequence* s = MakeSequence(20);
    CSequenceBaseTrack* track = Particles({{0, 0}, {10, 1}});
    s->AppendTrack(track);
    CLayerElement* e = Element(s);
    e->blend = 0x0000FF;  // red
    auto p = DrawAt(e, 2);
    // Read after the first draw, since drawing is what creates the track's particle system.
    const CSequenceInstance* inst = SequenceManager::GetInstance(e->sequenceInstanceId);
    const int32_t first = SystemOf(inst, track);
    ASSERT_GE(first, 0);
    // The sequence draws and steps this system itself; left on automatic, it would be handled a
    // second time with the room's other systems.
    EXPECT_FALSE(ParticleSystem_Get(first)->autoDraw);
    EXPECT_FALSE(ParticleSystem_Get(first)->autoUpdate);
    EXPECT_EQ(At(p, 24, 24), kRed);
    EXPECT_EQ(At(p, 40, 24), kBlack);
    // The same key again: the same system.
    DrawAt(e, 3);
    EXPECT_EQ(SystemOf(inst, track), first);
    // The next key: the old system goes, the new one draws.
    p = DrawAt(e, 12);
    const int32_t second = SystemOf(inst, track);
    ASSERT_GE(second, 0);
    int32_t highest = 0, size = 0;
    // A count of 1 shows that the old system was destroyed when the new key took over, not merely
    // hidden.
    EXPECT_EQ(ParticleSystem_CountLive(&highest, &size), 1);
    EXPECT_EQ(At(p, 40, 24), kRed);
    EXPECT_EQ(At(p, 24, 24), kBlack);
    // Destroying the sequence instance takes its systems with it.
    Layer_ClearRoom(&room_);
    EXPECT_FALSE(ParticleSystem_Exists(second));
}

TEST_F(SequenceParticleGLTest, TheSequenceStepsItsParticleSystemsAndBurstsThemAgainWhenItWraps) {
    CSequence* s = MakeSequence(10);
    s->loopmode = 1;
    CSequenceBaseTrack* track = Particles({{0, 0}});
    s->AppendTrack(track);
    CLayerElement* e = Element(s);
    // Creates the system and its first particle before the updates begin, with the head at frame
    // 0.
    DrawAt(e, 0);
    const CSequenceInstance* inst = SequenceManager::GetInstance(e->sequenceInstanceId);
    const int32_t system = SystemOf(inst, track);
    ASSERT_GE(system, 0);
    ASSERT_EQ(ParticleSystem_ParticleCount(system), 1);
    const int32_t age = ParticleEmitter_Get(system, 0)->particles[0].age;
    Sequence_UpdateAll(&room_);  // head 0 -> 1
    // The age grows by exactly 1, so a system is stepped once per update, and the count of 1 shows
    // that no new burst came with it.
    EXPECT_EQ(ParticleEmitter_Get(system, 0)->particles[0].age, age + 1);
    EXPECT_EQ(ParticleSystem_ParticleCount(system), 1);
    for (int i = 0; i < 9; ++i) Sequence_UpdateAll(&room_);  // the head wraps from 9 to 0
    // Ten updates take the head from 0 through 9 and back to 0. The new burst adds one particle
    // while the first is still alive, which gives 2; a system made afresh would hold 1.
    EXPECT_EQ(ParticleSystem_ParticleCount(system), 2);
}

}  // namespace

}  // namespace sequence_draw_gl_test
