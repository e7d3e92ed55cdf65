// Clip masks and clipped text: both draw through the stencil buffer. A clip mask raises the
// stencil by one where its mask draws, draws its subject only there, and lowers it again by
// drawing the mask once more. Clipped text keeps a stack of stencil entries, one per nested
// clipped text, each re-applying only the states it sets.
#include <algorithm>
#include <vector>

#include "debug/debug_overlay.h"
#include "font/font_table.h"
#include "graphics/draw_state.h"
#include "graphics/text.h"
#include "graphics_api/matrix.h"
#include "graphics_api/render_state.h"
#include "graphics_api/vertex_builder.h"
#include "graphics_api/view.h"
#include "room/layer.h"
#include "timeline/eval_node.h"
#include "timeline/parameter_track.h"
#include "timeline/sequence.h"
#include "timeline/sequence_draw.h"
#include "timeline/sequence_stack.h"
#include "timeline/sequence_track.h"

namespace {

constexpr int32_t kCmpEqual = 3, kCmpLessEqual = 4, kCmpGreater = 5;
constexpr int32_t kOpKeep = 1, kOpZero = 2, kOpReplace = 3, kOpIncrement = 4, kOpDecrement = 5;
// A state an entry leaves alone.
constexpr int32_t kUnchanged = static_cast<int32_t>(0xCAFEBABEu);

// The nine states clipped text changes, in the order entries hold them.
constexpr int32_t kStencilStates[9] = {RS_stencilref,      RS_stencilenable,    RS_stencilfunc,
                                       RS_stencilpass,     RS_colorwriteenable, RS_zwriteenable,
                                       RS_alphatestenable, RS_alphatestref,     RS_alphatestfunc};
enum StencilSlot {
    kRef,
    kEnable,
    kFunc,
    kPass,
    kColourWrite,
    kDepthWrite,
    kAlphaTest,
    kAlphaRef,
    kAlphaFunc
};

struct StencilEntry {
    int32_t value[9];
    StencilEntry() { std::fill(value, value + 9, kUnchanged); }
};

int32_t g_clipLevel = 0;
std::vector<StencilEntry> g_textClips;
StencilEntry g_savedBeforeText;

void Set(int32_t state, int32_t value) {
    RenderStateCache::SetRenderState(RenderState_Cache(), state, value);
}
int32_t Get(int32_t state) {
    return RenderStateCache::GetRenderState(RenderState_Cache(), state);
}

void StencilState_Restore(const StencilEntry& entry) {
    for (int32_t i = 0; i < 9; ++i)
        if (entry.value[i] != kUnchanged) Set(kStencilStates[i], entry.value[i]);
}

// The children of a clip-mask track of a kind, with their nodes (found in step with the
// node list as the evaluation made it).
struct ChildNode {
    CSequenceBaseTrack* track = nullptr;
    TrackEvalNode* node = nullptr;
};
ChildNode FindChild(CSequenceBaseTrack* parent, TrackEvalNode* nodes, int32_t type) {
    TrackEvalNode* node = nodes;
    for (CSequenceBaseTrack* t = parent->lastChild; t != nullptr; t = t->prev) {
        if (Track_IsParameter(t) || !t->IsEnabled()) continue;
        if (node == nullptr || node->track != t) return {};
        if (t->type == type) return {t, node};
        node = node->next;
    }
    return {};
}

// The child's own sub-tracks under its transform.
void DrawChild(const SequenceDrawContext& ctx, const SequenceDrawPosition& at, const ChildNode& child) {
    if (child.track == nullptr || !child.track->IsVisible()) return;
    SequenceStackScope path(child.track);
    float saved[16], world[16];
    GR_D3D_GetMatrix(MATRIX_WORLD, saved);
    Matrix_Multiply(world, child.node->matrix, saved);
    GR_D3D_SetMatrix(MATRIX_WORLD, world);
    SequenceDrawPosition inner = at;
    inner.nodes = child.node->activeTracks;
    SequenceTrackList_Draw(ctx, inner, child.track->lastChild);
    GR_D3D_SetMatrix(MATRIX_WORLD, saved);
}

// The mask pass: only the stencil changes, where the mask's pixels have alpha above 0.
void MaskPass(int32_t level, int32_t passOp) {
    Set(RS_alphatestenable, 1);
    Set(RS_alphatestref, 0);
    Set(RS_alphatestfunc, kCmpGreater);
    Set(RS_stencilenable, 1);
    Set(RS_stencilfunc, kCmpEqual);
    Set(RS_colorwriteenable, 0);
    Set(RS_zwriteenable, 0);
    Set(RS_stencilref, level);
    Set(RS_stencilpass, passOp);
}

// A rectangle of the text frame into the stencil (colour writes are off meanwhile).
void FrameRect(float x, float y, float w, float h) {
    auto* v = static_cast<VertexColoured*>(
        VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_LIST, VERTEX_TEXTURE_NONE, VERTEX_FORMAT_COLOURED, 6));
    if (v == nullptr) return;
    const float z = Draw_State().depth;
    const uint32_t c = 0xFFFFFFFFu;
    v[0] = {x, y, z, c};
    v[1] = {x + w, y, z, c};
    v[2] = {x, y + h, z, c};
    v[3] = {x + w, y, z, c};
    v[4] = {x + w, y + h, z, c};
    v[5] = {x, y + h, z, c};
}

