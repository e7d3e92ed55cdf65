// The graphics registrar's built-ins as scripts call them: the fixed order of its table,
// colours, outline switches, window answers, sprite/font/texture queries, the one rule
// for texture arguments, sprite refusals, and the sub-image rules of the queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../font/font_test_support.h"
#include "../gpu_fake_support.h"
#include "../script_error_support.h"
#include "builtin_call_support.h"
#include "code/object.h"
#include "function/function_graphics.h"
#include "function/function_value_array.h"
#include "graphics/draw_primitive.h"
#include "graphics/draw_state.h"
#include "graphics_api/gr_texture.h"
#include "image/image_fixtures.h"
#include "io/input_state.h"
#include "object/instance.h"
#include "object/instance_map.h"
#include "sprite/sprite.h"
#include "sprite/texture_table.h"
#include "timeline/sequence.h"
#include "timeline/track_keys.h"

namespace graphics_builtins_test {

using builtintest::Args;
using builtintest::Call;
using builtintest::Result;

namespace {

// A name and the argument count it is registered with. A count of -1, as for surface_create, means
// the table fixes no number.
struct Row {
    const char* name;
    int32_t count;
};

// The registrar's whole table in order: 270 names.
const Row kTable[] = {
    {"display_get_width", 0}, {"display_get_height", 0}, {"display_get_frequency", 0},
    {"display_get_orientation", 0}, {"display_reset", 1}, {"display_mouse_get_x", 0}, {"display_mouse_get_y", 0},
    {"display_mouse_set", 2}, {"draw_enable_drawevent", 1}, {"display_set_windows_alternate_sync", 1},
    {"display_set_ui_visibility", 1}, {"display_set_timing_method", 1}, {"display_get_timing_method", 0},
    {"display_set_sleep_margin", 1}, {"display_get_sleep_margin", 0}, {"window_set_visible", 1},
    {"window_get_visible", 0}, {"window_set_fullscreen", 1}, {"window_get_fullscreen", 0},
    {"window_set_showborder", 1}, {"window_get_showborder", 0}, {"window_set_showicons", 1},
    {"window_get_showicons", 0}, {"window_set_stayontop", 1}, {"window_get_stayontop", 0},
    {"window_set_sizeable", 1}, {"window_get_sizeable", 0}, {"window_set_caption", 1}, {"window_get_caption", 0},
    {"window_set_cursor", 1}, {"window_get_cursor", 0}, {"window_set_color", 1}, {"window_set_colour", 1},
    {"window_get_color", 0}, {"window_get_colour", 0}, {"window_set_min_width", 1}, {"window_set_max_width", 1},
    {"window_set_min_height", 1}, {"window_set_max_height", 1}, {"window_set_position", 2}, {"window_set_size", 2},
    {"window_set_rectangle", 4}, {"window_center", 0}, {"window_default", 0}, {"window_get_x", 0},
    {"window_get_y", 0}, {"window_get_width", 0}, {"window_get_height", 0}, {"window_get_visible_rects", 4},
    {"window_mouse_get_x", 0}, {"window_mouse_get_y", 0}, {"window_mouse_set", 2}, {"window_view_mouse_get_x", 1},
    {"window_view_mouse_get_y", 1}, {"window_view_mouse_set", 3}, {"window_views_mouse_get_x", 0},
    {"window_views_mouse_get_y", 0}, {"window_views_mouse_set", 2}, {"screen_save", 1}, {"screen_save_part", 5},
    {"draw_getpixel", 2}, {"draw_getpixel_ext", 2}, {"draw_set_color", 1}, {"draw_set_colour", 1},
    {"draw_set_alpha", 1}, {"draw_get_color", 0}, {"draw_get_colour", 0}, {"draw_get_alpha", 0},
    {"make_color_rgb", 3}, {"make_colour_rgb", 3}, {"make_color_hsv", 3}, {"make_colour_hsv", 3},
    {"color_get_red", 1}, {"colour_get_red", 1}, {"color_get_green", 1}, {"colour_get_green", 1},
    {"color_get_blue", 1}, {"colour_get_blue", 1}, {"color_get_hue", 1}, {"colour_get_hue", 1},
    {"color_get_saturation", 1}, {"colour_get_saturation", 1}, {"color_get_value", 1}, {"colour_get_value", 1},
    {"merge_color", 3}, {"merge_colour", 3}, {"draw_clear", 1}, {"draw_clear_alpha", 2}, {"draw_point", 2},
    {"draw_line", 4}, {"draw_line_width", 5}, {"draw_rectangle", 5}, {"draw_roundrect", 5},
    {"draw_roundrect_ext", 5}, {"draw_triangle", 7}, {"draw_circle", 4}, {"draw_ellipse", 5}, {"draw_arrow", 5},
    {"draw_button", 5}, {"draw_healthbar", 11}, {"draw_path", 4}, {"draw_point_color", 3}, {"draw_point_colour", 3},
    {"draw_line_color", 6}, {"draw_line_colour", 6}, {"draw_line_width_color", 7}, {"draw_line_width_colour", 7},
    {"draw_rectangle_color", 9}, {"draw_rectangle_colour", 9}, {"draw_roundrect_color", 7},
    {"draw_roundrect_colour", 7}, {"draw_roundrect_color_ext", 7}, {"draw_roundrect_colour_ext", 7},
    {"draw_triangle_color", 10}, {"draw_triangle_colour", 10}, {"draw_circle_color", 6}, {"draw_circle_colour", 6},
    {"draw_ellipse_color", 7}, {"draw_ellipse_colour", 7}, {"draw_get_circle_precision", 0},
    {"draw_set_circle_precision", 1}, {"draw_primitive_begin", 1}, {"draw_primitive_begin_texture", 2},
    {"draw_primitive_end", 0}, {"draw_vertex", 2}, {"draw_vertex_color", 4}, {"draw_vertex_colour", 4},
    {"draw_vertex_texture", 4}, {"draw_vertex_texture_color", 6}, {"draw_vertex_texture_colour", 6},
    {"sprite_get_uvs", 2}, {"font_get_uvs", 2}, {"font_get_info", 1}, {"font_cache_glyph", 2},
    {"sprite_get_texture", 2}, {"sprite_get_info", 1}, {"font_get_texture", 1}, {"font_enable_sdf", 2},
    {"font_get_sdf_enabled", 1}, {"font_sdf_spread", 2}, {"font_get_sdf_spread", 1}, {"texture_get_width", 1},
    {"texture_get_height", 1}, {"texture_preload", 1}, {"texture_set_priority", 2}, {"texture_global_scale", 1},
    {"texture_get_uvs", 1}, {"draw_get_font", 0}, {"draw_set_font", 1}, {"draw_get_halign", 0},
    {"draw_set_halign", 1}, {"draw_get_valign", 0}, {"draw_set_valign", 1}, {"string_width", 1},
    {"string_height", 1}, {"string_width_ext", 3}, {"string_height_ext", 3}, {"draw_text", 3}, {"draw_text_ext", 5},
    {"draw_text_transformed", 6}, {"draw_text_ext_transformed", 8}, {"draw_text_color", 8}, {"draw_text_colour", 8},
    {"draw_text_transformed_color", 11}, {"draw_text_transformed_colour", 11}, {"draw_text_ext_color", 10},
    {"draw_text_ext_colour", 10}, {"draw_text_ext_transformed_color", 13}, {"draw_text_ext_transformed_colour", 13},
    {"draw_self", 0}, {"draw_sprite", 4}, {"draw_sprite_ext", 9}, {"draw_sprite_pos", 11},
    {"draw_sprite_stretched", 6}, {"draw_sprite_stretched_ext", 8}, {"draw_sprite_part", 8},
    {"draw_sprite_part_ext", 12}, {"draw_sprite_general", 16}, {"draw_sprite_tiled", 4},
    {"draw_sprite_tiled_ext", 8}, {"shader_enable_corner_id", 1}, {"surface_create", -1}, {"surface_create_ext", 3},
    {"surface_format_is_supported", 1}, {"surface_get_format", 1}, {"surface_resize", 3}, {"surface_free", 1},
    {"surface_exists", 1}, {"surface_get_width", 1}, {"surface_get_height", 1}, {"surface_get_texture", 1},
    {"surface_get_target", 0}, {"surface_set_target", 1}, {"surface_get_target_ext", 1},
    {"surface_set_target_ext", 2}, {"surface_reset_target", 0}, {"surface_depth_disable", 1},
    {"surface_get_depth_disable", 0}, {"draw_surface", 3}, {"draw_surface_ext", 8}, {"draw_surface_stretched", 5},
    {"draw_surface_stretched_ext", 7}, {"draw_surface_part", 7}, {"draw_surface_part_ext", 11},
    {"draw_surface_general", 15}, {"draw_surface_tiled", 3}, {"draw_surface_tiled_ext", 7}, {"surface_save", 2},
    {"surface_save_part", 6}, {"surface_getpixel", 3}, {"surface_getpixel_ext", 3}, {"surface_copy", 4},
    {"surface_copy_part", 8}, {"skeleton_animation_set", 1}, {"skeleton_animation_get", 0},
    {"skeleton_animation_mix", 3}, {"skeleton_animation_set_ext", 2}, {"skeleton_animation_get_ext", 1},
    {"skeleton_animation_get_duration", 1}, {"skeleton_animation_get_frames", 1}, {"skeleton_animation_clear", 1},
    {"skeleton_skin_set", 2}, {"skeleton_skin_get", 2}, {"skeleton_skin_create", 2}, {"skeleton_attachment_set", 2},
    {"skeleton_attachment_get", 2}, {"skeleton_attachment_create", 8}, {"skeleton_attachment_create_colour", 10},
    {"skeleton_attachment_create_color", 10}, {"skeleton_attachment_replace", 8},
    {"skeleton_attachment_replace_colour", 10}, {"skeleton_attachment_replace_color", 10},
    {"skeleton_attachment_destroy", 1}, {"skeleton_attachment_exists", 1}, {"skeleton_collision_draw_set", 1},
    {"skeleton_bone_data_get", 2}, {"skeleton_bone_data_set", 2}, {"skeleton_bone_state_get", 2},
    {"skeleton_bone_state_set", 2}, {"draw_skeleton", 11}, {"draw_skeleton_time", 11}, {"draw_skeleton_instance", 4},
    {"draw_skeleton_collision", 9}, {"draw_enable_skeleton_blendmodes", 1},
    {"draw_get_enable_skeleton_blendmodes", 0}, {"skeleton_animation_list", 2}, {"skeleton_skin_list", 2},
    {"skeleton_bone_list", 2}, {"skeleton_slot_list", 2}, {"skeleton_slot_data", 2},
    {"skeleton_slot_data_instance", 1}, {"skeleton_slot_colour_set", 3}, {"skeleton_slot_color_set", 3},
    {"skeleton_slot_colour_get", 1}, {"skeleton_slot_color_get", 1}, {"skeleton_slot_alpha_get", 1},
    {"skeleton_animation_get_frame", 1}, {"skeleton_animation_set_frame", 2}, {"skeleton_animation_is_looping", 1},
    {"skeleton_animation_is_finished", 1}, {"skeleton_animation_get_position", 1},
    {"skeleton_animation_set_position", 2}, {"skeleton_animation_get_event_frames", 2}, {"skeleton_get_minmax", 0},
    {"skeleton_get_num_bounds", 0}, {"skeleton_get_bounds", 1}, {"skeleton_find_slot", 3}, {"draw_enable_swf_aa", 1},
    {"draw_set_swf_aa_level", 1}, {"draw_get_swf_aa_level", 0},
};

// Registers the graphics built-ins and offers small sprites whose texture positions are easy to
// work out by hand. Calls can be made on behalf of an instance, which some sprite queries need.
class GraphicsBuiltinsTest : public ::testing::Test {
protected:
    // The sprite table starts empty, so the first sprite a test makes gets index 0 and high
    // indices such as 42 or 99 are certain to be missing.
    void SetUp() override {
        Function_Clear();
        Graphics_Register();
        GR_ResetDrawColourState();
        Sprite_ResetTable();
    }
    // Pending vertices are flushed first, while the sprites and textures they were drawn with
    // still exist. The sprites go next and the textures last, because page entries name their
    // texture by id.
    void TearDown() override {
        VertexBuilder_Flush();
        Sprite_FreeAll();
        for (int32_t id : textures_) Texture_Free(id);
        Graphics_ResetSwitches();
        GR_ResetDrawColourState();
        Function_Clear();
    }

