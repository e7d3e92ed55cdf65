// Applying a camera zone, as the room set-up does at a room's first step and a transition
// screen two steps after the room change.
#pragma once

#include "qvl.h"

// For every o_rm_camera_view whose camera_id equals id, in instance order (the last one
// wins): the camera controller's xborder, yborder and camera_setting_id become the zone's
// limits and id, and camera_set_borders moves the camera's targets there.
void CameraZone_Apply(CompiledFrame& f, const RValue& id);
