/*
 * Connects the particle and effect script names to the particle engine. Particle_RegisterFunctions
 * adds one table of rows, and each row's handler converts the script arguments and forwards them
 * to a particle, emitter, type or effect function, which does the real work. Handlers with several
 * arguments read them from the last to the first into locals before the call. Ids are passed on
 * unchecked here, except that layers and system assets are looked up before a system is created or
 * moved.
 */
#include "function/function_particle.h"

#include "code/argument_check.h"
#include "code/value.h"
#include "function/function_registry.h"
#include "particle/particle_chunk.h"
#include "particle/particle_draw.h"
#include "particle/particle_effects.h"
#include "particle/particle_layer.h"
#include "particle/particle_system.h"
#include "particle/particle_types.h"
#include "particle/particle_update.h"
#include "room/layer.h"

namespace {

// Handler signature shorthands.
#define PARTICLE_HANDLER(name)                                                                          \
    void name([[maybe_unused]] RValue* result, QBObjectBase*, QBObjectBase*, [[maybe_unused]] int argc, \
              [[maybe_unused]] RValue* args)

// These three short readers keep the handlers compact; the index counts from 0, so the type or
// system id is usually I(args, 0).
int32_t I(RValue* args, int i) {
    return Arg_GetInt32(args, i);
}
float F(RValue* args, int i) {
    return Arg_GetFloat(args, i);
}
bool B(RValue* args, int i) {
    return Arg_GetBool(args, i);
}

// Integer ids, counts and the -1 answers all go out as reals; a 32-bit integer fits a double
// exactly.
void SetNumber(RValue* result, double v) {
    Value_SetReal(result, v);
}

// ---- Types ------------------------------------------------------------------------------------

PARTICLE_HANDLER(F_TypeCreate) {
    // The returned id is what scripts pass as argument 0 to the other type functions.
    SetNumber(result, ParticleType_Create());
}
PARTICLE_HANDLER(F_TypeDestroy) {
    ParticleType_Destroy(I(args, 0));
}
PARTICLE_HANDLER(F_TypeExists) {
    SetNumber(result, ParticleType_Exists(I(args, 0)) ? 1 : 0);
}
PARTICLE_HANDLER(F_TypeClear) {
    ParticleType_Clear(I(args, 0));
}
PARTICLE_HANDLER(F_TypeShape) {
    // Reading the shape in its own statement fixes the order. C++ leaves the order in which call
    // arguments are evaluated open, so two conversions inside one call could run either way round.
    const int32_t shape = I(args, 1);
    ParticleType_SetShape(I(args, 0), shape);
}
PARTICLE_HANDLER(F_TypeSprite) {
    // Declarators in one declaration are evaluated from left to right, so this line reads
    // arguments 4, 3 and 2 in that order. The call then puts them back in the script's order.
    const bool random = B(args, 4), stretch = B(args, 3), animate = B(args, 2);
    const int32_t sprite = I(args, 1);
    ParticleType_SetSprite(I(args, 0), sprite, animate, stretch, random);
}

// The four-number setters: type, min, max, incr, wiggle.
template <void (*Set)(int32_t, float, float, float, float)>
PARTICLE_HANDLER(F_TypeRange) {
    // Size, speed and direction share this body; the setter is a template parameter, so each
    // instantiation is a plain handler with its own address for the table.
    const float wiggle = F(args, 4), incr = F(args, 3), max = F(args, 2), min = F(args, 1);
    Set(I(args, 0), min, max, incr, wiggle);
}

// Scale takes only x and y, with no increment or wiggle, so it cannot use the shared range
// handler.
PARTICLE_HANDLER(F_TypeScale) {
    const float y = F(args, 2), x = F(args, 1);
    ParticleType_SetScale(I(args, 0), x, y);
}
PARTICLE_HANDLER(F_TypeLife) {
    // Lifetimes are read as integers, unlike the float ranges above.
    const int32_t max = I(args, 2), min = I(args, 1);
    ParticleType_SetLife(I(args, 0), min, max);
}
PARTICLE_HANDLER(F_TypeStep) {
    // The script gives the number before the type, and the setter takes them in that same order;
    // both are integers, so swapping them would still compile.
    const int32_t type = I(args, 2), number = I(args, 1);
    ParticleType_SetStep(I(args, 0), number, type);
}
PARTICLE_HANDLER(F_TypeDeath) {
    const int32_t type = I(args, 2), number = I(args, 1);
    ParticleType_SetDeath(I(args, 0), number, type);
}
PARTICLE_HANDLER(F_TypeOrientation) {
    // The sixth argument, a boolean, is why orientation has its own handler beside F_TypeRange.
    const bool relative = B(args, 5);
    const float wiggle = F(args, 4), incr = F(args, 3), max = F(args, 2), min = F(args, 1);
    ParticleType_SetOrientation(I(args, 0), min, max, incr, wiggle, relative);
}
PARTICLE_HANDLER(F_TypeGravity) {
    const float direction = F(args, 2), amount = F(args, 1);
    ParticleType_SetGravity(I(args, 0), amount, direction);
}
PARTICLE_HANDLER(F_TypeColour1) {
    const int32_t c = I(args, 1);
    // The second parameter selects the colour mode: 0, 1 and 2 go with one, two and three colours,
    // 3 and 4 with the rgb and hsv ranges, and 5 with the mix. Colour slots a mode does not supply
    // are passed as 0.
    ParticleType_SetColours(I(args, 0), 0, c, 0, 0);
}
PARTICLE_HANDLER(F_TypeColour2) {
    const int32_t c2 = I(args, 2), c1 = I(args, 1);
    ParticleType_SetColours(I(args, 0), 1, c1, c2, 0);
}
PARTICLE_HANDLER(F_TypeColour3) {
    const int32_t c3 = I(args, 3), c2 = I(args, 2), c1 = I(args, 1);
    ParticleType_SetColours(I(args, 0), 2, c1, c2, c3);
}
PARTICLE_HANDLER(F_TypeColourMix) {
    const int32_t c2 = I(args, 2), c1 = I(args, 1);
    // Takes the same two colours as F_TypeColour2, so the mode, 5 instead of 1, is the only thing
    // that tells them apart.
    ParticleType_SetColours(I(args, 0), 5, c1, c2, 0);
}
template <int32_t Mode>
PARTICLE_HANDLER(F_TypeColourRanges) {
    int32_t bounds[6];
    // The offset of 1 skips the type id: bounds[5] comes from argument 6 and bounds[0] from
    // argument 1. Together with the id that makes the 7 arguments in the table rows.
    for (int i = 5; i >= 0; --i) bounds[i] = I(args, i + 1);
    ParticleType_SetColourRanges(I(args, 0), Mode, bounds);
}
PARTICLE_HANDLER(F_TypeAlpha1) {
    const float a = F(args, 1);
    // The setter takes three alphas, so a constant alpha is the same value three times.
    ParticleType_SetAlphas(I(args, 0), a, a, a);
}
PARTICLE_HANDLER(F_TypeAlpha2) {
    const float a2 = F(args, 2), a1 = F(args, 1);
    // The middle value is the average, which makes the three points lie on a straight line: 1 and
    // 0 become 1, 0.5, 0.
    ParticleType_SetAlphas(I(args, 0), a1, (a1 + a2) * 0.5f, a2);
}
PARTICLE_HANDLER(F_TypeAlpha3) {
    const float a3 = F(args, 3), a2 = F(args, 2), a1 = F(args, 1);
    ParticleType_SetAlphas(I(args, 0), a1, a2, a3);
}
PARTICLE_HANDLER(F_TypeBlend) {
    const bool additive = B(args, 1);
    ParticleType_SetBlend(I(args, 0), additive);
}

// ---- Systems ----------------------------------------------------------------------------------

// A layer argument: a name (without case) or an id, in the room the layer built-ins act on;
// -1 when it names no layer there.
int32_t LayerArgument(RValue* args, int i) {
    // The room is fetched anew on each call, so a layer name or id is resolved against the room
    // that is the target at that moment.
    CRoom* room = Particle_TargetRoom();
    // The kind of the value decides the lookup: a string is taken as a name, and anything else is
    // converted to an integer id.
    const CLayer* layer = Value_Kind(&args[i]) == VALUE_STRING
                              ? Layer_GetFromName(room, Arg_GetString(args, i))
                              : Layer_GetFromID(room, I(args, i));
    return layer != nullptr ? layer->id : -1;
}

PARTICLE_HANDLER(F_SystemCreate) {
    // Setting the failure answer first lets the early return below leave -1 as the result.
    SetNumber(result, -1);
    if (argc > 0) {
        const int32_t asset = I(args, 0);
        // An unknown asset creates nothing; it does not fall back to an empty system.
        if (ParticleSystemAsset_Get(asset) == nullptr) return;
        SetNumber(result, ParticleSystem_Create(asset, -1, true, nullptr));
        return;
    }
    // Called without arguments it makes an empty system. Both paths pass layer -1 and true for
    // persistence, where F_SystemCreateLayer passes the script's choices.
    SetNumber(result, ParticleSystem_CreateEmpty(-1, true));
}

PARTICLE_HANDLER(F_SystemCreateLayer) {
    SetNumber(result, -1);
    // Each optional argument is read only if argc shows it is there, and still from last to first.
    // The defaults are no asset, not persistent and no layer.
    const int32_t asset = argc > 2 ? I(args, 2) : -1;
    const bool persistent = argc > 1 && B(args, 1);
    const int32_t layer = argc > 0 ? LayerArgument(args, 0) : -1;
    // The layer is settled before the asset is looked up, so a call without a valid layer answers
    // -1 whatever asset it names.
    if (layer == -1) return;
    // The test is on argc and not on the asset value, so an explicit third argument of -1 is still
    // looked up as an asset and does not ask for an empty system.
    if (argc > 2) {
        if (ParticleSystemAsset_Get(asset) == nullptr) return;
        SetNumber(result, ParticleSystem_Create(asset, layer, persistent, nullptr));
        return;
    }
    SetNumber(result, ParticleSystem_CreateEmpty(layer, persistent));
}

PARTICLE_HANDLER(F_SystemDestroy) {
    ParticleSystem_Destroy(I(args, 0));
}
PARTICLE_HANDLER(F_SystemExists) {
    SetNumber(result, ParticleSystem_Exists(I(args, 0)) ? 1 : 0);
}
PARTICLE_HANDLER(F_SystemClear) {
    ParticleSystem_Reset(I(args, 0), true);
}
PARTICLE_HANDLER(F_SystemDrawOrder) {
    const bool oldToNew = B(args, 1);
    ParticleSystem_SetDrawOrder(I(args, 0), oldToNew);
}
PARTICLE_HANDLER(F_SystemDepth) {
    const float depth = F(args, 1);
    ParticleSystem_SetDepth(I(args, 0), depth);
}
PARTICLE_HANDLER(F_SystemPosition) {
    const float y = F(args, 2), x = F(args, 1);
    ParticleSystem_SetPosition(I(args, 0), x, y);
}
PARTICLE_HANDLER(F_SystemAutoUpdate) {
    const bool on = B(args, 1);
    ParticleSystem_SetAutoUpdate(I(args, 0), on);
}
PARTICLE_HANDLER(F_SystemAutoDraw) {
    const bool on = B(args, 1);
    ParticleSystem_SetAutoDraw(I(args, 0), on);
}
PARTICLE_HANDLER(F_SystemUpdate) {
    ParticleSystem_Update(I(args, 0));
}
PARTICLE_HANDLER(F_SystemDrawIt) {
    // Scripts cannot choose the last two values; they are fixed for this built-in.
    ParticleSystem_Draw(I(args, 0), 0xFFFFFF, 1);
}
PARTICLE_HANDLER(F_SystemGetLayer) {
    SetNumber(result, ParticleSystem_GetLayer(I(args, 0)));
}
PARTICLE_HANDLER(F_SystemLayer) {
    // The layer is argument 1 here, but argument 0 in F_SystemCreateLayer.
    const int32_t layer = LayerArgument(args, 1);
    const int32_t system = I(args, 0);
    // A layer not found in the target room leaves the system where it is.
    if (layer != -1) ParticleSystem_SetLayer(system, layer);
    // The answer is -1 whether or not the layer changed; part_system_get_layer reports the layer a
    // system is on.
    SetNumber(result, -1);
}

// ---- Particles and emitters -------------------------------------------------------------------

PARTICLE_HANDLER(F_ParticlesCreate) {
    // The count is the last script argument, after the type, and the call keeps that order.
    const int32_t n = I(args, 4), type = I(args, 3);
    const float y = F(args, 2), x = F(args, 1);
    Particles_Create(I(args, 0), x, y, type, n);
}
PARTICLE_HANDLER(F_ParticlesCreateColour) {
    // The colour sits between the type and the count, which moves the count from argument 4 to
    // argument 5.
    const int32_t n = I(args, 5), colour = I(args, 4), type = I(args, 3);
    const float y = F(args, 2), x = F(args, 1);
    Particles_CreateColour(I(args, 0), x, y, type, colour, n);
}
PARTICLE_HANDLER(F_ParticlesClear) {
    Particles_Clear(I(args, 0));
}
PARTICLE_HANDLER(F_ParticlesCount) {
    SetNumber(result, ParticleSystem_ParticleCount(I(args, 0)));
}
PARTICLE_HANDLER(F_EmitterCreate) {
    SetNumber(result, ParticleEmitter_Create(I(args, 0)));
}
PARTICLE_HANDLER(F_EmitterDestroy) {
    // Emitters are addressed by two numbers, the system in argument 0 and the emitter in argument
    // 1, so an emitter id is passed on together with its system.
    const int32_t emitter = I(args, 1);
    ParticleEmitter_Destroy(I(args, 0), emitter);
}
PARTICLE_HANDLER(F_EmitterDestroyAll) {
    ParticleEmitter_DestroyAll(I(args, 0));
}
PARTICLE_HANDLER(F_EmitterExists) {
    const int32_t emitter = I(args, 1);
    SetNumber(result, ParticleEmitter_Exists(I(args, 0), emitter) ? 1 : 0);
}
PARTICLE_HANDLER(F_EmitterClear) {
    const int32_t emitter = I(args, 1);
    ParticleEmitter_Clear(I(args, 0), emitter);
}
PARTICLE_HANDLER(F_EmitterRegion) {
    const int32_t distribution = I(args, 7), shape = I(args, 6);
    // The script order is xmin, xmax, ymin, ymax in arguments 2 to 5; the two x bounds come first,
    // not the two minimums.
    const float ymax = F(args, 5), ymin = F(args, 4), xmax = F(args, 3), xmin = F(args, 2);
    const int32_t emitter = I(args, 1);
    ParticleEmitter_SetRegion(I(args, 0), emitter, xmin, xmax, ymin, ymax, shape, distribution);
}
PARTICLE_HANDLER(F_EmitterBurst) {
    const int32_t n = I(args, 3), type = I(args, 2), emitter = I(args, 1);
    ParticleEmitter_Burst(I(args, 0), emitter, type, n);
}
PARTICLE_HANDLER(F_EmitterStream) {
    // The argument layout matches F_EmitterBurst, so only the function called separates a burst
    // from a stream.
    const int32_t n = I(args, 3), type = I(args, 2), emitter = I(args, 1);
    ParticleEmitter_SetStream(I(args, 0), emitter, type, n);
}

// ---- Effects ----------------------------------------------------------------------------------

template <bool Below>
PARTICLE_HANDLER(F_EffectCreate) {
    const int32_t colour = I(args, 4), size = I(args, 3);
    const float y = F(args, 2), x = F(args, 1);
    // The template flag picks the built-in: true for effect_create_below, false for
    // effect_create_above. No system id is taken from the script.
    Effect_Create(Below, I(args, 0), x, y, size, colour);
}
PARTICLE_HANDLER(F_EffectClear) {
    Effect_Clear();
}

#undef PARTICLE_HANDLER

// The number in a row is the argument count. Handlers with a fixed count read args without testing
// argc, so it must be one more than the highest index they use: F_EmitterRegion reads argument 7
// and has 8. The two rows with -1 belong to the handlers that test argc themselves. British and
// American colour names need a row each and share a handler.
const BuiltinRow kRows[] = {
    {"part_type_create", F_TypeCreate, 0},
    {"part_type_destroy", F_TypeDestroy, 1},
    {"part_type_exists", F_TypeExists, 1},
    {"part_type_clear", F_TypeClear, 1},
    {"part_type_shape", F_TypeShape, 2},
    {"part_type_sprite", F_TypeSprite, 5},
    {"part_type_size", F_TypeRange<ParticleType_SetSize>, 5},
    {"part_type_scale", F_TypeScale, 3},
    {"part_type_life", F_TypeLife, 3},
    {"part_type_step", F_TypeStep, 3},
    {"part_type_death", F_TypeDeath, 3},
    {"part_type_speed", F_TypeRange<ParticleType_SetSpeed>, 5},
    {"part_type_direction", F_TypeRange<ParticleType_SetDirection>, 5},
    {"part_type_orientation", F_TypeOrientation, 6},
    {"part_type_gravity", F_TypeGravity, 3},
    {"part_type_colour1", F_TypeColour1, 2},
    {"part_type_color1", F_TypeColour1, 2},
    {"part_type_colour2", F_TypeColour2, 3},
    {"part_type_color2", F_TypeColour2, 3},
    {"part_type_colour3", F_TypeColour3, 4},
    {"part_type_color3", F_TypeColour3, 4},
    {"part_type_colour_mix", F_TypeColourMix, 3},
    {"part_type_color_mix", F_TypeColourMix, 3},
    {"part_type_colour_rgb", F_TypeColourRanges<3>, 7},
    {"part_type_color_rgb", F_TypeColourRanges<3>, 7},
    {"part_type_colour_hsv", F_TypeColourRanges<4>, 7},
    {"part_type_color_hsv", F_TypeColourRanges<4>, 7},
    {"part_type_alpha1", F_TypeAlpha1, 2},
    {"part_type_alpha2", F_TypeAlpha2, 3},
    {"part_type_alpha3", F_TypeAlpha3, 4},
    {"part_type_blend", F_TypeBlend, 2},
    {"part_system_create", F_SystemCreate, -1},
    {"part_system_create_layer", F_SystemCreateLayer, -1},
    {"part_system_destroy", F_SystemDestroy, 1},
    {"part_system_exists", F_SystemExists, 1},
    {"part_system_clear", F_SystemClear, 1},
    {"part_system_draw_order", F_SystemDrawOrder, 2},
    {"part_system_depth", F_SystemDepth, 2},
    {"part_system_position", F_SystemPosition, 3},
    {"part_system_automatic_update", F_SystemAutoUpdate, 2},
    {"part_system_automatic_draw", F_SystemAutoDraw, 2},
    {"part_system_update", F_SystemUpdate, 1},
    {"part_system_drawit", F_SystemDrawIt, 1},
    {"part_system_get_layer", F_SystemGetLayer, 1},
    {"part_system_layer", F_SystemLayer, 2},
    {"part_particles_create", F_ParticlesCreate, 5},
    {"part_particles_create_colour", F_ParticlesCreateColour, 6},
    {"part_particles_create_color", F_ParticlesCreateColour, 6},
    {"part_particles_clear", F_ParticlesClear, 1},
    {"part_particles_count", F_ParticlesCount, 1},
    {"part_emitter_create", F_EmitterCreate, 1},
    {"part_emitter_destroy", F_EmitterDestroy, 2},
    {"part_emitter_destroy_all", F_EmitterDestroyAll, 1},
    {"part_emitter_exists", F_EmitterExists, 2},
    {"part_emitter_clear", F_EmitterClear, 2},
    {"part_emitter_region", F_EmitterRegion, 8},
    {"part_emitter_burst", F_EmitterBurst, 4},
    {"part_emitter_stream", F_EmitterStream, 4},
    {"effect_create_above", F_EffectCreate<false>, 5},
    {"effect_create_below", F_EffectCreate<true>, 5},
    {"effect_clear", F_EffectClear, 0},
};

}  // namespace

// The handlers have internal linkage, so a new one becomes callable from scripts only through a
// row in the table. The table has static storage and outlives this call.
void Particle_RegisterFunctions() {
    Function_AddRows(kRows);
}
