// o_GUI_menu_name: the overlay on which the player names the character. A selector moves over a
// 9 x 3 grid of the letters A to Z and a space; confirm adds the selected character (12 at
// most), cancel deletes the last one, special finishes. Names shorter than three characters
// and ten reserved names are refused with their own message in place of the title. An accepted
// name goes into the active player record (the one the dialogues' name tag reads), scripted
// event 29 is scheduled and the overlay fades out. The name line, grid and title are drawn into
// two surfaces only when they change.
#include <algorithm>
#include <string>

#include "objects/member_numbers.h"
#include "objects/post_process.h"
#include "player.h"
#include "player_actions.h"

namespace {

using post_process::Greater;
using post_process::Less;

// Runs a small state machine whose whole state lives in instance members. Create fills those
// members and then raises user events 0 and 1, which draw from them, so the members have to be set
// first. Step fades the overlay and passes input to Active while the state is kActive; Active's
// helpers change the name, cell or title and raise the user event that redraws the affected
// surface. Draw GUI puts the surfaces on screen and has lost ones redrawn, and Clean Up frees
// them.
constexpr double kDepth = -1000;
// The state goes 27, 3, 28 in that order. Step does nothing beyond gliding the selector for any
// other value.
constexpr int64_t kOpening = 27, kActive = 3, kClosing = 28;
constexpr double kMaxLength = 12;
// Listed row by row, nine to a row, so the index is column + 9 * row; the space at index 26 is
// column 8, row 2. Changing the number of characters means changing the selector limits in Create
// too.
constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ ";
// The position of a name picks its refusal text: SAMMY at index 3 goes with
// UI_LABEL_NAME_ENTRY_TITLE_4. Keep this list and the key list in Create the same length and in
// the same order.
constexpr const char* kForbidden[] = {"VAVIV", "DEVARIV", "WHITE BODY", "SAMMY", "HOUNDFOX",
                                      "IGNIS", "ADAM",    "POLAR",      "REGEN", "NUTZLOS"};
// Action numbers as player::ActionPressed takes them; the last three also go to draw_key_mini for
// the key hints.
constexpr double kLeft = 1, kRight = 2, kUp = 3, kDown = 4, kSpecial = 7, kConfirm = 16, kCancel = 17;
constexpr double kSndRefuse = 63, kSndAccept = 64, kSndMove = 65;
constexpr double kPattern = 147, kFrame = 145;
constexpr double kLetter = 16761538, kWhite = 16777215, kShadow = 1967879, kTitle = 5275647, kTitleShadow = 2097280,
                 kSelector = 2097280;
// Position of the A cell and the distance between cells: column 8 lies at 96 + 24 * 8 = 288, row 2
// at 96 + 24 * 2 = 144.
constexpr double kGrid = 96, kCell = 24;
constexpr double kNextEvent = 29, kNextEventDelay = 1.33;

// The member is read as a real and cut to an integer so that Step can switch on it.
int64_t State(QBObjectBase* me) {
    return static_cast<int64_t>(MemberReal(me, mv::MENU_STATE));
}
void SetState(QBObjectBase* me, int64_t state) {
    Local v;
    Value_SetInt64(&v.v, state);
    Member_Set(me, mv::MENU_STATE, v);
}

// Gives 0 when the member holds no array or the array is too short. A negative index is not
// caught, so callers pass 0 or 1 for column or row.
double Element(QBObjectBase* me, const SlotRef& var, int32_t i) {
    Local array, v;
    Member_Get(me, var, array);
    if (Value_Kind(&array.v) != VALUE_ARRAY || array.v.arr->length <= i) return 0;
    Element_Get(array.v, i, v.v);
    return v.Real();
}
// Leaves a member that is not an array alone. The array is stored back after the change, so the
// member holds the new value whether or not the array was shared.
void SetElement(QBObjectBase* me, const SlotRef& var, int32_t i, double value) {
    Local array;
    Member_Get(me, var, array);
    if (Value_Kind(&array.v) != VALUE_ARRAY) return;
    Element_Set(array.v, i, Local(value).v);
    Member_Set(me, var, array);
}

// A member that is not a string reads as an empty name, so callers can measure and compare the
// result without testing its kind.
std::string Name(QBObjectBase* me) {
    Local name;
    Member_Get(me, mv::MENU_NAME, name);
    return Value_Kind(&name.v) == VALUE_STRING ? std::string(name.v.str->text) : std::string();
}
void SetName(QBObjectBase* me, const std::string& name) {
    Local v;
    Value_SetString(&v.v, name.c_str());
    Member_Set(me, mv::MENU_NAME, v);
}

// Collects the keys into a script array and has common_get_array look them up in one call. Callers
// pick texts by index, so the order of the keys matters.
void Keys(CompiledFrame& f, std::initializer_list<const char*> keys, Local& out) {
    Local array, key, undefined;
    NewArray(f, &array.v);
    for (const char* k : keys) {
        Value_SetString(&key.v, k);
        Builtin(f, bi::array_push, nullptr, array, key);
    }
    Script(f, qvl_Script_common_get_array, &out.v, array, undefined);
}

// The title is stored before user event 1 is raised, because that event draws MENU_TITLE into the
// foreground surface. The refusal sound is part of it, so use this for refusals and not for a
// neutral title.
void SetTitle(CompiledFrame& f, const RValue& title) {
    Member_Set(f.self, mv::MENU_TITLE, title);
    Builtin(f, bi::event_user, nullptr, 1.0);
    Script(f, qvl_Script_sfx_play, nullptr, kSndRefuse, 0.75);
}

}  // namespace

