// __EzConsole__'s drawing. User Event 0 renders the log into the log surface and measures
// it; it runs when the log changed (at most once a frame for a burst of writes), when the
// view scrolled and when the surface was lost. Draw GUI End draws the FPS overlay and the
// open console over the game: the screen fill, the blurred backdrop, panel, input bar,
// prompt, caret, suggestion, the log surface, the scroll bar and the type-ahead list.
#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ezconsole.h"
#include "qvl.h"

using ezconsole::SetText;
using ezconsole::Text;

namespace {

constexpr double kStampColumn = 80;
constexpr double kEntrySpacing = 3;

double Number(CompiledFrame& f, const SlotRef& var) {
    Local value;
    Member_Get(f.self, var, value);
    return value.Real();
}
bool Flag(CompiledFrame& f, const SlotRef& var) {
    Local value;
    Member_Get(f.self, var, value);
    return value.Truthy();
}

// The log area's size: W x H.
void LogArea(CompiledFrame& f, double* w, double* h) {
    *w = Number(f, mv::console_width) - 2 * Number(f, mv::console_log_xpad);
    *h = Number(f, mv::console_height) - Number(f, mv::console_bar_height) - 2 * Number(f, mv::console_log_ypad);
}

void Rectangle(CompiledFrame& f, double x1, double y1, double x2, double y2) {
    Local no;
    Builtin(f, bi::draw_rectangle, nullptr, x1, y1, x2, y2, SetBool(no, false));
}

void SetColour(CompiledFrame& f, const SlotRef& var) {
    Local colour;
    Member_Get(f.self, var, colour);
    Builtin(f, bi::draw_set_colour, nullptr, colour);
}
void SetAlpha(CompiledFrame& f, const SlotRef& var) {
    Local alpha;
    Member_Get(f.self, var, alpha);
    Builtin(f, bi::draw_set_alpha, nullptr, alpha);
}

double Width(CompiledFrame& f, const std::string& text) {
    Local in, w;
    Builtin(f, bi::string_width, &w.v, SetText(in, text));
    return w.Real();
}

// The wrapped heights of the messages the log redraw has measured, for one draw font: every
// redraw measures every entry, and with a long log nearly all of them were measured by the
// redraw before. A height is what string_height_ext(message, -1, wrap) gave in that font,
// so a message is measured again only in another font or at another wrap width. A font
// index stands for one font while a console lives (its font is one of the data file's), and
// each console starts with none measured.
class MessageHeights {
public:
    // string_height_ext(message, -1, wrap) in the draw font `font` (draw_get_font());
    // message is a string.
    double Get(CompiledFrame& f, const Local& message, double font, double wrap) {
        if (font != font_) {
            Forget();
            font_ = font;
        }
        // Bounded: a game that logs without end leaves old messages behind.
        if (count_ >= kMostKept) Forget();
        Heights& heights = ForWrap(wrap);
        const std::string_view text = View(message.v);
        if (const auto found = heights.find(text); found != heights.end()) return found->second;
        const double height = Measure(f, message, wrap);
        heights.emplace(std::string(text), height);
        ++count_;
        return height;
    }
    void Forget() {
        byWrap_.clear();
        count_ = 0;
    }

private:
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    using Heights = std::unordered_map<std::string, double, TextHash, std::equal_to<>>;
    static constexpr size_t kMostKept = 4 * ezconsole::kLogMaxEntries;

    static std::string_view View(const RValue& v) {
        if (Value_Kind(&v) != VALUE_STRING || v.str == nullptr || v.str->text == nullptr) return {};
        return {v.str->text, String_Length(v.str)};
    }
    static double Measure(CompiledFrame& f, const Local& message, double wrap) {
        Local height;
        Builtin(f, bi::string_height_ext, &height.v, message, -1.0, wrap);
        return height.Real();
    }
    Heights& ForWrap(double wrap) {
        for (auto& [w, heights] : byWrap_)
            if (w == wrap) return heights;
        byWrap_.emplace_back(wrap, Heights{});
        return byWrap_.back().second;
    }

    double font_ = std::nan("");
    size_t count_ = 0;
    std::vector<std::pair<double, Heights>> byWrap_;
};

MessageHeights g_messageHeights;

double DrawFont(CompiledFrame& f) {
    Local font;
    Builtin(f, bi::draw_get_font, &font.v);
    return font.Real();
}

// The log surface made W x H: a new one, or the one there resized when its size differs (a
// redraw clears it whole, so one of the right size is kept as it is).
void SizeLogSurface(CompiledFrame& f, double w, double h) {
    Local surface, exists, sw, sh;
    Member_Get(f.self, mv::console_surf, surface);
    Builtin(f, bi::surface_exists, &exists.v, surface);
    if (!exists.Truthy()) {
        Builtin(f, bi::surface_create, &surface.v, w, h);
        Member_Set(f.self, mv::console_surf, surface);
        return;
    }
    Builtin(f, bi::surface_get_width, &sw.v, surface);
    Builtin(f, bi::surface_get_height, &sh.v, surface);
    const bool whole = w == std::floor(w) && h == std::floor(h);
    if (whole && sw.Real() == w && sh.Real() == h) return;
    Builtin(f, bi::surface_resize, nullptr, surface, w, h);
}

}  // namespace

