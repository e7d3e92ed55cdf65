// o_vfx_quest_update: the banner that announces a quest's new progress: a title (started,
// updated or ended) over the quest's name near the top of the screen. The title fades in, then
// the name; the banner holds for two and a half seconds, fades out and goes. Its creator hands
// over QUEST_ID and UPDATE_STATUS as creation variables, so the texts are composed in Create.
#include "objects/member_numbers.h"
#include "objects/post_process.h"

namespace {

using post_process::Less;

constexpr double kDepth = -1000;
constexpr int64_t kAppearing = 27, kShowing = 3, kDisappearing = 28;
constexpr double kBackdrop = 0, kTitleColour = 46076, kTitleShadow = 2097280, kWhite = 16777215,
                 kNameShadow = 1967879;
constexpr double kAlignLeft = 0, kAlignCentre = 1, kAlignTop = 0, kAlignBottom = 2;

void SetState(QBObjectBase* me, int64_t state) {
    Local v;
    Value_SetInt64(&v.v, state);
    Member_Set(me, mv::state, v);
}

double Alpha(QBObjectBase* me, int32_t i) {
    Local array, v;
    Member_Get(me, mv::alpha, array);
    if (Value_Kind(&array.v) != VALUE_ARRAY || array.v.arr->length <= i) return 0;
    Element_Get(array.v, i, v.v);
    return v.Real();
}
void SetAlpha(QBObjectBase* me, int32_t i, double value) {
    Local array;
    Member_Get(me, mv::alpha, array);
    if (Value_Kind(&array.v) != VALUE_ARRAY) return;
    Element_Set(array.v, i, Local(value).v);
    Member_Set(me, mv::alpha, array);
}

// The title's key by the progress value: 0 started, 1 ended, anything else updated.
const char* TitleKey(const RValue& status) {
    Local zero(0.0), one(1.0);
    if (Value_Equals(&status, &zero.v)) return "UI_QUEST_START";
    if (Value_Equals(&status, &one.v)) return "UI_QUEST_END";
    return "UI_QUEST_UPDATED";
}

}  // namespace

// Pre-Create: the defaults the creation variables replace.
RValue* qvl_Object_o_vfx_quest_update_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_quest_update_PreCreate_0", self, other, result, argc, args, 0);
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    MemberReal_Set(f.self, mv::QUEST_ID, 0);
    MemberReal_Set(f.self, mv::UPDATE_STATUS, 0);
    return result;
}

// Create: appearing, transparent, the title and the quest's name in the current language.
RValue* qvl_Object_o_vfx_quest_update_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_quest_update_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local alpha, status, key, title, quest, name, undefined;
    f.line(1);
    MemberReal_Set(me, mv::depth, kDepth);
    f.line(2);
    SetState(me, kAppearing);
    f.line(3);
    NewArray(f, &alpha.v, 0.0, 0.0);
    Member_Set(me, mv::alpha, alpha);
    f.line(4);
    Member_Get(me, mv::UPDATE_STATUS, status);
    Value_SetString(&key.v, TitleKey(status.v));
    Script(f, qvl_Script_common_get, &title.v, key, undefined);
    Member_Set(me, mv::text_title, title);
    f.line(5);
    Member_Get(me, mv::QUEST_ID, quest);
    Script(f, qvl_Script_quests_get_data, &name.v, quest, "NAME");
    Member_Set(me, mv::text_quest_name, name);
    f.line(6);
    MemberReal_Set(me, mv::t, 0);
    return result;
}

// Step: the title fades in over 40 steps; the name fades in while the banner holds for
// 2.5 s; then both fade out by 0.01 a step and the banner goes.
RValue* qvl_Object_o_vfx_quest_update_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_quest_update_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    switch (static_cast<int64_t>(MemberReal(me, mv::state))) {
    case kAppearing: {
        f.line(1);
        const double a = Alpha(me, 0) + 0.025;
        SetAlpha(me, 0, a);
        if (!Less(a, 1)) SetState(me, kShowing);
        break;
    }
    case kShowing: {
        f.line(2);
        const double t = MemberReal(me, mv::t) + 1;
        MemberReal_Set(me, mv::t, t);
        const double a = Alpha(me, 1) + 0.025;
        SetAlpha(me, 1, a < 0 ? 0 : (a > 1 ? 1 : a));
        if (!Less(t, post_process::RoomSpeed() * 2.5)) SetState(me, kDisappearing);
        break;
    }
    case kDisappearing: {
        f.line(3);
        const double a = Alpha(me, 0) - 0.01;
        SetAlpha(me, 0, a);
        SetAlpha(me, 1, Alpha(me, 1) - 0.01);
        if (!post_process::Greater(a, 0)) Script(f, qvl_Script_del, nullptr);
        break;
    }
    default:
        break;
    }
    return result;
}

// Draw GUI: the faint backdrop, the title rising into place above the centre line, the name
// sinking into place below it.
RValue* qvl_Object_o_vfx_quest_update_Draw_64(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_quest_update_Draw_64", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local font, text;
    f.line(1);
    Script(f, qvl_Script_GUI_init, nullptr);
    f.line(2);
    Builtin(f, bi::draw_set_halign, nullptr, kAlignCentre);
    f.line(3);
    const double title = Alpha(me, 0), name = Alpha(me, 1);
    Builtin(f, bi::draw_set_alpha, nullptr, title / 4);
    Builtin(f, bi::draw_sprite, nullptr, kBackdrop, 0.0, 192.0, 66.0);
    f.line(4);
    Builtin(f, bi::draw_set_alpha, nullptr, title);
    Builtin(f, bi::draw_set_valign, nullptr, kAlignBottom);
    Script(f, qvl_Script_font_get, &font.v, 4.0);
    Builtin(f, bi::draw_set_font, nullptr, font);
    Script(f, qvl_Script_draw_text_shadow, nullptr, 192.0, 68 - 5 * title, *Member_Get(me, mv::text_title, text),
           kTitleColour, 1.0, kTitleShadow);
    f.line(5);
    Builtin(f, bi::draw_set_alpha, nullptr, name);
    Builtin(f, bi::draw_set_valign, nullptr, kAlignTop);
    Script(f, qvl_Script_font_get, &font.v, 0.0);
    Builtin(f, bi::draw_set_font, nullptr, font);
    Script(f, qvl_Script_draw_text_shadow, nullptr, 192.0, 61 + 5 * name, *Member_Get(me, mv::text_quest_name, text),
           kWhite, 1.0, kNameShadow);
    f.line(6);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    Builtin(f, bi::draw_set_halign, nullptr, kAlignLeft);
    Builtin(f, bi::draw_set_valign, nullptr, kAlignTop);
    return result;
}
