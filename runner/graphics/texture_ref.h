// Texture arguments of built-ins: scripts hand either a texture id (an index of the texture
// table) or a reference to a texture-page entry (a pointer value that a query built-in gave
// them). Every built-in that takes one resolves it here, with one rule, so that a number a
// script made up is refused instead of being followed as an address.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "sprite/texture_table.h"

struct RValue;

enum class TextureRefKind {
    None,       // -1: no texture
    Texture,    // a texture id whose slot is in use
    PageEntry,  // the address of a live page entry
    Invalid,    // anything else
};

struct TextureRef {
    TextureRefKind kind = TextureRefKind::Invalid;
    int32_t texture = -1;       // the id, or the entry's page texture
    TexturePageEntry entry{};   // a copy of the entry (PageEntry only)
};

// The rule: -1 is no texture; a value inside the texture table is a texture id when its
// slot is in use; a larger value is a page-entry reference only when it is the address of
// a page entry of the loaded data file, a frame of a live sprite or a live font's page;
// everything else is invalid.
TextureRef TextureRef_Resolve(int64_t value);
// The pointer value scripts get for a page entry (its address).
int64_t TextureRef_FromEntry(const void* entry);
// result becomes a pointer value holding value (a texture id or an entry's address).
void TextureRef_SetResult(RValue* result, int64_t value);

// The eight-value rectangle of a page entry on its texture: u0, v0, u1, v1 (single
// precision), the crop offsets, and the source-to-frame size ratios; [0, 0, 1, 1, 0, 0, 1, 1]
// when the texture is missing.
void TextureRef_EntryUVs(const TexturePageEntry& entry, double* out8);