    // The last argument is the calling instance. It matters for built-ins that read the caller's
    // own frame, and is null for all the others.
    static double Number(const char* name, Args& args, QBObjectBase* self = nullptr) {
        Result r;
        CallAs(r, name, args, self);
        return r.Real();
    }
    static double Number(const char* name) {
        Args none;
        return Number(name, none);
    }
    static std::vector<double> Reals(const char* name, Args& args, QBObjectBase* self = nullptr) {
        Result r;
        CallAs(r, name, args, self);
        return r.Reals();
    }
    // Goes to the handler directly so that an instance can be passed as the caller. ASSERT_TRUE
    // returns from the function it stands in and so needs one returning void, which is why the
    // result is an out parameter. For an unknown name the result is left untouched.
    static void CallAs(Result& r, const char* name, Args& args, QBObjectBase* self) {
        int32_t id = -1;
        ASSERT_TRUE(Function_Find(name, &id)) << name;
        Function_GetEntry(id)->handler(&r.value, self, nullptr, args.Count(), args.Slots());
    }
    // The result is dropped with the lambda, since these tests care only about the text. A call
    // without an error yields "<no error>".
    static std::string ErrorOf(const char* name, Args& args) {
        return errortest::ErrorOf([&] {
            Result r;
            Call(r, name, args);
        });
    }