// Create: opening and transparent, an empty name under the first title, the selector on A, the
// texts in the current language, both surfaces drawn.
RValue* qvl_Object_o_GUI_menu_name_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_menu_name_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local title, chars, keymap, forbidden, messages, v, undefined;
    f.line(1);
    // GameMaker draws lower depths later, which puts the overlay in front of instances with a
    // higher depth.
    MemberReal_Set(me, mv::depth, kDepth);
    SetState(me, kOpening);
    Script(f, qvl_Script_common_get, &title.v, "UI_LABEL_NAME_ENTRY_TITLE_0", undefined);
    Member_Set(me, mv::MENU_TITLE, title);
    f.line(2);
    SetName(me, "");
    MemberReal_Set(me, mv::MENU_NAME_MAX_LEN, kMaxLength);
    Member_Set(me, mv::MENU_NAME_CHARS, Local(kChars));
    f.line(3);
    NewArray(f, &keymap.v);
    f.line(4);
    NewArray(f, &forbidden.v);
    // Pushed in list order, so an index in this array is also the index of the matching message
    // below.
    for (const char* name : kForbidden) {
        Value_SetString(&v.v, name);
        Builtin(f, bi::array_push, nullptr, forbidden, v);
    }
    Member_Set(me, mv::MENU_NAME_FORBIDDEN, forbidden);
    // Ten keys for the ten reserved names. Finish reads the message at the index of the name it
    // matched.
    Keys(f,
         {"UI_LABEL_NAME_ENTRY_TITLE_1", "UI_LABEL_NAME_ENTRY_TITLE_2", "UI_LABEL_NAME_ENTRY_TITLE_3",
          "UI_LABEL_NAME_ENTRY_TITLE_4", "UI_LABEL_NAME_ENTRY_TITLE_5", "UI_LABEL_NAME_ENTRY_TITLE_6",
          "UI_LABEL_NAME_ENTRY_TITLE_7", "UI_LABEL_NAME_ENTRY_TITLE_8", "UI_LABEL_NAME_ENTRY_TITLE_9",
          "UI_LABEL_NAME_ENTRY_TITLE_10"},
         messages);
    Member_Set(me, mv::MENU_NAME_FORBIDDEN_MESSAGES, messages);
    f.line(5);
    // Each character becomes a string of its own, since AddCharacter appends an element to the
    // name as it is and user event 0 draws one per cell.
    for (const char* c = kChars; *c != '\0'; ++c) {
        const char one[2] = {*c, '\0'};
        Value_SetString(&v.v, one);
        Builtin(f, bi::array_push, nullptr, keymap, v);
    }
    Member_Set(me, mv::MENU_NAME_KEYMAP, keymap);
    f.line(6);
    NewArray(f, &v.v, 0.0, 0.0);
    Member_Set(me, mv::MENU_SELECTOR_POSITION, v);
    // The highest column and row, not their counts: 8 and 2 give 9 * 3 = 27 cells, one for each
    // character of kChars.
    NewArray(f, &v.v, 8.0, 2.0);
    Member_Set(me, mv::MENU_SELECTOR_LIMITS, v);
    // Where the selector is drawn now; the next array is where it is heading. Both start on A, so
    // nothing moves at first. If they were one array, Move would shift the drawn position too and
    // the glide would be lost.
    NewArray(f, &v.v, kGrid, kGrid);
    Member_Set(me, mv::MENU_SELECTOR_DRAW_POS, v);
    NewArray(f, &v.v, kGrid, kGrid);  // a copy of its own, not the same array
    Member_Set(me, mv::MENU_SELECTOR_DRAW_POS_TO, v);
    f.line(7);
    // The same order as kActions in user event 1: confirm, cancel, special.
    Keys(f, {"UI_LABEL_CHOOSE", "UI_LABEL_CANCEL", "UI_LABEL_DONE"}, v);
    Member_Set(me, mv::MENU_INFO_KEYS_LABEL, v);
    f.line(8);
    // The view size is needed before the user events below, which centre their text on vw_w / 2
    // and size the frame from it.
    Script(f, qvl_Script_camera_get_width, &v.v);
    Member_Set(me, mv::vw_w, v);
    Script(f, qvl_Script_camera_get_height, &v.v);
    Member_Set(me, mv::vw_h, v);
    f.line(9);
    // The middle of the pulse that Active calculates, so the first active step does not start from
    // an unrelated brightness.
    MemberReal_Set(me, mv::selector_alpha, 0.66);
    MemberReal_Set(me, mv::bg_alpha, 0);
    Local full, shade, colours;
    // Element 0 is the plain colour and element 1 the one asked for with 0.5; Draw GUI blends from
    // the first down to the second.
    Script(f, qvl_Script_GUI_get_bg_colour, &full.v, undefined);
    Script(f, qvl_Script_GUI_get_bg_colour, &shade.v, 0.5);
    NewArray(f, &colours.v, full, shade);
    Member_Set(me, mv::bg_colour, colours);
    MemberReal_Set(me, mv::bg_tex_yoff, 0);
    f.line(10);
    // -1 names no surface, so BeginSurface creates one on the first redraw. The events come last
    // because they read the name, keymap, limits, title and view size set above.
    MemberReal_Set(me, mv::surf_text, -1);
    Builtin(f, bi::event_user, nullptr, 0.0);
    MemberReal_Set(me, mv::surf_foreground, -1);
    Builtin(f, bi::event_user, nullptr, 1.0);
    return result;
}

