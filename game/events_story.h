// The story's scripted events that the event table of _EVENTS runs (their actions live in
// _EVENTS_story.cpp): the prompt drill, and the opening's and the act title card's events
// whose needs exist. Each runs as the caller with the trigger data already defaulted.
#pragma once

#include "qvl.h"

namespace events_story {

// -4 to -4.05: the drill's prompts (press up, left, right; hold down; mash attack); -4.05
// ends them and schedules -4.06, which clears the room's enemies and sends the bars out.
void DrillStart(CompiledFrame& f, const RValue& data, RValue* result);
void DrillLeft(CompiledFrame& f, const RValue& data, RValue* result);
void DrillRight(CompiledFrame& f, const RValue& data, RValue* result);
void DrillHold(CompiledFrame& f, const RValue& data, RValue* result);
void DrillMash(CompiledFrame& f, const RValue& data, RValue* result);
void DrillDone(CompiledFrame& f, const RValue& data, RValue* result);
void DrillReward(CompiledFrame& f, const RValue& data, RValue* result);
// -3: the endless random drill; -2 its failure (a hit), -1 its reward (a level).
void DrillRandom(CompiledFrame& f, const RValue& data, RValue* result);
void DrillFailed(CompiledFrame& f, const RValue& data, RValue* result);
void DrillLevelUp(CompiledFrame& f, const RValue& data, RValue* result);
// 23 and 25: the bars out, the HUD kept hidden.
void BarsOutHudHidden(CompiledFrame& f, const RValue& data, RValue* result);
// 43: after the act title card, the camera back on the player and the act's flag 1 set.
void ActTitleDone(CompiledFrame& f, const RValue& data, RValue* result);

}  // namespace events_story
