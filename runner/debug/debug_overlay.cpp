// The overlay's frame: the real frame rate and frame counter, the clicks (tap sequences,
// CLOSE and the menu buttons), then the timing bar, the banner and the debug views in
// back-buffer pixels from the top-left corner.
#include "debug/debug_overlay.h"

#include <cmath>
#include <cstdlib>

#include "debug/debug_overlay_internal.h"
#include "debug/debug_overlay_views.h"
#include "debug/debugger_link.h"
#include "function/function_debug.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/gr_device.h"
#include "graphics_api/matrix.h"
#include "graphics_api/render_state.h"
#include "graphics_api/vertex_builder.h"
#include "graphics_api/view.h"
#include "io/input_state.h"
#include "object/object_table.h"
#include "option/header.h"
#include "option/options.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/window_proc.h"
#include "sprite/texture_group_debug.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;

// The two hidden sequences: corners then the centre, and a walk down the left edge and back
// along the bottom.
constexpr DebugTapStep kBannerTaps[7] = {{0, 0, 1}, {9, 0, 1}, {9, 9, 1}, {0, 9, 1},
                                         {0, 0, 1}, {9, 9, 1}, {5, 5, 1}};
constexpr DebugTapStep kMenuTaps[8] = {{0, 0, 1}, {0, 3, 1}, {0, 6, 1}, {0, 9, 1},
                                       {3, 9, 1}, {6, 9, 1}, {9, 9, 1}, {5, 5, 1}};

// State kept between frames. tapProgress serves both tap sequences, which works because
// DebugOverlay_HandleClick feeds at most one of them per click. lineHeight stays at 14 when the
// font has no '@' glyph.
struct OverlayState {
    int32_t frameCounter = 0;
    float realRate = 0.0f;
    int32_t tapProgress = 0;
    float lineHeight = 14.0f;
};

OverlayState& O() {
    static OverlayState state;
    return state;
}

// Both ends are inside the range.
bool InRange(int32_t v, int32_t low, int32_t high) {
    return v >= low && v <= high;
}

// The mouse in overlay coordinates: scaled from the back buffer to the room (or to view 0's
// port when the room uses views and view 0 is visible).
DebugOverlayInput GatherInput(int32_t backW, int32_t backH) {
    DebugOverlayInput in;
    const InputState& io = IO_State();
    in.mouseX = io.mouseX;
    in.mouseY = io.mouseY;
    if (g_CurrentRoom != nullptr && backW > 0 && backH > 0) {
        const CRoom& room = *g_CurrentRoom;
        const bool port = room.viewsEnabled && room.views[0].enabled;
        const int32_t w = port ? room.views[0].portWidth : room.width;
        const int32_t h = port ? room.views[0].portHeight : room.height;
        // The 64-bit product keeps large coordinates from overflowing before the division. With a
        // back buffer 1280 wide and a room 640 wide, mouse x 400 becomes 200.
        in.mouseX = static_cast<int32_t>(static_cast<int64_t>(in.mouseX) * w / backW);
        in.mouseY = static_cast<int32_t>(static_cast<int64_t>(in.mouseY) * h / backH);
    }
    in.width = Window_State().windowedWidth;
    in.height = Window_State().windowedHeight;
    // The array is indexed by button number minus one.
    in.leftReleased = io.devices[0].released[kMouseLeft - 1] != 0;
    return in;
}

