// o_sp_menu: the menu a save point opens over the running room. Create reads the page texts
// and the save summary, makes its three surfaces, paints the title, lowers the music and
// hides the HUD; it leaves the skill states alone (opening the menu must not change which
// skills are owned or active). The Step fades the menu in, runs the page of the moment (the
// book's rows, the save page's YES/NO, the skills grid), slides the divider bar, fades the
// content and, once closed, gives the music back and goes. Confirming NO on the save page
// goes back to the book as cancel does.
#include <algorithm>

#include "objects/o_sp_menu.h"

namespace {

using spmenu::kBook;
using spmenu::kSave;
using spmenu::kSkills;

constexpr double kDepth = -1000;
constexpr double kMenuVolume = 0.33, kOpenFadeMs = 250, kCloseFadeMs = 750;
constexpr double kBarBook = 192, kBarSave = 96, kBarSkills = 256, kBarLength = 80;
// The per-step changes set the length of the fades: the backdrop climbs to 0.75 by 0.025, which is
// 30 steps, and falls by 0.05, which is 15. kContentOut works against kContentIn while the menu
// closes, see Closing.
constexpr double kBackdrop = 0.75, kFadeIn = 0.025, kFadeOut = 0.05, kContentOut = 0.1, kContentIn = 0.05;
// Slack for limits reached by repeated adding. 0.025 has no exact binary form, so a sum of 30 of
// them can end just under 0.75, and a bare comparison would then spend one more step.
constexpr double kEpsilon = 1e-5;

double Real(QBObjectBase* self, const SlotRef& var) { return MemberReal(self, var); }

// States are stored as 64-bit integers, while the other numeric members are reals. The Step reads
// MENU_STATE through Real and casts it back before comparing.
void SetState(QBObjectBase* self, const SlotRef& var, int64_t state) {
    Local v;
    Value_SetInt64(&v.v, state);
    Member_Set(self, var, v);
}

void Sfx(CompiledFrame& f, double sound, double gain, double pitch = 1) {
    Script(f, qvl_Script_sfx_play, nullptr, sound, gain, pitch);
}
void UserEvent(CompiledFrame& f, double n) { Builtin(f, bi::event_user, nullptr, n); }

double MusicChannel(CompiledFrame& f) {
    Local channel;
    Script(f, qvl_Script_song_get_current_channel, &channel.v);
    return channel.Real();
}

// out := the texts of the keys in the current language.
void Texts(CompiledFrame& f, std::initializer_list<const char*> keys, Local& out) {
    Local array, key, undefined;
    // The texts come back in the order of the keys, and the users of the result pick them by
    // position, so a key may not be moved without changing those indices too.
    Builtin(f, bi::array_create, &array.v, static_cast<double>(keys.size()));
    int32_t i = 0;
    for (const char* k : keys) {
        Value_SetString(&key.v, k);
        Element_Set(array, i++, key);
    }
    Script(f, qvl_Script_common_get_array, &out.v, array, undefined);
}

void Set2(CompiledFrame& f, const SlotRef& var, double a, double b) {
    Local v;
    NewArray(f, &v.v, a, b);
    Member_Set(f.self, var, v);
}

// Reads the array, changes one element and stores the array back, so that the member ends up with
// the changed array even if the write gave the local one its own copy.
void SetElement(QBObjectBase* self, const SlotRef& var, int32_t i, double value) {
    Local array;
    Member_Get(self, var, array);
    Element_Set(array, i, Local(value));
    Member_Set(self, var, array);
}
double ElementOf(QBObjectBase* self, const SlotRef& var, int32_t i) {
    Local array, v;
    Member_Get(self, var, array);
    // A member that holds no array, or one too short, reads as 0. Only the upper end is checked,
    // so i must be 0 or more.
    if (Value_Kind(&array.v) != VALUE_ARRAY || i >= array.v.arr->length) return 0;
    return Value_AsReal(Element_Get(array, i, v));
}

// The page titles, the book's rows and the further texts of the pages.
void FillTexts(CompiledFrame& f) {
    Local titles, rows, row, exitText, undefined, other;
    Texts(f, {"UI_TITLE_SP_BOOK", "UI_TITLE_SP_SAVE", "UI_TITLE_SP_SKILLS", "UI_TITLE_SP_PARTNERS",
              "UI_TITLE_SP_ELOG", "UI_TITLE_SP_NPC"},
          titles);
    Member_Set(f.self, mv::MENU_TITLES, titles);
    Builtin(f, bi::array_create, &rows.v, 6.0);
    // Row i takes title i + 1, as title 0 belongs to the book itself. BookPage relies on this
    // shift: confirming row 0 sets MENU_LABEL to 1, the index of the save page's title. Its tests
    // for rows below 2 and below 5 depend on the same order, with EXIT last at row 5.
    for (int32_t i = 0; i < 5; ++i) Element_Set(rows, i, *Element_Get(titles, i + 1, row));
    Script(f, qvl_Script_common_get, &exitText.v, "UI_LABEL_EXIT", undefined);
    Element_Set(rows, 5, exitText);
    Member_Set(f.self, mv::MENU_TEXT_INDEX, rows);
    Texts(f, {"UI_LABEL_OVERWRITE", "UI_YES", "UI_NO", "UI_LABEL_ACT", "UI_LABEL_CHAPTER", "UI_LABEL_SOULS",
              "UI_LABEL_UNDISCOVERED"},
          other);
    Member_Set(f.self, mv::MENU_SAVE_OTHER, other);
}

// The save summary: name, level, area, souls, kills, the discovered share of the map and the
// play time, from the player record and the map as the pause menu's summary shows them.
void FillSummary(CompiledFrame& f) {
    Local keys, list, id, record, part, name, level, lvl, souls, kills, share, text, percent, time, values;
    Texts(f, {"UI_LABEL_NAME", "UI_STATS_LVL_SHRT", "UI_LABEL_AREA", "UI_LABEL_SOULS", "UI_LABEL_KILLS",
              "UI_LABEL_DISCOVERED_0", "UI_LABEL_TIME_PLAYED"},
          keys);
    Member_Set(f.self, mv::MENU_SAVE_KEYS, keys);
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), mv::players_list, list);
    Global_Get(gv::Player_id, id);
    Builtin(f, bi::ds_list_find_value, &record.v, list, id);
    // Both the list entry and its OTHER member have to be structs. If either is not, other is null
    // and the fallback values below are used, so nothing is read through a null pointer.
    QBObjectBase* other = Struct_Of(record) != nullptr ? Struct_Of(*Member_Get(Struct_Of(record), mv::OTHER, part)) : nullptr;
    if (other != nullptr) {
        Member_Get(other, mv::NAME, name);
        Member_Get(other, mv::LVL, level);
        Member_Get(other, mv::SCORE_NEXT, souls);
        Member_Get(other, mv::KILLS, kills);
    } else {
        // No player record (a room without the main controller): the summary stays readable.
        Script(f, qvl_Script_log_error, nullptr, "Save-point menu: no player record; the summary is empty.");
        Value_SetString(&name.v, "");
        level = Local(1.0);
        souls = Local(0.0);
        kills = Local(0.0);
    }
    // string_format pads the whole part with spaces, so level 7 becomes " 7" and keeps the width
    // of a two-digit level.
    Builtin(f, bi::string_format, &lvl.v, level, 2.0, 0.0);
    Global_Get(gv::Map_discover, share);
    // The share is a fraction: 0.4567 becomes 45.67, is padded to three whole digits with two
    // decimals, and reads " 45.67%" once the sign is added.
    Builtin(f, bi::string_format, &text.v, Local(share.Real() * 100), 3.0, 2.0);
    Add(percent, text, Local("%"));
    Script(f, qvl_Script_playtime_get_string, &time.v);
    Local area("Rodezere: Blue Cavern");
    // These seven values run parallel to the seven keys above, name first and play time last. A
    // row added to or moved in one list needs the same change in the other.
    NewArray(f, &values.v, name, lvl, area, souls, kills, percent, time);
    Member_Set(f.self, mv::MENU_SAVE_VALUES, values);
}

