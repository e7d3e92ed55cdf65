// Binds a parsed probe script to the loaded game: rooms, objects, globals, members and
// compiled functions are looked up by name once, before the first frame, so a misspelt name
// stops the run at once instead of at its frame.
#pragma once

#include <string>

#include "probe_script.h"

// Fills the bound fields of every action. False with *error ("line N: unknown ...") at the
// first name the game does not have, or a call of a compiled function that is not a script
// (object events and room code run only through the runner).
bool ProbeScript_Bind(ProbeScript* script, std::string* error);

// The id of the global variable name, or -1.
int32_t Probe_FindGlobal(const std::string& name);
