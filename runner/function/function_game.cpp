// The "Game" group's registrar and its room and game-flow built-ins.
#include "function/function_game.h"
#include "function/function_mp.h"

#include "code/console.h"
#include "code/value.h"
#include "function/function_collision.h"
#include "function/function_instance.h"
#include "function/function_math_args.h"
#include "function/function_motion.h"
#include "function/function_path.h"
#include "function/function_registry.h"
#include "io/save_game.h"
#include "platform/timing.h"
#include "room/room_state.h"
#include "room/room_table.h"
#include "run/room_commands.h"
#include "run/startup.h"

// ---- Room and game-flow built-ins ------------------------------------------------------------

FUNCTION_HANDLER(F_RoomGoto) {
    Room_Goto(Builtin_Int32(argc, args, 0));
}

FUNCTION_HANDLER(F_RoomGotoNext) {
    Room_GotoNext();
}

FUNCTION_HANDLER(F_RoomGotoPrevious) {
    Room_GotoPrevious();
}

FUNCTION_HANDLER(F_RoomRestart) {
    // A restart is a change to the room already current, so it takes the same route as F_RoomGoto.
    Room_Goto(g_CurrentRoomIndex);
}

FUNCTION_HANDLER(F_RoomNext) {
    const int32_t room = Builtin_Int32(argc, args, 0);
    // The last room is ruled out before Room_Next is asked, since nothing follows it. If
    // Room_Last() is 7, room_next(7) gives -1, the same answer as for a room that does not exist,
    // so a script cannot tell the two cases apart.
    const bool none = !Room_Exists(room) || room == Room_Last();
    Value_SetReal(result, none ? -1.0 : static_cast<double>(Room_Next(room)));
}

FUNCTION_HANDLER(F_RoomPrevious) {
    const int32_t room = Builtin_Int32(argc, args, 0);
    // The mirror of F_RoomNext: here the first room is the one without a neighbour, and
    // Room_Previous is called only for an existing room other than that one.
    const bool none = !Room_Exists(room) || room == Room_First();
    Value_SetReal(result, none ? -1.0 : static_cast<double>(Room_Previous(room)));
}

// Shared by the game_end built-in and compiled code, so both set the exit code and report the end
// alike. The order matters: first the exit code, then the test for an end already under way, then
// the console line and Game_End.
void Game_EndFromArgs(int argc, RValue* args) {
    // Set before the test below, so a call made while the game is already ending still replaces
    // the code. After game_end(3), a game_end(5) during the ending leaves g_ExitCode at 5, though
    // the console line showed 3. Without an argument the code keeps the value it had.
    if (argc >= 1) g_ExitCode = Builtin_Int32(argc, args, 0);
    // Keeps a repeated call from printing the line again or calling Game_End a second time.
    if (Game_IsEnding()) return;
    OutputConsole_Printf("###game_end###%d\n", g_ExitCode);
    Game_End();
}

// Registered with -1 as its argument count, unlike the fixed counts of its neighbours, because the
// exit code may be left out. The result is not written.
FUNCTION_HANDLER(F_GameEnd) {
    Game_EndFromArgs(argc, args);
}

FUNCTION_HANDLER(F_GameRestart) {
    Game_Restart();
}

FUNCTION_HANDLER(F_Sleep) {
    // Held in 64 bits so that the multiplication by 1000 below cannot overflow: 3000000
    // milliseconds become 3000000000, more than a 32-bit signed integer holds.
    const int64_t millis = Builtin_Int32(argc, args, 0);
    // Zero and negative times return at once, without a call to Timing_Sleep.
    if (millis > 0) Timing_Sleep(millis * 1000, false);
}

FUNCTION_HANDLER(F_SchedulerResolutionSet) {
    Timing_SetSchedulerResolution(Builtin_Int32(argc, args, 0));
}

FUNCTION_HANDLER(F_SchedulerResolutionGet) {
    Value_SetReal(result, Timing_GetSchedulerResolution());
}

// Saved games: the state goes to the save area or a buffer at once; a load is queued and
// applied at the start of the next tick.
FUNCTION_HANDLER(F_GameSave) {
    SaveGame_ToFile(Builtin_String(argc, args, 0));
}

FUNCTION_HANDLER(F_GameLoad) {
    const char* name = Builtin_String(argc, args, 0);
    // The same name goes to the room-change setting and to the load request, so both refer to one
    // file. Keep the two calls together when changing how the name is read.
    LoadGame_SetRoomChangeFile(name);
    LoadGame_FromFile(name);
}

FUNCTION_HANDLER(F_GameSaveBuffer) {
    SaveGame_ToBuffer(Builtin_Int32(argc, args, 0));
}

FUNCTION_HANDLER(F_GameLoadBuffer) {
    // Takes a buffer number where F_GameLoad takes a file name. There is no name to pass on, so
    // this handler does not call LoadGame_SetRoomChangeFile.
    LoadGame_FromBuffer(Builtin_Int32(argc, args, 0));
}

// Built-ins kept only so games written for them load: each call gives -1.
FUNCTION_HANDLER(F_TransitionStub) {
    // The arguments are not read, which lets transition_define with two and transition_exists with
    // one share this handler.
    Value_SetReal(result, -1.0);
}

// ---- The registrar ---------------------------------------------------------------------------