void DrawTimingBar(int32_t width) {
    if (Debug_IsPaused()) return;
    const int32_t count = DebugTiming_SectionCount();
    const TimingSection* sections = DebugTiming_Sections();
    const double start = static_cast<double>(DebugTiming_FrameStart());
    const double length = DebugTiming_FrameLength();
    if (count > 0) {
        auto* v = static_cast<VertexColoured*>(VertexBuilder_Alloc(
            PRIMITIVE_TRIANGLE_LIST, VERTEX_TEXTURE_NONE, VERTEX_FORMAT_COLOURED, count * 6));
        if (v == nullptr) return;
        // Each section becomes two triangles between y 10 and 20. A section that starts 5000 into
        // a frame of length 20000, on a width of 800, begins at x 200. Sections come in the order
        // they were opened, so nested ones are drawn over the section around them.
        for (int32_t i = 0; i < count; ++i, v += 6) {
            const TimingSection& s = sections[i];
            const auto x0 = static_cast<float>((s.start - start) / length * width);
            const auto x1 = static_cast<float>((s.end - start) / length * width);
            const uint32_t c = s.colour;
            v[0] = {x0, 10, 0.5f, c}, v[1] = {x1, 10, 0.5f, c}, v[2] = {x0, 20, 0.5f, c};
            v[3] = {x1, 10, 0.5f, c}, v[4] = {x1, 20, 0.5f, c}, v[5] = {x0, 20, 0.5f, c};
        }
    }
    auto* lines = static_cast<VertexColoured*>(
        VertexBuilder_Alloc(PRIMITIVE_LINE_LIST, VERTEX_TEXTURE_NONE, VERTEX_FORMAT_COLOURED, 10));
    if (lines == nullptr) return;
    // Ticks stand at the start, the quarters and the end; the integer division can leave the last
    // one short, at 800 for a width of 803.
    const int32_t quarter = width / 4;
    for (int32_t i = 0; i < 5; ++i) {
        const auto x = static_cast<float>(i * quarter);
        lines[2 * i] = {x, 8, 0.4f, kWhite};
        lines[2 * i + 1] = {x, 20, 0.4f, kWhite};
    }
}

void DrawBanner(uint32_t flags, int32_t width) {
    auto* v = static_cast<VertexColoured*>(
        VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_STRIP, VERTEX_TEXTURE_NONE, VERTEX_FORMAT_COLOURED, 4));
    // The text below is still drawn when no vertices could be had for the shade.
    if (v != nullptr) {
        constexpr uint32_t kShade = 0xC0000000u;
        const auto w = static_cast<float>(width);
        v[0] = {0, 100, 0, kShade}, v[1] = {0, 0, 0, kShade}, v[2] = {w, 100, 0, kShade},
        v[3] = {w, 0, 0, kShade};
    }
    const uint32_t marker = Object_GetSpriteMarker();
    // Marked means that the top four bits are exactly 1000: 0x80000001 passes, 0x90000000 does
    // not.
    const bool marked = (marker & 0x80000000u) != 0 && (marker & 0x70000000u) == 0;
    Debug_DrawTextCentred(40, width, kWhite, "Quib Games Runner v%d.%d(%d)[%s]%c", 2023, 2, 1, "r90",
                          marked ? '*' : ' ');
    const GameHeader& header = Header_Get();
    if (header.payloadSize != 0) {
        const GameOptions& options = Options_Get();
        Debug_DrawTextCentred(54, width, kWhite, "Game : %s v%d.%d",
                              header.gameName ? header.gameName->c_str() : "", options.versionMajor,
                              options.versionMinor);
    }
    // This position and those of the two menu lines are matched by fixed click areas in
    // DebugOverlay_HandleClick; move them together.
    Debug_DrawTextf(static_cast<float>(width - 80), 80, kWhite, "CLOSE");
    if ((flags & DEBUG_OVERLAY_MENU) != 0) {
        Debug_DrawTextf(10, 10, kWhite, "FPS : %s", (flags & DEBUG_OVERLAY_FPS) != 0 ? "ON" : "OFF");
        Debug_DrawTextf(10, 30, kWhite, "AUDIO : %s", (flags & DEBUG_OVERLAY_AUDIO) != 0 ? "ON" : "OFF");
    }
}

