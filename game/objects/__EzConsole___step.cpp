// __EzConsole__'s Step: the console's input. Closed, it only watches for its toggle key.
// Open, it edits the typed line (the runner's keyboard_string is the raw edit buffer; the
// console inserts and deletes itself when the cursor is away from the end), pastes and
// copies, submits on Enter, recalls earlier lines with Up and Down, keeps the suggestion and
// the type-ahead list, scrolls the log with the wheel, blinks the caret and samples the frame
// rate for its overlay.
#include <algorithm>
#include <cmath>

#include "ezconsole.h"
#include "qvl.h"

using ezconsole::SetText;
using ezconsole::Text;

namespace {

constexpr double kAnyKey = 1, kCtrl = 17, kEnter = 13, kTab = 9, kF1 = 112, kBackspace = 8, kDelete = 46;
constexpr double kPaste = 86, kCopy = 67;
// Recall counts from 0 up to and including this number, so one key press looks at no more than 129
// log entries before it gives up.
constexpr int kHistoryTries = 128;
// With a sample about every half second, twenty of them make the average cover roughly the last
// ten seconds.
constexpr int kFpsSamples = 20;

// True only in the step in which the key goes down; Held stays true for as long as the key is
// down.
bool Pressed(CompiledFrame& f, double key) {
    Local down;
    Builtin(f, bi::keyboard_check_pressed, &down.v, key);
    return down.Truthy();
}
bool PressedVar(CompiledFrame& f, const SlotRef& var) {
    Local key;
    Member_Get(f.self, var, key);
    return Pressed(f, key.Real());
}
bool Held(CompiledFrame& f, double key) {
    Local down;
    Builtin(f, bi::keyboard_check, &down.v, key);
    return down.Truthy();
}

std::string TypedBuffer() {
    Local text;
    BuiltinGlobal_Get(mv::keyboard_string, text.v);
    return Text(text.v);
}
void SetBuiltinText(const SlotRef& var, const std::string& text) {
    Local value;
    SetText(value, text);
    Variable_SetBuiltin(nullptr, var.id, ARRAY_NO_INDEX, &value.v);
}
std::string Actual(CompiledFrame& f) {
    Local text;
    Member_Get(f.self, mv::console_text_actual, text);
    return Text(text.v);
}
// console_text_actual is the accepted line, while keyboard_string is what the runner has collected
// so far. EditLine brings the two together, so code that changes the line after EditLine has run
// must write both, as Recall does.
void SetActual(CompiledFrame& f, const std::string& text) {
    Local value;
    Member_Set(f.self, mv::console_text_actual, SetText(value, text));
}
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
// string_length of a text (characters, not bytes).
double Length(CompiledFrame& f, const std::string& text) {
    Local in, n;
    Builtin(f, bi::string_length, &n.v, SetText(in, text));
    return n.Real();
}
// The text less one character at position (from 1); a position outside it changes nothing.
std::string DeleteAt(CompiledFrame& f, const std::string& text, double position) {
    Local in, out;
    Builtin(f, bi::string_delete, &out.v, SetText(in, text), position, 1.0);
    return Text(out.v);
}
// The last character of a UTF-8 text removed.
char PopCharacter(std::string& text) {
    // The text must not be empty, or size() - 1 wraps around; CtrlKeys tests for that before each
    // call. Continuation bytes are stepped over to reach the lead byte: for the bytes C3 A9 the
    // cut moves from A9 back to C3, both are erased and C3 is returned, which can never match the
    // blank or dot the caller looks for.
    size_t cut = text.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    const char first = text[cut];
    text.erase(cut);
    return first;
}

// Runs the console's own user event 0. Code that scrolls stores console_surf_yoffset first, so
// that the event finds the new offset.
void Redraw(CompiledFrame& f) {
    Builtin(f, bi::event_user, nullptr, 0.0);
}

// Enter: the line run as a command, then the log view on its newest entries.
void Submit(CompiledFrame& f) {
    const std::string line = Actual(f);
    // Enter on an empty line runs nothing and leaves the scroll position alone; only the cursor
    // goes back to the end.
    if (!line.empty()) {
        Local text;
        Script(f, qvl_Script_console_check_command, nullptr, SetText(text, line));
        // The command may have destroyed the console.
        Local exists;
        Builtin(f, bi::instance_exists, &exists.v, Local(ezconsole::kObject));
        if (!exists.Truthy()) return;
        if (Flag(f, mv::console_log_dirty)) Redraw(f);
        // Read after the possible redraw above, so that a height changed by that event is the one
        // used.
        Local total;
        Member_Get(f.self, mv::console_log_total_h, total);
        if (total.Real() > 0) {
            // The total height is the largest offset Wheel allows, so this is the bottom end of
            // the scroll range.
            Member_Set(f.self, mv::console_surf_yoffset, total);
            Redraw(f);
        }
    }
    Member_Set(f.self, mv::console_nav_hor, Local(0.0));
}

// Tab: the suggestion appended, or the selected type-ahead name taken.
void Accept(CompiledFrame& f) {
    Local suggestion, elements, chosen, minusOne(-1.0), empty;
    Member_Get(f.self, mv::console_suggestion_text, suggestion);
    // The suggestion wins when both are usable. This still respects a selection, because
    // MoveSelection stores the untyped rest of the selected name as the suggestion. The selected
    // name itself is taken only when suggestions are off or the suggestion is empty.
    const bool suggestionUsable = Flag(f, mv::console_suggestions_flag) && !Text(suggestion.v).empty();
    const double selected = Number(f, mv::console_typeahead_selected);
    const bool selectionUsable = Flag(f, mv::console_typeahead_flag) && selected > -1;
    if (!suggestionUsable && !selectionUsable) return;
    if (suggestionUsable) {
        SetBuiltinText(mv::keyboard_string, TypedBuffer() + Text(suggestion.v));
    } else {
        Member_Get(f.self, mv::console_typeahead_elements, elements);
        Element_Get(elements, static_cast<int32_t>(selected), chosen);
        SetBuiltinText(mv::keyboard_string, Text(chosen.v));
    }
    // UpdateHelp asks for a new suggestion only while the selection is below 0, so leaving the old
    // index here would keep the suggestion from following the new text.
    Member_Set(f.self, mv::console_typeahead_selected, minusOne);
    Member_Set(f.self, mv::console_suggestion_text, SetText(empty, ""));
}

// Any other key: with the cursor inside the line, a letter, digit, underscore or blank is
// inserted at the cursor.
void InsertAtCursor(CompiledFrame& f) {
    // The cursor is kept as an offset from the end of the line: 0 is the end and -2 is two
    // characters before it. At 0 nothing needs inserting, since the runner has already appended
    // the character to keyboard_string.
    const double hor = Number(f, mv::console_nav_hor);
    if (hor == 0) return;
    Local last, line, out;
    BuiltinGlobal_Get(mv::keyboard_lastchar, last.v);
    const std::string c = Text(last.v);
    static const std::string kInsertable = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_ ";
    // The size test drops an empty last character as well as any character of more than one byte.
    if (c.size() != 1 || kInsertable.find(c[0]) == std::string::npos) return;
    const std::string actual = Actual(f);
    // The insertion starts from the accepted line, not from keyboard_string, which already has the
    // character at its end. With "abcd" and an offset of -1 the position is 4 - 1 + 1 = 4, just
    // before "d". The offset is left as it is: measured from the end, it puts the cursor right
    // after the new character.
    Builtin(f, bi::string_insert, &out.v, last, SetText(line, actual), Length(f, actual) + hor + 1);
    SetBuiltinText(mv::keyboard_string, Text(out.v));
    // Cleared so that a later key which types nothing, such as Shift, does not insert the same
    // character again.
    SetBuiltinText(mv::keyboard_lastchar, "");
}

// Ctrl held: paste the clipboard's first line, copy the edit buffer, delete the last word.
void CtrlKeys(CompiledFrame& f, bool backspace) {
    Local has, clip;
    Builtin(f, bi::clipboard_has_text, &has.v);
    if (has.Truthy() && Pressed(f, kPaste)) {
        Builtin(f, bi::clipboard_get_text, &clip.v);
        std::string text = TypedBuffer() + Text(clip.v);
        const size_t lf = text.find('\n');
        if (lf != std::string::npos) {
            // The first line only, less the carriage return a CR LF break leaves before it.
            text.erase(lf);
            if (!text.empty() && text.back() == '\r') text.pop_back();
            text.erase(std::remove(text.begin(), text.end(), '\t'), text.end());
        }
        SetBuiltinText(mv::keyboard_string, text);
    }
    if (Pressed(f, kCopy)) {
        Local buffer;
        Builtin(f, bi::clipboard_set_text, nullptr, SetText(buffer, TypedBuffer()));
    }
    // Removes characters up to and including the nearest blank or dot, so "room.go" becomes
    // "room". Without either, the whole buffer goes.
    if (backspace) {
        std::string text = TypedBuffer();
        while (!text.empty()) {
            const char removed = PopCharacter(text);
            if (removed == ' ' || removed == '.') break;
        }
        SetBuiltinText(mv::keyboard_string, text);
    }
}

// The line's suggestion and type-ahead list for what is typed now.
void UpdateHelp(CompiledFrame& f) {
    Local line, suggestion, names, name, kept;
    const std::string actual = Actual(f);
    SetText(line, actual);
    const bool suggestions = Flag(f, mv::console_suggestions_flag);
    // While a type-ahead entry is selected the suggestion belongs to MoveSelection, and a fresh
    // one would overwrite the rest of the selected name.
    if (suggestions && Number(f, mv::console_typeahead_selected) < 0) {
        if (actual.empty())
            SetText(suggestion, "");
        else
            Script(f, qvl_Script_console_get_suggestion, &suggestion.v, line);
        Member_Set(f.self, mv::console_suggestion_text, suggestion);
    }
    if (!Flag(f, mv::console_typeahead_flag)) return;
    // An empty line keeps this empty array, which hides the list and clears the selection further
    // down.
    NewArray(f, &kept.v);
    if (!actual.empty()) {
        Script(f, qvl_Script_console_get_typeahead, &names.v, line);
        Local length;
        Builtin(f, bi::array_length, &length.v, names);
        const double most = Number(f, mv::console_typeahead_elements_max);
        // The limit applies to the names looked at, not to those kept: an entry that is not a
        // string still uses up one place.
        for (int32_t i = 0; i < Value_AsInt32(&length.v) && i < most; ++i) {
            Element_Get(names, i, name);
            if (Value_Kind(&name.v) == VALUE_STRING) Builtin(f, bi::array_push, nullptr, kept, name);
        }
    }
    Member_Set(f.self, mv::console_typeahead_elements, kept);
    Local count, show;
    Builtin(f, bi::array_length, &count.v, kept);
    const double n = count.Real();
    // With suggestions on, a single match is already offered as the suggestion, so the list needs
    // at least two names; with them off, one is enough.
    const bool shown = (n > 1 && suggestions) || (n > 0 && !suggestions);
    Member_Set(f.self, mv::console_typeahead_show, SetBool(show, shown));
    if (!shown) Member_Set(f.self, mv::console_typeahead_selected, Local(-1.0));
}

// Step 6: the held keys edit the line.
void EditLine(CompiledFrame& f, bool backspace, bool del, bool left, bool right) {
    const bool ctrl = Held(f, kCtrl);
    if (ctrl) CtrlKeys(f, backspace);
    Local font, start, line, width;
    Member_Get(f.self, mv::console_text_font, font);
    // string_width measures in the current font, so the console's font has to be set before the
    // width test.
    Builtin(f, bi::draw_set_font, nullptr, font);
    Member_Get(f.self, mv::console_text_start_char, start);
    const std::string buffer = TypedBuffer();
    // The buffer is accepted only if the start text and the buffer together are narrower than the
    // room left. With a width of 400 and 5 each for padding and offset, 389 passes and 390 does
    // not. A buffer that is too wide leaves the accepted line as it was.
    Builtin(f, bi::string_width, &width.v, SetText(line, Text(start.v) + buffer));
    if (width.Real() < Number(f, mv::console_width) - Number(f, mv::console_log_xpad) -
                           Number(f, mv::console_text_font_xoff))
        SetActual(f, buffer);
    double hor = Number(f, mv::console_nav_hor);
    if (!ctrl && hor != 0 && (backspace || del)) {
        // Backspace takes the character before the cursor, Delete the one after it. In "abcd" with
        // an offset of -1, Backspace removes position 3, "c", and the offset stays; Delete removes
        // position 4, "d", and the offset becomes 0 because one character fewer follows the
        // cursor. If both keys are pressed, Delete wins.
        const double d = del ? 1 : 0;
        const std::string actual = Actual(f);
        SetActual(f, DeleteAt(f, actual, Length(f, actual) + hor + d));
        hor += d;
        Member_Set(f.self, mv::console_nav_hor, Local(hor));
    }
    // Puts the accepted line back into the runner's buffer. This undoes typing that did not fit
    // and carries over a deletion at the cursor; without it the next step would read the old
    // buffer again.
    SetBuiltinText(mv::keyboard_string, Actual(f));
    if (left || right) {
        hor += (right ? 1 : 0) - (left ? 1 : 0);
        // The limits use the line as it is after editing: with four characters the offset runs
        // from -4, before the first, to 0.
        hor = std::clamp(hor, -Length(f, Actual(f)), 0.0);
        Member_Set(f.self, mv::console_nav_hor, Local(hor));
    }
    UpdateHelp(f);
}

// Step 7: the wheel over the panel scrolls the log (down toward the newest entries).
void Wheel(CompiledFrame& f) {
    Local mx, my, wx, wy, up, down;
    Builtin(f, bi::display_mouse_get_x, &mx.v);
    Builtin(f, bi::display_mouse_get_y, &my.v);
    Builtin(f, bi::window_get_x, &wx.v);
    Builtin(f, bi::window_get_y, &wy.v);
    // The mouse is read in display coordinates, so the window's position is taken off before
    // comparing with the panel.
    const double x = mx.Real() - wx.Real(), y = my.Real() - wy.Real();
    const double cx = Number(f, mv::console_x), cy = Number(f, mv::console_y);
    if (x < cx || x > cx + Number(f, mv::console_width) || y < cy || y > cy + Number(f, mv::console_height)) return;
    Builtin(f, bi::mouse_wheel_up, &up.v);
    Builtin(f, bi::mouse_wheel_down, &down.v);
    const bool wu = up.Truthy(), wd = down.Truthy();
    if (!wu && !wd) return;
    double offset = Number(f, mv::console_surf_yoffset);
    const double total = Number(f, mv::console_log_total_h);
    // With a speed of 2, one notch moves 48. From 480 of a total of 500, scrolling down gives 528,
    // which the limits below bring back to 500. With offset and total both 0 the quotient is not a
    // number, every comparison fails and the offset stays 0.
    if ((offset / total < 1 && wd) || (offset > 0 && wu))
        offset += 24 * Number(f, mv::console_nav_scroll_speed) * ((wd ? 1 : 0) - (wu ? 1 : 0));
    if (offset / total > 1) offset = total;
    if (offset / total < 0) offset = 0;
    Member_Set(f.self, mv::console_surf_yoffset, Local(offset));
    Redraw(f);
}

// Step 8, with the list shown: Up and Down move the type-ahead selection.
void MoveSelection(CompiledFrame& f, bool up, bool down) {
    Local elements, count, window, name;
    Member_Get(f.self, mv::console_typeahead_elements, elements);
    Builtin(f, bi::array_length, &count.v, elements);
    const double m = count.Real();
    Builtin(f, bi::window_get_height, &window.v);
    const double bar = Number(f, mv::console_y) + Number(f, mv::console_height) - Number(f, mv::console_bar_height);
    // With the input bar in the lower half of the window, Up goes to higher indexes; in the upper
    // half Down does.
    const bool upward = bar > window.Real() / 2;
    double selected = Number(f, mv::console_typeahead_selected);
    // With nothing selected, the key that would step backwards jumps to the last entry instead,
    // index 2 of three. Otherwise the selection moves by one and stops at the last entry, or at -1
    // for none.
    if (selected == -1 && ((upward && down) || (!upward && up))) {
        selected = m - 1;
    } else {
        const double step = upward ? (up ? 1 : 0) - (down ? 1 : 0) : (down ? 1 : 0) - (up ? 1 : 0);
        selected = std::clamp(selected + step, -1.0, m - 1);
    }
    Member_Set(f.self, mv::console_typeahead_selected, Local(selected));
    if (selected > -1 && Flag(f, mv::console_suggestions_flag)) {
        Element_Get(elements, static_cast<int32_t>(selected), name);
        // Only the part not yet typed becomes the suggestion: with "con" typed and "console"
        // selected, four characters are copied from position 4, giving "sole", which Accept can
        // append.
        const double len = Length(f, Actual(f));
        Local rest;
        Builtin(f, bi::string_copy, &rest.v, name, len + 1, Length(f, Text(name.v)) - len);
        Member_Set(f.self, mv::console_suggestion_text, rest);
    }
}

// Step 8 otherwise: Up and Down walk the log's Common entries (the submitted lines).
void Recall(CompiledFrame& f, double n, bool up, bool down) {
    Local list, entry, type, message;
    Member_Get(f.self, mv::console_text_log, list);
    double scroll = Number(f, mv::console_nav_scroll);
    for (int tries = 0; tries <= kHistoryTries;) {
        // n must be at least 1, or the upper limit falls below the lower one, which std::clamp
        // does not allow; the caller checks the log's size. At either end of the log the same
        // entry is looked at again until the tries run out.
        scroll = std::clamp(scroll + (down ? 1 : 0) - (up ? 1 : 0), 0.0, n - 1);
        Builtin(f, bi::ds_list_find_value, &entry.v, list, scroll);
        bool common = false;
        if (Value_Kind(&entry.v) == VALUE_OBJECT) {
            Member_Get(entry.v.obj, mv::type, type);
            common = ezconsole::IsNumber(type.v) && type.Real() == ezconsole::kCommon;
        }
        if (common) {
            Member_Get(entry.v.obj, mv::message, message);
            SetActual(f, Text(message.v));
            // EditLine has already run in this step, and its next run copies keyboard_string over
            // the accepted line, so the recalled text must be in both.
            SetBuiltinText(mv::keyboard_string, Text(message.v));
            break;
        }
        ++tries;
    }
    Member_Set(f.self, mv::console_nav_scroll, Local(scroll));
}

// Step 9: about twice a second, a frame-rate sample and the texts of the overlay.
void SampleFps(CompiledFrame& f) {
    Local hist, length, fps, realFps, speed, text, rounded;
    const double t = Number(f, mv::console_fps_t) + 1;
    Member_Set(f.self, mv::console_fps_t, Local(t));
    BuiltinGlobal_Get(mv::room_speed, speed.v);
    // The counter is in steps: at a room speed of 60 the sample is taken on the 31st step, after
    // which the counter restarts at 0.
    if (!(t > speed.Real() * 0.5)) return;
    Member_Get(f.self, mv::console_fps_hist, hist);
    Builtin(f, bi::array_length, &length.v, hist);
    // The oldest sample is dropped before the new one is pushed, so a full history stays at
    // twenty.
    if (length.Real() >= kFpsSamples) Builtin(f, bi::array_delete, nullptr, hist, 0.0, 1.0);
    BuiltinGlobal_Get(mv::fps, fps.v);
    Builtin(f, bi::array_push, nullptr, hist, fps);
    Member_Set(f.self, mv::console_fps_hist, hist);
    BuiltinGlobal_Get(mv::fps_real, realFps.v);
    Builtin(f, bi::round, &rounded.v, realFps);
    Builtin(f, bi::string, &text.v, rounded);
    Member_Set(f.self, mv::console_fps_real, text);
    Builtin(f, bi::round, &rounded.v, fps);
    Builtin(f, bi::string, &text.v, rounded);
    Member_Set(f.self, mv::console_fps, text);
    // Counted again after the push, so the average below divides by at least 1.
    Builtin(f, bi::array_length, &length.v, hist);
    double sum = 0;
    Local sample;
    for (int32_t i = 0; i < Value_AsInt32(&length.v); ++i) sum += Element_Get(hist, i, sample)->real;
    Builtin(f, bi::round, &rounded.v, Local(sum / length.Real()));
    Builtin(f, bi::string, &text.v, rounded);
    Member_Set(f.self, mv::console_fps_avg, text);
    Member_Set(f.self, mv::console_fps_t, Local(0.0));
}

}  // namespace