    // A 16 x 4 page texture of four 4 x 4 frames; entry i is frame i, entry 4 a cropped copy
    // of frame 0 (2 x 2 pixels at (1, 1) of a 4 x 4 frame).
    int32_t Page() {
        // 64 pixels of one opaque colour. Their content is of no interest; the tests look only at
        // sizes and positions on the page.
        std::vector<uint32_t> pixels(16 * 4, 0xFF0000FFu);
        const int32_t id = Texture_CreateFromPixels(16, 4, reinterpret_cast<const uint8_t*>(pixels.data()),
                                                    pixels.size() * 4);
        textures_.push_back(id);
        // The fields are the source rectangle, the offset and size inside the frame, the full
        // frame size and the texture id. Frame 2 starts at x = 8, so its left edge is 8 / 16 = 0.5
        // of the page.
        for (int i = 0; i < 4; ++i) Entry(i, {int16_t(4 * i), 0, 4, 4, 0, 0, 4, 4, 4, 4, int16_t(id)});
        Entry(4, {1, 1, 2, 2, 1, 1, 2, 2, 4, 4, int16_t(id)});
        return id;
    }
    // Packs up to eleven 16-bit fields into the 22 bytes of one entry; fields not given stay zero.
    // The copy goes through memcpy because the entry is stored as plain bytes.
    void Entry(int i, std::initializer_list<int16_t> fields) {
        int16_t f[11] = {};
        int k = 0;
        for (int16_t v : fields) f[k++] = v;
        std::memcpy(entries_[i], f, sizeof f);
    }
    // Builds a sprite from numbered page entries and puts it at the end of the sprite table. The
    // table holds it from then on, and TearDown frees it with the others.
    int32_t Sprite(std::initializer_list<int> frames, int32_t kind = SPRITE_KIND_BITMAP) {
        auto* s = new CSprite();
        // The sprite refers to the fixture's own bytes and does not copy them. Rewriting an entry
        // later would change every sprite using it, and the fixture must outlive the sprites.
        for (int f : frames) s->pageEntries.push_back(entries_[f]);
        s->frameCount = static_cast<int32_t>(s->pageEntries.size());
        s->width = 4, s->height = 4;
        s->kind = kind;
        // The count before the table grows is the new sprite's index: with two sprites in place
        // the next one gets 2 and the length becomes 3.
        const int32_t index = Sprite_GetCount();
        Sprite_SetTableLength(index + 1);
        Sprite_Put(index, s, "spr_query");
        return index;
    }