void DrawClipped(float x, float y, float w, float h, TextLineList* lines, float charSpacing) {
    if (g_textClips.empty()) {
        for (int32_t i = 0; i < 9; ++i) g_savedBeforeText.value[i] = Get(kStencilStates[i]);
        Set(RS_stencilenable, 1);
    }
    const StencilEntry& saved = g_savedBeforeText;
    StencilEntry entry;
    entry.value[kRef] = static_cast<int32_t>(g_textClips.size()) + 1;
    entry.value[kFunc] = kCmpGreater;
    entry.value[kPass] = kOpReplace;
    entry.value[kColourWrite] = 0;
    entry.value[kDepthWrite] = 0;
    if (saved.value[kAlphaTest] == 0) {
        entry.value[kAlphaTest] = 1;
        entry.value[kAlphaRef] = 0;
        entry.value[kAlphaFunc] = kCmpGreater;
    }
    g_textClips.push_back(entry);
    const bool nested = g_textClips.size() > 1;
    StencilState_Restore(entry);
    FrameRect(x, y, w, h);
    Set(RS_stencilpass, kOpIncrement);
    Set(RS_stencilfunc, nested ? kCmpEqual : kCmpLessEqual);
    Set(RS_colorwriteenable, nested ? 0 : saved.value[kColourWrite]);
    Set(RS_zwriteenable, nested ? 0 : saved.value[kDepthWrite]);
    Set(RS_alphatestenable, saved.value[kAlphaTest]);
    Set(RS_alphatestref, saved.value[kAlphaRef]);
    Set(RS_alphatestfunc, saved.value[kAlphaFunc]);
    GR_Text_DrawLineList(x, y, lines, charSpacing);
    Set(RS_stencilpass, kOpZero);
    Set(RS_stencilfunc, kCmpEqual);
    Set(RS_colorwriteenable, 0);
    Set(RS_zwriteenable, 0);
    FrameRect(x, y, w, h);
    const StencilEntry popped = g_textClips.back();
    g_textClips.pop_back();
    StencilState_Restore(popped);
    if (g_textClips.empty()) StencilState_Restore(g_savedBeforeText);
}

}  // namespace

int32_t SequenceDraw_ClipMaskLevel() {
    return g_clipLevel;
}

int32_t SequenceDraw_TextClipDepth() {
    return static_cast<int32_t>(g_textClips.size());
}

