/*
 * Checks the debug overlay from its timing data to its drawing and its mouse input. Timed sections
 * opened within a frame collect in a bounded array, and drawing the overlay ends that frame,
 * counts it and, depending on the flags, sends quads and lines to a fake GPU whose recorded
 * batches are read back here. The click functions draw nothing: they take the flags or the tap
 * progress with one input and give the new state. Timing, flags and window size are global, so a
 * test starts its own frame and the drawing fixture resets the flags before and after.
 */
#include "debug/debug_overlay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "debug/debug_overlay_internal.h"
#include "function/function_debug.h"
#include "gpu_fake_support.h"
#include "platform/timing.h"
#include "run/window_proc.h"

namespace debug_overlay_test {

namespace {

// The x of each quad's first vertex in the textured batches drawn.
std::vector<float> QuadLefts(const std::vector<RecordedBatch>& batches) {
    // Text is drawn in textured batches, so the coloured ones of the timing bar are passed over. A
    // quad is two triangles, six vertices, and the first of them is taken as its left edge.
    std::vector<float> xs;
    for (const RecordedBatch& b : batches) {
        if (b.format != VERTEX_FORMAT_TEXTURED) continue;
        for (int32_t i = 0; i + 6 <= b.count; i += 6) {
            VertexTextured v;
            // The batch is held as raw bytes, so the vertex is copied out and not read through a
            // cast pointer.
            std::memcpy(&v, b.bytes.data() + static_cast<size_t>(i) * sizeof(v), sizeof(v));
            xs.push_back(v.x);
        }
    }
    return xs;
}

int32_t Width(char c) {
    // The cast keeps a char above 127 from becoming a negative index. The glyph is dereferenced
    // unchecked, so this is for characters that have one.
    return DebugFont_Glyph(static_cast<uint8_t>(c))->width;
}

TEST(DebugTimingTest, DeepNestingIsDroppedAndUnbalancedEndsCloseOuterSections) {
    DebugTiming_StartFrame();  // opens "Total"
    // With "Total" this asks for 1101 open sections, well past the limit.
    for (int32_t i = 0; i < 1100; ++i) DebugTiming_Begin(0xFF00FF00u, "Inner");
    EXPECT_STREQ(DebugTiming_Sections()[0].label, "Total");
    // The stack holds 620 at most: deeper sections are dropped rather than written past it.
    EXPECT_EQ(DebugTiming_OpenDepth(), DEBUG_TIMING_MAX_DEPTH);
    // A dropped section takes no place in the array either, so the count equals the depth.
    EXPECT_EQ(DebugTiming_SectionCount(), DEBUG_TIMING_MAX_DEPTH);

    // Starting a frame discards the sections left open above; the depth begins again at 1 with
    // "Total".
    DebugTiming_StartFrame();
    DebugTiming_Begin(0xFF0000FFu, "Step");
    DebugTiming_End();
    DebugTiming_End();  // closes "Total" early
    EXPECT_EQ(DebugTiming_OpenDepth(), 0);
    DebugTiming_End();  // nothing open: no effect
    EXPECT_EQ(DebugTiming_OpenDepth(), 0);
    // Closing a section leaves it in the array, so "Total" and "Step" can still be read after the
    // depth has fallen to 0.
    EXPECT_EQ(DebugTiming_SectionCount(), 2);
    EXPECT_GE(DebugTiming_Sections()[0].end, DebugTiming_Sections()[1].end);
}

TEST(DebugTimingTest, FullArrayDropsNewSectionsWhoseEndsCloseTheOuterOne) {
    DebugTiming_StartFrame();
    // Starts at 1 because "Total" already holds the first place. Each pair uses up one place and
    // returns the depth to 1, so the array fills while the stack stays shallow.
    for (int32_t i = 1; i < DEBUG_TIMING_MAX_SECTIONS; ++i) {
        DebugTiming_Begin(0, "x");
        DebugTiming_End();
    }
    ASSERT_EQ(DebugTiming_SectionCount(), DEBUG_TIMING_MAX_SECTIONS);
    ASSERT_EQ(DebugTiming_OpenDepth(), 1);
    // With the array full, nothing is pushed for this section, so the end below has just "Total"
    // to close.
    DebugTiming_Begin(0, "dropped");
    EXPECT_EQ(DebugTiming_SectionCount(), DEBUG_TIMING_MAX_SECTIONS);
    DebugTiming_End();  // the dropped section's end closes "Total"
    EXPECT_EQ(DebugTiming_OpenDepth(), 0);
}

// Fixes the window at 200 x 100, the size of the fake device, so that expected positions can be
// worked out by hand.
class DebugOverlayDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        Window_State().windowedWidth = 200;
        Window_State().windowedHeight = 100;
        DebugDisplay_SetFlags(0);
        gpu.Clear();
    }
    void TearDown() override { DebugDisplay_SetFlags(0); }
    FakeGpuScope gpu{200, 100};
};

