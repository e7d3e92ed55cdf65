// The state stack and the snapshots of the whole keyed state as a ds_map: 18 render states
// and 10 sampler states of each of the 8 stages, under fixed keys.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "code/script_error.h"
#include "code/value.h"
#include "function/function_gpu_handlers.h"
#include "graphics_api/render_state.h"
#include "support/ds_common.h"
#include "support/ds_map.h"

namespace {

struct KeyedState {
    const char* key;
    int32_t state;
    bool isFloat;  // the slot holds a float's bit pattern
};

constexpr KeyedState kRenderKeys[] = {
    {"blendenable", RS_blendenable, false},
    {"ztestenable", RS_ztestenable, false},
    {"zfunc", RS_zfunc, false},
    {"zwriteenable", RS_zwriteenable, false},
    {"fogenable", RS_fogenable, false},
    {"fogcolor", RS_fogcolor, false},
    {"fogstart", RS_fogstart, true},
    {"fogend", RS_fogend, true},
    {"cullmode", RS_cullmode, false},
    {"srcblend", RS_srcblend, false},
    {"destblend", RS_destblend, false},
    {"srcblendalpha", RS_srcblendalpha, false},
    {"destblendalpha", RS_destblendalpha, false},
    {"sepalphaenable", RS_sepalphaenable, false},
    {"colorwriteenable", RS_colorwriteenable, false},
    {"alphatestenable", RS_alphatestenable, false},
    {"alphatestref", RS_alphatestref, false},
    {"alphatestfunc", RS_alphatestfunc, false},
};

// "mipmip" is the key of the lowest mip level, in both directions.
constexpr KeyedState kSamplerKeys[] = {
    {"magfilter", SS_magfilter, false}, {"minfilter", SS_minfilter, false}, {"mipfilter", SS_mipfilter, false},
    {"addressu", SS_addressu, false},   {"addressv", SS_addressv, false},   {"mipmip", SS_minmip, true},
    {"maxmip", SS_maxmip, true},        {"mipbias", SS_mipbias, true},      {"maxaniso", SS_maxaniso, false},
    {"mipenable", SS_mipenable, false},
};

double SlotValue(int32_t bits, bool isFloat) {
    return isFloat ? static_cast<double>(RenderState_BitsFloat(bits)) : static_cast<double>(static_cast<uint32_t>(bits));
}

int32_t EntryValue(const RValue* value, bool isFloat) {
    return isFloat ? RenderState_FloatBits(Arg_GetFloat(value, 0)) : Arg_GetInt32(value, 0);
}

// The stage number after a sampler key: its leading decimal digits (0 without any),
// saturating so that a long run of digits stays a stage that does not exist.
int32_t StageSuffix(const char* text) {
    int32_t stage = 0;
    for (; *text >= '0' && *text <= '9'; ++text) stage = stage > 100000 ? stage : stage * 10 + (*text - '0');
    return stage;
}

void ApplyEntry(RenderStateCache& cache, const CDS_MapEntry* entry) {
    if (Value_Kind(&entry->key) != VALUE_STRING || entry->key.str == nullptr || entry->key.str->text == nullptr)
        return;
    const char* key = entry->key.str->text;
    for (const KeyedState& k : kRenderKeys) {
        if (std::strcmp(key, k.key) != 0) continue;
        RenderStateCache::SetRenderState(cache, k.state, EntryValue(&entry->value, k.isFloat));
        return;
    }
    for (const KeyedState& k : kSamplerKeys) {
        const size_t length = std::strlen(k.key);
        if (std::strncmp(key, k.key, length) != 0) continue;
        const int32_t stage = StageSuffix(key + length);
        RenderStateCache::SetSamplerState(cache, stage, k.state, EntryValue(&entry->value, k.isFloat));
        return;
    }
}

}  // namespace

FUNCTION_HANDLER(F_GpuPushState) {
    RenderStateManager::PushState(RenderState_Manager(), RenderState_Cache());
}

FUNCTION_HANDLER(F_GpuPopState) {
    RenderStateManager::PopState(RenderState_Manager(), RenderState_Cache());
}

FUNCTION_HANDLER(F_GpuGetState) {
    DsMutexGuard hold;
    const int32_t index = CreateDsMap(0);
    CDS_Map* map = DsMap_Get(index);
    const RenderStateCache& cache = RenderState_Cache();
    for (const KeyedState& k : kRenderKeys)
        map->AddValue(k.key, SlotValue(RenderStateCache::GetRenderState(cache, k.state), k.isFloat), nullptr);
    char key[32];
    for (const KeyedState& k : kSamplerKeys) {
        for (int32_t stage = 0; stage < RS_STAGES; ++stage) {
            std::snprintf(key, sizeof key, "%s%d", k.key, stage);
            map->AddValue(key, SlotValue(RenderStateCache::GetSamplerState(cache, stage, k.state), k.isFloat),
                          nullptr);
        }
    }
    Value_SetReal(result, index);
}

// Entries are applied in the map's own order; keys that name no state are skipped.
FUNCTION_HANDLER(F_GpuSetState) {
    Value_SetReal(result, -1.0);
    if (argc != 1) {
        Runtime_ErrorText("gpu_set_state() - wrong number of arguments - should take ds_map");
        return;
    }
    DsMutexGuard hold;
    CDS_Map* map = DsMap_Get(Arg_GetInt32(args, 0));
    if (map == nullptr) {
        Runtime_ErrorText("gpu_set_state() - ds_map index is invalid");
        return;
    }
    RenderStateCache& cache = RenderState_Cache();
    map->ForEach([&](CDS_MapEntry* entry) { ApplyEntry(cache, entry); });
}
