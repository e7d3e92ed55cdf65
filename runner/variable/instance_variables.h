// The instance group of the built-in variables: the position, motion, image, sprite,
// flags, alarms, path, time line, layer and sequence state of the instance that runs the
// code. Each getter and setter acts on self, which must be an instance (only `id` also
// answers for a struct); for anything else a getter produces nothing and a setter changes
// nothing (both give false). Setters keep derived state in step through the instance's
// own setters (speed against its components, the bounding box and collision entry, the
// plain-draw flag, the depth-change list), and the path and time-line variables make the
// instance's path-and-time-line record on first write.
//
// Main thread only.
#pragma once

#include <cstdint>

// Registers the group's variables in the group's fixed order (so every run gives every
// name the same id).
void Variable_RegisterInstanceVariables();

// The ids of image_alpha and image_blend when the table holds this group's own accessors for
// them (the rules the direct path of variable/builtin_variable.h copies), else -1.
int32_t Variable_StandardImageAlphaId();
int32_t Variable_StandardImageBlendId();
// The id of image_xscale when it, image_yscale and image_angle have consecutive ids and
// this group's own accessors; the id of depth when it has this group's own accessors; else -1.
int32_t Variable_StandardImageXScaleId();
int32_t Variable_StandardDepthId();
// The ids of sprite_index and image_index when each has this group's own accessors, else -1.
int32_t Variable_StandardSpriteIndexId();
int32_t Variable_StandardImageIndexId();
