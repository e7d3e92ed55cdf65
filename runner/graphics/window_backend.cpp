/*
 * Carries out window requests through the host and keeps the state around them: the caption, the
 * last requested size, the windowed size from before full screen, and a flag that a resize took
 * place. A size request is recorded first and reaches the host only if a window exists, full
 * screen is not requested and the size differs. Leaving full screen prefers that recorded size to
 * the saved one. The display helpers measure a rectangle against each display, which lets a stray
 * window be brought back.
 */
#include "graphics/window_backend.h"

#include <algorithm>

#include "function/function_display.h"
#include "graphics_api/gr_frame.h"
#include "host/display.h"
#include "host/window.h"
#include "run/command_line.h"
#include "run/frame_loop.h"
#include "run/window_proc.h"

namespace {

constexpr int32_t kResizeFrames = 10;

struct BackendState {
    std::string caption;
    // The last positive size given to Window_SetSize, whether or not it reached the host; -1
    // before that.
    int32_t pendingWidth = -1;
    int32_t pendingHeight = -1;
    int32_t savedWidth = -1;  // the windowed size kept while full screen
    int32_t savedHeight = -1;
    bool userResized = false;
};
// Built on the first call, so the state does not depend on the order of static initialisation.
BackendState& B() {
    static BackendState state;
    return state;
}

bool FullscreenRequested() {
    return Display_GetRequests().fullscreen;
}

// The display the rectangle shows most of (-1 for none).
int32_t LargestVisible(const std::vector<MonitorRect>& rects) {
    int32_t best = -1;
    double bestArea = 0;
    for (size_t i = 0; i < rects.size(); ++i) {
        const MonitorRect& r = rects[i];
        const double area = (r.visibleRight - r.visibleLeft) * (r.visibleBottom - r.visibleTop);
        // The strict test skips displays with a visible area of 0, so a window that shows nowhere
        // yields -1.
        if (area > bestArea) best = static_cast<int32_t>(i), bestArea = area;
    }
    return best;
}

// The display nearest to the point (its rectangle's distance).
int32_t Nearest(const std::vector<MonitorRect>& rects, double x, double y) {
    int32_t best = -1;
    double bestDistance = 0;
    for (size_t i = 0; i < rects.size(); ++i) {
        const MonitorRect& r = rects[i];
        // The 0.0 wins while the point lies between the two sides. With left 0, right 1920 and x
        // 2000, dx is 80.
        const double dx = std::max({r.left - x, 0.0, x - r.right}),
                     dy = std::max({r.top - y, 0.0, y - r.bottom});
        // Squared distances sort like true ones, so no root is needed.
        const double d = dx * dx + dy * dy;
        if (best < 0 || d < bestDistance) best = static_cast<int32_t>(i), bestDistance = d;
    }
    return best;
}

}  // namespace

namespace {
// The client size (index 0 width, 1 height) or the client position (0 x, 1 y).
int32_t ClientSize(int index) {
    int32_t v[2] = {0, 0};
    HostWindow_ClientSize(&v[0], &v[1]);
    return v[index];
}
int32_t ClientPosition(int index) {
    int32_t v[2] = {0, 0};
    HostWindow_Position(&v[0], &v[1]);
    return v[index];
}
}  // namespace

int32_t Window_GetWidth() {
    return ClientSize(0);
}
int32_t Window_GetHeight() {
    return ClientSize(1);
}
int32_t Window_GetX() {
    return ClientPosition(0);
}
int32_t Window_GetY() {
    return ClientPosition(1);
}

void Window_SetPosition(int32_t x, int32_t y) {
    if (FullscreenRequested() || g_CommandLineOptions.wallpaper) return;
    HostWindow_SetPosition(x, y);
}

void Window_SetSize(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return;
    BackendState& b = B();
    // Stored before the checks below, so a size asked for during full screen or before the window
    // exists is kept for Window_ApplyFullscreen.
    b.pendingWidth = width;
    b.pendingHeight = height;
    if (!HostWindow_Exists() || (Window_GetWidth() == width && Window_GetHeight() == height)) return;
    if (FullscreenRequested()) return;
    // A countdown of 1 or above 10 is left alone; other values, such as 0 or 7, are set to 10.
    if (g_DisplayResetCountdown <= kResizeFrames && g_DisplayResetCountdown != 1)
        g_DisplayResetCountdown = kResizeFrames;
    b.userResized = true;
    HostWindow_SetClientSize(width, height);
    Window_State().windowedWidth = width;
    Window_State().windowedHeight = height;
}

void Window_SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height) {
    Window_SetPosition(x, y);
    Window_SetSize(width, height);
    // Set even when Window_SetSize returned early, so a rectangle that only moves the window is
    // reported as a resize too.
    B().userResized = true;
}

void Window_Center() {
    if (FullscreenRequested() || g_CommandLineOptions.wallpaper) return;
    HostRect display;
    if (!HostDisplay_Bounds(0, &display)) return;
    // The display's own origin is added because it need not be 0. A 640-wide window on a 1920-wide
    // display at 0 goes to x 640.
    HostWindow_SetPosition(display.x + (display.w - Window_GetWidth()) / 2,
                           display.y + (display.h - Window_GetHeight()) / 2);
}

