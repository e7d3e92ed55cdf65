// Text drawing and layout: UTF-8 text split into lines (at CR, LF and their pairs, and by a
// wrap width at spaces), measured and drawn line by line with the working font, aligned
// left, centre or right and top, middle or bottom; and the paragraph layout of sequence
// text tracks (wrapping by words, justification, paragraph spacing).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

struct TextLine {
    int32_t start = 0;  // index of the line's first character in the list's characters
    float x = 0.0f, y = 0.0f;
    float extraSpace = 0.0f;  // added at every space (justified lines)
    float width = 0.0f;
    bool lastOfParagraph = false;
    int32_t words = 0;
};

struct TextLineList {
    std::vector<TextLine> lines;
    std::vector<uint32_t> characters;  // decoded, 0-terminated; lines are cut by 0s written in
    // The line's 0-terminated text.
    const uint32_t* Text(const TextLine& line) const { return characters.data() + line.start; }
};

// True for the break spaces of the wrap rule (0 and the Unicode spaces that may break).
bool Text_IsBreakSpace(uint32_t c);
// Splits text into lines; a wrap width below 0 does not wrap. A null text leaves the list
// empty.
void Text_SplitLines(const char* text, int32_t wrapWidth, TextLineList* list);
// The paragraph layout (working font selected by the caller).
void Text_LayoutParagraphs(const char* text, TextLineList* list, int32_t blockWidth, int32_t blockHeight,
                           int32_t alignment, bool wrap, float charSpacing, float lineSpacing,
                           float paragraphSpacing, float* outWidth, float* outHeight);
void TextLineList_Free(TextLineList* list);

// Alignment state: 1 and 2 are kept, anything else is 0.
void Text_SetHalign(int32_t value);
void Text_SetValign(int32_t value);
int32_t GR_Text_Get_Halign();
int32_t GR_Text_Get_Valign();

void GR_Text_Draw(float x, float y, const char* text, int32_t separation, int32_t wrapWidth);
void GR_Text_Draw_Colour(float x, float y, const char* text, int32_t separation, int32_t wrapWidth,
                         uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
void GR_Text_Draw_Transformed(float x, float y, const char* text, int32_t separation, int32_t wrapWidth,
                              float xscale, float yscale, float angle);
void GR_Text_Draw_Transformed_Colour(float x, float y, const char* text, int32_t separation,
                                     int32_t wrapWidth, float xscale, float yscale, float angle, uint32_t c1,
                                     uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
int32_t GR_Text_Width(const char* text, int32_t separation, int32_t wrapWidth);
int32_t GR_Text_Height(const char* text, int32_t separation, int32_t wrapWidth);
void GR_Text_DrawLineList(float x, float y, TextLineList* list, float charSpacing);

// Game end: current font -1, alignments 0, draw colour white and alpha 1.
void GR_ResetDrawState();
// Shutdown: the default font destroyed, then as GR_ResetDrawState.
void GR_Text_Shutdown();
