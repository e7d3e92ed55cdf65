/*
 * Keeps two copies of the device's render and sampler states, the current values callers have set
 * and the committed ones last sent, with a dirty bit for each state. Setters change only the
 * cache; ApplyDirty sends the dirty entries to the device and brings the committed copy level. The
 * state manager saves and restores the current values as a stack, and the small GR functions at
 * the end translate simple requests into states of the one shared cache.
 */
#include "graphics_api/render_state.h"

#include <cstring>

#include "buffer/buffer.h"
#include "code/console.h"
#include "graphics_api/state_manager.h"

namespace {

// Indexed by state number, so the order matters. Float states are stored as their bit patterns.
constexpr int32_t kRenderDefaults[RS_COUNT] = {
    0,          0, 3, 2, 1, 0,  5, 6, 0, 4,                         // 0..9 (state 0 is never reset)
    0,          5, 1, 0, 0, 0,  1, 0,                               // 10..17 (17 fogstart 0.0)
    0x3F800000,                                                     // 18 fogend 1.0
    0,          0, 0, 0, 3, 15, 0, 1, 1, 1, 8, 0, -1, -1, 0, 5, 6,  // 19..35
};

// One stage's worth of values; Reset repeats it for each stage.
constexpr int32_t kSamplerDefaults[RS_SAMPLER_STATES] = {
    1, 1, 1, 1, 1, 0, 0x41800000 /* 16.0 */, 0, 16, 2,
};

// Sampler bits span two 64-bit words: index 70 is bit 6 of word 1.
void SetSamplerBit(RenderStateCache& c, int32_t index, bool dirty) {
    const uint64_t bit = uint64_t{1} << (index & 63);
    uint64_t& word = c.samplerDirty[index >> 6];
    word = dirty ? (word | bit) : (word & ~bit);
}

}  // namespace