void ezconsole::ForgetMessageHeights() {
    g_messageHeights.Forget();
}

// User Event 0: the log redrawn into the log surface (made or sized to W x H), every entry
// measured and only those in view drawn; console_log_total_h := content height - H.
RValue* qvl_Object___EzConsole___Other_10(QVL_PARAMS) {
    CompiledFrame f("qvl_Object___EzConsole___Other_10", self, other, result, argc, args, 0);
    Local surface, list, size, entry, message, stamp, type, no, yes, font;
    SetBool(no, false);
    SetBool(yes, true);
    double w = 0, h = 0;
    LogArea(f, &w, &h);
    f.line(1);
    SizeLogSurface(f, w, h);
    Member_Get(f.self, mv::console_surf, surface);
    Member_Set(f.self, mv::console_log_dirty, no);
    f.line(2);
    Builtin(f, bi::surface_set_target, nullptr, surface);
    Local bg;
    Member_Get(f.self, mv::console_bg_color, bg);
    Builtin(f, bi::draw_clear_alpha, nullptr, bg, 0.0);
    Builtin(f, bi::gpu_set_blendenable, nullptr, no);
    f.line(3);
    SetAlpha(f, mv::console_text_alpha);
    Member_Get(f.self, mv::console_text_font, font);
    Builtin(f, bi::draw_set_font, nullptr, font);
    const double drawFont = DrawFont(f);
    Builtin(f, bi::draw_set_halign, nullptr, 0.0);
    Builtin(f, bi::draw_set_valign, nullptr, 0.0);
    const double xpad = Number(f, mv::console_log_xpad), ypad = Number(f, mv::console_log_ypad);
    const double offset = Number(f, mv::console_surf_yoffset);
    double y = 0;
    f.line(4);
    Member_Get(f.self, mv::console_text_log, list);
    Builtin(f, bi::ds_list_size, &size.v, list);
    for (int32_t i = 0; i < Value_AsInt32(&size.v); ++i) {
        Builtin(f, bi::ds_list_find_value, &entry.v, list, static_cast<double>(i));
        if (Value_Kind(&entry.v) != VALUE_OBJECT) continue;
        const double top = y + ypad - offset;
        Member_Get(entry.v.obj, mv::type, type);
        Member_Get(entry.v.obj, mv::message, message);
        if (Value_Kind(&message.v) != VALUE_STRING) Builtin(f, bi::string, &message.v, message);
        const bool common = ezconsole::IsNumber(type.v) && type.Real() == ezconsole::kCommon;
        const double left = common ? xpad + kStampColumn : xpad;
        // Wrapped so that the text, drawn xpad in from the surface's left, ends inside it.
        const double wrap = (common ? w - kStampColumn : w) - xpad;
        const double height = g_messageHeights.Get(f, message, drawFont, wrap);
        // An entry wholly above or below the surface would be clipped anyway.
        if (top < h && top + height > 0) {
            Local colour;
            Member_Get(entry.v.obj, mv::color, colour);
            Builtin(f, bi::draw_set_colour, nullptr, colour);
            if (common) {
                Member_Get(entry.v.obj, mv::timestamp, stamp);
                Builtin(f, bi::draw_text, nullptr, xpad, top, stamp);
            }
            Builtin(f, bi::draw_text_ext, nullptr, left, top, message, -1.0, wrap);
        }
        y += height + kEntrySpacing;
    }
    f.line(5);
    Member_Set(f.self, mv::console_log_total_h, Local(y - h));
    f.line(6);
    Builtin(f, bi::gpu_set_blendenable, nullptr, yes);
    Builtin(f, bi::surface_reset_target, nullptr);
    return result;
}

