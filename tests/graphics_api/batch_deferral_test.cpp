// The deferral rule: which pixels a run of triangles can write (edges on and off pixel
// centres, outside the viewport, behind the eye), whether a batch may be parked, whether a draw
// may pass it or join it, and which vertex stages count as the plain one.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "graphics_api/batch_deferral.h"
#include "graphics_api/plain_vertex_stage.h"
#include "graphics_api/vertex_builder.h"
#include "graphics/filter_shader_fixture.h"
#include "shader_test_support.h"

namespace batch_deferral_test {

namespace {

// Position and size of the viewport. Its address also serves as the default render target in
// Setting(), where a target is held as a plain pointer.
constexpr DeferralViewport kViewport{0, 0, 64, 48};

// Room pixels onto the 64 x 48 viewport one to one (row vectors, row-major): x / 32 - 1 and
// 1 - y / 24, w 1.
constexpr float kPixels[16] = {1.0f / 32, 0, 0, 0, 0, -1.0f / 24, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};

// The same with w taken from z, the corner's offset scaled by it (x / 32 - z, z - y / 24, z):
// a corner (x w, y w, w) lands where (x, y) does for any positive w.
constexpr float kPerspective[16] = {1.0f / 32, 0, 0, 0, 0, -1.0f / 24, 0, 0, -1, 1, 0, 1, 0, 0, 0, 0};

// The two triangles of the rectangle (x0, y0)-(x1, y1) in the coloured format, at depth z.
std::vector<VertexColoured> Quad(float x0, float y0, float x1, float y1) {
    // The two triangles share the diagonal from (x1, y0) to (x0, y1) and wind the same way. z is
    // written as 0, which kPixels carries through unused for position; WithW overwrites it.
    const uint32_t c = 0xFFFFFFFFu;
    return {{x0, y0, 0, c}, {x1, y0, 0, c}, {x0, y1, 0, c}, {x1, y0, 0, c}, {x1, y1, 0, c}, {x0, y1, 0, c}};
}
std::vector<VertexColoured> WithW(std::vector<VertexColoured> v, float w) {
    // kPerspective takes w from z, so x and y are scaled up front and the divide undoes it. With w
    // 0.5 the corner (10, 5) becomes (5, 2.5, 0.5): 5 / 32 - 0.5 is -0.34375, and divided by 0.5
    // that is -0.6875, the same as 10 / 32 - 1 under kPixels.
    for (VertexColoured& p : v) p.x *= w, p.y *= w, p.z = w;
    return v;
}

bool BoxOf(const std::vector<VertexColoured>& v, PixelBox* out, const float* matrix = kPixels,
           DeferralViewport viewport = kViewport) {
    // The result says whether the bounds are known, not whether there are pixels: triangles that
    // cover nothing still return true, with an empty box in out.
    return Deferral_TriangleBox(reinterpret_cast<const uint8_t*>(v.data()), static_cast<int32_t>(v.size()),
                                sizeof(VertexColoured), 0, matrix, viewport, out);
}

TEST(BatchDeferralTest, TheBoxHoldsThePixelsWhoseCentresTheTrianglesCover) {
    const struct {
        float x0, y0, x1, y1;
        // Both corners are inclusive, so a box whose second corner is below its first, such as (0,
        // 0, -1, -1), is empty.
        PixelBox box;
        const char* what;
    } cases[] = {
        {10, 5, 20, 11, {10, 5, 19, 10}, "edges on pixel boundaries"},
        {10.4f, 5, 20.6f, 11, {10, 5, 20, 10}, "edges past the centres of 10 and 20"},
        {10.5f, 5, 19.5f, 11, {10, 5, 19, 10}, "edges through centres count them"},
        {10.51f, 5, 19.49f, 11, {10, 5, 19, 10}, "within the slack of a centre still counts it"},
        {10.53f, 5, 19.47f, 11, {11, 5, 18, 10}, "past the slack it does not"},
        {-20, -20, 5, 3, {0, 0, 4, 2}, "cut to the viewport"},
        {70, 5, 90, 11, {0, 0, -1, -1}, "right of the viewport: no pixel"},
        {10, 5, 10.2f, 11, {0, 0, -1, -1}, "a sliver between two centres: no pixel"},
    };
    for (const auto& c : cases) {
        PixelBox box;
        ASSERT_TRUE(BoxOf(Quad(c.x0, c.y0, c.x1, c.y1), &box)) << c.what;
        // Empty boxes are compared by Empty() alone, since which coordinates an empty box carries
        // is not part of the rule.
        if (c.box.Empty()) {
            EXPECT_TRUE(box.Empty()) << c.what;
            continue;
        }
        EXPECT_EQ(box.x0, c.box.x0) << c.what;
        EXPECT_EQ(box.y0, c.box.y0) << c.what;
        EXPECT_EQ(box.x1, c.box.x1) << c.what;
        EXPECT_EQ(box.y1, c.box.y1) << c.what;
    }
}

TEST(BatchDeferralTest, TheBoxIsUnknownBehindTheEyeOrForValuesThatAreNotFinite) {
    PixelBox box;
    // The scaled corners must land where the unscaled rectangle does, so the expected box is that
    // of the first case above: x from 10, y up to 10.
    ASSERT_TRUE(BoxOf(WithW(Quad(10, 5, 20, 11), 0.5f), &box, kPerspective)) << "any positive w is known";
    EXPECT_EQ(box.x0, 10);
    EXPECT_EQ(box.y1, 10);
    // A w of zero or below gives no usable screen position after the divide, so the answer has to
    // be unknown rather than an empty box, which would let any draw pass.
    EXPECT_FALSE(BoxOf(WithW(Quad(10, 5, 20, 11), 0.0f), &box, kPerspective));
    EXPECT_FALSE(BoxOf(WithW(Quad(10, 5, 20, 11), -1.0f), &box, kPerspective));
    EXPECT_FALSE(BoxOf(Quad(10, 5, std::numeric_limits<float>::quiet_NaN(), 11), &box));
    EXPECT_FALSE(BoxOf(Quad(10, 5, std::numeric_limits<float>::infinity(), 11), &box));
    // The viewport's corner moves the pixels with it.
    ASSERT_TRUE(BoxOf(Quad(0, 0, 4, 2), &box, kPixels, {8, 4, 64, 48}));
    // The rectangle covers pixels 0 to 3 by 0 to 1 of the viewport; its corner at (8, 4) shifts
    // that to 8 to 11 by 4 to 5 of the target.
    EXPECT_EQ(box.x0, 8);
    EXPECT_EQ(box.y1, 5);
}

// A parked batch whose pixels are the feet of two tufts: (10, 11)-(26, 13) and (40, 11)-(56, 13).
DeferredArea Feet() {
    DeferredArea area;
    for (float x : {10.0f, 40.0f}) {
        PixelBox box;
        // As inclusive pixels the feet are 10 to 25 and 40 to 55, both on rows 11 and 12. The
        // check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(BoxOf(Quad(x, 11, x + 16, 13), &box));
        area.Add(box);
    }
    return area;
}

DeferralSetting Setting(const void* target = &kViewport, DeferralViewport viewport = kViewport) {
    DeferralSetting s;
    s.targets[0] = target;
    s.viewport = viewport;
    return s;
}

PassRequest Draw(float x0, float y0, float x1, float y1) {
    PassRequest r;
    // Everything here favours passing, so on a setting equal to the parked one only the box
    // decides. The cases below then spoil one field at a time.
    r.plainVertexStage = r.triangles = r.solidFill = true;
    r.boundsKnown = BoxOf(Quad(x0, y0, x1, y1), &r.box);
    r.setting = Setting();
    return r;
}

// Sharing an edge is not sharing a pixel: a draw down to y 11 ends on row 10, above the feet's row
// 11, and one from x 26 to 40 fills 26 to 39, exactly the gap. Going down to y 12 adds row 11, and
// reaching x 10.6 passes the centre 10.5 and adds column 10, so in both of those the parked batch
// must be drawn first.
TEST(BatchDeferralTest, ADrawPassesTheParkedBatchOnlyWhenNoPixelCanBeWrittenByBoth) {
    const DeferredArea feet = Feet();
    const int kOther = 0;
    struct Case {
        const char* what;
        PassRequest draw;
        DeferralStep step;
    };
    std::vector<Case> cases = {
        {"disjoint: the top of a tuft between the feet", Draw(28, 5, 38, 11), DeferralStep::Pass},
        {"touching: a top ending where a foot begins", Draw(10, 5, 26, 11), DeferralStep::Pass},
        {"touching at the side", Draw(26, 11, 40, 13), DeferralStep::Pass},
        {"overlapping the second foot by a row", Draw(40, 5, 56, 12), DeferralStep::DrawParkedFirst},
        {"overlapping the first foot by a column", Draw(0, 11, 10.6f, 13), DeferralStep::DrawParkedFirst},
        {"wholly outside the viewport", Draw(100, 11, 120, 13), DeferralStep::Pass},
    };
    // From here on each case starts from the rectangle that passes in the first case and changes a
    // single field, so a refusal can only come from that field.
    PassRequest unknown = Draw(28, 5, 38, 11);
    unknown.boundsKnown = false;
    cases.push_back({"unknown bounds", unknown, DeferralStep::DrawParkedFirst});
    PassRequest moving = Draw(28, 5, 38, 11);
    moving.plainVertexStage = false;
    cases.push_back({"a vertex stage that may move its corners", moving, DeferralStep::DrawParkedFirst});
    PassRequest lines = Draw(28, 5, 38, 11);
    lines.triangles = false;
    cases.push_back({"lines, which reach past their ends", lines, DeferralStep::DrawParkedFirst});
    PassRequest wire = Draw(28, 5, 38, 11);
    wire.solidFill = false;
    cases.push_back({"wire frame", wire, DeferralStep::DrawParkedFirst});
    PassRequest reads = Draw(28, 5, 38, 11);
    reads.readsParkedOrTarget = true;
    cases.push_back({"reading the target or the parked batch's stage", reads, DeferralStep::DrawParkedFirst});
    PassRequest viewport = Draw(28, 5, 38, 11);
    viewport.setting = Setting(&kViewport, {0, 0, 32, 48});
    cases.push_back({"state change: another viewport", viewport, DeferralStep::DrawParkedFirst});
    PassRequest target = Draw(28, 5, 38, 11);
    target.setting = Setting(&kOther);
    cases.push_back({"target change", target, DeferralStep::DrawParkedFirst});
    for (const Case& c : cases) EXPECT_EQ(Deferral_Step(feet, Setting(), c.draw), c.step) << c.what;
    // The draw lies exactly on the first foot, so it passes only because the parked area is empty.
    EXPECT_EQ(Deferral_Step(DeferredArea{}, Setting(), Draw(10, 11, 26, 13)), DeferralStep::Pass)
        << "a parked batch that writes no pixel meets nothing";
}

TEST(BatchDeferralTest, OnlyAFilledUnlitTriangleListOfKnownPixelsIsParked) {
    ParkRequest ok;
    ok.type = PRIMITIVE_TRIANGLE_LIST;
    ok.format = VERTEX_FORMAT_TEXTURED;
    // readsTarget keeps its default, which must be false for this request to be accepted.
    ok.inMemory = ok.solidFill = ok.singleSampled = ok.boundsKnown = true;
    EXPECT_TRUE(Deferral_MayPark(ok));
    ParkRequest coloured = ok;
    coloured.format = VERTEX_FORMAT_COLOURED;
    EXPECT_TRUE(Deferral_MayPark(coloured));
    const struct {
        const char* what;
        void (*change)(ParkRequest&);
    } refused[] = {
        {"a strip", [](ParkRequest& r) { r.type = PRIMITIVE_TRIANGLE_STRIP; }},
        {"lines", [](ParkRequest& r) { r.type = PRIMITIVE_LINE_LIST; }},
        {"the lit format", [](ParkRequest& r) { r.format = VERTEX_FORMAT_NORMAL_TEXTURED; }},
        {"a run-time format", [](ParkRequest& r) { r.format = VERTEX_FORMAT_CUSTOM_BIT | 1; }},
        {"written into a mapped buffer", [](ParkRequest& r) { r.inMemory = false; }},
        {"wire frame", [](ParkRequest& r) { r.solidFill = false; }},
        {"a multisampled target or the back buffer", [](ParkRequest& r) { r.singleSampled = false; }},
        {"sampling a target", [](ParkRequest& r) { r.readsTarget = true; }},
        {"unknown bounds", [](ParkRequest& r) { r.boundsKnown = false; }},
    };
    for (const auto& c : refused) {
        // Each change works on a fresh copy of the accepted request, so the refusals stay
        // independent of each other.
        ParkRequest r = ok;
        c.change(r);
        EXPECT_FALSE(Deferral_MayPark(r)) << c.what;
    }
}

TEST(BatchDeferralTest, ADrawJoinsTheParkedBatchOnlyWithItsExactKindAndSetting) {
    // Only the addresses of a and b matter: they tell one texture from another, and b doubles as a
    // different target below.
    const int a = 0, b = 0;
    const BatchKind kind{PRIMITIVE_TRIANGLE_LIST, &a, VERTEX_FORMAT_TEXTURED};
    const DeferralSetting setting = Setting();
    // The last two arguments are whether a render state has changed and whether there is room left
    // for the new vertices. Every later check alters one thing from this accepted call.
    EXPECT_TRUE(Deferral_Joins(kind, setting, kind, setting, false, true));
    EXPECT_FALSE(Deferral_Joins(kind, setting, {PRIMITIVE_TRIANGLE_LIST, &b, VERTEX_FORMAT_TEXTURED}, setting,
                                false, true))
        << "another texture";
    EXPECT_FALSE(Deferral_Joins(kind, setting, {PRIMITIVE_TRIANGLE_LIST, &a, VERTEX_FORMAT_COLOURED}, setting,
                                false, true))
        << "another format";
    EXPECT_FALSE(Deferral_Joins(kind, setting, kind, setting, true, true)) << "a render state changed";
    EXPECT_FALSE(Deferral_Joins(kind, setting, kind, Setting(&b), false, true)) << "another target";
    EXPECT_FALSE(Deferral_Joins(kind, setting, kind, setting, false, false)) << "no room";
}

// The boxes are kept apart rather than merged into one hull, so a draw may slip through the gap
// between them. Corners are inclusive: a box starting at (12, 12) shares that one pixel with the
// first box, while one starting at x 13 or y 13 shares none.
TEST(BatchDeferralTest, TheAreaMeetsABoxThatSharesAPixelWithAnyOfItsBoxes) {
    DeferredArea area;
    EXPECT_FALSE(area.Meets({0, 0, 100, 100}));
    area.Add({10, 10, 12, 12});
    area.Add({30, 10, 32, 12});
    area.Add({0, 0, -1, -1});  // empty: nothing added
    EXPECT_TRUE(area.Meets({12, 12, 14, 14}));
    EXPECT_TRUE(area.Meets({32, 0, 40, 10}));
    EXPECT_FALSE(area.Meets({13, 10, 29, 12})) << "between the two, inside their hull";
    EXPECT_FALSE(area.Meets({10, 13, 32, 20}));
    EXPECT_FALSE(area.Meets({20, 20, 10, 10})) << "an empty box meets nothing";
}

// The plain stage, as the game's shader files and the filter fixture write it.
const std::string kGameStage = filtertest::kVertex;

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    // If from is not in the text, find gives npos and replace throws std::out_of_range, so a
    // changed stage breaks the test instead of leaving the text silently unaltered. Only the first
    // occurrence is replaced.
    text.replace(text.find(from), from.size(), to);
    return text;
}

TEST(BatchDeferralTest, AVertexStageIsPlainOnlyWhenItsTextIsThePlainOneBarCommentsAndSpacing) {
    EXPECT_TRUE(PlainVertexStage_Is(kGameStage));
    // Extra spaces, a tab and a trailing comment leave the tokens as they were, so the stage still
    // counts as plain.
    EXPECT_TRUE(PlainVertexStage_Is(
        Replaced(kGameStage, "    v_colour = in_COLOR0;", "v_colour   =\tin_COLOR0; /* c */")));
    EXPECT_TRUE(PlainVertexStage_Is(shadertest::kInvertVertex)) << "the untextured form";
    // Each text must be refused, as a stage wrongly taken for plain would have its pixels worked
    // out from corners it may move. In the split word, GLSL reads a comment as a space, so the
    // name becomes two tokens; dropping the comment without leaving a gap would glue it back into
    // a match.
    const struct {
        const char* what;
        std::string text;
    } other[] = {
        {"a displacement",
         Replaced(kGameStage, "vec4(in_POSITION0, 1.0)", "vec4(in_POSITION0 + vec3(1.0), 1.0)")},
        {"another matrix", Replaced(kGameStage, "kw_Matrices[4];", "kw_Matrices[3];")},
        {"column-major", Replaced(kGameStage, "row_major", "column_major")},
        {"a word split by a comment", Replaced(kGameStage, "in_POSITION0, 1.0", "in_POSI/**/TION0, 1.0")},
        {"a macro", Replaced(kGameStage, "layout(", "#define kw_Matrices m\nlayout(")},
        {"nothing", ""},
    };
    for (const auto& c : other) EXPECT_FALSE(PlainVertexStage_Is(c.text)) << c.what;
}

}  // namespace

}  // namespace batch_deferral_test