void Window_GetPendingSize(int32_t* width, int32_t* height) {
    *width = B().pendingWidth;
    *height = B().pendingHeight;
}

bool Window_TakeUserResized() {
    // Reading clears the flag, so one resize is reported to one caller only.
    const bool resized = B().userResized;
    B().userResized = false;
    return resized;
}

void Window_SetCaption(const char* text, bool) {
    // This runner's display mode is always one whose caption scripts may set, so force
    // changes nothing here.
    B().caption = text != nullptr ? text : "";
    HostWindow_SetTitle(B().caption.c_str());
}

const std::string& Window_GetCaption() {
    return B().caption;
}

void Window_SetMousePosition(int32_t x, int32_t y) {
    if (!Window_State().focus) return;
    HostWindow_WarpMouse(x, y);
}

int32_t Window_GetCursorX() {
    int32_t x = 0, y = 0;
    HostWindow_DesktopMouse(&x, &y);
    return x;
}

int32_t Window_GetCursorY() {
    int32_t x = 0, y = 0;
    HostWindow_DesktopMouse(&x, &y);
    return y;
}

void Window_SetCursorPos(int32_t x, int32_t y) {
    if (!Window_State().focus) return;
    HostWindow_WarpMouseDesktop(x, y);
}

int32_t Window_GetVisibleRects(double left, double top, double right, double bottom,
                               std::vector<MonitorRect>* out) {
    out->clear();
    const int32_t count = HostDisplay_Count();
    for (int32_t i = 0; i < count; ++i) {
        HostRect d;
        // A display whose bounds cannot be read still gets a record, all zeros, which keeps record
        // indices equal to the host's.
        if (!HostDisplay_Bounds(i, &d)) d = HostRect{};
        MonitorRect r;
        r.left = d.x, r.top = d.y, r.right = double(d.x) + d.w, r.bottom = double(d.y) + d.h;
        if (right > r.left && left < r.right && bottom > r.top && top < r.bottom) {
            r.visibleLeft = std::max(left, r.left), r.visibleTop = std::max(top, r.top);
            r.visibleRight = std::min(right, r.right), r.visibleBottom = std::min(bottom, r.bottom);
        }
        out->push_back(r);
    }
    return static_cast<int32_t>(out->size());
}

void Window_KeepOnScreen() {
    const int32_t x = Window_GetX(), y = Window_GetY(), w = Window_GetWidth(), h = Window_GetHeight();
    std::vector<MonitorRect> rects;
    if (Window_GetVisibleRects(x, y, double(x) + w, double(y) + h, &rects) == 0) return;
    if (LargestVisible(rects) >= 0) return;
    // Nearest cannot return -1 here, because an empty list has already returned.
    const MonitorRect& m = rects[static_cast<size_t>(Nearest(rects, x + w / 2.0, y + h / 2.0))];
    const auto L = static_cast<int32_t>(m.left), T = static_cast<int32_t>(m.top);
    const auto R = static_cast<int32_t>(m.right), Bm = static_cast<int32_t>(m.bottom);
    // A window wholly past one side ends flush with that side: R 1920, w 800 and x 2500 give 1120.
    // An axis still in range keeps its value. The sum is 64-bit so that a large x cannot overflow.
    const int32_t nx = int64_t{x} + w < L ? L : (x > R ? R - w : x);
    const int32_t ny = int64_t{y} + h < T ? T : (y > Bm ? Bm - h : y);
    Window_SetPosition(nx, ny);
    Window_SetSize(w, h);
    B().userResized = true;
}

void Window_ApplyFullscreen(bool on) {
    // Without the equality test, a repeated switch to full screen would overwrite the saved
    // windowed size with the full-screen one.
    if (!HostWindow_Exists() || HostWindow_IsFullscreen() == on) return;
    BackendState& b = B();
    if (on) {
        b.savedWidth = Window_GetWidth();
        b.savedHeight = Window_GetHeight();
        HostWindow_SetFullscreen(true);
        return;
    }
    HostWindow_SetFullscreen(false);
    // Width and height fall back to the saved size separately, and if neither source has a
    // positive value the host's own size stands.
    int32_t width = b.pendingWidth > 0 ? b.pendingWidth : b.savedWidth;
    int32_t height = b.pendingHeight > 0 ? b.pendingHeight : b.savedHeight;
    if (width > 0 && height > 0) HostWindow_SetClientSize(width, height);
}

void Window_ApplyPendingSize() {
    const WindowState& s = Window_State();
    if (!s.resized || s.newWidth <= 0 || s.newHeight <= 0) return;
    // The request and the host's actual mode are both tested because they can differ until
    // Window_ApplyFullscreen has run.
    if (FullscreenRequested() || (HostWindow_Exists() && HostWindow_IsFullscreen())) return;
    // The host keeps the client area's top-left corner when it resizes.
    if (HostWindow_Exists()) HostWindow_SetClientSize(s.newWidth, s.newHeight);
    // The screen size follows even when no host window exists.
    GR_D3D_SetScreenSize(s.newWidth, s.newHeight);
}

void Window_ResetBackend() {
    // Resets only this state; the host window and Window_State keep their values.
    B() = BackendState{};
}
