// Gives the image animation of instances whose sprite is made from a sequence the sequence
// system's answers (timing, sprite-frames keys, crossed message keys).
#pragma once

void SequenceSpriteHooks_Install();
