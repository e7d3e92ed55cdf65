// The script properties of buses ("bypass", "gain", "effects") and of effect structs
// ("type", "bypass" and one per parameter), set up on each new object with its class's
// shared prototype.
#pragma once

struct AudioBus;
class AudioEffectStruct;

void AudioBusProperties_Init(AudioBus* bus);
void AudioEffectProperties_Init(AudioEffectStruct* effectStruct);
