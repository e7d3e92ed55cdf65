/*
 * Splits UTF-8 text into lines and draws or measures them with the selected font. Text_SplitLines
 * decodes the text into the list's characters and writes a 0 where a line ends, so a line is
 * little more than a start index into that array. The draw functions shift the starting point by
 * the vertical alignment, then walk the lines, shifting each by the horizontal alignment and
 * stepping on by the separation. Both alignments are shared state that lasts until a setter or
 * GR_ResetDrawState changes it. GR_Text_DrawLineList instead draws a list whose positions were
 * worked out beforehand.
 */
#include "graphics/text.h"

#include <algorithm>
#include <cmath>

#include "code/compiled_call.h"
#include "code/console.h"
#include "debug/debug_overlay.h"
#include "font/font.h"
#include "font/font_table.h"
#include "graphics/draw_state.h"
#include "support/utf8.h"

namespace {

// The overlay's timing bar shows text drawing in yellow.
constexpr uint32_t kTextTimingColour = 0xFFFF00u;

// 0 is left or top, 1 centre or middle, 2 right or bottom; the setters turn other values into 0,
// so no other value reaches the drawing code.
int32_t g_halign = 0, g_valign = 0;
// Replaces a negative wrap width; a caller that passes this very width also takes the unwrapped
// path.
constexpr int32_t kUnwrapped = 10000000;

bool IsBreak(uint32_t c) {
    return c == 10 || c == 13;
}

// The array gets one element more than the text has characters, a closing 0, so Text_SplitLines
// may read ch[n].
void Decode(const char* text, TextLineList* list) {
    list->lines.clear();
    list->characters.clear();
    const uint32_t n = UTF8_Length(text);
    list->characters.reserve(n + 1);
    for (uint32_t i = 0; i < n; ++i) list->characters.push_back(UTF8_GetChar(&text));
    list->characters.push_back(0);
}

void Append(TextLineList* list, int32_t start) {
    TextLine line;
    line.start = start;
    list->lines.push_back(line);
}

// The second half of a CR LF or LF CR pair (c still holds the break that ended the
// previous line).
bool SecondOfPair(uint32_t c, uint32_t at) {
    return (c == 10 && at == 13) || (c == 13 && at == 10);
}

// A character alone wider than the wrap width at a line's start ends the split.
void UnableToFit(const char* text, int32_t width) {
    OutputConsole_Printf("string \"%s\" with width %d - unable to fit\ncallstack - %s\n", text, width,
                         CallStack_GetText());
}

}  // namespace

// 0 counts as a break space so that the scan for the end of a word stops at the terminator without
// a bounds check. The no-break spaces 0xA0, 0x2007 and 0x202F are left out, so a line is not cut
// at them.
bool Text_IsBreakSpace(uint32_t c) {
    if (c == 0 || (c >= 9 && c <= 13) || c == 32 || c == 0x85 || c == 0x1680 || c == 0x180E) return true;
    if ((c >= 0x2000 && c <= 0x2006) || (c >= 0x2008 && c <= 0x200D)) return true;
    return c == 0x2028 || c == 0x2029 || c == 0x205F || c == 0x3000;
}

