// o_cutscene_credits_roll: the credits, six fixed pages over a dark backdrop in GUI space.
// Each page is painted once into a surface, fades in, holds for six seconds from the start
// of its fade-in and fades out before the next is painted; after the last page the backdrop
// fades away and the roll ends itself, freeing its surface.
#include <tuple>
#include <utility>

#include "scenery.h"

namespace {

constexpr double kNightBlue = 1967879;  // the backdrop: red 7, green 7, blue 30
constexpr double kWhite = 16777215;
constexpr double kCoral = 5275647;  // headings: red 255, green 127, blue 80
constexpr double kPicture = 4;      // the picture of the first page
constexpr double kGuiWidth = 384, kGuiHeight = 216;
constexpr double kCentre = 192, kGutter = 12, kLineStep = 16;
constexpr double kBackdropAlpha = 0.66;
constexpr double kHoldSeconds = 6;

// The page being constructed: its heading, its three columns (arrays of lines) and the y of
// its first body line, the constructor's one argument.
void Page(CompiledFrame& f, const char* title, const Local& left, const Local& centre, const Local& right) {
    QBObjectBase* page = f.self;
    Local text;
    Value_SetString(&text.v, title);
    Member_Set(page, mv::page_title, text);
    Member_Set(page, mv::text_left, left);
    Member_Set(page, mv::text_center, centre);
    Member_Set(page, mv::text_right, right);
    Member_Set(page, mv::text_ystart, f.arg(0));
}

// Each line of a column at x in the alignment, one line step apart from the page's start.
void Column(CompiledFrame& f, QBObjectBase* page, const SlotRef& column, double halign, double x) {
    Local lines, ystart, count, line;
    Builtin(f, bi::draw_set_halign, nullptr, halign);
    Member_Get(page, column, lines);
    Member_Get(page, mv::text_ystart, ystart);
    Script(f, qvl_Script_size, &count.v, lines);
    for (int32_t i = 0; Value_GreaterInt(&count.v, i); ++i)
        Script(f, qvl_Script_draw_text_fixed, nullptr, x, ystart.Real() + kLineStep * i,
               *Element_Get(lines, i, line));
}

// A page's constructor: its three columns made as array literals (step 1), then the page
// (step 2). Each column is a tuple of string literals, kept as literals so they reach the
// array as the compiled form passes them.
template <typename... T>
auto Lines(T&&... lines) {
    return std::forward_as_tuple(std::forward<T>(lines)...);
}

template <typename L, typename C, typename R>
RValue* ConstructPage(CompiledFrame& f, RValue* result, const char* title, const L& left, const C& centre,
                      const R& right) {
    Local columns[3];
    f.line(1);
    std::apply([&](auto&&... lines) { NewArray(f, &columns[0].v, lines...); }, left);
    std::apply([&](auto&&... lines) { NewArray(f, &columns[1].v, lines...); }, centre);
    std::apply([&](auto&&... lines) { NewArray(f, &columns[2].v, lines...); }, right);
    f.line(2);
    Page(f, title, columns[0], columns[1], columns[2]);
    return result;
}

bool SurfaceExists(CompiledFrame& f, const RValue& surface) {
    Local exists;
    Builtin(f, bi::surface_exists, &exists.v, surface);
    return exists.Truthy();
}

}  // namespace

// ---- The six pages --------------------------------------------------------------------------

RValue* qvl_Script____struct___83_qvl_Object_o_cutscene_credits_roll_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Script____struct___83_qvl_Object_o_cutscene_credits_roll_Create_0", self, other,
                    result, argc, args, 1,
                    sr::qvl_Script____struct___83_qvl_Object_o_cutscene_credits_roll_Create_0.id);
    return ConstructPage(f, result, "", Lines(), Lines("THANK YOU FOR PLAYING", "A SMALL WORLD MADE BY HAND"),
                         Lines());
}

RValue* qvl_Script____struct___84_qvl_Object_o_cutscene_credits_roll_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Script____struct___84_qvl_Object_o_cutscene_credits_roll_Create_0", self, other,
                    result, argc, args, 1,
                    sr::qvl_Script____struct___84_qvl_Object_o_cutscene_credits_roll_Create_0.id);
    return ConstructPage(
        f, result, "DESIGN AND CODE", Lines(),
        Lines("Game design", "World and level layout", "Engine and runtime", "Tools and pipeline"), Lines());
}

RValue* qvl_Script____struct___85_qvl_Object_o_cutscene_credits_roll_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Script____struct___85_qvl_Object_o_cutscene_credits_roll_Create_0", self, other,
                    result, argc, args, 1,
                    sr::qvl_Script____struct___85_qvl_Object_o_cutscene_credits_roll_Create_0.id);
    return ConstructPage(f, result, "ART AND SOUND", Lines(),
                         Lines("Pixel art and animation", "Music and ambience", "Sound effects"), Lines());
}

