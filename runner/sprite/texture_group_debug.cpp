#include "sprite/texture_group_debug.h"

#include <algorithm>
#include <cstring>

#include "graphics/text.h"
#include "sprite/texture_group.h"
#include "sprite/texture_load_manager.h"

namespace {
uint32_t g_overlayFlags = 0;

const char* StatusText(int32_t index, const TextureGroup& group) {
    if (group.fetched) return "Fetched";
    if (TextureLoadManager::Get().FindGroupRequest(index, -1) >= 0) return group.loaded ? "Loaded" : "Loading";
    return group.loaded ? "Loaded" : "Unloaded";
}

int32_t MeasureText(const char* text) {
    return GR_Text_Width(text, -1, -1);
}
}  // namespace

uint32_t TextureGroups_OverlayFlags() {
    return g_overlayFlags;
}

void TextureGroups_SetOverlayFlags(uint32_t flags) {
    g_overlayFlags = flags;
}

std::vector<TextureGroupDebugLine> TextureGroups_DebugLines(float lineHeight, int32_t (*textWidth)(const char*)) {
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
        if (group.engine) continue;
        lines.push_back({group.name, 10.0f, y});
        lines.push_back({StatusText(i, group), status, y});
        y += lineHeight;
    }
    return lines;
}

void TextureGroups_DrawDebugInfo() {
    if ((g_overlayFlags & DEBUG_OVERLAY_TEXTURE_GROUPS) == 0) return;
    const float lineHeight = static_cast<float>(GR_Text_Height("M", -1, -1));
    constexpr uint32_t kBlack = 0x000000u, kWhite = 0xFFFFFFu;
    for (const TextureGroupDebugLine& line : TextureGroups_DebugLines(lineHeight, MeasureText)) {
        GR_Text_Draw_Colour(line.x + 1, line.y + 1, line.text.c_str(), -1, -1, kBlack, kBlack, kBlack, kBlack, 1.0f);
        GR_Text_Draw_Colour(line.x, line.y, line.text.c_str(), -1, -1, kWhite, kWhite, kWhite, kWhite, 1.0f);
    }
}