TEST_F(DebugOverlayDrawTest, WithFlagsZeroNothingIsDrawnButFramesAreCountedAndTimed) {
    // The counter is global and keeps running between tests, so the test compares differences.
    const int32_t before = DebugOverlay_FrameCounter();
    DebugTiming_StartFrame();
    Timing_Sleep(2000, true);
    DebugOverlay_Draw();
    EXPECT_EQ(DebugOverlay_FrameCounter(), before + 1);
    EXPECT_TRUE(gpu.Batches().empty());
    const float rate = DebugOverlay_RealFrameRate();
    EXPECT_GT(rate, 0.0f);
    // A frame of at least 2000 microseconds gives at most 1000000 / 2000 = 500 frames a second;
    // one more is allowed for rounding.
    EXPECT_LT(rate, 1000000.0f / 2000.0f + 1.0f) << "the frame took at least 2 ms";
    // Drawing closes the frame, which is why the second draw below finds none started.
    EXPECT_FALSE(DebugTiming_Started());

    DebugOverlay_Draw();  // no frame started: it starts one itself
    EXPECT_EQ(DebugOverlay_FrameCounter(), before + 2);
}

TEST_F(DebugOverlayDrawTest, TimingBarHasOneQuadPerSectionAndFiveQuarterMarks) {
    DebugDisplay_SetFlags(DEBUG_OVERLAY_FPS);
    DebugTiming_StartFrame();
    DebugTiming_Begin(0xFF00FF00u, "Step");
    DebugTiming_End();
    DebugOverlay_Draw();
    const std::vector<RecordedBatch> batches = gpu.Batches();
    const RecordedBatch* bar = nullptr;
    const RecordedBatch* marks = nullptr;
    for (const RecordedBatch& b : batches) {
        // Told apart by primitive type: the bar is made of triangles, the marks of lines. The
        // pointers refer into the local vector, which must outlive them.
        if (b.format == VERTEX_FORMAT_COLOURED && b.type == PRIMITIVE_TRIANGLE_LIST) bar = &b;
        if (b.format == VERTEX_FORMAT_COLOURED && b.type == PRIMITIVE_LINE_LIST) marks = &b;
    }
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(marks, nullptr);
    // Two sections, "Total" and "Step", with six vertices each.
    EXPECT_EQ(bar->count, 12);
    VertexColoured total;
    std::memcpy(&total, bar->bytes.data(), sizeof(total));
    EXPECT_EQ(total.colour, 0xFF000080u);
    EXPECT_EQ(total.y, 10.0f);
    // Five lines of two vertices. Their first vertices stand at 0, 50, 100, 150 and 200, the
    // quarters of a window 200 wide.
    ASSERT_EQ(marks->count, 10);
    for (int32_t i = 0; i < 5; ++i) {
        VertexColoured v;
        std::memcpy(&v, marks->bytes.data() + static_cast<size_t>(2 * i) * sizeof(v), sizeof(v));
        EXPECT_EQ(v.x, static_cast<float>(i * 50)) << i;
    }
    EXPECT_FALSE(QuadLefts(batches).empty()) << "the fps line is drawn";
}