namespace {

// Step 7: the game picture behind the panel, captured and drawn blurred.
void Backdrop(CompiledFrame& f, double cx, double cy, double cw, double ch) {
    Local app, exists, blur, full, sx, sy, settings, visual, bg, amount;
    BuiltinGlobal_Get(mv::application_surface, app.v);
    Builtin(f, bi::surface_exists, &exists.v, app);
    if (!exists.Truthy()) return;
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    Member_Get(f.self, mv::console_blur_surf, blur);
    Builtin(f, bi::surface_exists, &exists.v, blur);
    if (!exists.Truthy()) {
        Builtin(f, bi::surface_create, &blur.v, cw, ch);
        Member_Set(f.self, mv::console_blur_surf, blur);
    }
    Builtin(f, bi::surface_set_target, nullptr, blur);
    Member_Get(f.self, mv::console_bg_color, bg);
    Builtin(f, bi::draw_clear_alpha, nullptr, bg, 0.0);
    Builtin(f, bi::window_get_fullscreen, &full.v);
    if (full.Truthy()) {
        Local dw, dh;
        Builtin(f, bi::display_get_width, &dw.v);
        Builtin(f, bi::display_get_height, &dh.v);
        sx = dw.Real() / Number(f, mv::__original_window_w);
        sy = dh.Real() / Number(f, mv::__original_window_h);
    } else {
        // The window's scale factor; 1 when the settings do not give one.
        Global_Get(gv::Settings, settings);
        double scale = 1;
        if (Value_Kind(&settings.v) == VALUE_OBJECT && Object_GetVar(settings.v.obj, mv::VISUAL.id, ARRAY_NO_INDEX, &visual.v) &&
            Value_Kind(&visual.v) == VALUE_OBJECT) {
            Local size;
            if (Object_GetVar(visual.v.obj, mv::screen_size.id, ARRAY_NO_INDEX, &size.v) && ezconsole::IsNumber(size.v))
                scale = size.Real();
        }
        sx = scale;
        sy = scale;
    }
    Builtin(f, bi::draw_surface_part_ext, nullptr, app, cx, cy, cw, ch - 1, 0.0, 0.0, sx, sy, -1.0, 1.0);
    Builtin(f, bi::surface_reset_target, nullptr);
    Member_Get(f.self, mv::console_blur_amount, amount);
    Script(f, qvl_Script___ezConsole_dep_draw_surface_blur, nullptr, blur, amount, Local(cx), Local(cy));
}

// Step 16: the type-ahead names in boxes beside the input bar.
void TypeaheadList(CompiledFrame& f, double cx, double cw, double bar, double barH, double tx) {
    Local elements, count, window, name, nameH;
    Member_Get(f.self, mv::console_typeahead_elements, elements);
    Builtin(f, bi::array_length, &count.v, elements);
    Builtin(f, bi::window_get_height, &window.v);
    const bool upward = bar > window.Real() / 2;
    const double selected = Number(f, mv::console_typeahead_selected);
    const double yoff = Number(f, mv::console_text_font_yoff);
    for (int32_t i = 0; i < Value_AsInt32(&count.v); ++i) {
        Builtin(f, bi::draw_set_alpha, nullptr, 0.9);
        SetColour(f, i == selected ? mv::console_bar_color_highlight : mv::console_bar_color);
        const double top = upward ? bar - barH * (i + 1) : bar + barH * (i + 1);
        const double bottom = upward ? bar - barH * i : bar + barH * (i + 2);
        Rectangle(f, cx, top, cx + cw / 7, bottom);
        SetAlpha(f, mv::console_text_alpha);
        SetColour(f, mv::console_text_actual_color);
        Element_Get(elements, i, name);
        Builtin(f, bi::string_height, &nameH.v, name);
        Builtin(f, bi::draw_text, nullptr, tx, bottom - nameH.Real() / 2 + 1 + yoff, name);
    }
}

}  // namespace