void NewSurface(CompiledFrame& f, const SlotRef& var) {
    Local surface;
    // The size comes from vw_w and vw_h, so both must be set before the first call; Create does so
    // just ahead of its three surfaces.
    Builtin(f, bi::surface_create, &surface.v, Real(f.self, mv::vw_w), Real(f.self, mv::vw_h));
    Member_Set(f.self, var, surface);
}

// Closes the menu from the book: the book closes with it.
void CloseWithBook(CompiledFrame& f) {
    Local closing;
    SetState(f.self, mv::MENU_STATE, spmenu::kClosing);
    // One constant goes both to the menu and to the book's state, so it has to stay equal to the
    // book's own closing phase, 28. The book treats a value it does not know as resting, and would
    // then drop to its place without playing the animation backwards.
    Value_SetInt64(&closing.v, spmenu::kClosing);
    Target_Set(static_cast<int32_t>(game_asset::object_o_sp_book), mv::state, closing);
}

void BackToBook(CompiledFrame& f) {
    // The content needs no reset here: with the label back on the book, Animate sets content_alpha
    // to 0 later in the same step, whether or not the bar has arrived.
    MemberReal_Set(f.self, mv::MENU_LABEL, kBook);
    SetElement(f.self, mv::MENU_BAR_X, 1, kBarBook);
    Sfx(f, spmenu::kSndBack, 0.75);
    UserEvent(f, 2);
}

