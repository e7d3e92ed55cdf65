// The record of which service installers ran since the start of the current pass of the
// restart loop. Each installer the start-up must call notes itself here, so a check of the
// running program can tell a service the runner set up from one only a test ever set.
//
// Main thread only.
#pragma once

#include <string>
#include <vector>

// Notes that the named installer ran (a repeat is noted once). The name must outlive the
// record: installers pass their __func__.
void InstalledServices_Note(const char* installer);
// True when the named installer ran since the record was last emptied.
bool InstalledServices_Has(const std::string& installer);
// The installers noted, in the order they first ran.
std::vector<std::string> InstalledServices_List();
// Empties the record (each pass of the restart loop starts one).
void InstalledServices_Clear();
