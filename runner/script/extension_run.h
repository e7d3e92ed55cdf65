// Running the extensions' initialisation and finalisation functions at game start and
// end. Each extension file names one of each; a name runs the script "qvl_Script_<name>"
// when the game has one, else the package's extension function of that name. Main
// thread only.
#pragma once

// Runs every extension file's initialisation function, packages and files in order; a
// missing or empty name is skipped. A name that is neither a script nor a function of the
// package raises "Could not locate initialization function %s"; a script that fails
// raises the last-error text. False after either (the game does not start).
bool Extension_Initialize();
// The same with the finalisation functions ("Could not locate finalization function %s").
bool Extension_Finalize();
