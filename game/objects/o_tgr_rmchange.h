// The camera-zone switches o_tgr_rmchange_hor (a vertical border: zones left and right) and
// o_tgr_rmchange_ver (a horizontal border: zones above and below). Their user events apply
// the zone of one side; the player's contact picks the side it stands on.
#pragma once

#include "qvl.h"

// The zone numbered id made the only active one, as the switch that runs it (f.self): every
// inactive o_rm_camera_view of that id, in instance order, gives the camera its limits,
// wakes the instances in its area, starts its music and darkness and becomes active; every
// other active zone becomes inactive. A zone already active is left as it is, so a switch
// may run this every step the player stands in it.
void CameraZone_Switch(CompiledFrame& f, const RValue& id);

// The Pre-Create and Create the two switches share: the presets named (each -1, no zone)
// and a transition speed of 1; unanimated, green, and the box for the debug view.
void CameraSwitch_Presets(CompiledFrame& f, const SlotRef& first, const SlotRef& second);
void CameraSwitch_Create(CompiledFrame& f);
