// What the font table's units share among themselves.
#pragma once

#include <cstdint>
#include <memory>

#include <ft2build.h>
#include FT_FREETYPE_H

class CFontKW;

// The FreeType library (null when it could not be made).
FT_Library Font_Library();
// Appends a slot (a null font for an empty FONT entry) with its name.
void Font_AddSlot(std::unique_ptr<CFontKW> font, const char* name);
// Empties the table's slots (the default font stays).
void Font_ClearSlots();
// The file constructor's loading: finds the file (save area, bundle, system fonts) and
// builds the font from it; the font is invalid when that fails.
void Font_LoadFreeTypeFile(CFontKW& font, const char* file);
// Places a valid font in a new slot at the end named "__newfont<index>": its index, or -1
// for an invalid font (dropped).
int32_t Font_AppendNew(std::unique_ptr<CFontKW> font);
// Slots in the table, empty ones included.
int32_t Font_SlotCount();
// The font in slot index (inside the table) replaced; the slot keeps its name.
void Font_ReplaceSlot(int32_t index, std::unique_ptr<CFontKW> font);
