// What the save-point menu's event files share: its pages, states, actions, sounds, colours
// and the surface helpers. The menu's files: o_sp_menu.cpp (Create, Step),
// o_sp_menu_content.cpp (user event 0, the page content; user event 1, the skill preview
// layer), o_sp_menu_draw.cpp (user event 2, the title surface; Draw GUI; Clean Up).
#pragma once

#include "game_assets.h"
#include "objects.h"
#include "objects/member_numbers.h"
#include "player_actions.h"

namespace spmenu {

// Pages, by MENU_LABEL.
constexpr int kBook = 0, kSave = 1, kSkills = 2;
// MENU_STATE (and the book's state).
constexpr int64_t kOpening = 27, kOpen = 3, kClosing = 28;
// Input actions.
constexpr double kLeft = 1, kRight = 2, kUp = 3, kDown = 4, kConfirm = 16, kCancel = 17;
// Sounds: back or refused, accept, cursor move.
constexpr double kSndBack = 63, kSndAccept = 64, kSndMove = 65;

// The skills the grid selects (the skill table's ids) and the cells it draws.
constexpr int kSkillCount = 12, kGridCells = 20, kGridColumns = 5;

// Palette (red in the low byte).
constexpr double kWhite = 0xFFFFFF, kTitle = 0x507FFF, kTitleShadow = 0x200080, kMuted = 0x674B4F,
                 kDisabledShadow = 0x07071E, kChoice = 0x00B3FC, kCursorTint = 0x1717D5, kFrame = 0xFFC2C2,
                 kCostShadow = 0x0C300C;
constexpr double kAlignLeft = 0, kAlignCentre = 1, kAlignRight = 2, kAlignTop = 0;

// The preview box of the skills page, and the name of the preview's room layer.
constexpr double kPreviewLeft = 268, kPreviewTop = 44, kPreviewRight = 364, kPreviewBottom = 98;
inline constexpr char kPreviewLayer[] = "Sequences";

inline bool Pressed(CompiledFrame& f, double action) { return player::ActionPressed(f, action); }
int Label(QBObjectBase* menu);
// MENU_SELECTOR_POSITION[i].
double Selector(QBObjectBase* menu, int32_t i);
void SetSelector(QBObjectBase* menu, int32_t i, double value);
// bg_colour[i].
void BgColour(QBObjectBase* menu, int32_t i, Local& out);
// A skill's state, or -1 (not obtained) for an id past the end of Skill.
double SkillState(int32_t id);

bool SurfaceExists(CompiledFrame& f, const RValue& surface);
// The surface in member var, made again at vw_w x vw_h when it was lost; true when it exists.
bool EnsureSurface(CompiledFrame& f, const SlotRef& var, Local& surface);
// The skills page's texts of skill s: "* name *", description and cost, or the undiscovered
// skill's (no description, cost 0). A skill without a record reads as undiscovered.
void SkillDetails(CompiledFrame& f, double s, Local& title, Local& desc, Local& cost);
// Paints surf_content for the current page; the skills page's preview layer is rebuilt only
// when withPreview (user event 0 does, a repaint of a lost surface does not).
void PaintContent(CompiledFrame& f, bool withPreview);
// Paints surf_fg with the current page's title and the frame.
void PaintForeground(CompiledFrame& f);

}  // namespace spmenu