RValue* qvl_Script____struct___86_qvl_Object_o_cutscene_credits_roll_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Script____struct___86_qvl_Object_o_cutscene_credits_roll_Create_0", self, other,
                    result, argc, args, 1,
                    sr::qvl_Script____struct___86_qvl_Object_o_cutscene_credits_roll_Create_0.id);
    return ConstructPage(f, result, "SPECIAL THANKS",
                         Lines("Playtesting", "Translation", "Accessibility review", "Quality assurance",
                               "Community", "Friends", "Family"),
                         Lines(),
                         Lines("Early players", "Proofreaders", "Font makers", "Library authors",
                               "Open tools", "Our patrons", "And you"));
}

RValue* qvl_Script____struct___87_qvl_Object_o_cutscene_credits_roll_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Script____struct___87_qvl_Object_o_cutscene_credits_roll_Create_0", self, other,
                    result, argc, args, 1,
                    sr::qvl_Script____struct___87_qvl_Object_o_cutscene_credits_roll_Create_0.id);
    return ConstructPage(
        f, result, "SPECIAL THANKS", Lines(),
        Lines("Everyone who tried an early build", "Everyone who sent a report", "Everyone who waited"),
        Lines());
}

RValue* qvl_Script____struct___88_qvl_Object_o_cutscene_credits_roll_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Script____struct___88_qvl_Object_o_cutscene_credits_roll_Create_0", self, other,
                    result, argc, args, 1,
                    sr::qvl_Script____struct___88_qvl_Object_o_cutscene_credits_roll_Create_0.id);
    return ConstructPage(f, result, "", Lines(), Lines("THE STORY GOES ON", "SEE YOU SOON"), Lines());
}

// ---- The roll -------------------------------------------------------------------------------

RValue* qvl_Object_o_cutscene_credits_roll_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_cutscene_credits_roll_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local font, speed, no, page, texts;
    f.line(1);
    MemberReal_Set(me, mv::bg_alpha, 0);
    MemberReal_Set(me, mv::text_col, kWhite);
    MemberReal_Set(me, mv::text_col_titles, kCoral);
    Script(f, qvl_Script_font_get, &font.v, 1.0);
    Member_Set(me, mv::text_font_titles, font);
    Script(f, qvl_Script_font_get, &font.v, 0.0);
    Member_Set(me, mv::text_font, font);
    MemberReal_Set(me, mv::text_alpha, 0);
    MemberReal_Set(me, mv::text_label, 0);
    BuiltinGlobal_Get(mv::room_speed, speed.v);
    MemberReal_Set(me, mv::t_change_label, speed.Real() * kHoldSeconds);
    Member_Set(me, mv::change_label, SetBool(no, false));
    MemberReal_Set(me, mv::surf_text, -1);
    f.line(2);
    Local p1, p2, p3, p4, p5, p6;
    NewStruct(f, &p1.v, sr::qvl_Script____struct___83_qvl_Object_o_cutscene_credits_roll_Create_0, 144.0);
    NewStruct(f, &p2.v, sr::qvl_Script____struct___84_qvl_Object_o_cutscene_credits_roll_Create_0, 72.0);
    NewStruct(f, &p3.v, sr::qvl_Script____struct___85_qvl_Object_o_cutscene_credits_roll_Create_0, 72.0);
    NewStruct(f, &p4.v, sr::qvl_Script____struct___86_qvl_Object_o_cutscene_credits_roll_Create_0, 43.2);
    NewStruct(f, &p5.v, sr::qvl_Script____struct___87_qvl_Object_o_cutscene_credits_roll_Create_0, 72.0);
    NewStruct(f, &p6.v, sr::qvl_Script____struct___88_qvl_Object_o_cutscene_credits_roll_Create_0, 72.0);
    NewArray(f, &texts.v, p1, p2, p3, p4, p5, p6);
    Member_Set(me, mv::texts, texts);
    f.line(3);
    MemberReal_Set(me, mv::depth, -1100);
    return result;
}

