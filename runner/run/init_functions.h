// The registration of the built-in function groups, in the fixed order that gives every
// built-in its table index (the index compiled code calls). Run once per start-up, by the
// first pass over the data file when it reads the header.
#pragma once

// Registers every built-in group, each announced on the verbose log by its line.
void InitQVLFunctions();
