// The movement back-ends of the motion built-ins: stepping to contact with or out of
// whatever blocks, bouncing off it, snapping to a grid and heading for a point. "Free" is
// Instance_PlaceFree for the solid forms and Instance_PlaceEmpty with all objects for the
// all forms. Positions go through CInstance::SetPosition, speeds through the setters.
//
// Main thread only.
#pragma once

class CInstance;

// Whether self at (x, y) is free: of solid instances, or with all of every instance. A
// position that is not a number is never free.
bool Instance_MoveIsFree(CInstance* self, float x, float y, bool all);
// Moves in unit steps toward direction (degrees) while the next position is free, at most
// maxDistance steps (rounded; 1000 when maxDistance <= 0); nothing when self is not free
// where it stands.
void Instance_MoveContact(CInstance* self, float direction, float maxDistance, bool all);
// Moves in unit steps toward direction until free, at most maxDistance steps (rounded;
// 1000 when maxDistance <= 0); nothing when self is already free.
void Instance_MoveOutside(CInstance* self, float direction, float maxDistance, bool all);
// Reverses or turns the motion so the next step does not run into what blocks it; when
// self is not free where it stands it first goes back to its previous position.
void Instance_MoveBounce(CInstance* self, bool advanced, bool all);
// Each coordinate with a snap above 0 becomes the nearest multiple of the snap (halves to
// even).
void Instance_MoveSnap(CInstance* self, float hsnap, float vsnap);
// hspeed and vspeed toward the point, then the speed set (the direction kept).
void Instance_MoveTowardsPoint(CInstance* self, float x, float y, float speed);