namespace {

// One axis of the selector: -1 for the first action, else +1, clamped to the grid; a move that
// changes the cell glides the selector there, plays the cursor sound and redraws the grid.
void Move(CompiledFrame& f, int32_t axis, bool back, bool forward) {
    QBObjectBase* me = f.self;
    if (!back && !forward) return;
    const double old = Element(me, mv::MENU_SELECTOR_POSITION, axis);
    const double limit = Element(me, mv::MENU_SELECTOR_LIMITS, axis);
    // Back wins when both directions are pressed. Right from column 8 gives 9, clamped to 8, so
    // the cell is unchanged and the function leaves without sound or redraw.
    const double now = std::clamp(old + (back ? -1 : 1), 0.0, limit);
    SetElement(me, mv::MENU_SELECTOR_POSITION, axis, now);
    if (!post_process::Differ(now, old)) return;
    // Sets the target and leaves the drawn position to Step. Column 3 gives 96 + 24 * 3 = 168.
    SetElement(me, mv::MENU_SELECTOR_DRAW_POS_TO, axis, kGrid + kCell * now);
    // Horizontally the pitch is 1.0 for right, vertically for up.
    const bool plain = axis == 0 ? forward : back;
    Script(f, qvl_Script_sfx_play, nullptr, kSndMove, 0.65, plain ? 1.0 : 1.1);
    // The white letter is part of the text surface, so a new cell needs a redraw although the
    // selector box itself is drawn live.
    Builtin(f, bi::event_user, nullptr, 0.0);
}

// Appends the character under the selector, or plays the refusal sound and keeps the name when it
// is full. The text surface is redrawn either way.
void AddCharacter(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    const std::string name = Name(me);
    // A name of 11 characters still takes one more; at 12 it is full.
    if (Less(static_cast<double>(name.size()), MemberReal(me, mv::MENU_NAME_MAX_LEN))) {
        const double c = Element(me, mv::MENU_SELECTOR_POSITION, 0), r = Element(me, mv::MENU_SELECTOR_POSITION, 1);
        // The limit plus one is the row width. Column 2, row 1 gives 2 + 9 * 1 = 11, the letter L.
        // User event 0 uses the same formula, and the two must agree or the letter shown would not
        // be the letter added.
        const int32_t cell = static_cast<int32_t>(c + (Element(me, mv::MENU_SELECTOR_LIMITS, 0) + 1) * r);
        Local keymap, character;
        Member_Get(me, mv::MENU_NAME_KEYMAP, keymap);
        Element_Get(keymap, cell, character.v);
        SetName(me, name + (Value_Kind(&character.v) == VALUE_STRING ? character.v.str->text : ""));
    } else {
        Script(f, qvl_Script_sfx_play, nullptr, kSndRefuse, 0.75);
    }
    Builtin(f, bi::event_user, nullptr, 0.0);
}

// Calling pop_back on an empty std::string is undefined, hence the test. An empty name still gets
// the sound, at the lower pitch 0.7 that sets deleting apart from a refusal.
void DeleteCharacter(CompiledFrame& f) {
    std::string name = Name(f.self);
    if (!name.empty()) name.pop_back();
    SetName(f.self, name);
    Script(f, qvl_Script_sfx_play, nullptr, kSndRefuse, 0.75, 0.7);
    Builtin(f, bi::event_user, nullptr, 0.0);
}

// The name goes into the active player record, the one the dialogues' "<PLAYER NAME>" reads,
// so the name typed is the name shown whichever record is active.
void StoreName(CompiledFrame& f) {
    Local record, part, name;
    player::ActiveRecord(f, record);
    // GameMaker structs are held by reference, so setting NAME on this part changes the record
    // itself and nothing has to be stored back.
    Builtin(f, bi::variable_struct_get, &part.v, record, "OTHER");
    Builtin(f, bi::variable_struct_set, nullptr, part, "NAME", *Member_Get(f.self, mv::MENU_NAME, name));
}

// Checks the length first, then the reserved names, and returns at the first refusal with the
// state still kActive, so the player can go on editing. Reaching the end means the name is
// accepted.
void Finish(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    const std::string name = Name(me);
    Local title, key, undefined;
    // One character gets title 11; none or two get title 12.
    if (name.size() < 3) {
        Value_SetString(&key.v, name.size() == 1 ? "UI_LABEL_NAME_ENTRY_TITLE_11" : "UI_LABEL_NAME_ENTRY_TITLE_12");
        Script(f, qvl_Script_common_get, &title.v, key, undefined);
        SetTitle(f, title.v);
        return;
    }
    Local forbidden, messages, reserved;
    Member_Get(me, mv::MENU_NAME_FORBIDDEN, forbidden);
    Member_Get(me, mv::MENU_NAME_FORBIDDEN_MESSAGES, messages);
    const int32_t n = Value_Kind(&forbidden.v) == VALUE_ARRAY ? forbidden.v.arr->length : 0;
    for (int32_t i = 0; i < n; ++i) {
        Element_Get(forbidden, i, reserved.v);
        // Compares the whole string, so ADAM is refused while ADAMS passes.
        if (Value_Kind(&reserved.v) != VALUE_STRING || name != reserved.v.str->text) continue;
        SetTitle(f, *Element_Get(messages, i, title.v));
        return;
    }
    // From the next Step on, Active is no longer called, so a second press cannot store the name
    // or schedule the event again.
    SetState(me, kClosing);
    StoreName(f);
    Script(f, qvl_Script_sfx_play, nullptr, kSndAccept, 0.8, 1.1);
    Script(f, qvl_Script_event_set_alarm, nullptr, kNextEvent, kNextEventDelay, undefined);
}

void Active(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    f.line(11);
    // The actions are read before any of them is handled, and the handling order counts: a move
    // and a confirm in one step add the letter of the new cell, and special judges the name after
    // that step's adding and deleting.
    const bool left = player::ActionPressed(f, kLeft), right = player::ActionPressed(f, kRight);
    const bool up = player::ActionPressed(f, kUp), down = player::ActionPressed(f, kDown);
    const bool confirm = player::ActionPressed(f, kConfirm), cancel = player::ActionPressed(f, kCancel);
    const bool special = player::ActionPressed(f, kSpecial);
    f.line(12);
    Local now, sine;
    BuiltinGlobal_Get(mv::current_time, now);
    // dsin takes degrees and current_time counts milliseconds, so a full pulse takes 360 * 5 =
    // 1800 ms. The opacity swings between 0.50 and 0.82.
    Builtin(f, bi::dsin, &sine.v, now.Real() / 5);
    MemberReal_Set(me, mv::selector_alpha, 0.66 + 0.16 * sine.Real());
    f.line(13);
    Move(f, 0, left, right);
    f.line(14);
    Move(f, 1, up, down);
    f.line(15);
    if (confirm) AddCharacter(f);
    f.line(16);
    if (cancel) DeleteCharacter(f);
    f.line(17);
    if (special) Finish(f);
}

double Lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

}  // namespace