void BookPage(CompiledFrame& f) {
    const bool up = spmenu::Pressed(f, spmenu::kUp), down = spmenu::Pressed(f, spmenu::kDown);
    const bool confirm = spmenu::Pressed(f, spmenu::kConfirm), cancel = spmenu::Pressed(f, spmenu::kCancel);
    if (up || down) {
        Local rows, wrapped;
        Member_Get(f.self, mv::MENU_TEXT_INDEX, rows);
        // Up wins when both keys are pressed. From row 0 it hands -1 to wrap, with the last row's
        // index, 5 for the six rows, as the limit.
        const double row = spmenu::Selector(f.self, 0) + (up ? -1 : 1);
        Script(f, qvl_Script_wrap, &wrapped.v, row, static_cast<double>(Value_Kind(&rows.v) == VALUE_ARRAY ? rows.v.arr->length - 1 : 0));
        spmenu::SetSelector(f.self, 0, wrapped.Real());
        Sfx(f, spmenu::kSndMove, 0.65, up ? 1.1 : 1.0);
    }
    if (confirm) {
        // Rows 0 and 1 lead to the save and skills pages, rows 2 to 4 only give a low-pitched
        // sound, and row 5 is EXIT. User event 2 runs after each of the three outcomes.
        const int row = static_cast<int>(spmenu::Selector(f.self, 0));
        if (row < 2) {
            MemberReal_Set(f.self, mv::MENU_LABEL, row + 1);
            // The new page starts from invisible content, which Animate then raises. SavePage also
            // uses this value to hold back input.
            MemberReal_Set(f.self, mv::content_alpha, 0);
            UserEvent(f, 0);
            Sfx(f, spmenu::kSndAccept, 0.75);
        } else if (row < 5) {
            Sfx(f, spmenu::kSndBack, 0.75, 0.9);  // partners, enemy log, NPC: not open
        } else {
            CloseWithBook(f);
        }
        UserEvent(f, 2);
    }
    if (cancel) {
        CloseWithBook(f);
        UserEvent(f, 2);
        Sfx(f, spmenu::kSndBack, 0.75);
    }
}

