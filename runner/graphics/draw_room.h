// The part of the room's draw pass that shows sprites: every visible layer from the deepest
// to the nearest, its background elements (a sprite stretched or tiled over the view), its
// sprite elements, its particle-system elements and the sprites of its visible instances, all
// through the whole-room view. Draw events, views, tilemaps and sequence elements are not drawn here.
//
// Main thread only.
#pragma once

struct CRoom;

void Draw_RoomLayers(CRoom* room);
