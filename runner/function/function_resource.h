// The asset group of built-ins ("Resource.."): every name in its fixed order (the order
// is the built-ins' table index that compiled code calls), the newer-runtime names only
// when the data file's header asks for them. Every listed name has its handler (a test
// holds the count to the list). Main thread only.
#pragma once

#include <cstdint>

// Registers the asset built-ins that exist.
void Resource_Register();
// The registrations of the full list (built or not) for a newer or older game: 210 / 144.
int32_t Resource_ListedCount(bool newer);