    // Ids made by Page, kept so that TearDown can free them; freeing the sprites does not do it.
    std::vector<int32_t> textures_;
    // Five entries of eleven 16-bit fields: the four plain frames and the cropped one.
    uint8_t entries_[5][22] = {};
};

// Order is part of what is checked, not only presence, so the names are compared as whole lists.
// Counts and handlers are then looked up by name.
TEST(GraphicsRegistrarTest, RegistersItsWholeTableInOrderWithTheirCounts) {
    Function_Clear();
    Graphics_Register();
    // Guards the expected table itself. A row lost or added while editing it stops the test here
    // with a clear number.
    ASSERT_EQ(std::size(kTable), 270u);
    std::vector<std::string> expected;
    for (const Row& row : kTable) expected.emplace_back(row.name);
    EXPECT_EQ(builtintest::RegisteredNames(), expected);
    for (const Row& row : kTable) {
        int32_t id = -1;
        ASSERT_TRUE(Function_Find(row.name, &id)) << row.name;
        EXPECT_EQ(Function_GetEntry(id)->argumentCount, row.count) << row.name;
        EXPECT_NE(Function_GetEntry(id)->handler, nullptr) << row.name;
    }
    // The colour and color forms are one handler.
    int32_t colour = -1, color = -1;
    // One pair of spellings is checked for a shared handler, which keeps the two forms from
    // drifting apart.
    ASSERT_TRUE(Function_Find("draw_text_ext_transformed_colour", &colour));
    ASSERT_TRUE(Function_Find("draw_text_ext_transformed_color", &color));
    EXPECT_EQ(Function_GetEntry(colour)->handler, Function_GetEntry(color)->handler);
    Function_Clear();
}

// Colours are numbers with red in the lowest byte, then green, then blue. Several conversions here
// round or cut differently, and the expected values pin down which does what.
TEST_F(GraphicsBuiltinsTest, ColourValuesAndTheDrawColour) {
    // The parts are combined without limiting them to a byte, so a red of 256 spills into the
    // place of green and gives 256.
    Args rgb{256, 0, 0};
    EXPECT_EQ(Number("make_colour_rgb", rgb), 256) << "not masked";
    // Red 0x12 ends up lowest and blue 0x56 highest, so the digits appear in reverse order:
    // 0x563412.
    Args rgb2{0x12, 0x34, 0x56};
    EXPECT_EQ(Number("make_color_rgb", rgb2), 0x563412);
    Args hsv{300, -5, 255};  // clamped to (255, 0, 255): white
    EXPECT_EQ(Number("make_colour_hsv", hsv), 0xFFFFFF);
    // Hue, saturation and value all run from 0 to 255. Hue 0 at full saturation and value is pure
    // red, which is 0x0000FF in this byte order.
    Args red{0, 255, 255};
    EXPECT_EQ(Number("make_color_hsv", red), 0x0000FF);
    struct Part {
        const char* name;
        double value;
    };
    // The parts of 0x123456 are red 86, green 52 and blue 18. The value is the largest, 86. The
    // hue is (52 - 18) / (86 - 18) = 0.5 of a sixth of the circle, 30 degrees, and 30 * 255 / 360
    // = 21.25.
    for (const Part& p : {Part{"colour_get_red", 0x56}, Part{"color_get_green", 0x34}, Part{"colour_get_blue", 0x12},
                          Part{"colour_get_value", 0x56}, Part{"color_get_hue", 21.25}}) {
        Args c{0x123456};
        EXPECT_NEAR(Number(p.name, c), p.value, 1e-4) << p.name;
    }
    // Halfway between 0 and 255 is 127.5, and the merge answers 128, which is 0x80.
    Args merge{0x000000, 0x0000FF, 0.5};
    EXPECT_EQ(Number("merge_colour", merge), 0x000080);

    Args set{0x7F123456};
    Number("draw_set_colour", set);
    // Half of 255 is 127.5, and here it is cut to 127, so the alpha read back is slightly under
    // the 0.5 that was set. The tolerance is too narrow to accept 0.5 itself.
    Args alpha{0.5};
    Number("draw_set_alpha", alpha);
    EXPECT_EQ(Number("draw_get_colour"), 0x123456) << "the alpha byte is not part of the colour";
    EXPECT_NEAR(Number("draw_get_alpha"), 127 / 255.0, 1e-6) << "kept as a byte";
    // The precision is held to multiples of four, and 28 is the one just below 30.
    Args precision{30};
    Number("draw_set_circle_precision", precision);
    EXPECT_EQ(Number("draw_get_circle_precision"), 28);
}

// The last argument of each call is the outline switch. The kind of primitive that reaches the
// fake device tells whether the shape was outlined or filled.
TEST_F(GraphicsBuiltinsTest, OutlineSwitchesReadAFloatAboveZeroOrABool) {
    FakeGpuScope gpu;
    struct Case {
        const char* name;
        std::vector<double> args;
        bool outlined;
    };
    // The triangle and the rounded rectangle are tried with 0.5, which an integer reading would
    // turn into 0 and so into a filled shape. A switch of -1 is below zero and must fill.
    const Case cases[] = {
        {"draw_triangle", {0, 0, 10, 0, 0, 10, 0.5}, true},
        {"draw_triangle", {0, 0, 10, 0, 0, 10, 0}, false},
        {"draw_roundrect_ext", {0, 0, 20, 20, 4, 4, 0.5}, true},
        {"draw_roundrect_ext", {0, 0, 20, 20, 4, 4, -1}, false},
        {"draw_rectangle", {0, 0, 10, 10, 1}, true},
        {"draw_circle", {10, 10, 5, 0}, false},
        {"draw_ellipse_colour", {0, 0, 10, 6, 255, 255, 1}, true},
    };
    for (const Case& c : cases) {
        // Drops what the previous case drew, so that its batches cannot decide this one.
        gpu.Clear();
        Args args;
        for (double v : c.args) args.Real(v);
        Result r;
        Call(r, c.name, args);
        const auto batches = gpu.Batches();
        // Without this check a filled case would pass when nothing was drawn at all, since no
        // batch also means no line batch.
        ASSERT_FALSE(batches.empty()) << c.name;
        // One batch of lines or points is enough to count as outlined, so a filled shape must
        // contain none of them.
        bool lines = false;
        for (const auto& b : batches)
            lines = lines || b.type == PRIMITIVE_LINE_LIST || b.type == PRIMITIVE_LINE_STRIP ||
                    b.type == PRIMITIVE_POINT_LIST;
        EXPECT_EQ(lines, c.outlined) << c.name << " " << c.args.back();
    }
}

// None of these answers needs a real window or device. They come from stored switches and from the
// input state, which the test can set directly.
TEST_F(GraphicsBuiltinsTest, WindowAnswersThatNeedNoWindow) {
    EXPECT_EQ(Number("window_get_showborder"), 0);
    EXPECT_EQ(Number("display_get_orientation"), 0);
    // The present answer is read first and not assumed, because the point is only that hiding the
    // window does not alter it.
    const double visible = Number("window_get_visible");
    Args hide{0};
    Number("window_set_visible", hide);
    EXPECT_EQ(Number("window_get_visible"), visible) << "window_set_visible changes nothing";
    // Method 1 comes last on purpose: the ignored method 5 that follows must leave exactly that
    // value in place.
    for (double method : {0.0, 1.0}) {
        Args m{method};
        Number("display_set_timing_method", m);
        EXPECT_EQ(Number("display_get_timing_method"), method);
    }
    Args other{5};
    Number("display_set_timing_method", other);
    EXPECT_EQ(Number("display_get_timing_method"), 1) << "other methods are ignored";
    // The window mouse position is taken from the input state, so two plain assignments stand in
    // for real mouse movement.
    IO_State().mouseX = 17;
    IO_State().mouseY = 23;
    EXPECT_EQ(Number("window_mouse_get_x"), 17);
    EXPECT_EQ(Number("window_mouse_get_y"), 23);
    Args view{0};
    EXPECT_EQ(Number("window_view_mouse_get_y", view), 23) << "no room: the window position itself";
    // The input state is shared by the whole program and the fixture does not reset it, so the
    // test puts the mouse back itself.
    IO_State().mouseX = IO_State().mouseY = 0;
    Args level{3};
    Number("draw_set_swf_aa_level", level);
    EXPECT_EQ(Number("draw_get_swf_aa_level"), 1) << "clamped to 0..1";
    EXPECT_EQ(Number("draw_get_enable_skeleton_blendmodes"), 0);
    Args on{1};
    // The skeleton blend setter answers -1, while the getter shows the new switch. It was checked
    // as 0 just before, so the 1 comes from this call.
    EXPECT_EQ(Number("draw_enable_skeleton_blendmodes", on), -1);
    EXPECT_EQ(Number("draw_get_enable_skeleton_blendmodes"), 1);
}

// The eight values are left, top, right and bottom as parts of the page, then the crop offset in
// pixels, then the kept width and height as parts of the full frame.
TEST_F(GraphicsBuiltinsTest, SpriteUVsWrapTheFrameAndFollowTheCallingInstance) {
    FakeGpuScope gpu;
    Page();
    const int32_t spr = Sprite({0, 1, 2});
    // Frame 1 covers pixels 4 to 8 of a page 16 wide and the full height of 4. It is not cropped,
    // so its offsets are 0 and its ratios 1.
    const std::vector<double> frame1 = {4 / 16.0, 0, 8 / 16.0, 1, 0, 0, 1, 1};
    Args seven{static_cast<double>(spr), 7};
    EXPECT_EQ(Reals("sprite_get_uvs", seven), frame1) << "7 mod 3 is frame 1";
    // A negative sub-image is the instance's frame, rounded down.
    auto* instance = new CInstance(0, 0, 100900, -1, false);
    Instance_Register(instance);
    // The instance shows the same sprite as the one asked about, and its own frame position
    // supplies the answer for negative sub-images.
    instance->spriteIndex = spr;
    instance->imageIndex = 2.7f;
    // With 2.7 rounded down to 2 the left edge is 8 / 16. The -5 is not wrapped as a frame number:
    // it only says that the caller's frame is wanted.
    Args minusFive{static_cast<double>(spr), -5};
    EXPECT_EQ(Reals("sprite_get_uvs", minusFive, instance), (std::vector<double>{8 / 16.0, 0, 12 / 16.0, 1, 0, 0, 1, 1}));
    Instance_Unregister(instance);
    // A cropped entry: its offsets and source-to-frame ratios.
    const int32_t cropped = Sprite({4});
    Args c{static_cast<double>(cropped), 0};
    EXPECT_EQ(Reals("sprite_get_uvs", c), (std::vector<double>{1 / 16.0, 0.25, 3 / 16.0, 0.75, 1, 1, 0.5, 0.5}));

    // A skeleton sprite is refused by both queries, but each has its own wording, so the texts
    // must not be merged into one.
    const int32_t skeleton = Sprite({0}, SPRITE_KIND_SKELETON);
    Args s{static_cast<double>(skeleton), 0};
    EXPECT_EQ(ErrorOf("sprite_get_uvs", s), "sprite_get_uvs: not supported for vector sprites");
    EXPECT_EQ(ErrorOf("sprite_get_texture", s), "sprite_get_texture: not supported for skeleton based sprites");
    Args missing{99, 0};
    EXPECT_EQ(ErrorOf("sprite_get_uvs", missing), "Trying to get texture from non-existing sprite.");
}

// A script may hand over a texture as an id or as the reference that sprite_get_texture gave it.
// Every number has to be recognised as one or the other before it is used.
TEST_F(GraphicsBuiltinsTest, TextureArgumentsFollowOneRule) {
    FakeGpuScope gpu;
    const int32_t page = Page();
    const int32_t spr = Sprite({0, 1, 2, 3});
    Args which{static_cast<double>(spr), 2};
    Result texture;
    Call(texture, "sprite_get_texture", which);
    // The reference is a pointer value to the frame's page entry and not a texture id, which is
    // why the frame's own rectangle can be found through it.
    ASSERT_EQ(texture.Kind(), static_cast<uint32_t>(VALUE_PTR));
    // The page entry's rectangle, as sprite_get_uvs gives it.
    Args byRef;
    // Scripts can turn the reference into an ordinary number. A double holds every integer up to
    // 2^53 exactly, so an address below that limit survives the trip.
    byRef.Real(static_cast<double>(reinterpret_cast<uintptr_t>(texture.value.ptr)));
    EXPECT_EQ(Reals("texture_get_uvs", byRef), Reals("sprite_get_uvs", which));
    // A texture id is not a page entry: the default rectangle.
    Args byId{static_cast<double>(page)};
    EXPECT_EQ(Reals("texture_get_uvs", byId), (std::vector<double>{0, 0, 1, 1, 0, 0, 1, 1}));
    // A user primitive accepts the entry and maps its coordinates onto the page.
    {
        // The handler is called directly here because the second argument has to be the pointer
        // value itself and not a number made from it.
        Result r;
        int32_t id = -1;
        ASSERT_TRUE(Function_Find("draw_primitive_begin_texture", &id));
        RValue slots[BUILTIN_READABLE_ARGUMENTS];
        // All the slots are given a defined value, though only two are announced, so no slot holds
        // leftover memory.
        for (RValue& v : slots) Value_InitUndefined(&v);
        Value_SetReal(&slots[0], PRIMITIVE_TRIANGLE_LIST);
        slots[1] = texture.value;  // a pointer value holds no counted reference
        EXPECT_EQ(errortest::ErrorOf([&] { Function_GetEntry(id)->handler(&r.value, nullptr, nullptr, 2, slots); }),
                  "<no error>");
    }
    Args vertex{0, 0, 1, 1};
    Number("draw_vertex_texture", vertex);
    // The primitive is still open, so the single vertex is waiting in it. This shows that the
    // begin call took the texture and started collecting.
    ASSERT_EQ(GR_Primitive_Count(), 1);

    // Numbers that are neither an id in use nor a live entry are refused, never followed.
    for (double bad : {123456789.0, 1e12, static_cast<double>(Texture_GetCount() + 3), -7.0}) {
        Args b{PRIMITIVE_TRIANGLE_LIST, bad};
        EXPECT_EQ(ErrorOf("draw_primitive_begin_texture", b), "Illegal texture supplied.") << bad;
        Args w{bad};
        EXPECT_EQ(Number("texture_get_width", w), 1) << "an unknown texture is 1 wide";
        EXPECT_EQ(Reals("texture_get_uvs", w), (std::vector<double>{0, 0, 1, 1, 0, 0, 1, 1}));
    }
    // Unlike -7, the value -1 is accepted: it stands for drawing without a texture.
    Args none{PRIMITIVE_TRIANGLE_LIST, -1};
    EXPECT_EQ(ErrorOf("draw_primitive_begin_texture", none), "<no error>");
    // The answer is a share of the device texture and not a pixel count, so a page 16 pixels wide
    // that fills its texture gives 1.
    EXPECT_EQ(Number("texture_get_width", byId), 1) << "the page fills its device texture";
}

TEST_F(GraphicsBuiltinsTest, GlobalTextureScaleIsAPositivePowerOfTwo) {
    // 3 is positive but not a power of two. 0 and -2 test the other half of the rule; 0 needs care
    // because it passes the common n & (n - 1) test.
    for (double bad : {3.0, 0.0, -2.0}) {
        Args s{bad};
        EXPECT_EQ(ErrorOf("texture_global_scale", s),
                  "texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)")
            << bad;
    }
    // Three refused calls have left the scale at its starting value of 1.
    EXPECT_EQ(Graphics_TextureGlobalScale(), 1);
    Args eight{8};
    EXPECT_EQ(ErrorOf("texture_global_scale", eight), "<no error>");
    EXPECT_EQ(Graphics_TextureGlobalScale(), 8);
}

// The scale takes effect while a page is being decoded, so each case sets the scale first and then
// makes a new page from the same 8 x 4 image.
TEST_F(GraphicsBuiltinsTest, GlobalTextureScaleHalvesScaledPagesDecodedAfterIt) {
    FakeGpuScope gpu;
    const std::vector<uint8_t> png = Fixture_PngRgba(8, 4, std::vector<uint32_t>(32, 0xFF0000FFu));
    // A scale of 4 halves twice: 8 x 4, then 4 x 2, then 2 x 1. The last case keeps the scale at 4
    // but marks the page as unscaled, and its full size must remain.
    struct Case {
        double scale;
        bool scaledPage;
        int32_t width, height;
    } cases[] = {{1, true, 8, 4}, {2, true, 4, 2}, {4, true, 2, 1}, {8, true, 2, 1}, {4, false, 8, 4}};
    for (const Case& c : cases) {
        // Several cases share the same checks, so the scale and the page kind are added to any
        // failure message.
        SCOPED_TRACE(testing::Message() << c.scale << (c.scaledPage ? " scaled" : " unscaled"));
        Args scale{c.scale};
        ASSERT_EQ(ErrorOf("texture_global_scale", scale), "<no error>");
        TextureInfo info;
        DeviceTexture* page = TexturePage_CreateDecoder(png.data(), png.size(), &info, c.scaledPage);
        ASSERT_NE(page, nullptr);
        // The decoder only prepares the page. Its final width and height are checked after this
        // step has set up the texture.
        ASSERT_TRUE(SetupD3DTexture(page));
        // The halving stops once a side reaches 1 (8 x 4 at 8 stays 2 x 1).
        EXPECT_EQ(page->width, c.width);
        EXPECT_EQ(page->height, c.height);
        // Each pass makes its own page and has to delete it, since it is not among the ids that
        // TearDown frees.
        GR_Texture_Delete(page);
    }
}

// Which kinds are refused depends on the built-in, and so does the text, which carries the
// built-in's name. A missing sprite is reported in the same words by all those tried outside the
// tiled forms.
TEST_F(GraphicsBuiltinsTest, SpriteDrawingRefusesWhatItCannotDraw) {
    FakeGpuScope gpu;
    Page();
    const int32_t vector = Sprite({0}, SPRITE_KIND_VECTOR);
    const int32_t skeleton = Sprite({0}, SPRITE_KIND_SKELETON);
    struct Case {
        const char* name;
        std::vector<double> args;
        const char* message;
    };
    // The table rows hold doubles in braces, where an int32_t variable would be a narrowing
    // conversion and not compile. Hence the two copies.
    const double v = vector, k = skeleton;
    // Stretched drawing accepts a vector sprite but refuses a skeleton one, whereas the part and
    // general forms refuse the vector sprite as well. Indices 42, -3 and -1 cover missing sprites
    // on both sides of the table.
    const Case cases[] = {
        {"draw_sprite", {42, 0, 0, 0}, "Trying to draw non-existing sprite."},
        {"draw_sprite_ext", {-3, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1}, "Trying to draw non-existing sprite."},
        {"draw_sprite_part", {v, 0, 0, 0, 2, 2, 0, 0}, "draw_sprite_part: not supported for vector sprites"},
        {"draw_sprite_part_ext", {k, 0, 0, 0, 2, 2, 0, 0, 1, 1, 0xFFFFFF, 1},
         "draw_sprite_part_ext: not supported for skeleton based sprites"},
        {"draw_sprite_stretched", {k, 0, 0, 0, 8, 8}, "draw_sprite_stretched: not supported for skeleton based sprites"},
        {"draw_sprite_stretched_ext", {k, 0, 0, 0, 8, 8, 0xFFFFFF, 1},
         "draw_sprite_stretched_ext: not supported for skeleton based sprites"},
        {"draw_sprite_stretched", {v, 0, 0, 0, 8, 8}, "<no error>"},
        {"draw_sprite_general", {v, 0, 0, 0, 2, 2, 0, 0, 1, 1, 0, 1, 1, 1, 1, 1},
         "draw_sprite_general: not supported for vector sprites"},
        {"draw_sprite_general", {42, 0, 0, 0, 2, 2, 0, 0, 1, 1, 0, 1, 1, 1, 1, 1}, "Trying to draw non-existing sprite."},
        {"draw_sprite_pos", {k, 0, 0, 0, 4, 0, 4, 4, 0, 4, 1}, "draw_sprite_pos: not supported for skeleton based sprites"},
        {"draw_sprite_pos", {-1, 0, 0, 0, 4, 0, 4, 4, 0, 4, 1}, "Trying to draw non-existing sprite."},
        {"draw_self", {}, "Trying to draw non-existing sprite."},
        // Outside any room the tiled forms do nothing at all, even for a missing sprite.
        {"draw_sprite_tiled", {42, 0, 0, 0}, "<no error>"},
        {"draw_sprite_tiled_ext", {k, 0, 0, 0, 1, 1, 0xFFFFFF, 1}, "<no error>"},
    };
    for (const Case& c : cases) {
        Args args;
        for (double a : c.args) args.Real(a);
        EXPECT_EQ(ErrorOf(c.name, args), c.message) << c.name;
    }
}

// The answer is an object with one member per property and an array of frame objects. The second
// frame is the cropped entry, so cropped and original sizes differ and cannot be mixed up.
TEST_F(GraphicsBuiltinsTest, SpriteInfoDescribesTheSpriteAndItsFrames) {
    FakeGpuScope gpu;
    const int32_t page = Page();
    const int32_t spr = Sprite({0, 4});
    Args which{static_cast<double>(spr)};
    Result info;
    Call(info, "sprite_get_info", which);
    ASSERT_EQ(info.Kind(), static_cast<uint32_t>(VALUE_OBJECT));
    QBObjectBase* o = info.value.obj;
    // A member that is missing or unset gives -99999, so the comparison fails with a readable
    // number and no null pointer is followed.
    auto real = [&](QBObjectBase* obj, const char* name) {
        RValue* v = obj->FindVarRefByName(name);
        return v != nullptr && Value_Kind(v) != VALUE_UNSET ? Value_AsReal(v) : -99999.0;
    };
    EXPECT_EQ(real(o, "width"), 4);
    EXPECT_EQ(real(o, "num_subimages"), 2);
    EXPECT_EQ(real(o, "frame_speed"), 1) << "no sequence";
    EXPECT_EQ(real(o, "frame_type"), -1);
    RValue* frames = o->FindVarRefByName("frames");
    ASSERT_NE(frames, nullptr);
    ASSERT_EQ(Value_ArrayLength(frames), 2);
    // Entry 4 starts at x = 1 and keeps 2 of its 4 pixels, which are the three numbers checked
    // next. Its texture is answered as the page's id.
    QBObjectBase* second = Array_GetElementPtr(frames->arr, 1)->obj;
    EXPECT_EQ(real(second, "x"), 1);
    EXPECT_EQ(real(second, "crop_width"), 2);
    EXPECT_EQ(real(second, "original_width"), 4);
    EXPECT_EQ(real(second, "texture"), page);
    // The member exists but holds undefined when the sprite has no nine-slice data, so a script
    // can ask for it without an error.
    EXPECT_EQ(Value_Kind(o->FindVarRefByName("nineslice")), static_cast<uint32_t>(VALUE_UNDEFINED));
    Args missing{77};
    Result none;
    Call(none, "sprite_get_info", missing);
    EXPECT_EQ(none.Kind(), static_cast<uint32_t>(VALUE_UNSET)) << "nothing for a missing sprite";
}

// With a sequence attached, the speed, its type, the messages and the frame keys all come from
// that sequence and no longer from the defaults.
TEST_F(GraphicsBuiltinsTest, SpriteInfoListsASequencesMessagesAndFrameKeys) {
    auto* sequence = new CSequence();
    sequence->playbackSpeed = 12.0f;
    sequence->playbackSpeedType = 1;
    Sequence_AddToTable(sequence);  // kept alive by the table
    // Two keys with two texts each make four messages: hit1 and again at frame 1, hit4 and again
    // at frame 4. Index 2 is therefore the first text of the second key.
    for (float frame : {1.0f, 4.0f}) {
        auto* key = new CMessageEventKey();
        key->events = {std::string("hit") + std::to_string(static_cast<int>(frame)), std::string("again")};
        KeyChannelMap<CMessageEventKey> channels;
        channels.Insert(0, key);
        // The channel map is moved into the keyframe store, so the key made in this pass must not
        // be used through the local map afterwards.
        sequence->messageEventKeyframes->AddKeyframe(frame, 0.0f, false, false, std::move(channels));
    }
    auto* frames = static_cast<CSequenceSpriteFramesTrack*>(SequenceTrack_Create(TRACK_SPRITE_FRAMES));
    sequence->AppendTrack(frames);
    // The images run backwards, 2, 1, 0, while the keys start at 0, 2 and 4 and last 2 each. The
    // last key thus has image 0 at position 2, and the two cannot be confused.
    for (int32_t i = 0; i < 3; ++i) {
        auto* key = new CSpriteFramesTrackKey();
        key->imageIndex = 2 - i;
        KeyChannelMap<CSpriteFramesTrackKey> channels;
        channels.Insert(0, key);
        frames->keyframeStore->AddKeyframe(static_cast<float>(2 * i), 2.0f, false, false, std::move(channels));
    }
    FakeGpuScope gpu;
    Page();
    const int32_t spr = Sprite({0, 1, 2});
    // The sequence is attached by setting the field directly. The sprite only points to it, as the
    // sequence belongs to the table.
    Sprite_Get(spr)->sequence = sequence;
    Args which{static_cast<double>(spr)};
    Result info;
    Call(info, "sprite_get_info", which);
    ASSERT_EQ(info.Kind(), static_cast<uint32_t>(VALUE_OBJECT));
    QBObjectBase* o = info.value.obj;
    EXPECT_EQ(Value_AsReal(o->FindVarRefByName("frame_speed")), 12);
    EXPECT_EQ(Value_AsReal(o->FindVarRefByName("frame_type")), 1);
    RValue* messages = o->FindVarRefByName("messages");
    ASSERT_EQ(Value_ArrayLength(messages), 4) << "one per text of each key";
    QBObjectBase* third = Array_GetElementPtr(messages->arr, 2)->obj;
    EXPECT_EQ(Value_AsReal(third->FindVarRefByName("frame")), 4);
    EXPECT_STREQ(third->FindVarRefByName("message")->str->text, "hit4");
    RValue* keys = o->FindVarRefByName("frame_info");
    ASSERT_EQ(Value_ArrayLength(keys), 3);
    QBObjectBase* last = Array_GetElementPtr(keys->arr, 2)->obj;
    EXPECT_EQ(Value_AsReal(last->FindVarRefByName("frame")), 4);
    EXPECT_EQ(Value_AsReal(last->FindVarRefByName("duration")), 2);
    EXPECT_EQ(Value_AsReal(last->FindVarRefByName("image_index")), 0);
    // The sprite lets go of the sequence before the table drops it. In the other order the sprite
    // would keep a dangling pointer until TearDown frees it.
    Sprite_Get(spr)->sequence = nullptr;
    Sequence_ResetTable();
}

// Covers two kinds of font: those loaded from the data file, which have a page and fixed glyphs,
// and those made from a font file, which alone accept the SDF switches.
TEST_F(GraphicsBuiltinsTest, FontQueriesAndSdfSwitches) {
    fonttest::FontScope scope;
    datafile::FontEntry paged;
    paged.name = "fnt_paged";
    paged.faceName = "Face";
    // The page item starts at (4, 8) on its texture. Glyph positions are relative to it, so the
    // answers for glyphs must have this offset added.
    paged.page = datafile::FontPageItem{4, 8, 64, 32, 0, 0, 64, 32, 64, 32, 0};
    paged.glyphs = {fonttest::Glyph('A', 0, 6, 7), fonttest::Glyph('B', 8, 6, 8, {{'A', -2}, {'V', 1}, {'W', 3}})};
    // A copy that differs only in having no page, to show what the queries answer then. It is
    // loaded second and so has index 1.
    datafile::FontEntry bare = paged;
    bare.name = "fnt_bare";
    bare.page.reset();
    std::string error;
    ASSERT_TRUE(fonttest::Load(fonttest::Image({{paged, bare}, 17}), 17, &error)) << error;

    Args bareFont{1};
    EXPECT_EQ(Reals("font_get_uvs", bareFont), (std::vector<double>{0, 0, 1, 1}));
    // The glyphs come as an object whose member names are the characters themselves, so the entry
    // for B is found under "B".
    Args pagedFont{0};
    Result info;
    Call(info, "font_get_info", pagedFont);
    ASSERT_EQ(info.Kind(), static_cast<uint32_t>(VALUE_OBJECT));
    RValue* glyphs = info.value.obj->FindVarRefByName("glyphs");
    ASSERT_NE(glyphs, nullptr);
    ASSERT_EQ(Value_Kind(glyphs), static_cast<uint32_t>(VALUE_OBJECT));
    RValue* b = glyphs->obj->FindVarRefByName("B");
    ASSERT_NE(b, nullptr);
    RValue* kerning = b->obj->FindVarRefByName("kerning");
    ASSERT_NE(kerning, nullptr);
    // Wrapping the array in a Result lets its Reals helper flatten it. The list alternates between
    // the other character's code and the amount, so three pairs give six numbers.
    Result k;
    Value_Set(&k.value, kerning);
    EXPECT_EQ(k.Reals(), (std::vector<double>{'A', -2, 'V', 1, 'W', 3}));
    EXPECT_EQ(Value_AsReal(b->obj->FindVarRefByName("x")), 8 + 4) << "the page's source x added";
    EXPECT_FALSE(glyphs->obj->FindVarRefByName("A")->obj->HasVar("kerning")) << "no pairs, no member";

    // The glyph is asked for by its character code, here 66, and not by a string.
    Args glyph{0, 'B'};
    Result cached;
    Call(cached, "font_cache_glyph", glyph);
    ASSERT_EQ(cached.Kind(), static_cast<uint32_t>(VALUE_OBJECT));
    EXPECT_EQ(Value_AsReal(cached.value.obj->FindVarRefByName("y")), 8);

    Args missing{9};
    EXPECT_EQ(ErrorOf("font_get_texture", missing), "trying to get texture from non-existing font");
    EXPECT_EQ(ErrorOf("font_get_sdf_spread", missing), "font_get_sdf_spread() - font not found");
    // A spread of 4 is within the limits, so the refusal is due to the kind of font and not to the
    // number.
    Args spread{0, 4};
    EXPECT_EQ(ErrorOf("font_sdf_spread", spread),
              "font_sdf_spread() - SDF spread value can only be changed for freetype fonts");
    Args sdf{0, 1};
    EXPECT_EQ(ErrorOf("font_enable_sdf", sdf),
              "font_enable_sdf() - SDF rendering can only be enabled for freetype fonts");

    // The load must succeed for the rest of the test to mean anything, so it is asserted. The
    // range 32 to 127 covers the printable ASCII characters.
    const int32_t file = Font_Add("DejaVuSans.ttf", 12, false, false, 32, 127);
    ASSERT_GE(file, 0);
    const double f = file;
    // Spreads from 2 to 32 read back as set. The values 33 and 1 lie outside that range, raise no
    // error, and 32 is read back after each.
    for (double value : {2.0, 32.0, 33.0, 1.0}) {
        Args set{f, value};
        EXPECT_EQ(ErrorOf("font_sdf_spread", set), "<no error>");
        Args get{f};
        EXPECT_EQ(Number("font_get_sdf_spread", get), value <= 32 && value >= 2 ? value : 32) << value;
    }
    Args enable{f, 1};
    Number("font_enable_sdf", enable);
    Args get{f};
    EXPECT_EQ(Number("font_get_sdf_enabled", get), 1);
}

// A file font reads a glyph's metrics at its first lookup: font_get_info lists every glyph
// with its metrics all the same, those never looked up too.
TEST_F(GraphicsBuiltinsTest, FontInfoOfAFileFontHasTheMetricsOfGlyphsNeverLookedUp) {
    // The same file is opened twice with equal settings. One font is asked through the built-in
    // without any earlier lookup, the other has its metrics read beforehand and supplies the
    // expected numbers.
    fonttest::FontScope scope;
    const int32_t asked = Font_Add("DejaVuSans.ttf", 20, false, false, 32, 127);
    const int32_t read = Font_Add("DejaVuSans.ttf", 20, false, false, 32, 127);
    ASSERT_GE(asked, 0);
    ASSERT_GE(read, 0);
    // Fills the metrics of the whole table without rendering any glyph, which gives the plain font
    // metrics to compare with.
    Font_ByIndex(read)->ReadAllMetrics();
    Args font{static_cast<double>(asked)};
    Result info;
    Call(info, "font_get_info", font);
    ASSERT_EQ(info.Kind(), static_cast<uint32_t>(VALUE_OBJECT));
    RValue* glyphs = info.value.obj->FindVarRefByName("glyphs");
    ASSERT_NE(glyphs, nullptr);
    // 'V' in the range with kerning after 'A', the capital Zhe outside it.
    for (const char* name : {"V", "\xD0\x96"}) {
        // Decoding moves the pointer it is given, so a copy is used and name stays whole for the
        // member lookup below. The two bytes D0 96 decode to 0x416.
        const char* cursor = name;
        const uint32_t c = UTF8_GetChar(&cursor);
        RValue* entry = glyphs->obj->FindVarRefByName(name);
        ASSERT_NE(entry, nullptr) << name;
        // Straight from the table: a lookup would render the glyph, which sets its metrics
        // from the image.
        const std::vector<FontGlyph>& table = Font_ByIndex(read)->glyphs;
        const auto expected = std::find_if(table.begin(), table.end(),
                                           [c](const FontGlyph& g) { return g.character == c; });
        ASSERT_NE(expected, table.end()) << name;
        // Makes sure the expected metrics were really read. If they were still zero, a table never
        // filled would match them and the comparisons below would prove nothing.
        EXPECT_GT(expected->shift, 0);
        EXPECT_EQ(Value_AsReal(entry->obj->FindVarRefByName("w")), expected->width) << name;
        EXPECT_EQ(Value_AsReal(entry->obj->FindVarRefByName("h")), expected->height) << name;
        EXPECT_EQ(Value_AsReal(entry->obj->FindVarRefByName("shift")), expected->shift) << name;
        EXPECT_EQ(Value_AsReal(entry->obj->FindVarRefByName("offset")), expected->offset) << name;
        // The member must be there exactly when the glyph has pairs. An empty list in place of an
        // absent member would count as wrong.
        EXPECT_EQ(entry->obj->HasVar("kerning"), !expected->kerning.empty()) << name;
    }
    // The loop would also be satisfied if neither font had any pairs. V is known to have some, so
    // its member is required outright.
    EXPECT_TRUE(glyphs->obj->FindVarRefByName("V")->obj->HasVar("kerning"));
}

}  // namespace

}  // namespace graphics_builtins_test