// s is the start of the current line and i the reading position. A wrapped line takes characters
// until their advances reach the width, then is cut at the last space before that point or,
// without one, at the end of the word, which then sticks out. With advances of 10 and width 30,
// "ab cdef" stops at c, goes back to the space and gives "ab"; the next line finds no space and
// gives "cdef", 40 wide.
void Text_SplitLines(const char* text, int32_t wrapWidth, TextLineList* list) {
    // Returns before Decode clears the list, so a caller that reuses a list clears it first, as
    // Text_LayoutParagraphs does.
    if (text == nullptr) return;
    Decode(text, list);
    uint32_t* ch = list->characters.data();
    const int32_t n = static_cast<int32_t>(list->characters.size()) - 1;
    if (n < 1) return;
    // Without a font each advance below counts as 0, so a positive wrap width never ends a line.
    CFontKW* font = GR_Text_SelectFont();
    const int32_t w = wrapWidth < 0 ? kUnwrapped : wrapWidth;
    int32_t s = 0, i = 0;
    uint32_t c = ch[0];
    while (s < n) {
        if (w == kUnwrapped) {
            const int32_t from = i;
            while (i < n && !IsBreak(ch[i])) ++i;
            // c keeps the previous line's break only when no character was read since. In CR LF, c
            // is 13 and ch[i] is 10 here, so the LF is skipped instead of giving an empty line.
            if (i != from) c = ch[i];
            if (SecondOfPair(c, ch[i])) {
                ++s, ++i;
                continue;
            }
            c = ch[i];
            ch[i] = 0;
            Append(list, s);
            // Starting after the break means that a text ending in one gets no empty last line,
            // while two equal breaks in a row give an empty line between them.
            s = i = i + 1;
            continue;
        }
        while (i < n && ch[i] == 32) ++i;
        // The spaces just passed are not counted in the sum but stay in the line, since s has not
        // moved.
        int32_t sum = 0;
        while (i < n && sum < w && !IsBreak(ch[i])) {
            sum += font != nullptr ? font->GetShift(ch[i]) : 0;
            ++i;
            c = ch[i];
        }
        if (SecondOfPair(c, ch[i])) {
            ++s, ++i;
            continue;
        }
        // A character that takes the sum past the width is given back; one that lands exactly on
        // it stays. With advances of 20 and width 50 the sum stops at 60 and i goes back from 3 to
        // 2.
        if (sum > w) --i;
        if (IsBreak(ch[i])) {
            c = ch[i];
            ch[i] = 0;
            Append(list, s);
            s = i = i + 1;
            continue;
        }
        // Nothing was taken, so another round would not get any further. Lines already added stay
        // in the list and the rest of the text is dropped.
        if (i == s) {
            UnableToFit(text, w);
            return;
        }
        int32_t cut = i;
        if (i < n && !Text_IsBreakSpace(ch[i])) {
            int32_t p = i - 1;
            while (p > s && ch[p] != 32) --p;
            if (p > s) {
                cut = p;
            } else {
                cut = i;
                while (!Text_IsBreakSpace(ch[cut])) ++cut;  // the end of the text counts
            }
        }
        // Trailing break spaces are cut off so that they do not shift centred or right-aligned
        // lines. When the line is all blanks, end comes down to s and they are kept.
        int32_t end = cut;
        while (end > s && Text_IsBreakSpace(ch[end - 1])) --end;
        if (end > s) ch[end] = 0;
        c = ch[cut];
        ch[cut] = 0;
        Append(list, s);
        s = i = cut + 1;
    }
}

void TextLineList_Free(TextLineList* list) {
    list->lines.clear();
    list->characters.clear();
}

void Text_SetHalign(int32_t value) {
    g_halign = value == 1 || value == 2 ? value : 0;
}
void Text_SetValign(int32_t value) {
    g_valign = value == 1 || value == 2 ? value : 0;
}
int32_t GR_Text_Get_Halign() {
    return g_halign;
}
int32_t GR_Text_Get_Valign() {
    return g_valign;
}

// The line's x offset for the horizontal alignment.
static int32_t AlignOffset(CFontKW& font, const uint32_t* line) {
    if (g_halign == 0) return 0;
    const int32_t width = font.TextWidth(line, 0);
    // The halving is in integers: a width of 15 gives -7 when centred and -15 when right-aligned.
    return g_halign == 1 ? -(width / 2) : -width;
}

