// Applying a camera zone, as the room set-up does at a room's first step and a transition
// screen two steps after the room change.
#pragma once

#include "qvl.h"

// For every o_rm_camera_view whose camera_id equals id, in instance order (the last one
// wins): the camera controller's xborder, yborder and camera_setting_id become the zone's
// limits and id, and camera_set_borders moves the camera's targets there.
void CameraZone_Apply(CompiledFrame& f, const RValue& id);

// The camera zone a transition arriving at (x, y) makes current: `written`, the zone the exit
// names, when one of its regions holds the point; else the lowest-numbered zone whose region
// holds it (an exit that keeps the default zone 0 would otherwise show the player from a
// region elsewhere in the room), logged; else `written` as it is.
double CameraZone_ForArrival(CompiledFrame& f, double written, double x, double y);