void SequenceTrack_DrawClipMask(const SequenceDrawContext& ctx, const SequenceDrawPosition& at,
                                CSequenceBaseTrack* track, TrackEvalNode* node) {
    const ChildNode mask = FindChild(track, node->activeTracks, TRACK_CLIP_MASK_MASK);
    const ChildNode subject = FindChild(track, node->activeTracks, TRACK_CLIP_MASK_SUBJECT);
    const int32_t level = g_clipLevel;
    RenderStateManager& manager = RenderState_Manager();
    RenderStateCache& cache = RenderState_Cache();
    // The outermost mask keeps the whole GPU state; a mask inside another's subject keeps
    // the states that subject is drawn with, so its own subject draws with them and the
    // outer subject's later tracks still show after it.
    int32_t outer[9];
    if (level == 0) {
        RenderStateManager::PushState(manager, cache);
    } else {
        for (int32_t i = 0; i < 9; ++i) outer[i] = Get(kStencilStates[i]);
    }
    MaskPass(level, kOpIncrement);
    g_clipLevel = level + 1;
    DrawChild(ctx, at, mask);
    g_clipLevel = level;
    for (int32_t state :
         {RS_colorwriteenable, RS_zwriteenable, RS_alphatestenable, RS_alphatestref, RS_alphatestfunc}) {
        if (level == 0) {
            Set(state, RenderStateManager::PeekPrevState(manager, state));
            continue;
        }
        for (int32_t i = 0; i < 9; ++i)
            if (kStencilStates[i] == state) Set(state, outer[i]);
    }
    Set(RS_stencilref, level + 1);
    Set(RS_stencilpass, kOpKeep);
    g_clipLevel = level + 1;
    DrawChild(ctx, at, subject);
    // The mask again, taking the stencil back to where it was.
    MaskPass(level + 1, kOpDecrement);
    DrawChild(ctx, at, mask);
    g_clipLevel = level;
    if (level == 0) {
        RenderStateManager::PopState(manager, cache);
    } else {
        for (int32_t i = 0; i < 9; ++i) Set(kStencilStates[i], outer[i]);
    }
}

void SequenceTrack_DrawText(const SequenceDrawContext& ctx, const SequenceDrawPosition& at,
                            CSequenceBaseTrack* track, TrackEvalNode* node) {
    auto* store = SequenceDraw_TypedStore<CTextTrackKey>(track);
    const int32_t k = SequenceDraw_KeyAt(track, at.head, at.sequence->length, nullptr);
    if (store == nullptr || k < 0) return;
    const CTextTrackKey* key = store->TypedKey(k)->channels.First();
    if (key == nullptr || !key->text.has_value()) return;
    if (key->fontIndex != -1 && Font_ByIndex(key->fontIndex) == nullptr) return;
    const int32_t savedFont = Font_GetCurrent();
    const uint32_t savedColour = GR_Draw_Get_Colour();
    const float savedAlpha = GR_Draw_Get_Alpha();
    Font_SetCurrent(key->fontIndex);
    GR_Draw_Set_Colour(SequenceDraw_Colour(ctx.element->blend, node));
    GR_Draw_Set_Alpha(SequenceDraw_Alpha(ctx.element->alpha, node));
    const uint32_t flags = node->paramFlags;
    const bool framed = (flags & ParamBit(PARAM_FRAME_SIZE)) != 0;
    const float w = framed ? node->frameSizeX : -1.0f, h = framed ? node->frameSizeY : -1.0f;
    const auto spacing = [&](int32_t kind, float value) {
        return (flags & ParamBit(kind)) != 0 ? value : 0.0f;
    };
    const float cs = spacing(PARAM_CHARACTER_SPACING, node->characterSpacing);
    const float ls = spacing(PARAM_LINE_SPACING, node->lineSpacing);
    const float ps = spacing(PARAM_PARAGRAPH_SPACING, node->paragraphSpacing);
    const float x = ctx.layer != nullptr ? ctx.layer->x : 0.0f,
                y = ctx.layer != nullptr ? ctx.layer->y : 0.0f;
    {
        DebugTimingScope timing(0xFFFF00u, "Text");
        TextLineList lines;
        float textW = 0.0f, textH = 0.0f;
        Text_LayoutParagraphs(key->text->c_str(), &lines, static_cast<int32_t>(w), static_cast<int32_t>(h),
                              key->alignment, key->wrap, cs, ls, ps, &textW, &textH);
        // Without a frame there is nothing to clip to.
        if (framed && key->wrap && (textW > w + 2.0f || textH > h + 2.0f))
            DrawClipped(x, y, w, h, &lines, cs);
        else
            GR_Text_DrawLineList(x, y, &lines, cs);
        TextLineList_Free(&lines);
    }
    Font_SetCurrent(savedFont);
    GR_Draw_Set_Colour(savedColour);
    GR_Draw_Set_Alpha(savedAlpha);
}
