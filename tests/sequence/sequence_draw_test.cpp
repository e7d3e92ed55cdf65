// What sequence drawing computes without a device: the tint of a track (the element's blend
// times the node's multiply plus add, clamped per channel), its alpha, and the key a track
// shows (taken from the track it links to).
#include <gtest/gtest.h>

#include "timeline/eval_node.h"
#include "timeline/sequence.h"
#include "timeline/sequence_draw.h"

namespace sequence_draw_test {

namespace {

TEST(SequenceDrawColour, BlendTimesMultiplyPlusAddClampsEachChannel) {
    const struct {
        uint32_t blend;
        float multiply[4], add[4];
        float elementAlpha;
        uint32_t colour;
        float alpha;
    } cases[] = {
        {0xFFFFFF, {1, 1, 1, 1}, {0, 0, 0, 0}, 1, 0xFFFFFF, 1},
        {0xFFFFFF, {0.5f, 0, 1, 0.5f}, {0, 0, 0, 0}, 1, 0xFF007F, 0.5f},
        {0x0080FF, {1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 0}, 1, 0x00C0FF, 1},  // red clamps at 255
        {0x0000FF, {-1, 1, 1, 2}, {0, 0, 0, 0}, 0.75f, 0x000000, 1},      // alpha at most 1
        {0xFFFFFF, {1, 1, 1, -0.5f}, {0, 0, 0, 0}, 1, 0xFFFFFF, 0},       // and not below 0
        {0xFFFFFF, {1, 1, 1, 0.5f}, {0, 0, 0, 0}, 0.5f, 0xFFFFFF, 0.25f},
    };
    for (const auto& c : cases) {
        TrackEvalNode node;
        for (int i = 0; i < 4; ++i) {
            node.colormultiply[i] = c.multiply[i];
            node.coloradd[i] = c.add[i];
        }
        EXPECT_EQ(SequenceDraw_Colour(c.blend, &node), c.colour) << std::hex << c.blend;
        EXPECT_FLOAT_EQ(SequenceDraw_Alpha(c.elementAlpha, &node), c.alpha) << c.elementAlpha;
    }
}

TEST(SequenceDrawKeys, ALinkedTrackShowsTheKeysOfTheTrackItLinksTo) {
    auto* source = static_cast<CSequenceGraphicTrack*>(SequenceTrack_Create(TRACK_GRAPHIC));
    KeyChannelMap<CGraphicTrackKey> channels;
    channels.Insert(0, new CGraphicTrackKey());
    source->keyframeStore->AddKeyframe(5, 5, false, false, std::move(channels));
    auto* linked = SequenceTrack_Create(TRACK_GRAPHIC);
    float length = 0;
    EXPECT_EQ(SequenceDraw_KeyAt(linked, 6, 20, &length), -1);
    linked->AddTag(std::make_unique<TagLink>(source->id));
    EXPECT_EQ(SequenceDraw_KeyAt(linked, 6, 20, &length), 0);
    EXPECT_FLOAT_EQ(length, 5);
    EXPECT_EQ(SequenceDraw_KeyAt(linked, 10, 20, &length), -1);  // past the key
    EXPECT_EQ(SequenceDraw_KeyAt(source, 10, 10, &length), 0);   // ending at the sequence end
    // A link to a track of another type is not followed.
    auto* text = SequenceTrack_Create(TRACK_TEXT);
    text->AddTag(std::make_unique<TagLink>(source->id));
    EXPECT_EQ(SequenceDraw_KeyAt(text, 6, 20, &length), -1);
}

}  // namespace

}  // namespace sequence_draw_test