TEST_F(DebugOverlayDrawTest, TextTabsStopAtMultiplesOf64AndSkipsCharactersWithoutGlyphs) {
    struct Case {
        float x;
        const char* text;
        std::vector<float> lefts;
        int32_t result;
    };
    const int32_t a = Width('A'), space = Width(' ');
    // From x 70 a tab moves on to 128, and the result counts from the start, 128 + a - 70. At 64
    // it is already on a stop and stays there. A space advances without a quad, while a character
    // without a glyph does neither. The last literal is split so that its final A is not read as
    // part of the hex escape.
    const std::vector<Case> cases = {
        {70, "\tA", {128}, 128 + a - 70},
        {64, "\tA", {64}, a},
        {0, "A B", {0, static_cast<float>(a + space)}, a + space + Width('B')},
        {10,
         "A\x01\xC8"
         "A",
         {10, static_cast<float>(10 + a)},
         2 * a},
    };
    for (const Case& c : cases) {
        gpu.Clear();
        EXPECT_EQ(Debug_DrawText(c.x, 5, 1, 1, 0xFFFFFFFFu, c.text, 100), c.result) << c.x;
        EXPECT_EQ(QuadLefts(gpu.Batches()), c.lefts) << c.x;
    }
    gpu.Clear();
    // Two of the four letters are drawn, each at twice its width, which gives 4 * a.
    EXPECT_EQ(Debug_DrawText(0, 0, 2, 1, 0xFFFFFFFFu, "AAAA", 2), 4 * a) << "n limits, x scale widens";
    EXPECT_EQ(QuadLefts(gpu.Batches()).size(), 2u);
    // The measured width counts a tab as nothing, unlike the drawing above, which moves to the
    // next stop.
    EXPECT_EQ(Debug_TextWidth("A\tB", 100), a + Width('B'));
    EXPECT_EQ(Debug_TextWidth("AB", 1), a);
}

TEST_F(DebugOverlayDrawTest, FormattedTextsAreCutToTheBufferAndShadowsDrawFourTimes) {
    const std::string longText(5000, 'A');
    gpu.Clear();
    const int32_t width = Debug_DrawTextf(0, 0, 0xFFFFFFFFu, "%s", longText.c_str());
    // Of the 5000 letters 2047 remain: a buffer of 2048 characters less the terminating zero.
    EXPECT_EQ(width, 2047 * Width('A'));
    gpu.Clear();
    EXPECT_EQ(Debug_DrawTextShadowed(10, 10, 0xFF000000u, 0xFFFFFFFFu, "%d", 7), Width('7') + 2);
    // The shadow is drawn one pixel to the left and right of 10, twice each, and the text itself
    // comes last so that it lies on top. That one-pixel rim on both sides is the + 2 in the
    // returned width.
    EXPECT_EQ(QuadLefts(gpu.Batches()), (std::vector<float>{9, 11, 9, 11, 10}));
    EXPECT_EQ(Debug_DrawTextShadowed(10, 10, 0, 0, nullptr), 0);
    gpu.Clear();
    Debug_DrawTextCentred(0, 101, 0xFFFFFFFFu, "AB");
    // The division is an integer one and starts from 102, one more than the 101 passed. With
    // letters 16 wide together, the left edge would be (102 - 16) / 2 = 43.
    EXPECT_EQ(QuadLefts(gpu.Batches()).front(), static_cast<float>((102 - Width('A') - Width('B')) / 2));
}

// An input for the 200 x 100 window with the button just released at the given point.
DebugOverlayInput Release(int32_t x, int32_t y) {
    DebugOverlayInput in;
    in.mouseX = x, in.mouseY = y, in.width = 200, in.height = 100, in.leftReleased = true;
    return in;
}