// Step: the selector glides in every state; then fade in, take input, or fade out and go.
RValue* qvl_Object_o_GUI_menu_name_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_menu_name_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    // Covers 0.33 of the remaining way each step, fast at first and then slower: from 96 towards
    // 120 it goes to 103.92, then to about 109.23.
    for (int32_t axis = 0; axis < 2; ++axis)
        SetElement(me, mv::MENU_SELECTOR_DRAW_POS, axis,
                   Lerp(Element(me, mv::MENU_SELECTOR_DRAW_POS, axis), Element(me, mv::MENU_SELECTOR_DRAW_POS_TO, axis),
                        0.33));
    f.line(2);
    switch (State(me)) {
    case kOpening: {
        // Takes about 15 steps from 0 to 0.75. The cap matters because Draw GUI divides by 0.75
        // and counts on a result of at most 1.
        const double alpha = std::min(MemberReal(me, mv::bg_alpha) + 0.05, 0.75);
        MemberReal_Set(me, mv::bg_alpha, alpha);
        if (!Less(alpha, 0.75)) SetState(me, kActive);
        break;
    }
    case kClosing: {
        // From 0.75 this takes eight steps: 0.65, 0.55 and so on to 0.05, then 0, where the floor
        // stops it from going negative and the overlay is removed.
        const double alpha = std::max(MemberReal(me, mv::bg_alpha) - 0.1, 0.0);
        MemberReal_Set(me, mv::bg_alpha, alpha);
        if (!Greater(alpha, 0)) Script(f, qvl_Script_del, nullptr);
        break;
    }
    // Input is read in this state alone, so presses during either fade have no effect.
    case kActive:
        Active(f);
        break;
    default:
        break;
    }
    return result;
}