namespace {

// The group in registration order (the order is the table index compiled code calls).
constexpr BuiltinRow kMotionRows[] = {
    {"move_random", F_MoveRandom, 2},
    {"place_free", F_PlaceFree, 2},
    {"place_empty", F_PlaceEmpty, 2},
    {"place_meeting", F_PlaceMeeting, 3},
    {"place_snapped", F_PlaceSnapped, 2},
    {"move_snap", F_MoveSnap, 2},
    {"move_towards_point", F_MoveTowardsPoint, 3},
    {"move_contact_solid", F_MoveContactSolid, 2},
    {"move_contact_all", F_MoveContactAll, 2},
    {"move_outside_solid", F_MoveOutsideSolid, 2},
    {"move_outside_all", F_MoveOutsideAll, 2},
    {"move_and_collide", F_MoveAndCollide, 5},
    {"move_bounce_solid", F_MoveBounceSolid, 1},
    {"move_bounce_all", F_MoveBounceAll, 1},
    {"move_wrap", F_MoveWrap, 3},
    {"motion_set", F_MotionSet, 2},
    {"motion_add", F_MotionAdd, 2},
    {"distance_to_point", F_DistanceToPoint, 2},
    {"distance_to_object", F_DistanceToObject, 1},
};

// The rows after the path and motion-planning rows.
constexpr BuiltinRow kQueryRows[] = {
    {"collision_point", F_CollisionPoint, 5},
    {"collision_point_list", F_CollisionPointList, 7},
    {"collision_rectangle", F_CollisionRectangle, 7},
    {"collision_rectangle_list", F_CollisionRectangleList, 9},
    {"collision_circle", F_CollisionCircle, 6},
    {"collision_circle_list", F_CollisionCircleList, 8},
    {"collision_ellipse", F_CollisionEllipse, 7},
    {"collision_ellipse_list", F_CollisionEllipseList, 9},
    {"collision_line", F_CollisionLine, 7},
    {"collision_line_list", F_CollisionLineList, 9},
    {"instance_find", F_InstanceFind, 2},
    {"instance_exists", F_InstanceExists, 1},
    {"instance_number", F_InstanceNumber, 1},
    {"instance_position", F_InstancePosition, 3},
    {"instance_position_list", F_InstancePositionList, 4},
    {"instance_nearest", F_InstanceNearest, 3},
    {"instance_furthest", F_InstanceFurthest, 3},
    {"instance_place", F_InstancePlace, 3},
    {"instance_place_list", F_InstancePlaceList, 5},
    {"instance_create_depth", F_InstanceCreateDepth, 4},
    {"instance_create_layer", F_InstanceCreateLayer, 4},
    {"instance_copy", F_InstanceCopy, 1},
    {"instance_change", F_InstanceChange, 2},
    {"instance_destroy", F_InstanceDestroy, -1},
    {"position_empty", F_PositionEmpty, 2},
    {"position_meeting", F_PositionMeeting, 3},
    {"position_destroy", F_PositionDestroy, 2},
    {"position_change", F_PositionChange, 4},
    {"instance_id_get", F_InstanceIdGet, 1},
    {"instance_deactivate_all", F_InstanceDeactivateAll, 1},
    {"instance_deactivate_object", F_InstanceDeactivateObject, 1},
    {"instance_deactivate_region", F_InstanceDeactivateRegion, 6},
    {"instance_activate_all", F_InstanceActivateAll, 0},
    {"instance_activate_object", F_InstanceActivateObject, 1},
    {"instance_activate_region", F_InstanceActivateRegion, 5},
    {"room_goto", F_RoomGoto, 1},
    {"room_goto_previous", F_RoomGotoPrevious, 0},
    {"room_goto_next", F_RoomGotoNext, 0},
    {"room_previous", F_RoomPrevious, 1},
    {"room_next", F_RoomNext, 1},
    {"room_restart", F_RoomRestart, 0},
    {"game_end", F_GameEnd, -1},
    {"game_restart", F_GameRestart, 0},
    {"game_load", F_GameLoad, 1},
    {"game_save", F_GameSave, 1},
    {"game_save_buffer", F_GameSaveBuffer, 1},
    {"game_load_buffer", F_GameLoadBuffer, 1},
    {"transition_define", F_TransitionStub, 2},
    {"transition_exists", F_TransitionStub, 1},
    {"sleep", F_Sleep, 1},
    {"scheduler_resolution_set", F_SchedulerResolutionSet, 1},
    {"scheduler_resolution_get", F_SchedulerResolutionGet, 0},
    {"point_in_rectangle", F_PointInRectangle, 6},
    {"point_in_triangle", F_PointInTriangle, 8},
    {"point_in_circle", F_PointInCircle, 5},
    {"rectangle_in_rectangle", F_RectangleInRectangle, 8},
    {"rectangle_in_triangle", F_RectangleInTriangle, 10},
    {"rectangle_in_circle", F_RectangleInCircle, 7},
};

}  // namespace

// Each group must be added in this sequence, because a built-in's position is the index compiled
// code calls it by. The motion table has 19 rows, so the path rows start 19 places after
// move_random. A row inserted, removed or moved in an earlier group shifts every built-in after
// it, and compiled code would then call the wrong one.
void Game_RegisterFunctions() {
    Function_AddRows(kMotionRows);
    PathFunctions_RegisterInstance();
    MPFunctions_Register();
    // Comes last because its indexes depend on how many rows the path and motion-planning
    // registrars add before it. A change in either of those moves every row of this table, from
    // collision_point to rectangle_in_circle.
    Function_AddRows(kQueryRows);
}