void GR_Text_Draw(float x, float y, const char* text, int32_t separation, int32_t wrapWidth) {
    DebugTimingScope timing(kTextTimingColour, "Text");
    TextLineList list;
    Text_SplitLines(text, wrapWidth, &list);
    CFontKW* font = GR_Text_SelectFont();
    if (font == nullptr) return;
    const int32_t h = font->TextHeight();
    // Here 0 as well as a negative value selects the font height; the colour and transformed forms
    // keep a 0, which draws their lines on top of each other.
    const int32_t sep = separation <= 0 ? h : separation;
    const int32_t m = static_cast<int32_t>(list.lines.size());
    // The block is one font height plus a separation for each further line. With height 20,
    // separation 30 and 3 lines it is 80 high, so y moves up 40 for middle and 80 for bottom.
    if (g_valign == 1) {
        y -= static_cast<float>(h / 2);
        y -= static_cast<float>(sep * (m - 1) / 2);
    } else if (g_valign == 2) {
        y -= static_cast<float>(h);
        y -= static_cast<float>(sep * (m - 1));
    }
    const DrawState& state = Draw_State();
    for (const TextLine& line : list.lines) {
        const uint32_t* t = list.Text(line);
        if (t[0] != 0)
            font->Draw(x + static_cast<float>(AlignOffset(*font, t)), y, t, state.colour & 0xFFFFFFu, GR_Draw_Get_Alpha());
        // Outside the test above, so an empty line still takes up its space.
        y += static_cast<float>(sep);
    }
}

void GR_Text_Draw_Colour(float x, float y, const char* text, int32_t separation, int32_t wrapWidth,
                         uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
    TextLineList list;
    Text_SplitLines(text, wrapWidth, &list);
    CFontKW* font = GR_Text_SelectFont();
    if (font == nullptr) return;
    const int32_t sep = separation < 0 ? font->TextHeight() : separation;
    const int32_t m = static_cast<int32_t>(list.lines.size());
    // Counts a full separation for every line, unlike GR_Text_Draw: 3 lines at 30 move up 45 here,
    // whatever the font height.
    if (g_valign == 1) y -= static_cast<float>(m * sep / 2);
    if (g_valign == 2) y -= static_cast<float>(m * sep);
    for (const TextLine& line : list.lines) {
        const uint32_t* t = list.Text(line);
        if (t[0] != 0)
            font->DrawColour(x + static_cast<float>(AlignOffset(*font, t)), y, t, c1, c2, c3, c4, alpha);
        y += static_cast<float>(sep);
    }
}

// The transformed forms: lines step along the rotated vertical.
static void DrawTransformedLines(float x, float y, const char* text, int32_t separation, int32_t wrapWidth,
                                 float sx, float sy, float angle, const uint32_t* gradient, float alpha) {
    TextLineList list;
    Text_SplitLines(text, wrapWidth, &list);
    CFontKW* font = GR_Text_SelectFont();
    if (font == nullptr) return;
    const float theta = angle * 3.1415927f / 180.0f;
    const float s = std::sin(theta), c = std::cos(theta);
    const int32_t sep = separation < 0 ? font->TextHeight() : separation;
    // The step from one line to the next, at right angles to the text. At angle 0 it is straight
    // down; at 90 degrees with a separation of 20 and scale 1 it is 20 to the right.
    const float dy = c * sy * static_cast<float>(sep), dx = s * sy * static_cast<float>(sep);
    const float m = static_cast<float>(list.lines.size());
    if (g_valign == 1) y -= m * dy * 0.5f, x -= m * dx * 0.5f;
    if (g_valign == 2) y -= m * dy, x -= m * dx;
    // The font's own scale goes into the glyph scale only; line steps and alignment offsets use sx
    // and sy alone.
    const float gx = sx * font->scaleX, gy = sy * font->scaleY;
    const DrawState& state = Draw_State();
    for (const TextLine& line : list.lines) {
        const uint32_t* t = list.Text(line);
        if (t[0] != 0) {
            const float width = static_cast<float>(font->TextWidth(t, 0));
            const float g = g_halign == 1 ? -(width * sx * 0.5f) : g_halign == 2 ? -(width * sx) : 0.0f;
            if (gradient != nullptr) {
                font->DrawTransformedColour(x + g * c, y - g * s, t, gx, gy, angle, gradient[0], gradient[1],
                                            gradient[2], gradient[3], alpha);
            } else {
                font->DrawTransformed(x + g * c, y - g * s, t, gx, gy, angle, state.colour & 0xFFFFFFu, GR_Draw_Get_Alpha());
            }
        }
        x += dx;
        y += dy;
    }
}

