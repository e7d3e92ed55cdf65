// The layer and tilemap built-ins: finding, creating, changing, listing and destroying the
// layers of the target room, moving elements between layers, the forced draw depth, and
// (function_tilemap.cpp) tilemaps, their cells, tile data and immediate tile drawing, and
// (function_layer_element.cpp) background, sprite and tile elements, and
// (function_layer_sequence.cpp) sequence elements and the instances of a layer.
//
// Main thread only.
#pragma once

// Registers every layer, element and tilemap built-in in their fixed order.
void Layer_Register();

// The rows of each family, in that order (Layer_Register calls them).
void LayerFunctions_Register();
void LayerElementFunctions_Register();
void TilemapFunctions_Register();
void LayerSequenceFunctions_Register();
// tileset_get_texture, tileset_get_uvs, tileset_get_name and tileset_get_info
// (function_tileset.cpp), entered by the layer registrar after its own rows.
void TilesetFunctions_Register();
