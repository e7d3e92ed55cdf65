// What the HUD's event files share: the objects and assets it names, its reads of the active
// player record and the settings, and the cached item, experience and slot values that both
// its set-up and its periodic refresh read. The HUD's files: o_GUI_HUD.cpp (Create, the
// drowning tick and the full refresh), o_GUI_HUD_step.cpp (Step), o_GUI_HUD_minimap.cpp
// (user event 0).
#pragma once

#include <cmath>

#include "objects.h"
#include "objects/member_numbers.h"
#include "objects/parent_Player_step.h"

namespace hud {

// The player object every player character inherits from: "the player" is its first
// instance.
constexpr double kPlayer = obj::parent_Player;
// Kind group of the consumable items.
constexpr double kConsumables = 14;
// The script runtime's tolerance for comparing reals.
constexpr double kEpsilon = player::kEpsilon;

inline bool Same(double a, double b) { return std::abs(a - b) <= kEpsilon; }
inline bool AtLeast(double a, double b) { return a >= b - kEpsilon; }

double RoomSpeed();
// The first player instance, or null when there is none.
QBObjectBase* Player(CompiledFrame& f);
// record.<group>.<stat> := value.
void SetRecordStat(const RValue& record, const SlotRef& group, const SlotRef& stat, double value);
// player_die(undefined): the first player dies.
void PlayerDie(CompiledFrame& f);
// Settings.DEBUG.CHEATS.<key> is on.
bool Cheat(const SlotRef& key);

// The held item's slot, id, kind, consumable flag and level text (_act_item_slot to
// _hud_item_lvl), from HUD_item_selected and HUD_items_id.
void ReadHeldItem(CompiledFrame& f);
// _hud_scale := Settings.VISUAL.hud_size; debug_show_gui := Settings.DEBUG.SHOW.gui.
void ReadScale(QBObjectBase* self);
void ReadDebugSwitch(QBObjectBase* self);
// _slot_item_consumable and _slot_item_lvl: new arrays, one entry per HUD item slot.
void ReadSlots(CompiledFrame& f);
// The record's experience within its current level and the experience that level needs,
// from the main controller's player_xp_grid (column 0 of row L: needed for level L; column
// 1: gained in all at its end).
void ReadExperience(CompiledFrame& f, Local& within, Local& needed);

}  // namespace hud