void GR_Text_Draw_Transformed(float x, float y, const char* text, int32_t separation, int32_t wrapWidth,
                              float xscale, float yscale, float angle) {
    DebugTimingScope timing(kTextTimingColour, "Text");
    // The null gradient selects the draw state's colour and alpha, so the 1.0f passed here has no
    // effect.
    DrawTransformedLines(x, y, text, separation, wrapWidth, xscale, yscale, angle, nullptr, 1.0f);
}

void GR_Text_Draw_Transformed_Colour(float x, float y, const char* text, int32_t separation,
                                     int32_t wrapWidth, float xscale, float yscale, float angle, uint32_t c1,
                                     uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
    const uint32_t gradient[4] = {c1, c2, c3, c4};
    DrawTransformedLines(x, y, text, separation, wrapWidth, xscale, yscale, angle, gradient, alpha);
}

int32_t GR_Text_Width(const char* text, int32_t, int32_t wrapWidth) {
    TextLineList list;
    Text_SplitLines(text, wrapWidth, &list);
    CFontKW* font = GR_Text_SelectFont();
    int32_t widest = 0;
    for (const TextLine& line : list.lines) widest = std::max(widest, font->TextWidth(list.Text(line), 0));
    return widest;
}

// True when the split would give text exactly one line: ASCII without a line break whose
// advances, after its leading blanks, add up to no more than the wrap width, summed as the
// split sums them (stopping once the width is reached). Only for fonts without a glyph cache:
// a text that does not fit is split after all, and asking a cache font for its glyphs twice
// could change which glyphs its cache keeps.
static bool IsOneLine(const char* text, int32_t wrapWidth, CFontKW* font) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t n = 0;
    for (; bytes[n] != 0; ++n)
        if (bytes[n] >= 0x80 || IsBreak(bytes[n])) return false;
    // An empty text has no lines and height 0, so it must not pass as one line.
    if (n == 0) return false;
    if (wrapWidth < 0) return true;
    size_t i = 0;
    while (i < n && bytes[i] == 32) ++i;
    int32_t sum = 0;
    while (i < n && sum < wrapWidth) sum += font->GetShift(bytes[i++]);
    // Both tests are needed: with three advances of 10, width 30 passes, width 29 reads all three
    // but sums to 30, and width 15 stops before the end.
    return i == n && sum <= wrapWidth;
}

int32_t GR_Text_Height(const char* text, int32_t separation, int32_t wrapWidth) {
    // Most measured texts are one short line: measured without decoding and splitting them.
    if (text != nullptr) {
        CFontKW* font = GR_Text_SelectFont();
        if (font != nullptr && !font->HasGlyphCache() && IsOneLine(text, wrapWidth, font))
            return font->TextHeight();
    }
    TextLineList list;
    Text_SplitLines(text, wrapWidth, &list);
    CFontKW* font = GR_Text_SelectFont();
    const int32_t h = font->TextHeight();
    const int32_t sep = separation < 0 ? h : separation;
    const int32_t m = static_cast<int32_t>(list.lines.size());
    // Three lines with height 20 and separation 30 give 20 + 60 = 80.
    return m > 0 ? h + sep * (m - 1) : 0;
}

// x and y are the origin of the block. The alignment is already in each line's own offsets, so
// g_halign and g_valign play no part.
void GR_Text_DrawLineList(float x, float y, TextLineList* list, float charSpacing) {
    CFontKW* font = GR_Text_SelectFont();
    const DrawState& state = Draw_State();
    for (const TextLine& line : list->lines) {
        const uint32_t* t = list->Text(line);
        if (t[0] != 0)
            font->DrawSpaced(x + line.x, y + line.y, t, state.colour & 0xFFFFFFu, GR_Draw_Get_Alpha(), charSpacing,
                             line.extraSpace);
    }
}

void GR_ResetDrawState() {
    Font_ForgetCurrent();
    g_halign = g_valign = 0;
    // The draw colour back to its start colour, alpha 255.
    Draw_State().colour = DrawState{}.colour;
    Draw_State().alpha = 255;
}

void GR_Text_Shutdown() {
    Font_Shutdown();
    GR_ResetDrawState();
}