namespace {

// Asked anew before each use, since GameMaker surfaces are volatile and can vanish while the
// member still holds their number.
bool SurfaceExists(CompiledFrame& f, const SlotRef& var) {
    Local surface, exists;
    Member_Get(f.self, var, surface);
    Builtin(f, bi::surface_exists, &exists.v, surface);
    return exists.Truthy();
}

// Makes the surface when it is missing and draws into it, cleared; false when the device gives
// no surface or target (the texts are then left out until the next redraw).
bool BeginSurface(CompiledFrame& f, const SlotRef& var) {
    Local surface, set;
    if (!SurfaceExists(f, var)) {
        Builtin(f, bi::surface_create, &surface.v, 384.0, 216.0);
        Member_Set(f.self, var, surface);
    }
    // Tests again because creating the surface may have failed.
    if (!SurfaceExists(f, var)) return false;
    Builtin(f, bi::surface_set_target, &set.v, *Member_Get(f.self, var, surface));
    // On false no target is set, so the caller returns at once. After true the caller has to end
    // with surface_reset_target.
    if (!set.Truthy()) return false;
    // Clearing to transparent removes the previous text. The draw alpha is global, so it is set to
    // 1 here; otherwise a fade left by other drawing would end up in the surface.
    Builtin(f, bi::draw_clear_alpha, nullptr, 0.0, 0.0);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    return true;
}

void SetFont(CompiledFrame& f, double role) {
    Local font;
    Script(f, qvl_Script_font_get, &font.v, role);
    Builtin(f, bi::draw_set_font, nullptr, font);
}

}  // namespace