TEST(DebugOverlayClickTest, CloseHidesBannerAndMenuAndButtonsNeedTheMenu) {
    const uint32_t shown = DEBUG_OVERLAY_BANNER | DEBUG_OVERLAY_MENU | DEBUG_OVERLAY_FPS;
    // The close area lies strictly between W - 80 = 120 and W - 16 = 184, so 150 hits it and the
    // two edges tested next do not.
    EXPECT_EQ(DebugOverlay_HandleClick(shown, Release(150, 90)), DEBUG_OVERLAY_FPS);
    EXPECT_EQ(DebugOverlay_HandleClick(shown, Release(120, 90)), shown) << "x must exceed W - 80";
    EXPECT_EQ(DebugOverlay_HandleClick(shown, Release(184, 90)), shown) << "x must stay below W - 16";
    // FPS and AUDIO buttons toggle while the menu is shown.
    EXPECT_EQ(DebugOverlay_HandleClick(shown, Release(11, 25)), shown & ~DEBUG_OVERLAY_FPS);
    // AUDIO was off and is switched on. Column 73 is the last that hits the button; 74 already
    // misses.
    EXPECT_EQ(DebugOverlay_HandleClick(shown, Release(73, 31)), shown | DEBUG_OVERLAY_AUDIO);
    EXPECT_EQ(DebugOverlay_HandleClick(shown, Release(74, 31)), shown);
    // Without the menu the same places do nothing to those bits.
    const uint32_t banner = DEBUG_OVERLAY_BANNER | DEBUG_OVERLAY_FPS;
    // Masked to the two button bits, so the check says nothing of the other flags.
    EXPECT_EQ(DebugOverlay_HandleClick(banner, Release(20, 20)) & (DEBUG_OVERLAY_FPS | DEBUG_OVERLAY_AUDIO),
              DEBUG_OVERLAY_FPS);
    // Only a release counts.
    DebugOverlayInput held = Release(150, 90);
    held.leftReleased = false;
    EXPECT_EQ(DebugOverlay_HandleClick(shown, held), shown);
}

TEST(DebugOverlayClickTest, TapOutsideTheGridKeepsProgressAndAMissResetsIt) {
    // Each step is a column, a row and a tolerance. The window is divided in tenths, so a cell
    // here is 20 x 10 pixels.
    const DebugTapStep steps[3] = {{0, 0, 0}, {9, 0, 1}, {5, 5, 0}};
    int32_t progress = 0;
    EXPECT_FALSE(DebugOverlay_MatchTap(steps, 3, &progress, Release(5, 5)));
    EXPECT_EQ(progress, 1);
    // A tap outside the window is not a miss: it returns false and leaves the progress as it was.
    EXPECT_FALSE(DebugOverlay_MatchTap(steps, 3, &progress, Release(250, 5))) << "beyond the window";
    EXPECT_FALSE(DebugOverlay_MatchTap(steps, 3, &progress, Release(-30, 5)));
    EXPECT_EQ(progress, 1);
    // 165 / 20 gives column 8, one away from the wanted 9, which the tolerance of 1 still accepts.
    EXPECT_FALSE(DebugOverlay_MatchTap(steps, 3, &progress, Release(165, 5)))
        << "column 8 within tolerance 1";
    EXPECT_EQ(progress, 2);
    // 105 / 20 = 5 and 55 / 10 = 5 match the last step, so the sequence is complete and the
    // progress returns to 0 for another round.
    EXPECT_TRUE(DebugOverlay_MatchTap(steps, 3, &progress, Release(105, 55)));
    EXPECT_EQ(progress, 0);

    // Starts at the last step directly. Column 6 is one away from 5, which was enough for the step
    // before but not with tolerance 0.
    progress = 2;
    EXPECT_FALSE(DebugOverlay_MatchTap(steps, 3, &progress, Release(125, 55))) << "column 6, tolerance 0";
    EXPECT_EQ(progress, 0);
}

}  // namespace

}  // namespace debug_overlay_test
