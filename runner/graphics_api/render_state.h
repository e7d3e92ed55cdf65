// The render-state block of the renderer: 36 render states and 10 sampler states for each
// of 8 texture stages, in the fixed-function numbering the drawing code and the gpu
// built-ins use. Writes only mark states dirty; the vertex batch flushes when anything is
// dirty and then hands the dirty states to the device layer (state_manager.h). The
// RenderStateManager keeps a stack of saved states for gpu_push_state / gpu_pop_state.
//
// Main thread only; one instance of each for the process.
#pragma once

#include <cstdint>

class IBuffer;

constexpr int32_t RS_COUNT = 36;
constexpr int32_t RS_STAGES = 8;
constexpr int32_t RS_SAMPLER_STATES = 10;
constexpr int32_t RS_SAMPLER_COUNT = RS_STAGES * RS_SAMPLER_STATES;

// Render state numbers.
enum RenderStateId : int32_t {
    RS_ztestenable = 1,
    RS_fillmode = 2,
    RS_zwriteenable = 4,
    RS_alphatestenable = 5,
    RS_srcblend = 6,
    RS_destblend = 7,
    RS_cullmode = 8,
    RS_zfunc = 9,
    RS_alphatestref = 10,
    RS_alphatestfunc = 11,
    RS_blendenable = 12,
    RS_fogenable = 13,
    RS_fogcolor = 15,
    RS_fogstart = 17,
    RS_fogend = 18,
    RS_lightingenable = 21,
    RS_colorwriteenable = 24,
    RS_stencilenable = 25,
    RS_stencilfail = 26,
    RS_stencilzfail = 27,
    RS_stencilpass = 28,
    RS_stencilfunc = 29,
    RS_stencilref = 30,
    RS_stencilreadmask = 31,
    RS_stencilwritemask = 32,
    RS_sepalphaenable = 33,
    RS_srcblendalpha = 34,
    RS_destblendalpha = 35,
};

// Sampler state numbers within a stage.
enum SamplerStateId : int32_t {
    SS_magfilter = 0,
    SS_minfilter = 1,
    SS_addressu = 2,
    SS_addressv = 3,
    SS_mipfilter = 4,
    SS_minmip = 5,
    SS_maxmip = 6,
    SS_mipbias = 7,
    SS_maxaniso = 8,
    SS_mipenable = 9,
};

struct RenderStateCache {
    uint64_t renderDirty = 0;
    uint64_t samplerDirty[2] = {0, 0};  // bit stage x 10 + state of an 80-bit mask
    int32_t committedRender[RS_COUNT] = {};
    int32_t committedSampler[RS_SAMPLER_COUNT] = {};
    int32_t currentRender[RS_COUNT] = {};
    int32_t currentSampler[RS_SAMPLER_COUNT] = {};
    uint64_t summary = 0;  // non-zero makes the next VertexBuilder_Alloc flush

    // Sets render state index (0..35) to value, keeping the dirty bit equal to current !=
    // committed. Inline: effects that switch the blend mode around every sprite set five
    // states a switch, thousands of times a frame.
    static void SetRenderState(RenderStateCache& c, int32_t index, int32_t value) {
        if (index < 0 || index >= RS_COUNT) return;
        if (StoreRenderState(c, index, value)) Summarise(c);
    }
    // The five blend states (source and destination factors, their alpha pair, the
    // separate-alpha switch) as five SetRenderState calls set them, summarised once.
    static void SetBlendStates(RenderStateCache& c, int32_t src, int32_t dest, int32_t srcAlpha, int32_t destAlpha,
                               int32_t separateAlpha) {
        bool changed = StoreRenderState(c, RS_srcblend, src);
        changed |= StoreRenderState(c, RS_destblend, dest);
        changed |= StoreRenderState(c, RS_srcblendalpha, srcAlpha);
        changed |= StoreRenderState(c, RS_destblendalpha, destAlpha);
        changed |= StoreRenderState(c, RS_sepalphaenable, separateAlpha);
        if (changed) Summarise(c);
    }
    // current[index] := value (index in range) with its dirty bit, not summarised; whether
    // it changed.
    static bool StoreRenderState(RenderStateCache& c, int32_t index, int32_t value) {
        if (c.currentRender[index] == value) return false;
        const uint64_t bit = uint64_t{1} << index;
        c.renderDirty = value != c.committedRender[index] ? (c.renderDirty | bit) : (c.renderDirty & ~bit);
        c.currentRender[index] = value;
        return true;
    }
    // summary := whether anything is dirty.
    static void Summarise(RenderStateCache& c) {
        c.summary = c.renderDirty | ((c.samplerDirty[0] | c.samplerDirty[1]) != 0 ? 1u : 0u);
    }
    // The same for a sampler state; a stage above 7 or state above 9 is ignored.
    static void SetSamplerState(RenderStateCache& c, int32_t stage, int32_t state, int32_t value);
    // Current values (0 out of range).
    static int32_t GetRenderState(const RenderStateCache& c, int32_t index);
    static int32_t GetSamplerState(const RenderStateCache& c, int32_t stage, int32_t state);
    static int32_t GetCommittedSamplerState(const RenderStateCache& c, int32_t stage, int32_t state);
    // Sends the dirty states to the device layer, lowest index first, and commits them.
    static void ApplyDirty(RenderStateCache& c);
    // Marks everything dirty and sends it all.
    static void Commit(RenderStateCache& c);
    // The defaults into current and committed values (render state 0 keeps its value), all
    // dirty.
    static void Reset(RenderStateCache& c);
    // The current render states 1..35, 4 bytes each, into buffer.
    static void WriteToBuffer(const RenderStateCache& c, IBuffer* buffer);
};

// The process's cache.
RenderStateCache& RenderState_Cache();

// The stack of saved states: 32 entries, at most 31 saved.
struct RenderStateManager {
    struct Entry {
        int32_t render[RS_COUNT];
        int32_t sampler[RS_SAMPLER_COUNT];
    };
    static constexpr int32_t kEntries = 32;
    Entry stack[kEntries] = {};
    int32_t count = 0;

    // Saves the current states; the 32nd push reports "GPU state stack has run out of
    // space\n" and saves nothing new.
    static void PushState(RenderStateManager& m, RenderStateCache& c);
    // Restores the last saved states (the bottom entry again, with a message, when empty).
    static void PopState(RenderStateManager& m, RenderStateCache& c);
    // Render state index of the most recently pushed entry (0 with a message when empty).
    static int32_t PeekPrevState(const RenderStateManager& m, int32_t index);
};

// The process's state stack.
RenderStateManager& RenderState_Manager();

// Blend modes: 0 normal, 1 additive, 2 maximum, 3 subtractive.
void GR_D3D_SetBlendMode(int32_t mode);
// lightingenable from the low byte of on.
void GR_D3D_SetLighting(int32_t on);
// magfilter and minfilter of all stages.
void GR_Set_Texture_Interpolation(bool on);
bool GR_Get_Texture_Interpolation();
// Float states travel as their bit patterns.
int32_t RenderState_FloatBits(float value);
float RenderState_BitsFloat(int32_t bits);
