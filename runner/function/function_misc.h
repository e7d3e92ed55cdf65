// The registrar of the "Misc.." group: the event, debug-output, alarm, variable,
// collector, date and game-speed built-ins, in their fixed order (their table indices are
// what compiled code calls). Run once at start-up, after the header is read.
#pragma once

// Adds the group's built-ins to the built-in table. The collector built-ins are added only
// under the newer runtime (Header_IsNewerRuntime).
void Misc_RegisterFunctions();
