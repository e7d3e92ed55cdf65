/*
 * Ties room elements to the sequence instances that play them and hooks sequence work into the
 * game step. An element and its instance refer to each other by id, linked in one function and
 * parted in another, with the sequence's own methods run at both ends. Four small callbacks
 * forward the step phases to the playback code, and the installer registers them along with the
 * sprite hooks and the layer's drawing hook.
 */
#include "timeline/sequence_element.h"

#include "graphics/draw_layer.h"
#include "platform/installed_services.h"
#include "room/layer.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/tick.h"
#include "timeline/sequence.h"
#include "timeline/sequence_draw.h"
#include "timeline/sequence_playback.h"
#include "timeline/sequence_sprite_hooks.h"

namespace {

constexpr int32_t kEventCreate = 0;
constexpr int32_t kEventDestroy = 1;
constexpr int32_t kEventCleanUp = 12;
constexpr int32_t kEventStep = 3;

void StepBegin() {
    SequenceManager::PerformEventAll(g_CurrentRoom, kEventStep, 1);
}
// Heads move first, so the step methods see the positions of this step.
void StepSequences() {
    Sequence_UpdateAll(g_CurrentRoom);
    SequenceManager::PerformEventAll(g_CurrentRoom, kEventStep, 0);
}
void SpriteMessages() {
    Sprite_DispatchSequenceEvents(g_CurrentRoom);
    // Dispatching leaves the queue filled, so it is emptied here; otherwise the same messages
    // would go out again next step.
    Sprite_ClearSequenceEvents();
}
void StepEnd() {
    SequenceManager::PerformEventAll(g_CurrentRoom, kEventStep, 2);
}

}  // namespace

bool SequenceElement_InitRuntime(CRoom* room, CLayer* layer, CLayerElement* element) {
    if (room == nullptr || layer == nullptr || element == nullptr) return false;
    CSequenceInstance* instance = SequenceManager::CreateInstance();
    if (instance == nullptr) return false;
    instance->sequence = element->sequenceIndex;
    instance->headPosition = element->headPosition;
    instance->speedScale = element->speedScale;
    instance->elementID = element->id;
    element->sequenceInstanceId = instance->id;
    element->runtimeDataReady = true;
    room->AddSequenceElement(element->id);
    // Runs last, when element, instance and room list already refer to one another.
    SequenceManager::PerformSequenceEvent(instance, kEventCreate, 0);
    return true;
}

void SequenceElement_FreeRuntime(CLayerElement* element) {
    if (element == nullptr) return;
    CSequenceInstance* instance = SequenceManager::GetInstance(element->sequenceInstanceId);
    element->sequenceInstanceId = -1;
    if (instance == nullptr) return;
    SequenceManager::PerformSequenceEvent(instance, kEventDestroy, 0);
    SequenceManager::PerformSequenceEvent(instance, kEventCleanUp, 0);
    SequenceManager::DestroyInstance(instance);
}

void SequencePlayback_InstallServices() {
    InstalledServices_Note(__func__);
    // Starts from the current set so that services other than these four keep their values.
    StepServices step = Run_GetStepServices();
    step.beginStepSequences = StepBegin;
    step.stepSequences = StepSequences;
    step.spriteSequenceMessages = SpriteMessages;
    step.endStepSequences = StepEnd;
    Run_SetStepServices(step);
    SequenceSpriteHooks_Install();
    Layer_SetSequenceDrawHook(Layer_DrawSequence);
}