void SavePage(CompiledFrame& f) {
    // The page takes no input until its content has reached 0.25, five steps of 0.05 from zero.
    // The slack lets the fifth step count even if the sum falls slightly short.
    if (Real(f.self, mv::content_alpha) < 0.25 - kEpsilon) return;
    SetElement(f.self, mv::MENU_BAR_X, 1, kBarSave);
    const bool left = spmenu::Pressed(f, spmenu::kLeft), right = spmenu::Pressed(f, spmenu::kRight);
    const bool confirm = spmenu::Pressed(f, spmenu::kConfirm), cancel = spmenu::Pressed(f, spmenu::kCancel);
    if (left || right) {
        Local wrapped;
        Script(f, qvl_Script_wrap, &wrapped.v, spmenu::Selector(f.self, 1) + (left ? -1 : 1), 1.0);
        spmenu::SetSelector(f.self, 1, wrapped.Real());
        Sfx(f, spmenu::kSndMove, 0.65, left ? 1.1 : 1.0);
    }
    // Choice 0 is YES. The book's User Event 0 records the restart point and starts the save
    // sequence. Only the menu is set to closing here; the book's state is left alone, unlike in
    // CloseWithBook.
    if (confirm && spmenu::Selector(f.self, 1) == 0) {
        Local undefined;
        Script(f, qvl_Script_event_user_exec, nullptr, static_cast<double>(game_asset::object_o_sp_book), 0.0);
        SetState(f.self, mv::MENU_STATE, spmenu::kClosing);
        Sfx(f, spmenu::kSndAccept, 0.75);
        UserEvent(f, 2);
        Script(f, qvl_Script_cutscene_set_borders, nullptr, 14.0, undefined);
    } else if (confirm || cancel) {
        BackToBook(f);
    }
}

void SkillsPage(CompiledFrame& f) {
    // The target is set anew in each step on this page, so the cancel branch has to set the book's
    // target after this line, or it would be overwritten.
    SetElement(f.self, mv::MENU_BAR_X, 1, kBarSkills);
    const bool left = spmenu::Pressed(f, spmenu::kLeft), right = spmenu::Pressed(f, spmenu::kRight);
    const bool up = spmenu::Pressed(f, spmenu::kUp), down = spmenu::Pressed(f, spmenu::kDown);
    const bool confirm = spmenu::Pressed(f, spmenu::kConfirm), cancel = spmenu::Pressed(f, spmenu::kCancel);
    if (left || right || up || down) {
        const double prev = spmenu::Selector(f.self, 1);
        double cell = prev;
        // Cells are numbered row by row, so moving right from the end of one row lands on the
        // start of the next. The row checks below use prev, the cell before the sideways move, so
        // a diagonal press is judged by where it began.
        if (left || right) cell += left ? -1 : 1;
        if (up && prev >= spmenu::kGridColumns)
            cell -= spmenu::kGridColumns;
        else if (down && prev < 15)
            cell += spmenu::kGridColumns;
        // At the ends the selection stops instead of wrapping: left from cell 0 gives -1, which is
        // clamped to 0. The cell then equals prev, so neither the sound nor user event 0 follows.
        cell = std::clamp(cell, 0.0, static_cast<double>(spmenu::kSkillCount - 1));
        spmenu::SetSelector(f.self, 1, cell);
        if (cell != prev) {
            UserEvent(f, 0);
            Sfx(f, spmenu::kSndMove, 0.65, left || up ? 1.1 : 1.0);
        }
    }
    if (confirm) {
        Local undefined;
        // The cell number is passed on as the skill's id, so the order of the grid is the order of
        // the skills.
        Script(f, qvl_Script_skills_set_active, nullptr, spmenu::Selector(f.self, 1), undefined);
        Sfx(f, spmenu::kSndAccept, 0.75);
        UserEvent(f, 2);
    }
    if (cancel) {
        MemberReal_Set(f.self, mv::MENU_LABEL, kBook);
        // The same steps as BackToBook, plus two: the selector element shared with the save page
        // returns to 0, and the preview layer is destroyed.
        spmenu::SetSelector(f.self, 1, 0);
        SetElement(f.self, mv::MENU_BAR_X, 1, kBarBook);
        Builtin(f, bi::layer_destroy, nullptr, spmenu::kPreviewLayer);
        Sfx(f, spmenu::kSndBack, 0.75);
        UserEvent(f, 2);
    }
}

