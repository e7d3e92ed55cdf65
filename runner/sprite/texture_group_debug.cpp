/*
 * Lays out and draws the debug overlay's list of texture groups. TextureGroups_DebugLines only
 * computes texts and positions from the group table and the measure passed in;
 * TextureGroups_DrawDebugInfo supplies the overlay's font and prints the result.
 */
#include "sprite/texture_group_debug.h"

#include <algorithm>
#include <cstring>

#include "debug/debug_overlay.h"
#include "function/function_debug.h"
#include "sprite/texture_group.h"
#include "sprite/texture_load_manager.h"

namespace {
// Fetched wins over an open request. The -1 matches requests of any kind, and a group that is
// already loaded stays "Loaded" while one is open.
const char* StatusText(int32_t index, const TextureGroup& group) {
    if (group.fetched) return "Fetched";
    if (TextureLoadManager::Get().FindGroupRequest(index, -1) >= 0) return group.loaded ? "Loaded" : "Loading";
    return group.loaded ? "Loaded" : "Unloaded";
}

int32_t OverlayTextWidth(const char* text) {
    return Debug_TextWidth(text, INT32_MAX);
}
}  // namespace

uint32_t TextureGroups_OverlayFlags() {
    return DebugDisplay_GetFlags();
}

void TextureGroups_SetOverlayFlags(uint32_t flags) {
    DebugDisplay_SetFlags(flags);
}

std::vector<TextureGroupDebugLine> TextureGroups_DebugLines(float lineHeight, int32_t (*textWidth)(const char*)) {
    // The name column is at least 200 wide: a widest name of 250 gives 270, which puts the status
    // column at 280.
    int32_t widest = 200;
    for (int32_t i = 0; i < TextureGroup_Count(); ++i)
        widest = std::max(widest, textWidth(TextureGroup_Get(i)->name) + 20);
    const float status = static_cast<float>(widest + 10);
    std::vector<TextureGroupDebugLine> lines = {{"Texture Group Info", 10.0f, 100.0f},
                                                {"Name:", 10.0f, 100.0f + 2 * lineHeight},
                                                {"Status:", status, 100.0f + 2 * lineHeight}};
    float y = 100.0f + 3 * lineHeight;
    for (int32_t i = 0; i < TextureGroup_Count(); ++i) {
        const TextureGroup& group = *TextureGroup_Get(i);
        // Skipped before y advances, so hidden groups leave no gap.
        if (group.engine) continue;
        lines.push_back({group.name, 10.0f, y});
        lines.push_back({StatusText(i, group), status, y});
        y += lineHeight;
    }
    return lines;
}

void TextureGroups_DrawDebugInfo() {
    if ((DebugDisplay_GetFlags() & DEBUG_OVERLAY_TEXTURE_GROUPS) == 0) return;
    constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;
    for (const TextureGroupDebugLine& line : TextureGroups_DebugLines(DebugOverlay_LineHeight(), OverlayTextWidth)) {
        // Passed as an argument to "%s", so a percent sign in a group name is printed and not
        // parsed.
        Debug_DrawTextShadowed(line.x, line.y, kBlack, kWhite, "%s", line.text.c_str());
    }
}