// User event 0: the name line between angle marks and the grid, the selected letter in white.
RValue* qvl_Object_o_GUI_menu_name_Other_10(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_menu_name_Other_10", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    if (!BeginSurface(f, mv::surf_text)) return result;
    f.line(2);
    SetFont(f, 0);
    // Centred both ways, so the coordinates below are the middle of each text.
    Script(f, qvl_Script_draw_set_align, nullptr, 1.0, 1.0);
    Builtin(f, bi::draw_set_colour, nullptr, kWhite);
    f.line(3);
    Local line;
    // The marks belong to the centred text and move outwards as the name grows.
    const std::string text = "< " + Name(me) + " >";
    Value_SetString(&line.v, text.c_str());
    Script(f, qvl_Script_draw_text_fixed, nullptr, MemberReal(me, mv::vw_w) / 2, 64.0, line, 2.0, 2.0);
    f.line(4);
    Local keymap, character;
    Member_Get(me, mv::MENU_NAME_KEYMAP, keymap);
    const double columns = Element(me, mv::MENU_SELECTOR_LIMITS, 0), rows = Element(me, mv::MENU_SELECTOR_LIMITS, 1);
    const double sc = Element(me, mv::MENU_SELECTOR_POSITION, 0), sr = Element(me, mv::MENU_SELECTOR_POSITION, 1);
    // The limits are the last valid indexes, hence <= here and columns + 1 as the row width below.
    for (double c = 0; c <= columns; ++c) {
        for (double r = 0; r <= rows; ++r) {
            Element_Get(keymap, static_cast<int32_t>(c + (columns + 1) * r), character.v);
            // Shows the space as an underscore so that its cell is visible. Only the local value
            // is replaced; the keymap keeps the real space, which is what confirm adds.
            if (Value_Kind(&character.v) == VALUE_STRING && std::string(character.v.str->text) == " ")
                Value_SetString(&character.v, "_");
            const bool selected = c == sc && r == sr;
            Script(f, qvl_Script_draw_text_shadow, nullptr, kGrid + kCell * c, kGrid + kCell * r, character,
                   selected ? kWhite : kLetter, 1.0, kShadow, 2.0, 2.0);
        }
    }
    f.line(5);
    // Without this, later drawing would still land in the surface instead of on the screen.
    Builtin(f, bi::surface_reset_target, nullptr);
    return result;
}

// User event 1: the title (or the last refusal), the three key hints and the frame.
RValue* qvl_Object_o_GUI_menu_name_Other_11(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_menu_name_Other_11", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local title, labels, label;
    f.line(1);
    if (!BeginSurface(f, mv::surf_foreground)) return result;
    f.line(2);
    SetFont(f, 0);
    // Centred across but aligned to the top, so y = 16 is the upper edge of the title. The hints
    // go back to left alignment.
    Builtin(f, bi::draw_set_halign, nullptr, 1.0);
    Builtin(f, bi::draw_set_valign, nullptr, 0.0);
    Script(f, qvl_Script_draw_text_shadow, nullptr, MemberReal(me, mv::vw_w) / 2, 16.0,
           *Member_Get(me, mv::MENU_TITLE, title), kTitle, 1.0, kTitleShadow);
    f.line(3);
    Builtin(f, bi::draw_set_halign, nullptr, 0.0);
    SetFont(f, 1);
    Member_Get(me, mv::MENU_INFO_KEYS_LABEL, labels);
    // Has to match the order of MENU_INFO_KEYS_LABEL, which Create fills with choose, cancel and
    // done.
    constexpr double kActions[] = {kConfirm, kCancel, kSpecial};
    for (int32_t i = 0; i < 3; ++i) {
        // The hints start at 108, 172 and 236, each label 5 to the right of its key.
        const double x = 108 + 64 * i;
        Script(f, qvl_Script_draw_key_mini, nullptr, kActions[i], 0.0, x, 200.0);
        Script(f, qvl_Script_draw_text_fixed, nullptr, x + 5, 195.0, *Element_Get(labels, i, label.v));
    }
    f.line(4);
    // Starts at 6 and is 12 smaller than the view, which leaves a margin of 6 on each side.
    Builtin(f, bi::draw_sprite_stretched, nullptr, kFrame, 0.0, 6.0, 6.0, MemberReal(me, mv::vw_w) - 12,
           MemberReal(me, mv::vw_h) - 12);
    f.line(5);
    Builtin(f, bi::surface_reset_target, nullptr);
    return result;
}