// Saves the states the overlay changes and sets back-buffer pixel coordinates; restores
// everything when it goes.
class OverlayDrawingScope {
public:
    OverlayDrawingScope(int32_t w, int32_t h) {
        RenderStateCache& c = RenderState_Cache();
        RenderStateManager::PushState(RenderState_Manager(), c);
        // The listed states are saved and set to 0, so depth testing is off and what is drawn
        // later lies on top.
        for (size_t i = 0; i < kSaved.size(); ++i) {
            saved_[i] = RenderStateCache::GetRenderState(c, kSaved[i]);
            RenderStateCache::SetRenderState(c, kSaved[i], 0);
        }
        RenderStateCache::SetRenderState(c, RS_blendenable, 1);
        GR_D3D_GetMatrix(MATRIX_VIEW, view_);
        GR_D3D_GetMatrix(MATRIX_PROJECTION, projection_);
        float world[16], view[16], projection[16];
        Matrix_Identity(world);
        Matrix_Identity(view);
        const float fw = static_cast<float>(w), fh = static_cast<float>(h);
        // The origin moves to the top-left corner: at 1280 by 720 the shift is about -640 and
        // -360. The 1/size terms are left out for a size of 0 to avoid dividing by zero.
        view[12] = static_cast<float>(-(w / 2)) - (fw > 0 ? 1.0f / fw : 0.0f);
        view[13] = (fh > 0 ? 1.0f / fh : 0.0f) - static_cast<float>(h / 2);
        // Places the overlay's small depths near the middle of the 1 to 32000 range.
        view[14] = 16000.0f;
        // The negative height turns y round, so it grows downwards.
        Matrix_BuildOrtho(projection, fw, -fh, 1.0f, 32000.0f);
        GR_D3D_SetMatrices(world, view, projection);
    }
    ~OverlayDrawingScope() {
        // Has to come first: vertices still queued must be drawn with the overlay's states and
        // matrices, before the old ones are put back.
        VertexBuilder_Flush();
        RenderStateCache& c = RenderState_Cache();
        for (size_t i = 0; i < kSaved.size(); ++i) RenderStateCache::SetRenderState(c, kSaved[i], saved_[i]);
        RenderStateCache::SetRenderState(c, RS_blendenable, 1);
        GR_D3D_SetMatrices(nullptr, view_, projection_);
        RenderStateManager::PopState(RenderState_Manager(), c);
    }
    OverlayDrawingScope(const OverlayDrawingScope&) = delete;
    OverlayDrawingScope& operator=(const OverlayDrawingScope&) = delete;

private:
    static constexpr std::array<int32_t, 4> kSaved = {RS_ztestenable, RS_cullmode, RS_lightingenable,
                                                      RS_fogenable};
    std::array<int32_t, 4> saved_{};
    float view_[16], projection_[16];
};

}  // namespace

void DebugOverlay_Init() {
    DebugTiming_Reset();
    if (const DebugGlyph* g = DebugFont_Glyph('@')) O().lineHeight = static_cast<float>(g->height + 2);
}

void DebugOverlay_Shutdown() {
    DebugFont_Shutdown();
}

int32_t DebugOverlay_FrameCounter() {
    return O().frameCounter;
}

float DebugOverlay_RealFrameRate() {
    return O().realRate;
}

float DebugOverlay_LineHeight() {
    return O().lineHeight;
}

// A tap outside the grid leaves the progress alone; one in a wrong cell sets it back to 0 and is
// not tried as a first step. Completing a sequence also sets it to 0, so the next one starts
// fresh.
bool DebugOverlay_MatchTap(const DebugTapStep* steps, int32_t length, int32_t* progress,
                           const DebugOverlayInput& input) {
    if (input.width <= 0 || input.height <= 0) return false;
    // With a window width of 640, x 320 gives column 5 and x 639 gives 9, while x 640 gives 10 and
    // is refused.
    const auto column =
        static_cast<int32_t>(std::trunc(static_cast<double>(input.mouseX) / input.width * 10.0));
    const auto row =
        static_cast<int32_t>(std::trunc(static_cast<double>(input.mouseY) / input.height * 10.0));
    if (!InRange(column, 0, 9) || !InRange(row, 0, 9)) return false;
    // The counter is shared between sequences of different length, so a value out of range for
    // this one starts it over.
    if (*progress < 0 || *progress >= length) *progress = 0;
    const DebugTapStep& step = steps[*progress];
    // With tolerance 1, step {9, 0} takes columns 8 and 9 and rows 0 and 1.
    if (std::abs(column - step.column) > step.tolerance || std::abs(row - step.row) > step.tolerance) {
        *progress = 0;
        return false;
    }
    if (++*progress < length) return false;
    *progress = 0;
    return true;
}