// Draw GUI End.
RValue* qvl_Object___EzConsole___Draw_75(QVL_PARAMS) {
    CompiledFrame f("qvl_Object___EzConsole___Draw_75", self, other, result, argc, args, 0);
    Local window, text, font, start, actual, buffer, speed, surface, exists;
    f.line(1);
    Builtin(f, bi::display_set_gui_maximize, nullptr);
    f.line(2);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    f.line(3);
    if (Flag(f, mv::console_fps_show)) {
        Local fps, real, avg;
        Builtin(f, bi::draw_set_halign, nullptr, 2.0);
        Builtin(f, bi::draw_set_valign, nullptr, 0.0);
        SetColour(f, mv::console_text_actual_color);
        Member_Get(f.self, mv::console_fps, fps);
        Member_Get(f.self, mv::console_fps_real, real);
        Member_Get(f.self, mv::console_fps_avg, avg);
        Builtin(f, bi::window_get_width, &window.v);
        SetText(text, "FPS: " + Text(fps.v) + "\nFPS REAL: " + Text(real.v) + "\nFPS AVG: " + Text(avg.v));
        Builtin(f, bi::draw_text, nullptr, window.Real() - 2, 2.0, text);
    }
    f.line(4);
    if (!Flag(f, mv::visible)) return result;
    const double cx = Number(f, mv::console_x), cy = Number(f, mv::console_y);
    const double cw = Number(f, mv::console_width), ch = Number(f, mv::console_height);
    const double barH = Number(f, mv::console_bar_height);
    const double bar = cy + ch - barH;
    f.line(5);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    f.line(6);
    if (Flag(f, mv::console_screenfill_flag)) {
        Local ww, wh;
        SetAlpha(f, mv::console_screenfill_alpha);
        SetColour(f, mv::console_screenfill_color);
        Builtin(f, bi::window_get_width, &ww.v);
        Builtin(f, bi::window_get_height, &wh.v);
        Rectangle(f, 0, 0, ww.Real(), wh.Real());
    }
    f.line(7);
    if (Flag(f, mv::console_blur_flag)) Backdrop(f, cx, cy, cw, ch);
    f.line(8);
    SetAlpha(f, mv::console_bg_alpha);
    SetColour(f, mv::console_bg_color);
    Rectangle(f, cx, cy, cx + cw, bar);
    f.line(9);
    SetColour(f, mv::console_bar_color);
    Rectangle(f, cx, bar, cx + cw, bar + barH);
    f.line(10);
    Member_Get(f.self, mv::console_text_font, font);
    Builtin(f, bi::draw_set_font, nullptr, font);
    SetAlpha(f, mv::console_text_alpha);
    SetColour(f, mv::console_text_actual_color);
    Builtin(f, bi::draw_set_halign, nullptr, 0.0);
    Builtin(f, bi::draw_set_valign, nullptr, 1.0);
    const double xpad = Number(f, mv::console_log_xpad);
    const double tx = cx + xpad + Number(f, mv::console_text_font_xoff);
    const double ty = bar + barH / 2 + 1 + Number(f, mv::console_text_font_yoff);
    f.line(11);
    Member_Get(f.self, mv::console_text_start_char, start);
    Member_Get(f.self, mv::console_text_actual, actual);
    BuiltinGlobal_Get(mv::keyboard_string, buffer.v);
    BuiltinGlobal_Get(mv::room_speed, speed.v);
    Local caret;
    Member_Get(f.self, mv::console_text_blink_char, caret);
    const bool caretShown = Number(f, mv::console_text_blink_t) < speed.Real() * 0.66 &&
                            Width(f, Text(start.v) + Text(buffer.v)) < cw - 2 * xpad;
    f.line(12);
    const std::string shown = Text(start.v) + Text(actual.v);
    SetText(text, shown);
    Builtin(f, bi::draw_text, nullptr, tx, ty, text);
    const double lineWidth = Width(f, shown);
    if (caretShown && !Text(caret.v).empty())
        Builtin(f, bi::draw_text, nullptr, tx + lineWidth + Number(f, mv::console_nav_hor) * Width(f, "M"), ty, caret);
    f.line(13);
    Local suggestion;
    Member_Get(f.self, mv::console_suggestion_text, suggestion);
    if (Flag(f, mv::console_suggestions_flag) && !Text(suggestion.v).empty()) {
        Builtin(f, bi::draw_set_alpha, nullptr, Number(f, mv::console_text_alpha) * 0.5);
        Builtin(f, bi::draw_text, nullptr, tx + lineWidth, ty, suggestion);
        Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    }
    f.line(14);
    Member_Get(f.self, mv::console_surf, surface);
    Builtin(f, bi::surface_exists, &exists.v, surface);
    if (!exists.Truthy() || Flag(f, mv::console_log_dirty)) {
        Builtin(f, bi::event_user, nullptr, 0.0);
        Member_Get(f.self, mv::console_surf, surface);
    }
    Builtin(f, bi::draw_surface, nullptr, surface, cx + xpad, cy + Number(f, mv::console_log_ypad));
    f.line(15);
    const double total = Number(f, mv::console_log_total_h);
    if (total > 0) {
        double w = 0, h = 0;
        LogArea(f, &w, &h);
        const double sx = cx + cw - xpad - 1, sy = cy + Number(f, mv::console_log_ypad);
        SetAlpha(f, mv::console_bg_alpha);
        SetColour(f, mv::console_bg_color);
        Rectangle(f, sx - 1, sy, sx + 1, sy + h);
        SetColour(f, mv::console_text_actual_color);
        const double p = sy + (Number(f, mv::console_surf_yoffset) / total) * h;
        Rectangle(f, sx - 2, p - 1, sx + 2, p + 1);
    }
    f.line(16);
    if (Flag(f, mv::console_typeahead_flag) && Flag(f, mv::console_typeahead_show)) TypeaheadList(f, cx, cw, bar, barH, tx);
    return result;
}
