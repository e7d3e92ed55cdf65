// __EzConsole__: the developer console, one persistent instance for the whole game. Create
// takes the selected skin's values (the built-in "default-dark" value for a key the skin
// lacks), Game End saves the log, Clean Up frees the log and the surfaces. Its Step (input)
// is in __EzConsole___step.cpp, its log redraw and Draw GUI End in __EzConsole___draw.cpp.
#include "ezconsole.h"
#include "qvl.h"

using ezconsole::SetText;

namespace {

// member := the skin's key as it is.
void FromSkin(CompiledFrame& f, const SlotRef& member, const char* key) {
    Local value;
    ezconsole::Skin_Get(f, key, value);
    Member_Set(f.self, member, value);
}

// member := the skin's hex colour key as a colour number.
void ColourFromSkin(CompiledFrame& f, const SlotRef& member, const char* key) {
    Local hex, colour;
    ezconsole::Skin_Get(f, key, hex);
    Script(f, qvl_Script___ezConsole_dep_hex_to_dec, &colour.v, hex);
    Member_Set(f.self, member, colour);
}

// Step 1, guarded: the panel's size from the skin and the window's size. False when it
// failed (a skin value of the wrong kind) or leaves no room for the log (every redraw would
// fail), after reporting why.
bool SizePanel(CompiledFrame& f) {
    Local width, height, skinValue, windowW, windowH, message, xpad, ypad, bar;
    try {
        ScriptTryScope scope;
        ezconsole::Skin_Get(f, "width", skinValue);
        Script(f, qvl_Script_console_skin_get_width, &width.v, skinValue);
        ezconsole::Skin_Get(f, "height", skinValue);
        Script(f, qvl_Script_console_skin_get_height, &height.v, skinValue);
        Member_Set(f.self, mv::console_width, width);
        Member_Set(f.self, mv::console_height, height);
        Builtin(f, bi::window_get_width, &windowW.v);
        Builtin(f, bi::window_get_height, &windowH.v);
        Member_Set(f.self, mv::__original_window_w, windowW);
        Member_Set(f.self, mv::__original_window_h, windowH);
        ezconsole::Skin_Get(f, "bar_xpad", xpad);
        ezconsole::Skin_Get(f, "bar_ypad", ypad);
        ezconsole::Skin_Get(f, "bar_height", bar);
        const double logW = width.Real() - 2 * xpad.Real();
        const double logH = height.Real() - bar.Real() - 2 * ypad.Real();
        if (logW > 0 && logH > 0) return true;
        SetText(message, "ezConsole: the skin leaves no room for the log (" + std::to_string(logW) + " x " +
                             std::to_string(logH) + " pixels); no console");
    } catch (QBQVLException& e) {
        Object_GetVar(e.value().obj, mv::longMessage.id, ARRAY_NO_INDEX, &message.v);
    }
    Builtin(f, bi::show_debug_message, nullptr, message);
    return false;
}

}  // namespace