// True when the menu went.
bool Closing(CompiledFrame& f) {
    const double alpha = Real(f.self, mv::bg_alpha) - kFadeOut;
    MemberReal_Set(f.self, mv::bg_alpha, alpha);
    // Animate runs later in the same step and, on a page whose bar has arrived, adds 0.05 back.
    // The content therefore falls by 0.05 a step there, not 0.1. Animate's clamp also brings a
    // negative value back to 0.
    MemberReal_Set(f.self, mv::content_alpha, Real(f.self, mv::content_alpha) - kContentOut);
    SetElement(f.self, mv::MENU_BAR_SIZE, 1, 0);
    if (alpha > kEpsilon) return false;
    Local undefined;
    // The channel is looked up again instead of being kept from Create, so the volume goes back to
    // whatever song is current now. The fade is carried by an object of its own and goes on after
    // the menu is destroyed.
    Script(f, qvl_Script_audio_set_volume, nullptr, MusicChannel(f), 1.0, kCloseFadeMs, undefined);
    Script(f, qvl_Script_del, nullptr);
    return true;
}

bool Near(CompiledFrame& f, double value, double centre, double distance) {
    Local near;
    Script(f, qvl_Script_near, &near.v, value, centre, distance);
    return near.Truthy();
}

// The divider bar slides to its target, the content fades in once it is there.
void Animate(CompiledFrame& f) {
    const double barX = ElementOf(f.self, mv::MENU_BAR_X, 0), barTarget = ElementOf(f.self, mv::MENU_BAR_X, 1);
    Local out;
    // A lerp covers an eighth of the remaining way each step and would not land exactly, so within
    // one pixel counts as arrived. From 192 to 256 the bar moves 8 pixels, then 7, and gets there
    // after 32 steps. The content stays at 0 until then.
    if (Near(f, barX, barTarget, 1)) {
        const double content = spmenu::Label(f.self) > kBook ? Real(f.self, mv::content_alpha) + kContentIn : 0;
        MemberReal_Set(f.self, mv::content_alpha, std::clamp(content, 0.0, 1.0));
    } else {
        SetElement(f.self, mv::MENU_BAR_X, 0, Value_AsReal(Builtin(f, bi::lerp, &out.v, barX, barTarget, 0.125)));
        MemberReal_Set(f.self, mv::content_alpha, 0);
    }
    const double size = ElementOf(f.self, mv::MENU_BAR_SIZE, 0), sizeTarget = ElementOf(f.self, mv::MENU_BAR_SIZE, 1);
    // The length eases in the same way, 7.5 percent of the rest each step: from 0 towards 80 it
    // grows by 6, then by 5.55. Closing sets the target to 0, which shrinks the bar again.
    if (!Near(f, size, sizeTarget, 0.05))
        SetElement(f.self, mv::MENU_BAR_SIZE, 0, Value_AsReal(Builtin(f, bi::lerp, &out.v, size, sizeTarget, 0.075)));
}

}  // namespace

// ---- Shared helpers ---------------------------------------------------------------------------

int spmenu::Label(QBObjectBase* menu) { return static_cast<int>(MemberReal(menu, mv::MENU_LABEL)); }

// Element 0 is the book's row. Element 1 is shared by the pages: YES or NO on the save page, the
// cell on the skills page.
double spmenu::Selector(QBObjectBase* menu, int32_t i) { return ElementOf(menu, mv::MENU_SELECTOR_POSITION, i); }

void spmenu::SetSelector(QBObjectBase* menu, int32_t i, double value) {
    SetElement(menu, mv::MENU_SELECTOR_POSITION, i, value);
}

void spmenu::BgColour(QBObjectBase* menu, int32_t i, Local& out) {
    Local colours;
    Member_Get(menu, mv::bg_colour, colours);
    Element_Get(colours, i, out);
}

double spmenu::SkillState(int32_t id) {
    Local skills;
    Global_Get(gv::Skill, skills);
    // -1 stands for no such skill, either because the global holds no array or because the id lies
    // outside it. The check has to come first, as the element is then read directly.
    if (Value_Kind(&skills.v) != VALUE_ARRAY || id < 0 || id >= skills.v.arr->length) return -1;
    return Value_AsReal(&skills.v.arr->elements[id]);
}

bool spmenu::SurfaceExists(CompiledFrame& f, const RValue& surface) {
    Local exists;
    Builtin(f, bi::surface_exists, &exists.v, surface);
    return exists.Truthy();
}

