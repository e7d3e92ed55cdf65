// The window built-ins that place the window and the mouse: the desktop cursor, the window's
// position, size and rectangle, centring, and the displays' visible parts of a rectangle.
#include <cstdint>
#include <vector>

#include "code/value.h"
#include "function/function_graphics_handlers.h"
#include "function/function_math_args.h"
#include "function/function_value_array.h"
#include "graphics/window_backend.h"

FUNCTION_HANDLER(F_DisplayMouseGetX) {
    Value_SetReal(result, Window_GetCursorX());
}

FUNCTION_HANDLER(F_DisplayMouseGetY) {
    Value_SetReal(result, Window_GetCursorY());
}

FUNCTION_HANDLER(F_DisplayMouseSet) {
    Window_SetCursorPos(Builtin_Int32(argc, args, 0), Builtin_Int32(argc, args, 1));
}

FUNCTION_HANDLER(F_WindowSetPosition) {
    Window_SetPosition(Builtin_Int32(argc, args, 0), Builtin_Int32(argc, args, 1));
}

FUNCTION_HANDLER(F_WindowSetSize) {
    Window_SetSize(Builtin_Int32(argc, args, 0), Builtin_Int32(argc, args, 1));
}

FUNCTION_HANDLER(F_WindowSetRectangle) {
    Window_SetRectangle(Builtin_Int32(argc, args, 0), Builtin_Int32(argc, args, 1), Builtin_Int32(argc, args, 2),
                        Builtin_Int32(argc, args, 3));
}

FUNCTION_HANDLER(F_WindowCenter) {
    Window_Center();
}

FUNCTION_HANDLER(F_WindowGetX) {
    Value_SetReal(result, Window_GetX());
}

FUNCTION_HANDLER(F_WindowGetY) {
    Value_SetReal(result, Window_GetY());
}

// Eight reals a display: its rectangle, then the part of (x1, y1, x2, y2) on it.
FUNCTION_HANDLER(F_WindowGetVisibleRects) {
    std::vector<MonitorRect> monitors;
    const int32_t count =
        Window_GetVisibleRects(Builtin_Real(argc, args, 0), Builtin_Real(argc, args, 1),
                               Builtin_Real(argc, args, 2), Builtin_Real(argc, args, 3), &monitors);
    std::vector<double> reals;
    reals.reserve(static_cast<size_t>(count) * 8);
    for (int32_t i = 0; i < count && i < static_cast<int32_t>(monitors.size()); ++i) {
        const MonitorRect& m = monitors[static_cast<size_t>(i)];
        reals.insert(reals.end(), {m.left, m.top, m.right, m.bottom, m.visibleLeft, m.visibleTop, m.visibleRight,
                                   m.visibleBottom});
    }
    Value_MakeRealArray(result, static_cast<int32_t>(reals.size()), reals.data());
}

FUNCTION_HANDLER(F_WindowMouseSet) {
    Window_SetMousePosition(Builtin_Int32(argc, args, 0), Builtin_Int32(argc, args, 1));
}