// Works in stages: without the banner a click only feeds the banner sequence; with it, the CLOSE
// area is tested, then the menu sequence or, once the menu is open, its two switches. The new
// flags are only returned, not stored, but the shared tap progress does change.
uint32_t DebugOverlay_HandleClick(uint32_t flags, const DebugOverlayInput& in) {
    if (!in.leftReleased) return flags;
    int32_t& progress = O().tapProgress;
    if ((flags & DEBUG_OVERLAY_BANNER) == 0) {
        if (DebugOverlay_MatchTap(kBannerTaps, 7, &progress, in)) flags |= DEBUG_OVERLAY_BANNER;
        return flags;
    }
    if (in.mouseX > in.width - 80 && in.mouseX < in.width - 16 && InRange(in.mouseY, 81, 95)) {
        // The FPS and audio bits survive, so those views stay on after the banner is closed.
        flags &= ~(DEBUG_OVERLAY_BANNER | DEBUG_OVERLAY_MENU);
    }
    if ((flags & DEBUG_OVERLAY_MENU) == 0) {
        if (DebugOverlay_MatchTap(kMenuTaps, 8, &progress, in)) flags |= DEBUG_OVERLAY_MENU;
    } else if (InRange(in.mouseX, 11, 73)) {
        if (InRange(in.mouseY, 11, 25)) flags ^= DEBUG_OVERLAY_FPS;
        if (InRange(in.mouseY, 31, 45)) flags ^= DEBUG_OVERLAY_AUDIO;
    }
    return flags;
}

void DebugOverlay_Draw() {
    if (!DebugTiming_Started()) DebugTiming_StartFrame();
    DebugTiming_CloseTop();
    OverlayState& o = O();
    const float previousRate = o.realRate;
    // Section 0 is the Total section that DebugTiming_StartFrame opens. A duration of 16667 gives
    // a rate of about 60, and a duration of 0 gives 0 instead of a division by zero.
    const TimingSection& total = DebugTiming_Sections()[0];
    const int64_t duration = total.end - total.start;
    o.realRate = duration > 0 ? 1000000.0f / static_cast<float>(duration) : 0.0f;
    ++o.frameCounter;

    int32_t backW = 0, backH = 0;
    if (GpuDevice* device = GR_D3D_Device()) device->BackBufferSize(&backW, &backH);
    // Clicks are handled even when no flag is set, since the banner sequence has to work while
    // nothing is shown.
    uint32_t flags = DebugOverlay_HandleClick(DebugDisplay_GetFlags(), GatherInput(backW, backH));
    DebugDisplay_SetFlags(flags);
    if (flags != 0 && GR_D3D_Device() != nullptr) {
        const int32_t width = Window_State().windowedWidth;
        // The scope covers the back buffer, while the bar and banner are laid out on the window
        // width. It must outlive the draw calls below.
        OverlayDrawingScope scope(backW, backH);
        if ((flags & DEBUG_OVERLAY_FPS) != 0) {
            DrawTimingBar(width);
            int32_t binds = 0, calls = 0;
            DebugTiming_ReadCounters(&binds, &calls);
            // Shows the rate from the previous call, not the one computed above.
            Debug_DrawTextShadowed(0, 0, kBlack, kWhite, "%dfps\t\t(%d)(%d)",
                                   static_cast<int32_t>(previousRate), binds, calls);
        }
        if ((flags & DEBUG_OVERLAY_BANNER) != 0) DrawBanner(flags, width);
        if ((flags & DEBUG_OVERLAY_AUDIO) != 0) Audio_DrawDebug();
        if ((flags & DEBUG_OVERLAY_AUDIO_SYNC) != 0) AudioSync_DrawDebug();
        if ((flags & DEBUG_OVERLAY_TEXTURE_GROUPS) != 0) TextureGroups_DrawDebugInfo();
    }
    // Runs on every call, whether or not anything was drawn.
    DebugTiming_FinishFrame();
}
