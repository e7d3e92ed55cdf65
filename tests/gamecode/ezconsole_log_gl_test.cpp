// The developer console's log surface on the real GL device. A redraw measures every entry
// (the log's height) and draws those in view; the heights it keeps from one redraw to the
// next must give the same height and the same pixels as measuring every entry afresh, also
// after the panel's width or the console's font changed.
#include <string>
#include <vector>

#include "ezconsole.h"
#include "ezconsole_test_skin.h"
#include "game_gl_support.h"
#include "game_room_support.h"
#include "graphics/surface.h"
#include "sprite/texture_table.h"

namespace ezconsole_log_gl_test {

namespace {

const std::string kSkin = ezconsole_test::Skin(240, 180);

constexpr const char* kCommands = R"([{"name": "clear", "short": "cls", "desc": "clear it", "args": [],
  "args_req": [], "args_desc": [], "callback": "console_command_clear"}])";

class EzConsoleLogGlTest : public gametest::GameGlTestOn<gametest::GameRoomTest> {
protected:
    QBObjectBase* Start() {
        WriteGameFile("KW-EzConsole/default-dark.skin", kSkin);
        WriteGameFile("KW-EzConsole/default_commands.json", kCommands);
        Local out, made;
        Call(qvl_GlobalScript_ezConsole_init, out);
        CallBuiltin("instance_create_depth", made, 0.0, 0.0, -1000.0, ezconsole::kObject);
        return Instance_GetFirst(nullptr, nullptr, static_cast<int32_t>(ezconsole::kObject));
    }
    // Messages of one to a few wrapped lines, a few written twice, every entry type.
    static void WriteLog(int count) {
        Local text, type, out;
        for (int i = 0; i < count; ++i) {
            std::string message = "entry " + std::to_string(i % 50 == 0 ? 0 : i);
            for (int word = 0; word < i % 9; ++word) message += " and a few more words";
            if (i % 11 == 0) message += "\nwith a second line";
            Value_SetInt64(&type.v, i % 4);
            Call(qvl_Script_console_write_log, out, ezconsole::SetText(text, message), type);
        }
    }
    // User Event 0, the log redraw.
    static void Redraw(QBObjectBase* console) {
        Instance_PerformEvent(static_cast<CInstance*>(console), static_cast<CInstance*>(console), EVENT_TYPE_OTHER, 10);
    }
    // What the redraw measures: every entry's message at its wrap width in the console's font,
    // 3 pixels below each, less the log area's height.
    static double MeasuredAfresh(QBObjectBase* console) {
        const double w = Get(console, "console_width") - 2 * Get(console, "console_log_xpad");
        const double h = Get(console, "console_height") - Get(console, "console_bar_height") -
                         2 * Get(console, "console_log_ypad");
        const double xpad = Get(console, "console_log_xpad");
        Local list, size, entry, message, type, height, out;
        CallBuiltin("draw_set_font", out, Get(console, "console_text_font"));
        Object_GetVar(console, Variable_FindSlotId("console_text_log"), ARRAY_NO_INDEX, &list.v);
        CallBuiltin("ds_list_size", size, list);
        double y = 0;
        for (int32_t i = 0; i < Value_AsInt32(&size.v); ++i) {
            CallBuiltin("ds_list_find_value", entry, list, static_cast<double>(i));
            Object_GetVar(entry.v.obj, Variable_FindSlotId("message"), ARRAY_NO_INDEX, &message.v);
            Object_GetVar(entry.v.obj, Variable_FindSlotId("type"), ARRAY_NO_INDEX, &type.v);
            const double wrap = (type.Real() == ezconsole::kCommon ? w - 80 : w) - xpad;
            CallBuiltin("string_height_ext", height, message, -1.0, wrap);
            y += height.Real() + 3;
        }
        return y - h;
    }
    // The log surface's pixels, rows from the top.
    static std::vector<uint32_t> LogPixels(QBObjectBase* console) {
        VertexBuilder_Flush();
        const CSurface* surface = GR_Surface_Get(static_cast<int32_t>(Get(console, "console_surf")));
        EXPECT_NE(surface, nullptr);
        if (surface == nullptr) return {};
        std::vector<uint32_t> pixels(static_cast<size_t>(surface->width * surface->height));
        const DeviceTexture* texture = Texture_GetDeviceTexture(surface->texture);
        EXPECT_EQ(GR_D3D_Device()->ReadPixels(texture->handle, 0, 0, surface->width, surface->height, pixels.data()),
                  HR_S_OK);
        return pixels;
    }
    // The redraw with the heights kept from earlier redraws against one that measures every
    // entry afresh: the same height, and the same pixels at the newest and the oldest entries.
    static void ExpectKeptHeightsDrawAsFresh(QBObjectBase* console, const char* what) {
        const double top = Get(console, "console_log_total_h");
        Set(console, "console_surf_yoffset", top);
        Redraw(console);
        const double kept = Get(console, "console_log_total_h");
        const std::vector<uint32_t> newest = LogPixels(console);
        Set(console, "console_surf_yoffset", 0);
        Redraw(console);
        const std::vector<uint32_t> oldest = LogPixels(console);
        EXPECT_EQ(kept, MeasuredAfresh(console)) << what;

        ezconsole::ForgetMessageHeights();
        Set(console, "console_surf_yoffset", top);
        Redraw(console);
        EXPECT_EQ(Get(console, "console_log_total_h"), kept) << what;
        EXPECT_EQ(LogPixels(console), newest) << what;
        ezconsole::ForgetMessageHeights();
        Set(console, "console_surf_yoffset", 0);
        Redraw(console);
        EXPECT_EQ(LogPixels(console), oldest) << what;
    }
};

TEST_F(EzConsoleLogGlTest, KeptHeightsMeasureAndDrawAsMeasuringAfresh) {
    QBObjectBase* console = Start();
    ASSERT_NE(console, nullptr);
    WriteLog(300);
    Redraw(console);
    ASSERT_GT(Get(console, "console_log_total_h"), 0) << "the log is taller than its area";
    ExpectKeptHeightsDrawAsFresh(console, "written, then redrawn");
    WriteLog(40);  // 340 entries: the 40 new ones measured, the rest kept
    ExpectKeptHeightsDrawAsFresh(console, "more entries");

    // A narrower panel wraps at other widths, and its log surface is made smaller.
    Set(console, "console_width", 160);
    ExpectKeptHeightsDrawAsFresh(console, "a narrower panel");
    ASSERT_EQ(GR_Surface_Get(static_cast<int32_t>(Get(console, "console_surf")))->width, 140);

    // Another font measures every message again.
    Local font;
    CallBuiltin("asset_get_index", font, "fnt_text");
    ASSERT_GE(font.Real(), 0);
    const double before = MeasuredAfresh(console);
    Set(console, "console_text_font", font.Real());
    EXPECT_NE(MeasuredAfresh(console), before) << "the fonts differ in height";
    ExpectKeptHeightsDrawAsFresh(console, "another font");
}

}  // namespace

}  // namespace ezconsole_log_gl_test