// The order of the steps matters. Key presses change keyboard_string first, EditLine then takes it
// into the accepted line and refreshes the suggestion and list, and only then do Up and Down use
// that list or the log.
RValue* qvl_Object___EzConsole___Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object___EzConsole___Step_0", self, other, result, argc, args, 0);
    Local visible, last, speed;
    f.line(1);
    Member_Get(f.self, mv::visible, visible);
    Member_Set(f.self, mv::console_visible, visible);
    f.line(2);
    if (!visible.Truthy()) {
        Script(f, qvl_Script_console_set_visible, nullptr);
        return result;
    }
    f.line(3);
    const bool up = PressedVar(f, mv::console_key_nav_up), down = PressedVar(f, mv::console_key_nav_down);
    const bool left = PressedVar(f, mv::console_key_nav_left), right = PressedVar(f, mv::console_key_nav_right);
    // Set only in the step of the key press, so holding Backspace or Delete with the cursor inside
    // the line removes one character, not one per step.
    bool backspace = false, del = false;
    f.line(4);
    BuiltinGlobal_Get(mv::room_speed, speed.v);
    const double blink = Number(f, mv::console_text_blink_t);
    // Counts steps and restarts once past the rate times the room speed: with a rate of 1 and a
    // speed of 60 it reaches 61 and then returns to 0.
    Member_Set(f.self, mv::console_text_blink_t,
               Local(blink > Number(f, mv::console_text_blink_rate) * speed.Real() ? 0.0 : blink + 1));
    f.line(5);
    if (Pressed(f, kAnyKey)) {
        BuiltinGlobal_Get(mv::keyboard_lastkey, last.v);
        const double key = last.Real();
        if (key == kEnter) {
            Submit(f);
            Local exists;
            // Submit's own early return ends only Submit, so the test is repeated here before the
            // remaining steps touch the instance.
            Builtin(f, bi::instance_exists, &exists.v, Local(ezconsole::kObject));
            if (!exists.Truthy()) return result;
        } else if (key == kTab) {
            Accept(f);
        } else if (key == kF1) {
            // There is no return here, so the remaining steps still run once after the console is
            // hidden.
            Script(f, qvl_Script_console_set_invisible, nullptr);
        } else if (key == kBackspace || key == kDelete) {
            backspace = Pressed(f, kBackspace);
            del = Pressed(f, kDelete);
            // The runner applies Backspace to the end of its own buffer. With the cursor inside
            // the line that change is undone here, and EditLine deletes at the cursor instead.
            if (Number(f, mv::console_nav_hor) != 0) SetBuiltinText(mv::keyboard_string, Actual(f));
        } else if (key != 37 && key != 38 && key != 39 && key != 40) {
            InsertAtCursor(f);
        }
    }
    f.line(6);
    // Tests for a held key, not a fresh press, so that characters the runner adds through key
    // repeat are also taken into the line.
    if (Held(f, kAnyKey)) EditLine(f, backspace, del, left, right);
    f.line(7);
    Wheel(f);
    f.line(8);
    Local list, size;
    Member_Get(f.self, mv::console_text_log, list);
    Builtin(f, bi::ds_list_size, &size.v, list);
    if (size.Real() > 0 && (up || down)) {
        if (Flag(f, mv::console_typeahead_flag) && Flag(f, mv::console_typeahead_show))
            MoveSelection(f, up, down);
        else
            Recall(f, size.Real(), up, down);
    }
    f.line(9);
    if (Flag(f, mv::console_fps_show)) SampleFps(f);
    return result;
}
