// Gives the image animation of instances whose sprite is made from a sequence the sequence
// system's answers (timing, sprite-frames keys, crossed message keys, the first key's
// position a new sprite starts its head at).
#pragma once

void SequenceSpriteHooks_Install();
