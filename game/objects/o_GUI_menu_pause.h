// What the pause menu's event files share: its pages, states, input actions, sounds and
// colours, and small accessors for its page tables (arrays of sub-pages, each an array of
// rows). The menu's files: o_GUI_menu_pause.cpp (Create, Alarm 0, Destroy, Clean Up),
// o_GUI_menu_pause_tables.cpp (the value tables and the labels, user event 6),
// o_GUI_menu_pause_step.cpp (Step), o_GUI_menu_pause_options.cpp (the settings and
// accessibility pages' input and value editing, user events 3, 4, 10, 11),
// o_GUI_menu_pause_foreground.cpp (user event 7), o_GUI_menu_pause_draw.cpp (Draw GUI),
// o_GUI_menu_pause_equipment.cpp (the equipment page; user events 0, 1, 2),
// o_GUI_menu_pause_pages.cpp (the artifact, map and quest pages' input; user events 5, 8, 9),
// o_GUI_menu_pause_pages_draw.cpp (those pages' live drawing).
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "game_assets.h"
#include "objects.h"
#include "objects/member_numbers.h"
#include "player_actions.h"

namespace pausemenu {

constexpr double kMenuObject = game_asset::object_o_GUI_menu_pause;

// Pages, by MENU_LABEL.
constexpr int kSummary = 0, kEquipment = 1, kArtifacts = 2, kMap = 3, kQuests = 4, kSettings = 5,
              kAccessibility = 6;
// MENU_STATE.
constexpr int kOpening = 27, kBrowsing = 3, kEditing = 29, kHelp = 17, kClosing = 28;

// Input actions.
constexpr double kLeft = 1, kRight = 2, kUp = 3, kDown = 4, kSpecial = 7, kSwitchL = 9, kSwitchR = 10,
                 kUseItem = 13, kStart = 14, kSelect = 15, kConfirm = 16, kCancel = 17;
// Sounds: a refusal or going back, an acceptance, a move.
constexpr double kSndBack = 63, kSndAccept = 64, kSndMove = 65;

// The menu palette (red in the low byte).
constexpr double kWhite = 0xFFFFFF, kTitleShadow = 0x200080, kMuted = 0x674B4F, kAccent = 0x507FFF,
                 kFrame = 0xFFC2C2, kDark = 0x1E0707, kDisabledShadow = 0x07071E;
constexpr double kAlignLeft = 0, kAlignCentre = 1, kAlignRight = 2, kAlignTop = 0, kAlignMiddle = 1;
constexpr double kBlendNormal = 0, kBlendAdd = 1;
constexpr double kScreenW = 384, kScreenH = 216;

// Sprites.
constexpr double kSprOrnament = 144, kSprQuestIcons = 148, kSprQuestSort = 149, kSprArtifactSelector = 150;
constexpr double kSprBorder = 145, kSprArtifactCell = 143, kSprArtifactIcons = 155, kSprArtifactMark = 153,
                 kSprPattern = 147, kSprPointers = 152, kSprStatIcons = 184, kSprBar = 151, kSprWorldMap = 146;

inline bool Pressed(CompiledFrame& f, double action) { return player::ActionPressed(f, action); }
inline bool Held(CompiledFrame& f, double action) { return player::ActionHeld(f, action); }
void Sfx(CompiledFrame& f, double sound, double gain, double pitch = 1);
void UserEvent(CompiledFrame& f, double n);
void Font(CompiledFrame& f, double role);

int State(QBObjectBase* menu);
int Label(QBObjectBase* menu);
// MENU_SELECTOR_POSITION[i], as a whole number, and its write.
int32_t Selector(QBObjectBase* menu, int32_t i);
void SetSelector(QBObjectBase* menu, int32_t i, double value);
void ResetSelector(CompiledFrame& f);

// out := table[page][row]; table[page][row] := value; the row count of table[page].
void Cell(QBObjectBase* menu, const SlotRef& table, int32_t page, int32_t row, Local& out);
void SetCell(QBObjectBase* menu, const SlotRef& table, int32_t page, int32_t row, const RValue& value);
int32_t Rows(QBObjectBase* menu, const SlotRef& table, int32_t page);
int32_t Length(const RValue& array);
// out := a member the instance may not hold yet (one that only a later event sets); false
// when it does not.
inline bool Optional(QBObjectBase* menu, const SlotRef& var, Local& out) {
    return Object_GetVar(menu, var.id, ARRAY_NO_INDEX, &out.v) && Value_Kind(&out.v) != VALUE_UNSET;
}
// out := table[i] of a flat table.
void Entry(QBObjectBase* menu, const SlotRef& table, int32_t i, Local& out);

// out := the texts of the keys in the current language (common_get_array).
void Texts(CompiledFrame& f, const std::vector<std::string>& keys, Local& out);
// The keys prefix + first .. prefix + last.
std::vector<std::string> KeyRange(const char* prefix, int first, int last);

// bg_colour := [GUI_get_bg_colour(), GUI_get_bg_colour(0.5)]: the panels in the player colour.
void BgColours(CompiledFrame& f);
// out := a new [red, green, blue] copied from PLAYER_COLOR.
void PlayerColour(CompiledFrame& f, Local& out);

}  // namespace pausemenu

namespace pausemenu {

// The tables Create fills (o_GUI_menu_pause_tables.cpp): the player summary and the other
// values; the settings and accessibility values, types and setters, and the colour copy.
void FillPlayerTables(CompiledFrame& f);
void FillOptionTables(CompiledFrame& f);
// quests_active and quests_surf_h from the size of MENU_QUESTS_ID.
void CountQuests(CompiledFrame& f);

// The settings and accessibility pages' share of the Step (o_GUI_menu_pause_options.cpp).
// Each returns true when it ended the frame's input.
bool SettingsBrowse(CompiledFrame& f);
bool AccessibilityBrowse(CompiledFrame& f);
void SettingsEdit(CompiledFrame& f);
void AccessibilityEdit(CompiledFrame& f);

// The live parts of the settings and accessibility pages (Draw GUI, step 6).
void DrawOptionsPage(CompiledFrame& f, bool settings, double contentAlpha);

// The equipment page's share of the Step and its live drawing
// (o_GUI_menu_pause_equipment.cpp); the browse handler returns true when it ended the
// frame's input.
bool EquipmentBrowse(CompiledFrame& f);
void EquipmentEdit(CompiledFrame& f);
void DrawEquipmentPage(CompiledFrame& f, double contentAlpha);

// The artifact, map and quest pages' share of the Step (o_GUI_menu_pause_pages.cpp) and their
// live drawing (o_GUI_menu_pause_pages_draw.cpp). Only the artifact page ends the frame's
// input (on confirm).
bool ArtifactsBrowse(CompiledFrame& f);
void MapBrowse(CompiledFrame& f);
void QuestsBrowse(CompiledFrame& f);
// The map view's offset range on one axis at a zoom: 0 .. (scale - 1) x half the map sprite's
// size on that axis.
double MapPanLimit(double scale, double size);
void DrawArtifactsPage(CompiledFrame& f, double contentAlpha);
void DrawMapPage(CompiledFrame& f, double contentAlpha);
void DrawQuestsPage(CompiledFrame& f, double contentAlpha);

}  // namespace pausemenu