bool spmenu::EnsureSurface(CompiledFrame& f, const SlotRef& var, Local& surface) {
    // Surfaces are volatile in the runner and can vanish while the menu is open, so a lost one is
    // made again at the current view size. The new one does not hold the old picture, and the
    // result does not tell the two cases apart. False means that creating it failed as well.
    Member_Get(f.self, var, surface);
    if (SurfaceExists(f, surface)) return true;
    NewSurface(f, var);
    Member_Get(f.self, var, surface);
    return SurfaceExists(f, surface);
}

// ---- Events -----------------------------------------------------------------------------------

RValue* qvl_Object_o_sp_menu_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_sp_menu_Create_0", self, other, result, argc, args, 0);
    Local value, undefined;
    f.line(1);
    MemberReal_Set(f.self, mv::depth, kDepth);
    MemberReal_Set(f.self, mv::MENU_LABEL, kBook);
    SetState(f.self, mv::MENU_STATE, spmenu::kOpening);
    f.line(2);
    FillTexts(f);
    FillSummary(f);
    f.line(3);
    // Current and target position start equal, so the bar does not slide on opening; only its
    // length grows, from 0 to 80.
    Set2(f, mv::MENU_BAR_X, kBarBook, kBarBook);
    Set2(f, mv::MENU_BAR_SIZE, 0, kBarLength);
    Set2(f, mv::MENU_SELECTOR_POSITION, 0, 0);
    MemberReal_Set(f.self, mv::bg_alpha, 0);
    Local full, half;
    Script(f, qvl_Script_GUI_get_bg_colour, &full.v, undefined);
    Script(f, qvl_Script_GUI_get_bg_colour, &half.v, 0.5);
    // Element 0 is the colour asked for without a factor, element 1 the one asked for with 0.5.
    // BgColour reads them by these indices.
    NewArray(f, &value.v, full, half);
    Member_Set(f.self, mv::bg_colour, value);
    MemberReal_Set(f.self, mv::bg_pattern_yoff, 0);
    MemberReal_Set(f.self, mv::content_alpha, 0);
    f.line(4);
    Member_Set(f.self, mv::vw_w, *Script(f, qvl_Script_camera_get_width, &value.v));
    Member_Set(f.self, mv::vw_h, *Script(f, qvl_Script_camera_get_height, &value.v));
    NewSurface(f, mv::surf_content);
    NewSurface(f, mv::surf_seq);
    NewSurface(f, mv::surf_fg);
    f.line(5);
    UserEvent(f, 2);
    f.line(7);
    // The target stays above zero: a fade that ends silent stops its channel, and there would be
    // no music left to bring back on closing.
    Script(f, qvl_Script_audio_set_volume, nullptr, MusicChannel(f), kMenuVolume, kOpenFadeMs, undefined);
    f.line(8);
    Script(f, qvl_Script_HUD_set_visible, nullptr, false);
    return result;
}

RValue* qvl_Object_o_sp_menu_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_sp_menu_Step_0", self, other, result, argc, args, 0);
    f.line(1);
    MemberReal_Set(f.self, mv::bg_pattern_yoff, Real(f.self, mv::bg_pattern_yoff) + 0.1);
    f.line(2);
    const int64_t state = static_cast<int64_t>(Real(f.self, mv::MENU_STATE));
    // Pages run only while the menu is fully open, so key presses during either fade have no
    // effect.
    if (state == spmenu::kOpen) {
        switch (spmenu::Label(f.self)) {
            case kBook: BookPage(f); break;
            case kSave: SavePage(f); break;
            case kSkills: SkillsPage(f); break;
            default: break;
        }
    } else if (state == spmenu::kClosing) {
        // Once Closing returns true the menu has been destroyed, so the step ends here and Animate
        // does not touch it.
        if (Closing(f)) return result;
    } else {
        // Any state other than open and closing counts as opening. The backdrop rises until it
        // reaches 0.75, and the first page runs in the step after that.
        const double alpha = Real(f.self, mv::bg_alpha) + kFadeIn;
        MemberReal_Set(f.self, mv::bg_alpha, alpha);
        if (alpha >= kBackdrop - kEpsilon) SetState(f.self, mv::MENU_STATE, spmenu::kOpen);
    }
    f.line(3);
    // Runs after the page code, so a bar target or label changed in this step already takes effect
    // in it.
    Animate(f);
    return result;
}
