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

// Registers the group's variables in the group's fixed order (so every run gives every
// name the same id).
void Variable_RegisterInstanceVariables();
