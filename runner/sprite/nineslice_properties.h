// The script properties of a nine-slice struct ("NineSlice"): the four margins, the
// on/off switch and the five tile modes. Every write but "enabled" marks the mesh dirty,
// so the next draw rebuilds it with the new settings.
#pragma once

class CNineSliceData;

// Binds the class text, the shared prototype and its six properties to a new struct.
void NineSliceProperties_Setup(CNineSliceData* data);
