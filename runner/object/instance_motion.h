// Instance motion: once per step friction slows an instance, gravity pulls its speed
// components, the path it follows places it, and its position advances by hspeed and
// vspeed. Also the start and end of path following and the path-and-time-line setters,
// each of which makes the instance's state record when it has none.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "object/instance.h"

// Path end actions.
constexpr int32_t PATH_END_STOP = 0;
constexpr int32_t PATH_END_RESTART = 1;
constexpr int32_t PATH_END_CONTINUE = 2;
constexpr int32_t PATH_END_REVERSE = 3;

// ---- The state record's setters ------------------------------------------------------
// path_position and path_positionprevious, clamped to 0..1 (a NaN stores 0).
void Instance_SetPathPosition(CInstance* instance, float position);
void Instance_SetPathPositionPrevious(CInstance* instance, float position);
// path_index, path_speed, path_scale, path_orientation, path_endaction: stored as given.
void Instance_SetPathIndex(CInstance* instance, int32_t index);
void Instance_SetPathSpeed(CInstance* instance, float speed);
void Instance_SetPathScale(CInstance* instance, float scale);
void Instance_SetPathOrientation(CInstance* instance, float degrees);
void Instance_SetPathEndAction(CInstance* instance, int32_t action);
// timeline_index, timeline_position, timeline_speed: stored as given.
void Instance_SetTimeLineIndex(CInstance* instance, int32_t index);
void Instance_SetTimeLinePosition(CInstance* instance, float position);
void Instance_SetTimeLineSpeed(CInstance* instance, float speed);
// The values the built-in variables read: the record, or without one path_index -1, the
// other path values 0, timeline_index -1 and timeline_position and timeline_speed -1.
PathTimeLineState Instance_ReadPathTimeLine(const CInstance* instance);

// ---- Motion ----------------------------------------------------------------------------
// Starts following path index (path_start, path_end with index -1): speed in pixels per
// step (negative runs from the end), scale and orientation about the path's first point;
// relative keeps the instance where it is, otherwise it moves to the path's start. A
// missing or empty path, or a negative scale, leaves it following nothing.
void Instance_StartPath(CInstance* instance, int32_t index, float speed, float scale, float orientation,
                        bool relative, int32_t endAction);
// Friction towards speed 0 (never past it), then gravity added to the components.
void Instance_ApplyFrictionGravity(CInstance* instance);
// motion_add: adds a vector of length in direction (degrees) to the speed components.
void Instance_AddMotion(CInstance* instance, float direction, float length);
// Moves the instance along its path for one step and applies the end action at an end;
// true when an end was reached while moving (path speed not 0).
bool Instance_AdvancePath(CInstance* instance);
// The start of a step: xprevious and yprevious := position, the path's previous position
// := its position.
void Instance_SavePreviousPosition(CInstance* instance);

// The step's motion phase over the list of instances linked from first through
// CInstance::next (front to back, each successor taken first): friction and gravity, the
// path advance with the End Of Path event for instances that existed when the phase
// began, then position += (hspeed, vspeed).
void Motion_RunPhase(CInstance* first);
// The motion phase over the current room's active list (nothing without a room). The step
// runs it when the room has no physics world.
void Motion_Step();
