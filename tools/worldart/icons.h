// Icon sheets and small interface sprites: the item sheet (16 x 16 icons, twenty to a row, the
// icon of item id at (16 (id mod 20), 16 (id div 20))), the shield sheet (three 16 x 16 frames
// a row, one row per shield), the mouse cursor and the empty image.
#pragma once

#include <cstdint>

#include "worldart/canvas.h"

namespace worldart {

inline constexpr int32_t kItemIcons = 260, kItemColumns = 20, kShields = 8;

Canvas Icons_Items();
Canvas Icons_Shields();
Canvas Icons_Cursor();
// A panel of w x h: with fill, two frames side by side (0 the filled panel, 1 its border
// alone, drawn over a fill); without, the border alone (a frame stretched over the screen).
Canvas Icons_Panel(int32_t w, int32_t h, bool withFill);
// A fully transparent w x h image.
Canvas Icons_Blank(int32_t w, int32_t h);
// The mask that shapes the left end of the pop-up's band (drawn mirrored for the right end):
// opaque where the band is cut away, a point on the middle rows with a soft edge.
Canvas Icons_BandEnd(int32_t w, int32_t h);
// The frame of the item box: a size x size night-blue tile with a light rim.
Canvas Icons_ItemBox(int32_t size);
// A collision mask of the player's 32 x 32 frame: an opaque w x h box whose bottom row lies on
// the frame's bottom row, centred on column 16.
Canvas Icons_PlayerMask(int32_t w, int32_t h);
// A strip of frames side x side: a white square centred in its frame that grows from nothing
// in the first frame to the whole frame in the last, in even steps (tinted when drawn).
Canvas Icons_GrowingSquare(int32_t side, int32_t frames);

}  // namespace worldart
