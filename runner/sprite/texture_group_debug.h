// The texture-group list of the debug overlay: every group but the engine's own with its
// load status, in shadowed text. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The overlay flag that shows the list.
constexpr uint32_t DEBUG_OVERLAY_TEXTURE_GROUPS = 0x80;
// The overlay's flag word as texturegroup_set_mode leaves it (0 at start).
uint32_t TextureGroups_OverlayFlags();
void TextureGroups_SetOverlayFlags(uint32_t flags);

struct TextureGroupDebugLine {
    std::string text;
    float x = 0.0f;
    float y = 0.0f;
};

// The list's texts and places for a line height and a text-width measure: the title, the
// column heads, then per listed group its name and "Fetched", "Loaded", "Loading" or
// "Unloaded" in the status column.
std::vector<TextureGroupDebugLine> TextureGroups_DebugLines(float lineHeight, int32_t (*textWidth)(const char*));
// Draws the list with the overlay's font while the overlay flag is set.
void TextureGroups_DrawDebugInfo();
