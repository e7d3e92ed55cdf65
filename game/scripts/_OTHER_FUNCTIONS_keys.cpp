// Script asset _OTHER_FUNCTIONS, the key glyphs: the picture of an input action, from the
// 16 x 16 key sheet (draw_key, for the cutscene prompts) or the 8 x 9 small sheet
// (draw_key_mini, for texts, the HUD and menus). The glyph depends on the action number and
// the frame the caller passes only: no device, preset or setting is looked at.
#include <cstdint>

#include "qvl.h"

namespace {

constexpr double kKeySheet = 103;
constexpr double kSmallKeySheet = 102;

// One row of a sheet's table: the action and the cell's top-left corner in the frame.
struct KeyCell {
    int32_t action;
    double left, top;
};

// The rows in the order they are tried; an action matching none takes the cell (0, 0), which
// is therefore the glyph of jump and confirm on both sheets.
constexpr KeyCell kKeyCells[] = {{8, 16, 0},  {17, 16, 0},  {5, 32, 0},   {7, 48, 0},  {13, 0, 16},
                                 {9, 32, 16}, {10, 48, 16}, {3, 0, 32},   {2, 16, 32}, {4, 32, 32},
                                 {1, 48, 32}, {0, 0, 48},   {15, 32, 48}, {14, 48, 48}};
constexpr KeyCell kSmallKeyCells[] = {{8, 8, 0},  {17, 8, 0},  {5, 16, 0},  {7, 24, 0},   {13, 0, 9},  {11, 0, 9},
                                      {12, 8, 9}, {9, 16, 9},  {10, 24, 9}, {0, 0, 18},   {3, 0, 27},  {4, 8, 27},
                                      {2, 16, 27}, {1, 24, 27}, {15, 8, 18}, {14, 16, 18}};

// The cell of the action: the first row it equals by the runtime's comparison (8.0 is 8).
template <size_t N>
const KeyCell& CellOf(const KeyCell (&table)[N], const RValue& action) {
    static constexpr KeyCell kDefault{-1, 0, 0};
    for (const KeyCell& cell : table)
        if (Value_EqualsInt(&action, cell.action)) return cell;
    return kDefault;
}

}  // namespace

// draw_key(action, frame, x, y, width = 16, height = 16): the action's glyph centred on (x, y),
// its top-left at (x - 8, y - 8) whatever the size, so a hold prompt can draw a glyph's upper
// part. Action -1 or frame -1 is "no key": nothing is drawn.
RValue* qvl_Script_draw_key(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_draw_key", self, other, result, argc, args, 6);
    Local sixteen(16.0), left, top, at_x, at_y;
    f.line(1);
    Default(f, 4, sixteen);
    Default(f, 5, sixteen);
    f.line(2);
    if (Value_EqualsInt(&f.arg(0), -1) || Value_EqualsInt(&f.arg(1), -1)) return result;
    f.line(3);
    const KeyCell& cell = CellOf(kKeyCells, f.arg(0));
    f.line(4);
    Sub(at_x, f.arg(2), Local(8.0));
    Sub(at_y, f.arg(3), Local(8.0));
    Builtin(f, bi::draw_sprite_part, nullptr, kKeySheet, f.arg(1), cell.left, cell.top, f.arg(4), f.arg(5), at_x,
            at_y);
    return result;
}

// draw_key_mini(action, frame, x, y, width = 8, height = 9): the small glyph with its top-left
// at (x - 4, y - 4): centred across, four of its nine rows above y. It has no "no key" test:
// -1 draws the (0, 0) cell like any number outside the table.
RValue* qvl_Script_draw_key_mini(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_draw_key_mini", self, other, result, argc, args, 6);
    Local at_x, at_y;
    f.line(1);
    Default(f, 4, Local(8.0));
    Default(f, 5, Local(9.0));
    f.line(2);
    const KeyCell& cell = CellOf(kSmallKeyCells, f.arg(0));
    f.line(3);
    Sub(at_x, f.arg(2), Local(4.0));
    Sub(at_y, f.arg(3), Local(4.0));
    Builtin(f, bi::draw_sprite_part, nullptr, kSmallKeySheet, f.arg(1), cell.left, cell.top, f.arg(4), f.arg(5),
            at_x, at_y);
    return result;
}
