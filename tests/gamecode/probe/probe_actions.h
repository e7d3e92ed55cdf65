// Carrying out one bound probe action in the running game, and the JSON lines it records.
//
// Records, one JSON object a line:
//   {"frame":F,"dump":ITEM,"value":V}    for each dump item (probe_dump.h)
//   {"frame":F,"call":NAME,"value":V}    the result of a call
//   {"frame":F,"shot":FILE,"width":W,"height":H}
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "probe_script.h"

// Runs the action (bound by ProbeScript_Bind) in the current frame and writes its records to
// out (flushed, so they survive a run that ends abruptly). False with *error when it cannot
// be done; a script error raised by the game passes through as QBQVLException.
bool ProbeAction_Run(const ProbeAction& action, std::ostream& out, std::string* error);