// States are held as integers, so floats travel as raw bits: 1.0 becomes 0x3F800000. memcpy does
// this without breaking the aliasing rules.
int32_t RenderState_FloatBits(float value) {
    int32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float RenderState_BitsFloat(int32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void RenderStateCache::SetSamplerState(RenderStateCache& c, int32_t stage, int32_t state, int32_t value) {
    if (stage < 0 || stage >= RS_STAGES || state < 0 || state >= RS_SAMPLER_STATES) return;
    const int32_t index = stage * RS_SAMPLER_STATES + state;
    if (c.currentSampler[index] == value) return;
    // The bit compares with what the device was last sent, not with the previous current value.
    // With 1 committed, setting 0 marks the state dirty and setting 1 again clears it, so no
    // device call is made.
    SetSamplerBit(c, index, value != c.committedSampler[index]);
    c.currentSampler[index] = value;
    RenderStateCache::Summarise(c);
}

// An index out of range reads as 0, which a caller can't tell from a stored 0.
int32_t RenderStateCache::GetRenderState(const RenderStateCache& c, int32_t index) {
    return index >= 0 && index < RS_COUNT ? c.currentRender[index] : 0;
}

int32_t RenderStateCache::GetSamplerState(const RenderStateCache& c, int32_t stage, int32_t state) {
    if (stage < 0 || stage >= RS_STAGES || state < 0 || state >= RS_SAMPLER_STATES) return 0;
    return c.currentSampler[stage * RS_SAMPLER_STATES + state];
}

// Lags behind GetSamplerState between a change and the next ApplyDirty.
int32_t RenderStateCache::GetCommittedSamplerState(const RenderStateCache& c, int32_t stage, int32_t state) {
    if (stage < 0 || stage >= RS_STAGES || state < 0 || state >= RS_SAMPLER_STATES) return 0;
    return c.committedSampler[stage * RS_SAMPLER_STATES + state];
}

void RenderStateCache::ApplyDirty(RenderStateCache& c) {
    // Every batch flush lands here, and most change no state: skip the walk over the bits.
    if (c.renderDirty == 0 && c.samplerDirty[0] == 0 && c.samplerDirty[1] == 0) {
        c.summary = 0;
        return;
    }
    for (int32_t i = 0; i < RS_COUNT; ++i) {
        if ((c.renderDirty >> i) & 1) {
            GR_D3D_ApplyRenderState(i, c.currentRender[i]);
            c.committedRender[i] = c.currentRender[i];
        }
    }
    for (int32_t i = 0; i < RS_SAMPLER_COUNT; ++i) {
        if ((c.samplerDirty[i >> 6] >> (i & 63)) & 1) {
            // Division and remainder undo the stage * RS_SAMPLER_STATES + state numbering.
            GR_D3D_ApplySamplerState(i / RS_SAMPLER_STATES, i % RS_SAMPLER_STATES, c.currentSampler[i]);
            c.committedSampler[i] = c.currentSampler[i];
        }
    }
    c.renderDirty = 0;
    c.samplerDirty[0] = c.samplerDirty[1] = 0;
    c.summary = 0;
}

// Sends every current value, changed or not, by marking all states dirty first. The masks set only
// bits that stand for a state.
void RenderStateCache::Commit(RenderStateCache& c) {
    c.renderDirty = (uint64_t{1} << RS_COUNT) - 1;
    c.samplerDirty[0] = ~uint64_t{0};
    c.samplerDirty[1] = (uint64_t{1} << (RS_SAMPLER_COUNT - 64)) - 1;
    ApplyDirty(c);
}

// Makes no device call. Both copies get the defaults, yet everything is marked dirty, so the next
// ApplyDirty sends the lot. State 0 has no default and takes its committed value back.
void RenderStateCache::Reset(RenderStateCache& c) {
    for (int32_t i = 1; i < RS_COUNT; ++i) c.committedRender[i] = c.currentRender[i] = kRenderDefaults[i];
    c.currentRender[0] = c.committedRender[0];
    for (int32_t i = 0; i < RS_SAMPLER_COUNT; ++i) {
        c.committedSampler[i] = c.currentSampler[i] = kSamplerDefaults[i % RS_SAMPLER_STATES];
    }
    // The surplus high bits do no harm: ApplyDirty stops at the last state and then clears the
    // words.
    c.renderDirty = ~uint64_t{0};
    c.samplerDirty[0] = c.samplerDirty[1] = ~uint64_t{0};
    RenderStateCache::Summarise(c);
}

void RenderStateCache::WriteToBuffer(const RenderStateCache& c, IBuffer* buffer) {
    if (buffer == nullptr) return;
    // Starts at state 1, leaving out state 0, and writes the current values as raw bytes, four to
    // a state. Sampler states are not written.
    buffer->WriteRaw(BUFFER_U8, &c.currentRender[1], (RS_COUNT - 1) * 4);
}

// Built and reset on the first call, so no caller sees it without its defaults.
RenderStateCache& RenderState_Cache() {
    static RenderStateCache cache = [] {
        RenderStateCache c;
        RenderStateCache::Reset(c);
        return c;
    }();
    return cache;
}

// Saves current values, including those not yet sent to the device; the cache itself is unchanged.
void RenderStateManager::PushState(RenderStateManager& m, RenderStateCache& c) {
    // count never exceeds 31, so the entry written is at most the 32nd.
    Entry& e = m.stack[m.count];
    std::memcpy(e.render, c.currentRender, sizeof e.render);
    std::memcpy(e.sampler, c.currentSampler, sizeof e.sampler);
    if (m.count > kEntries - 2) {
        DebugConsole_Printf("GPU state stack has run out of space\n");
        return;
    }
    ++m.count;
}

void RenderStateManager::PopState(RenderStateManager& m, RenderStateCache& c) {
    if (m.count < 1) {
        DebugConsole_Printf("Attempting to drop below bottom of GPU state stack\n");
        m.count = 0;
    } else {
        --m.count;
    }
    const Entry& e = m.stack[m.count];
    // Restores through the setters instead of copying the arrays, so that dirty bits follow the
    // sampler changes and the device is updated by a later ApplyDirty.
    for (int32_t i = 0; i < RS_COUNT; ++i) RenderStateCache::SetRenderState(c, i, e.render[i]);
    for (int32_t i = 0; i < RS_SAMPLER_COUNT; ++i) {
        RenderStateCache::SetSamplerState(c, i / RS_SAMPLER_STATES, i % RS_SAMPLER_STATES, e.sampler[i]);
    }
}

// Reads the value saved by the latest push without popping it.
int32_t RenderStateManager::PeekPrevState(const RenderStateManager& m, int32_t index) {
    if (m.count < 1) {
        DebugConsole_Printf(
            "RenderStateManager::PeekPrevState() - state stack is empty so nothing to read\n");
        return 0;
    }
    return index >= 0 && index < RS_COUNT ? m.stack[m.count - 1].render[index] : 0;
}

RenderStateManager& RenderState_Manager() {
    static RenderStateManager manager;
    return manager;
}

// Colour and alpha get the same pair of factors. Modes 1 and 2 change only the destination, mode 3
// changes both, and any other value keeps 5 and 6.
void GR_D3D_SetBlendMode(int32_t mode) {
    int32_t src = 5, dest = 6;
    if (mode == 1) dest = 2;
    if (mode == 2) dest = 4;
    if (mode == 3) src = 1, dest = 4;
    RenderStateCache& c = RenderState_Cache();
    RenderStateCache::SetRenderState(c, RS_srcblend, src);
    RenderStateCache::SetRenderState(c, RS_destblend, dest);
    RenderStateCache::SetRenderState(c, RS_srcblendalpha, src);
    RenderStateCache::SetRenderState(c, RS_destblendalpha, dest);
}

void GR_D3D_SetLighting(int32_t on) {
    // Only the low byte counts, so 256 turns lighting off.
    RenderStateCache::SetRenderState(RenderState_Cache(), RS_lightingenable, on & 0xFF);
}

void GR_Set_Texture_Interpolation(bool on) {
    for (int32_t stage = 0; stage < RS_STAGES; ++stage) {
        RenderStateCache::SetSamplerState(RenderState_Cache(), stage, SS_magfilter, on ? 1 : 0);
        RenderStateCache::SetSamplerState(RenderState_Cache(), stage, SS_minfilter, on ? 1 : 0);
    }
}

// Stage 0 answers for all, since the setter gives every stage the same filters; a stage set on its
// own elsewhere goes unnoticed.
bool GR_Get_Texture_Interpolation() {
    return RenderStateCache::GetSamplerState(RenderState_Cache(), 0, SS_magfilter) == 1;
}