// Draw GUI: the three background bands, the pattern, the pulsing selector, then the two
// surfaces (drawn again when lost), all at the overlay's fade.
RValue* qvl_Object_o_GUI_menu_name_Draw_64(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_menu_name_Draw_64", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local colours, top, bottom, surface;
    f.line(1);
    const double alpha = MemberReal(me, mv::bg_alpha);
    const double w = MemberReal(me, mv::vw_w), h = MemberReal(me, mv::vw_h);
    Member_Get(me, mv::bg_colour, colours);
    Element_Get(colours, 0, top.v);
    Element_Get(colours, 1, bottom.v);
    Builtin(f, bi::draw_set_alpha, nullptr, alpha);
    Builtin(f, bi::draw_set_colour, nullptr, top);
    // The next band starts one pixel lower, since translucent bands that overlapped would show a
    // darker line. At a height of 216 they cover 0 to 108, 109 to 162 and 163 to 216.
    Builtin(f, bi::draw_rectangle, nullptr, 0.0, 0.0, w, h / 2, false);
    Builtin(f, bi::draw_rectangle_colour, nullptr, 0.0, h / 2 + 1, w, h * 0.75, top, top, bottom, bottom, false);
    Builtin(f, bi::draw_set_colour, nullptr, bottom);
    Builtin(f, bi::draw_rectangle, nullptr, 0.0, h * 0.75 + 1, w, h, false);
    f.line(2);
    // Turns the background's 0 to 0.75 into 0 to 1 for the other layers, so they reach full
    // strength just as the background reaches its limit.
    const double fade = alpha / 0.75;
    Builtin(f, bi::draw_set_alpha, nullptr, fade * 30 / 255);
    Builtin(f, bi::draw_sprite_tiled, nullptr, kPattern, 0.0, 0.0, MemberReal(me, mv::bg_tex_yoff));
    f.line(3);
    const double x = Element(me, mv::MENU_SELECTOR_DRAW_POS, 0), y = Element(me, mv::MENU_SELECTOR_DRAW_POS, 1) + 0.5;
    Builtin(f, bi::draw_set_alpha, nullptr, fade * MemberReal(me, mv::selector_alpha));
    // Mode 1 is GameMaker's additive blending, which brightens what lies under the selector. It is
    // set back to 0, normal, before the surfaces are drawn.
    Builtin(f, bi::gpu_set_blendmode, nullptr, 1.0);
    Builtin(f, bi::draw_set_colour, nullptr, kSelector);
    Builtin(f, bi::draw_rectangle, nullptr, x - 8, y - 7, x + 5, y + 6, false);
    Builtin(f, bi::gpu_set_blendmode, nullptr, 0.0);
    f.line(4);
    // Has to come before the alpha is set below, because BeginSurface leaves the draw alpha at 1.
    if (!SurfaceExists(f, mv::surf_text)) Builtin(f, bi::event_user, nullptr, 0.0);
    if (!SurfaceExists(f, mv::surf_foreground)) Builtin(f, bi::event_user, nullptr, 1.0);
    f.line(5);
    Builtin(f, bi::draw_set_alpha, nullptr, fade);
    // Tested once more, as the redraw may have failed; that layer is then skipped for this frame.
    if (SurfaceExists(f, mv::surf_text))
        Builtin(f, bi::draw_surface, nullptr, *Member_Get(me, mv::surf_text, surface), 0.0, 0.0);
    if (SurfaceExists(f, mv::surf_foreground))
        Builtin(f, bi::draw_surface, nullptr, *Member_Get(me, mv::surf_foreground, surface), 0.0, 0.0);
    // The draw alpha outlasts this event, so it is put back for whatever draws next.
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    return result;
}

// Clean Up: both surfaces go with the overlay.
RValue* qvl_Object_o_GUI_menu_name_CleanUp_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_menu_name_CleanUp_0", self, other, result, argc, args, 0);
    Local surface;
    f.line(1);
    // GameMaker does not free a surface along with the instance whose variable holds it.
    Builtin(f, bi::surface_free, nullptr, *Member_Get(f.self, mv::surf_text, surface));
    Builtin(f, bi::surface_free, nullptr, *Member_Get(f.self, mv::surf_foreground, surface));
    return result;
}

// Draw: nothing in the room's own pass.
RValue* qvl_Object_o_GUI_menu_name_Draw_0(QVL_PARAMS) {
    // An object with a Draw event of its own gets no default sprite drawing, so even an empty one
    // has an effect.
    CompiledFrame f("qvl_Object_o_GUI_menu_name_Draw_0", self, other, result, argc, args, 0);
    return result;
}
