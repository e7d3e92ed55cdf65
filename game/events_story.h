// The story's scripted events that the event table of _EVENTS runs (their actions live in
// _EVENTS_story.cpp): the prompt drill, the opening, and the end of the tutorial boss fight.
// Each runs as the caller with the trigger data already defaulted.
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

// 19: the first camera shot once the intro figure is there (tried again each step, for ten
// seconds at most), then 20 opens the first subtitles.
void OpeningCamera(CompiledFrame& f, const RValue& data, RValue* result);
void FirstWords(CompiledFrame& f, const RValue& data, RValue* result);
// 21: the player's figure hands back to the player character, the bars leave, no HUD.
void FigureToPlayer(CompiledFrame& f, const RValue& data, RValue* result);
// 22 and 24: subtitles in a cutscene; 26 to 29: subtitles alone.
void CutsceneWords1(CompiledFrame& f, const RValue& data, RValue* result);
void CutsceneWords2(CompiledFrame& f, const RValue& data, RValue* result);
void Words3(CompiledFrame& f, const RValue& data, RValue* result);
void Words4(CompiledFrame& f, const RValue& data, RValue* result);
void Words5(CompiledFrame& f, const RValue& data, RValue* result);
void Words7(CompiledFrame& f, const RValue& data, RValue* result);
// 30: the player is taken out of its hands: its figure floats up, the background corrupts and
// glitches, and 26 follows.
void TakenAway(CompiledFrame& f, const RValue& data, RValue* result);
// 31 and 32: past the threshold, a flash into room 30 and an autosave.
void ThresholdCrossed(CompiledFrame& f, const RValue& data, RValue* result);
void FlashToTheWorld(CompiledFrame& f, const RValue& data, RValue* result);
// 33: the figure walks off to the left, 46 follows; 46: a glitch and the credits roll.
void WalkIntoTheLight(CompiledFrame& f, const RValue& data, RValue* result);
void CreditsRoll(CompiledFrame& f, const RValue& data, RValue* result);
// 44: straight on to 46.
void ToTheEnd(CompiledFrame& f, const RValue& data, RValue* result);
// 35: the figure stands up (asked again every third of a second), then the player takes over
// and the game saves.
void StandUp(CompiledFrame& f, const RValue& data, RValue* result);
// 45: Meka walks off and the player takes over, or, before flag [1][3], a wipe into room 5.
void MekaLeaves(CompiledFrame& f, const RValue& data, RValue* result);
// 37: the player, beaten, becomes its figure watching the boss. 38 to 41: the boss's bar
// leaves and the player is held; the figure steps up to the boss (or walks back to the
// arena); the boss's last jump; the figure hops back, and 42 follows.
void SparedByTheBoss(CompiledFrame& f, const RValue& data, RValue* result);
void BossBeaten(CompiledFrame& f, const RValue& data, RValue* result);
void FaceTheBoss(CompiledFrame& f, const RValue& data, RValue* result);
void BossPogo(CompiledFrame& f, const RValue& data, RValue* result);
void HopBack(CompiledFrame& f, const RValue& data, RValue* result);
// 42: the whole room for the camera, the camera's rise later, and the act title card.
void ActTitle(CompiledFrame& f, const RValue& data, RValue* result);

}  // namespace events_story
