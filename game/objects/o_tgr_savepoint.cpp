// o_tgr_savepoint: the usable area of a save point, beside its book (o_sp_book). Used while
// the first book rests, it opens every book, locks the player, hides the HUD and opens the
// save-point menu; while the book opens, stands open or closes it does nothing, and it is
// drawn only while the book rests. A trigger whose room holds no book does nothing but say so
// in the log: that room breaks the rule that a save point is a book and its trigger, and the
// player must not be left locked in front of a menu that would save through a missing book.
#include "game_assets.h"
#include "player_character.h"

namespace {

constexpr double kResting = 3;
constexpr int64_t kOpening = 27;
constexpr double kMenuDepth = -1000;

// The first book of the room, or null when there is none.
QBObjectBase* FirstBook(CompiledFrame& f) {
    return Instance_GetFirst(f.self, f.other, static_cast<int32_t>(game_asset::object_o_sp_book));
}

bool Resting(QBObjectBase* book) {
    return player_character::Same(player_character::Real(book, mv::state), kResting);
}

}  // namespace

// User Event 0, the interaction: opens books and menu while the first book rests.
RValue* qvl_Object_o_tgr_savepoint_Other_10(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_tgr_savepoint_Other_10", self, other, result, argc, args, 0);
    Local opening, no;
    f.line(1);
    QBObjectBase* book = FirstBook(f);
    if (book == nullptr) {
        Script(f, qvl_Script_log_error, nullptr, "Save point without a book in this room: nothing opens.");
        return result;
    }
    if (!Resting(book)) return result;
    f.line(2);
    Value_SetInt64(&opening.v, kOpening);
    Target_Set(static_cast<int32_t>(game_asset::object_o_sp_book), mv::state, opening);
    f.line(3);
    Script(f, qvl_Script_player_set_can_move, nullptr, SetBool(no, false));
    f.line(4);
    Script(f, qvl_Script_HUD_set_visible, nullptr, no);
    f.line(5);
    Builtin(f, bi::instance_create_depth, nullptr, 0.0, 0.0, kMenuDepth,
            static_cast<double>(game_asset::object_o_sp_menu));
    return result;
}

// Draw: the inherited drawing while the first book rests, else nothing.
RValue* qvl_Object_o_tgr_savepoint_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_tgr_savepoint_Draw_0", self, other, result, argc, args, 0);
    f.line(1);
    QBObjectBase* book = FirstBook(f);
    if (book != nullptr && Resting(book)) Builtin(f, bi::event_inherited, nullptr);
    return result;
}