// Step: the page holds while its count runs, then fades out and the next one is painted;
// past the last page the backdrop fades, and the roll goes once it is clear.
RValue* qvl_Object_o_cutscene_credits_roll_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_cutscene_credits_roll_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local count, zero(0.0), alpha, flag, speed, label, pages, background;
    f.line(1);
    count = MemberReal(me, mv::t_change_label) - 1;
    Member_Set(me, mv::t_change_label, count);
    if (Value_Greater(&count.v, &zero.v)) {
        f.line(2);
        Builtin(f, bi::lerp, &alpha.v, MemberReal(me, mv::bg_alpha), kBackdropAlpha, 0.1);
        Member_Set(me, mv::bg_alpha, alpha);
        Builtin(f, bi::lerp, &alpha.v, MemberReal(me, mv::text_alpha), 1.0, 0.025);
        Member_Set(me, mv::text_alpha, alpha);
        Member_Set(me, mv::change_label, SetBool(flag, false));
    } else {
        f.line(3);
        alpha = MemberReal(me, mv::text_alpha) * 0.925;
        Member_Set(me, mv::text_alpha, alpha);
        if (Value_EqualsInt(&alpha.v, 0)) {
            BuiltinGlobal_Get(mv::room_speed, speed.v);
            MemberReal_Set(me, mv::t_change_label, speed.Real() * kHoldSeconds);
            Member_Set(me, mv::change_label, SetBool(flag, true));
            MemberReal_Set(me, mv::text_label, MemberReal(me, mv::text_label) + 1);
        }
    }
    f.line(4);
    Member_Get(me, mv::change_label, flag);
    if (!flag.Truthy()) return result;
    Member_Get(me, mv::text_label, label);
    Script(f, qvl_Script_size, &count.v, *Member_Get(me, mv::texts, pages));
    if (Value_Less(&label.v, &count.v)) {
        f.line(5);
        Builtin(f, bi::event_user, nullptr, 0.0);
    } else {
        f.line(6);
        MemberReal_Set(me, mv::t_change_label, -1);
        MemberReal_Set(me, mv::bg_alpha, MemberReal(me, mv::bg_alpha) * 0.95);
    }
    f.line(7);
    Member_Get(me, mv::bg_alpha, background);
    if (Value_EqualsInt(&background.v, 0)) scenery::Del(f);
    return result;
}

// User Event 0: the current page painted into the text surface. While the surface is lost
// there is nothing to paint into; the next Draw GUI makes a new one and paints it there.
RValue* qvl_Object_o_cutscene_credits_roll_Other_10(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_cutscene_credits_roll_Other_10", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local surface, pages, page, value, title, label;
    Member_Get(me, mv::surf_text, surface);
    if (!SurfaceExists(f, surface)) return result;
    Member_Get(me, mv::texts, pages);
    Member_Get(me, mv::text_label, label);
    Element_Get(pages, static_cast<int32_t>(label.Real()), page);
    QBObjectBase* record = Struct_Of(page.v);
    f.line(1);
    Builtin(f, bi::surface_set_target, nullptr, surface);
    Builtin(f, bi::draw_clear_alpha, nullptr, 0.0, 0.0);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    f.line(2);
    Builtin(f, bi::draw_set_font, nullptr, *Member_Get(me, mv::text_font_titles, value));
    Builtin(f, bi::draw_set_colour, nullptr, *Member_Get(me, mv::text_col_titles, value));
    Script(f, qvl_Script_draw_set_align, nullptr, 1.0, 0.0);
    Script(f, qvl_Script_draw_text_fixed, nullptr, kCentre, 16.0, *Member_Get(record, mv::page_title, title));
    f.line(3);
    if (Value_EqualsInt(&label.v, 0)) Builtin(f, bi::draw_sprite, nullptr, kPicture, 0.0, kCentre, 92.0);
    f.line(4);
    Builtin(f, bi::draw_set_font, nullptr, *Member_Get(me, mv::text_font, value));
    Builtin(f, bi::draw_set_colour, nullptr, *Member_Get(me, mv::text_col, value));
    Column(f, record, mv::text_left, 2, kCentre - kGutter);
    Column(f, record, mv::text_center, 1, kCentre);
    Column(f, record, mv::text_right, 0, kCentre + kGutter);
    f.line(5);
    Builtin(f, bi::surface_reset_target, nullptr);
    return result;
}

// Draw GUI: the backdrop, then the page at its fade. A lost surface (or the first frame's
// missing one) is made again and repainted while a page is due.
RValue* qvl_Object_o_cutscene_credits_roll_Draw_64(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_cutscene_credits_roll_Draw_64", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local surface, label, pages, count;
    f.line(1);
    Script(f, qvl_Script_draw_screen_fill, nullptr, kNightBlue, MemberReal(me, mv::bg_alpha));
    f.line(2);
    Member_Get(me, mv::surf_text, surface);
    if (!SurfaceExists(f, surface)) {
        Builtin(f, bi::surface_create, &surface.v, kGuiWidth, kGuiHeight);
        Member_Set(me, mv::surf_text, surface);
        Member_Get(me, mv::text_label, label);
        Script(f, qvl_Script_size, &count.v, *Member_Get(me, mv::texts, pages));
        if (Value_Less(&label.v, &count.v)) Builtin(f, bi::event_user, nullptr, 0.0);
    }
    f.line(3);
    Builtin(f, bi::draw_surface_ext, nullptr, surface, 0.0, 0.0, 1.0, 1.0, 0.0, -1.0,
            MemberReal(me, mv::text_alpha));
    return result;
}

// Clean Up: the text surface goes with the roll.
RValue* qvl_Object_o_cutscene_credits_roll_CleanUp_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_cutscene_credits_roll_CleanUp_0", self, other, result, argc, args, 0);
    Local surface;
    f.line(1);
    Member_Get(f.self, mv::surf_text, surface);
    Builtin(f, bi::surface_free, nullptr, surface);
    return result;
}
