// The paragraph layout of sequence text tracks: paragraphs at runs of line breaks, words
// wrapped into the block's width, lines placed and aligned, justified lines spread.
#include <algorithm>

#include "font/font.h"
#include "font/font_table.h"
#include "graphics/text.h"

namespace {

struct Layout {
    TextLineList* list;
    CFontKW* font;
    float cs, lh, ls, ps, space;
    float y = 0.0f, maxW = 0.0f;

    void Line(int32_t start, float width, int32_t words) {
        TextLine line;
        line.start = start;
        line.y = y;
        line.width = width;
        line.words = words;
        list->lines.push_back(line);
        maxW = std::max(maxW, width);
    }
};

// Lays one paragraph [start, end) out with wrapping into width bw.
void Wrap(Layout& l, int32_t start, int32_t end, float bw) {
    uint32_t* ch = l.list->characters.data();
    int32_t i = start;
    while (i < end && ch[i] == 32) ++i;
    if (i >= end) {
        l.y += l.lh + l.ls + l.ps;
        return;
    }
    int32_t lineStart = i, words = 0;
    float t = 0.0f;
    while (i < end) {
        int32_t w = i;
        while (w < end && ch[w] != 32) ++w;
        const float ww = l.font->TextWidthSpaced(ch + i, w - i, l.cs);
        if (t + ww <= bw || words == 0) {
            if (t + ww > bw && words == 0) {
                // A word wider than the block: a line of its own, cut right after it.
                l.Line(lineStart, ww, 1);
                if (w < end) ch[w] = 0;
                l.y += l.lh + l.ls;
                i = lineStart = w + 1;
                t = 0.0f, words = 0;
                continue;
            }
            t += (words > 0 ? l.space + l.cs : 0.0f) + ww;
            ++words;
        } else {
            ch[i - 1] = 0;  // the space before the word
            l.Line(lineStart, t, words);
            l.y += l.lh + l.ls;
            lineStart = i;
            t = ww, words = 1;
        }
        i = w;
        // A run of spaces after the word counts as one: the rest moves left.
        if (i < end && ch[i] == 32) {
            int32_t run = i + 1;
            while (run < end && ch[run] == 32) ++run;
            if (run > i + 1) {
                std::copy(ch + run, ch + end + 1, ch + i + 1);
                end -= run - (i + 1);
            }
            ++i;
        }
    }
    if (lineStart < end) {
        l.Line(lineStart, l.font->TextWidthSpaced(ch + lineStart, end - lineStart, l.cs), words);
        l.y += l.lh + l.ls;
    }
}

}  // namespace

void Text_LayoutParagraphs(const char* text, TextLineList* list, int32_t blockWidth, int32_t blockHeight,
                           int32_t alignment, bool wrap, float cs, float ls, float ps, float* outWidth,
                           float* outHeight) {
    TextLineList_Free(list);
    Text_SplitLines(text, -1, list);  // decodes and cuts at every break
    CFontKW* font = GR_Text_SelectFont();
    // Paragraphs: runs of breaks separate them, so empty split lines vanish (except a
    // leading one); the text after the last break counts only when not empty.
    std::vector<std::pair<int32_t, int32_t>> paragraphs;
    for (size_t k = 0; k < list->lines.size(); ++k) {
        const int32_t start = list->lines[k].start;
        int32_t end = start;
        while (list->characters[static_cast<size_t>(end)] != 0) ++end;
        if (end > start || (k == 0 && start == 0 && end == 0)) paragraphs.emplace_back(start, end);
    }
    list->lines.clear();
    Layout l{
        list, font, cs, static_cast<float>(font->lineHeight), ls, ps, static_cast<float>(font->GetShift(32))};
    for (size_t p = 0; p < paragraphs.size(); ++p) {
        const size_t before = list->lines.size();
        const auto [start, end] = paragraphs[p];
        if (wrap) {
            Wrap(l, start, end, static_cast<float>(blockWidth));
        } else {
            l.Line(start, static_cast<float>(font->TextWidth(list->characters.data() + start, cs)), 0);
            l.y += l.lh + l.ls;
        }
        if (list->lines.size() > before && (wrap || p + 1 == paragraphs.size())) {
            list->lines.back().lastOfParagraph = true;
            l.y += ps;
        }
    }
    const float height = l.y - ls - ps;
    if (wrap) {
        const int32_t v = alignment >> 8;
        const float d = v == 1   ? (static_cast<float>(blockHeight) - height) * 0.5f
                        : v == 2 ? static_cast<float>(blockHeight) - height
                                 : 0.0f;
        if (d != 0.0f)
            for (TextLine& line : list->lines) line.y += d;
    }
    const int32_t h = alignment & 0xFF;
    const float reference = wrap ? static_cast<float>(blockWidth) : l.maxW;
    for (TextLine& line : list->lines) {
        if (h == 1) line.x = (reference - line.width) * 0.5f;
        if (h == 2) line.x = reference - line.width;
        if (h == 3 && !line.lastOfParagraph && line.words > 1)
            line.extraSpace = (reference - line.width) / static_cast<float>(line.words - 1);
    }
    if (outWidth != nullptr) *outWidth = l.maxW;
    if (outHeight != nullptr) *outHeight = height;
}
