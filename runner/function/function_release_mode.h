// Release mode: the built-in qvl_release_mode and the handler swap behind it. A game
// switches to release mode to run grid element access (and, once they exist, the
// vertex-buffer writers) without their index and argument checks.
#pragma once

#include "code/object.h"

// Registers qvl_release_mode (one argument) and installs ReleaseMode_Swap as the run-time
// validation mode's swap hook.
void ReleaseMode_Register();
// What a change of the validation mode switches: the data-structure checks (DebugChecks)
// and the handlers of ds_grid_set and ds_grid_get, the checking ones while validating, and
// the vertex-buffer writers (checking or fast).
void ReleaseMode_Swap(bool validating);
// qvl_release_mode(flag): validating = flag < 0.5 (read as a real); the result stays
// undefined.
void F_QvlReleaseMode(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