RValue* qvl_Object___EzConsole___Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object___EzConsole___Create_0", self, other, result, argc, args, 0);
    Local no, yes, value, empty, list, rate, fps, text, minusOne(-1.0), zero(0.0), anchor, callback, font;
    SetBool(no, false);
    SetBool(yes, true);
    SetText(empty, "");
    ezconsole::ForgetMessageHeights();
    f.line(1);
    if (!SizePanel(f)) {
        // Nothing else runs on a console that could not be made: it is gone.
        Member_Set(f.self, mv::console_visible, no);
        Builtin(f, bi::instance_destroy, nullptr);
        return result;
    }
    f.line(2);
    Member_Set(f.self, mv::console_visible, no);
    f.line(3);
    FromSkin(f, mv::console_anchor, "anchor");
    Member_Get(f.self, mv::console_anchor, anchor);
    Script(f, qvl_Script_console_position_set_by_anchor, nullptr, anchor);
    f.line(4);
    ColourFromSkin(f, mv::console_bg_color, "bg_color");
    FromSkin(f, mv::console_bg_alpha, "bg_alpha");
    ezconsole::Skin_Get(f, "text_font", value);
    Builtin(f, bi::asset_get_index, &font.v, value);
    Member_Set(f.self, mv::console_text_font, font);
    FromSkin(f, mv::console_text_font_xoff, "text_font_xoff");
    FromSkin(f, mv::console_text_font_yoff, "text_font_yoff");
    FromSkin(f, mv::console_text_alpha, "text_alpha");
    f.line(5);
    Builtin(f, bi::ds_list_create, &list.v);
    Member_Set(f.self, mv::console_text_log, list);
    Member_Set(f.self, mv::console_text_actual, empty);
    ColourFromSkin(f, mv::console_text_actual_color, "text_color_common");
    Member_Set(f.self, mv::console_text_blink_t, zero);
    FromSkin(f, mv::console_text_blink_rate, "text_blink_rate");
    FromSkin(f, mv::console_text_blink_char, "text_blink_char");
    FromSkin(f, mv::console_text_start_char, "text_start_char");
    f.line(6);
    FromSkin(f, mv::console_bar_height, "bar_height");
    ColourFromSkin(f, mv::console_bar_color, "bar_color");
    ColourFromSkin(f, mv::console_bar_color_highlight, "bar_color_highlight");
    FromSkin(f, mv::console_log_xpad, "bar_xpad");
    FromSkin(f, mv::console_log_ypad, "bar_ypad");
    Member_Set(f.self, mv::console_log_total_h, zero);
    Member_Set(f.self, mv::console_surf, minusOne);
    Member_Set(f.self, mv::console_surf_yoffset, zero);
    Member_Set(f.self, mv::console_log_dirty, yes);
    f.line(7);
    Member_Set(f.self, mv::console_key_toggle, Local(112.0));
    Member_Set(f.self, mv::console_key_nav_up, Local(38.0));
    Member_Set(f.self, mv::console_key_nav_down, Local(40.0));
    Member_Set(f.self, mv::console_key_nav_left, Local(37.0));
    Member_Set(f.self, mv::console_key_nav_right, Local(39.0));
    Member_Set(f.self, mv::console_nav_hor, zero);
    Member_Set(f.self, mv::console_nav_scroll, zero);
    FromSkin(f, mv::console_nav_scroll_speed, "nav_scroll_speed");
    f.line(8);
    Member_Set(f.self, mv::console_fps_t, zero);
    Member_Set(f.self, mv::console_fps_show, no);
    BuiltinGlobal_Get(mv::fps_real, rate);
    Builtin(f, bi::round, &rate.v, rate);
    Builtin(f, bi::string, &text.v, rate);
    Member_Set(f.self, mv::console_fps_real, text);
    BuiltinGlobal_Get(mv::fps, fps);
    Builtin(f, bi::round, &fps.v, fps);
    Builtin(f, bi::string, &text.v, fps);
    Member_Set(f.self, mv::console_fps, text);
    Member_Set(f.self, mv::console_fps_avg, text);
    NewArray(f, &value.v);
    Member_Set(f.self, mv::console_fps_hist, value);
    Member_Set(f.self, mv::console_debug_overlay_show, no);
    f.line(9);
    for (const SlotRef* slot : {&mv::console_callback_on_open, &mv::console_callback_on_close,
                                &mv::console_callback_on_log, &mv::console_callback_on_destroy})
        Member_Set(f.self, *slot, minusOne);
    Member_Set(f.self, mv::console_callback_on_game_end, Local(static_cast<double>(sr::qvl_Script_console_save_log_to_file.id)));
    f.line(10);
    FromSkin(f, mv::console_blur_flag, "blur_flag");
    Member_Set(f.self, mv::console_blur_surf, minusOne);
    FromSkin(f, mv::console_blur_amount, "blur_amount");
    FromSkin(f, mv::console_screenfill_flag, "screenfill_flag");
    ColourFromSkin(f, mv::console_screenfill_color, "screenfill_color");
    FromSkin(f, mv::console_screenfill_alpha, "screenfill_alpha");
    f.line(11);
    FromSkin(f, mv::console_suggestions_flag, "suggestions_flag");
    Member_Set(f.self, mv::console_suggestion_text, empty);
    FromSkin(f, mv::console_typeahead_flag, "typeahead_flag");
    Member_Set(f.self, mv::console_typeahead_show, no);
    NewArray(f, &value.v);
    Member_Set(f.self, mv::console_typeahead_elements, value);
    Member_Set(f.self, mv::console_typeahead_selected, minusOne);
    FromSkin(f, mv::console_typeahead_elements_max, "typeahead_max_elements");
    f.line(12);
    Member_Set(f.self, mv::depth, Local(-1000.0));
    Builtin(f, bi::surface_depth_disable, nullptr, yes);
    f.line(13);
    ezconsole::Log(f, ezconsole::Message(ezconsole::kWelcome, ""), ezconsole::kWarning);
    return result;
}

// Game End: the game-end callback (by default the log saved to a file).
RValue* qvl_Object___EzConsole___Other_3(QVL_PARAMS) {
    CompiledFrame f("qvl_Object___EzConsole___Other_3", self, other, result, argc, args, 0);
    f.line(1);
    ezconsole::CallSlot(f, f.self, mv::console_callback_on_game_end);
    return result;
}

// Clean Up: the destroy callback, the log's entries let go and the list destroyed, and both
// surfaces freed.
RValue* qvl_Object___EzConsole___CleanUp_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object___EzConsole___CleanUp_0", self, other, result, argc, args, 0);
    Local list, size, exists, undefined, surface;
    // A console whose Create failed has no callbacks, log or surfaces.
    if (!Object_GetVar(f.self, mv::console_text_log.id, ARRAY_NO_INDEX, &list.v)) return result;
    ezconsole::ForgetMessageHeights();
    f.line(1);
    ezconsole::CallSlot(f, f.self, mv::console_callback_on_destroy);
    f.line(2);
    Member_Get(f.self, mv::console_text_log, list);
    Builtin(f, bi::ds_exists, &exists.v, list, 2.0);
    if (exists.Truthy()) {
        Value_SetUndefined(&undefined.v);
        for (int32_t i = 0;; ++i) {
            Builtin(f, bi::ds_list_size, &size.v, list);
            if (i >= Value_AsInt32(&size.v)) break;
            Builtin(f, bi::ds_list_set, nullptr, list, static_cast<double>(i), undefined);
        }
        f.line(3);
        Builtin(f, bi::ds_list_destroy, nullptr, list);
    }
    f.line(4);
    for (const SlotRef* var : {&mv::console_surf, &mv::console_blur_surf}) {
        Member_Get(f.self, *var, surface);
        Builtin(f, bi::surface_free, nullptr, surface);
    }
    return result;
}
