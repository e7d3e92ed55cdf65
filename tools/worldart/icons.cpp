/*
 * Draws the item and shield icons, the cursor, and the panels, boxes and masks around them, each
 * returned as a new canvas. The item painters share one signature, so a table can pick one by item
 * number. An icon is painted on its own empty 16 x 16 canvas, outlined there and then copied into
 * its sheet cell, which keeps the outline from reaching into neighbouring cells.
 */
#include "worldart/icons.h"

#include <algorithm>
#include <cstdlib>

namespace worldart {

namespace {

constexpr uint32_t kInk = Rgba(22, 18, 28);

// A bright colour picked by the hash of n.
uint32_t Hue(uint32_t n) {
    static const uint32_t kHues[] = {Rgba(220, 80, 80),   Rgba(230, 160, 60), Rgba(220, 210, 80),
                                     Rgba(100, 200, 90),  Rgba(80, 190, 200), Rgba(90, 120, 230),
                                     Rgba(170, 100, 220), Rgba(200, 200, 210)};
    // The remainder must match the table's length. The same n gives the same colour on every run.
    return kHues[Hash(n, 5) % 8];
}

// Item icon kinds, drawn in a 16 x 16 cell at (x, y).
void Sword(Canvas& c, int32_t x, int32_t y, uint32_t tint) {
    c.Line(x + 3, y + 12, x + 12, y + 3, Rgba(210, 214, 224));
    c.Line(x + 4, y + 12, x + 12, y + 4, Rgba(150, 154, 170));
    // The guard crosses the blade at a right angle and is drawn after it, so it covers the blade
    // where they meet.
    c.Line(x + 2, y + 10, x + 5, y + 13, tint);
    c.Rect(x + 1, y + 13, 2, 2, Rgba(110, 72, 44));
}
void Potion(Canvas& c, int32_t x, int32_t y, uint32_t tint) {
    c.Rect(x + 6, y + 2, 4, 3, Rgba(200, 190, 170));
    c.Disc(x + 8, y + 10, 4, Rgba(220, 230, 240));
    // The smaller disc leaves a rim of the pale one showing as glass.
    c.Disc(x + 8, y + 10, 3, tint);
    c.Set(x + 6, y + 8, Rgba(255, 255, 255));
}
void Shield(Canvas& c, int32_t x, int32_t y, uint32_t tint) {
    for (int32_t j = 0; j < 12; ++j) {
        // Seven rows are 10 wide, then each loses a pixel per side: j = 7 gives half 4, j = 10
        // gives 1, and j = 11 gives 0, which draws nothing.
        const int32_t half = j < 7 ? 5 : 5 - (j - 6);
        c.Rect(x + 8 - half, y + 2 + j, 2 * half, 1, j == 0 ? Rgba(230, 230, 230) : tint);
    }
    c.Rect(x + 7, y + 4, 2, 7, Rgba(240, 220, 120));
}
void Ring(Canvas& c, int32_t x, int32_t y, uint32_t tint) {
    c.Disc(x + 8, y + 9, 4, Rgba(230, 200, 90));
    // Colour 0 clears the pixels to transparent, so Outline later inks the inside of the hole as
    // well. This needs a cell with nothing behind the ring.
    c.Disc(x + 8, y + 9, 2, 0);
    c.Disc(x + 8, y + 4, 2, tint);
}
void Gem(Canvas& c, int32_t x, int32_t y, uint32_t tint) {
    for (int32_t j = 0; j < 10; ++j) {
        // Widths run 4, 6, 8, 10 over the first four rows, jump to 14 at j = 4, then shrink by 2 a
        // row to 4 at j = 9.
        const int32_t half = j < 4 ? 2 + j : 11 - j;
        c.Rect(x + 8 - half, y + 3 + j, 2 * half, 1, j < 2 ? Shade(tint, 12, 8) : tint);
    }
}
void Scroll(Canvas& c, int32_t x, int32_t y, uint32_t tint) {
    c.Rect(x + 3, y + 4, 10, 8, Rgba(230, 214, 170));
    c.Rect(x + 2, y + 3, 2, 10, Rgba(180, 150, 100));
    c.Rect(x + 12, y + 3, 2, 10, Rgba(180, 150, 100));
    for (int32_t k = 0; k < 3; ++k) c.Rect(x + 5, y + 6 + 2 * k, 6, 1, tint);
}
void Food(Canvas& c, int32_t x, int32_t y, uint32_t tint) {
    c.Disc(x + 8, y + 9, 5, Rgba(200, 60, 60));
    // The tint colours just this highlight; the fruit itself stays red.
    c.Disc(x + 7, y + 8, 2, Shade(tint, 12, 8));
    c.Rect(x + 8, y + 2, 1, 3, Rgba(100, 70, 40));
}
void Key(Canvas& c, int32_t x, int32_t y, uint32_t tint) {
    c.Disc(x + 5, y + 6, 3, tint);
    c.Disc(x + 5, y + 6, 1, 0);
    c.Rect(x + 8, y + 6, 6, 2, tint);
    c.Rect(x + 12, y + 8, 2, 3, tint);
}

}  // namespace

Canvas Icons_Items() {
    // The row count is rounded up so a part-filled last row still fits: 20 icons in 8 columns
    // would need 27 / 8 = 3 rows.
    Canvas sheet(kItemColumns * 16, (kItemIcons + kItemColumns - 1) / kItemColumns * 16);
    void (*const kinds[])(Canvas&, int32_t, int32_t, uint32_t) = {Sword, Potion, Shield, Ring,
                                                                  Gem,   Scroll, Food,   Key};
    for (int32_t id = 1; id < kItemIcons; ++id) {  // item 0 is "nothing": an empty cell
        Canvas icon(16, 16);
        // The kind cycles with the number: 1 is a Potion, 7 a Key, 8 a Sword. The table must keep
        // eight entries.
        kinds[id % 8](icon, 0, 0, Hue(static_cast<uint32_t>(id)));
        icon.Outline(kInk);
        sheet.Blit(icon, id % kItemColumns * 16, id / kItemColumns * 16);
    }
    return sheet;
}

Canvas Icons_Shields() {
    Canvas sheet(3 * 16, kShields * 16);
    for (int32_t s = 0; s < kShields; ++s)
        for (int32_t f = 0; f < 3; ++f) {  // frame 0 at rest, 1 struck (lighter), 2 cracked
            Canvas icon(16, 16);
            // The tint depends on s alone, so the three frames of a shield share one colour.
            const uint32_t tint = Hue(static_cast<uint32_t>(100 + s));
            Shield(icon, 0, 0, f == 1 ? Shade(tint, 12, 8) : tint);
            if (f == 2) icon.Line(6, 3, 10, 12, kInk);
            icon.Outline(kInk);
            sheet.Blit(icon, f * 16, s * 16);
        }
    return sheet;
}

Canvas Icons_Cursor() {
    Canvas c(12, 12);
    // Rows widen from 1 to 7 pixels, then drop to 3, 2 and 1. The shape touches the left and top
    // edges, so Outline has no room to ink those sides.
    for (int32_t y = 0; y < 10; ++y) c.Rect(0, y, y < 7 ? y + 1 : 10 - y, 1, Rgba(246, 242, 232));
    c.Line(4, 6, 7, 10, Rgba(246, 242, 232));
    c.Outline(kInk);
    return c;
}

Canvas Icons_Panel(int32_t w, int32_t h, bool withFill) {
    // With a fill the canvas holds two w x h frames, the fill on the left and the border on the
    // right; otherwise just the border, at column 0.
    Canvas c(withFill ? 2 * w : w, h);
    const uint32_t rim = Rgba(236, 226, 200), shadow = Rgba(60, 48, 70);
    const int32_t border = withFill ? w : 0;
    if (withFill) {
        c.Rect(0, 0, w, h, Rgba(230, 230, 236));  // near white: callers tint it
        c.Frame(0, 0, w, h, Rgba(150, 150, 160));
    }
    c.Frame(border, 0, w, h, shadow);
    c.Frame(border + 1, 1, w - 2, h - 2, rim);
    // The corner blocks come last because they must cover the shadow's corners.
    for (int32_t k : {0, w - 2}) c.Rect(border + k, 0, 2, 2, rim), c.Rect(border + k, h - 2, 2, 2, rim);
    return c;
}

Canvas Icons_Blank(int32_t w, int32_t h) {
    return Canvas(w, h);
}

Canvas Icons_BandEnd(int32_t w, int32_t h) {
    Canvas c(w, h);
    // Cut away left of a line from the top-right corner to the middle of the left edge and on
    // to the bottom-right corner, fading over four columns towards the band.
    for (int32_t y = 0; y < h; ++y) {
        // Doubling keeps the distance from the middle a whole number. With w = 16 and h = 8, row 0
        // gives 7 and an edge at 14, row 3 gives 1 and an edge at 2.
        const int32_t fromMiddle = std::abs(2 * y + 1 - h);  // 0 on the middle rows, h - 1 at the edges
        const int32_t edge = w * fromMiddle / h;
        for (int32_t x = 0; x < w; ++x) {
            const int32_t inside = edge - x;  // columns left of the edge
            if (inside <= 0) continue;
            // Alpha is 63, 127, 191 and then 255 from the fourth column inward; pixels from the
            // edge rightward stay transparent.
            c.Set(x, y, Rgba(0, 0, 0, static_cast<uint32_t>(std::min(inside, 4) * 255 / 4)));
        }
    }
    return c;
}

Canvas Icons_ItemBox(int32_t size) {
    Canvas c(size, size, Rgba(7, 7, 30));
    c.Frame(0, 0, size, size, Rgba(60, 48, 70));
    c.Frame(1, 1, size - 2, size - 2, Rgba(236, 226, 200));
    return c;
}

Canvas Icons_PlayerMask(int32_t w, int32_t h) {
    Canvas c(32, 32);
    // Centred on column 16 and standing on the bottom row, as the figure's frames are; a larger
    // size is clipped to the canvas.
    c.Rect(16 - w / 2, 32 - h, w, h, Rgba(255, 255, 255));
    return c;
}

Canvas Icons_GrowingSquare(int32_t side, int32_t frames) {
    Canvas c(side * frames, side);
    // A single frame would make this 0 and the division below fail, so it is held at 1.
    const int32_t last = frames > 1 ? frames - 1 : 1;
    for (int32_t f = 0; f < frames; ++f) {
        // Half the square's side, rounded to the nearest pixel, so it stays centred.
        const int32_t half = (side * f + last) / (2 * last);
        c.Rect(f * side + side / 2 - half, side / 2 - half, 2 * half, 2 * half, Rgba(255, 255, 255));
    }
    return c;
}

}  // namespace worldart
