// The registrar of the "Misc.." group: the event, external-library, debug-output,
// call-stack, GIF, alarm, variable, collector, date, game-speed and extension-option
// built-ins, in their fixed order (their table indices are what compiled code calls). Run
// once at start-up, after the header is read.
#pragma once

// Adds the group's built-ins to the built-in table. The collector and GIF built-ins are
// added only under the newer runtime (Header_IsNewerRuntime), the external-library ones
// only while native calls are allowed (Header_NativeCallsOff false).
void Misc_RegisterFunctions();
