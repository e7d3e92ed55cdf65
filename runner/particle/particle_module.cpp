/*
 * Connects the particle tables to the step, the depth-move queue and layer drawing, and takes them
 * down at shutdown. Start-up empties the tables first, so it can follow an earlier run.
 */
#include "particle/particle_module.h"

#include "graphics/draw_layer.h"

#include "particle/particle_chunk.h"
#include "particle/particle_draw.h"
#include "particle/particle_effects.h"
#include "particle/particle_layer.h"
#include "particle/particle_system.h"
#include "particle/particle_types.h"
#include "particle/particle_update.h"
#include "platform/installed_services.h"
#include "run/pending_lists.h"
#include "run/tick.h"

void Particle_InstallServices() {
    InstalledServices_Note(__func__);
    ParticleTypes_FreeAll();
    ParticleSystem_DestroyAll();
    Effect_Reset();
    ParticleTextures_Create();
    // Read, change one entry, write back: the other step services keep their values.
    StepServices step = Run_GetStepServices();
    step.particlesUpdate = ParticleSystem_UpdateAll;
    Run_SetStepServices(step);
    Run_SetParticleSystemMoveHandler(ParticleSystem_ApplyDepth);
    Layer_SetParticleSystemDrawHook(
        [](const ViewRect&, CLayer*, CLayerElement* element) { ParticleSystem_DrawElement(element); });
}

void Particle_Shutdown() {
    // The hook goes first, so no draw can reach systems being freed.
    Layer_SetParticleSystemDrawHook(nullptr);
    for (int32_t i = 0; i < ParticleSystem_TableSize(); ++i) {
        Particles_Clear(i);
        ParticleSystem_FreeEmitters(i);
    }
    ParticleTypes_FreeAll();
    ParticleSystem_DestroyAll();
    ParticleAssets_Clear();
    Effect_Reset();
    ParticleTextures_Free();
    Run_SetParticleSystemMoveHandler(nullptr);
}
