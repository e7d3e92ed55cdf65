/*
 * Implements the script built-ins that read and edit object and room definitions. A script name is
 * resolved by ObjectRoomFunctions_Handler at the end, and the handler it gives converts its
 * arguments, looks up the object, room or view, and then reads or writes that record directly or
 * passes the work to the table functions. The small helpers at the top hold the shared lookups, so
 * an unknown index becomes a null pointer that the handlers test. For such an index the setters do
 * nothing, while the getters that read a record answer -1 or 0.
 */
#include "function/function_object_room.h"

#include <cstdint>
#include <cstring>

#include "code/argument_check.h"
#include "code/array.h"
#include "code/console.h"
#include "code/object.h"
#include "code/script_error.h"
#include "code/value.h"
#include "function/function_handler_table.h"
#include "object/object_edit.h"
#include "object/object_record.h"
#include "object/object_table.h"
#include "room/camera.h"
#include "room/room.h"
#include "room/room_table.h"

// Gives each handler the one signature the name table needs. The parameters are marked
// maybe_unused because many handlers ignore some of them.
#define ASSET_BUILTIN(name)                                                                                 \
    static void name([[maybe_unused]] RValue* result, [[maybe_unused]] QBObjectBase* self,                  \
                     [[maybe_unused]] QBObjectBase* other, [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

namespace {

// These three masks are bits of one flags word, so they must stay distinct: an object that is
// solid and persistent but not visible holds 0x5.
constexpr uint32_t kSolid = 0x1;
constexpr uint32_t kVisible = 0x2;
constexpr uint32_t kPersistent = 0x4;
// Combined by OR with an instance id to form the 64-bit payload of a reference value in
// F_RoomInstanceAdd.
constexpr uint64_t kInstanceRefTag = 0x7FF8000000000000ull;

// Gives null when the index has no record, so a caller must test the pointer before using it.
CObjectKW* ObjectArg(const RValue* args, int i) {
    return Object_FindRecord(Arg_GetInt32(args, i));
}

// Changes one bit and keeps the others: with flags 0x5, setting kVisible gives 0x7, and clearing
// kSolid after that gives 0x6. Argument 1 is not read when the object is missing.
void SetFlag(const RValue* args, uint32_t bit) {
    CObjectKW* object = ObjectArg(args, 0);
    if (object == nullptr) return;
    if (Arg_GetBool(args, 1))
        object->flags |= bit;
    else
        object->flags &= ~bit;
}

// A missing object answers 0, the same as an object whose bit is clear; object_exists tells the
// two apart.
void GetFlag(RValue* result, const RValue* args, uint32_t bit) {
    const CObjectKW* object = ObjectArg(args, 0);
    Value_SetReal(result, object != nullptr && (object->flags & bit) != 0 ? 1 : 0);
}

CRoom* RoomArg(const RValue* args) {
    return Room_Find(Arg_GetInt32(args, 0));
}

// The view of argument 1 of an existing room; the index is compared unsigned.
RoomView* ViewArg(const RValue* args) {
    // The pointer returned refers to the view inside the stored room, so writing through it edits
    // that room.
    CRoom* room = RoomArg(args);
    // A negative index needs no test of its own: -1 becomes 4294967295, which fails the size
    // comparison below.
    const auto view = static_cast<uint32_t>(Arg_GetInt32(args, 1));
    return room != nullptr && view < room->views.size() ? &room->views[view] : nullptr;
}

}  // namespace

// ---- Objects ------------------------------------------------------------------------------

ASSET_BUILTIN(F_ObjectExists) {
    Value_SetReal(result, Object_Exists(Arg_GetInt32(args, 0)) ? 1 : 0);
}
ASSET_BUILTIN(F_ObjectGetName) {
    Value_SetString(result, Object_GetName(Arg_GetInt32(args, 0)));
}
ASSET_BUILTIN(F_ObjectGetSprite) {
    // The answer -1 covers a missing object as well as one whose stored sprite index is -1.
    const CObjectKW* object = ObjectArg(args, 0);
    Value_SetReal(result, object != nullptr ? object->spriteIndex : -1);
}
ASSET_BUILTIN(F_ObjectGetMask) {
    const CObjectKW* object = ObjectArg(args, 0);
    Value_SetReal(result, object != nullptr ? object->maskIndex : -1);
}
ASSET_BUILTIN(F_ObjectGetParent) {
    const CObjectKW* object = ObjectArg(args, 0);
    Value_SetReal(result, object != nullptr ? object->parentIndex : -1);
}
ASSET_BUILTIN(F_ObjectGetSolid) {
    GetFlag(result, args, kSolid);
}
ASSET_BUILTIN(F_ObjectGetVisible) {
    GetFlag(result, args, kVisible);
}
ASSET_BUILTIN(F_ObjectGetPersistent) {
    GetFlag(result, args, kPersistent);
}
ASSET_BUILTIN(F_ObjectGetPhysics) {
    // Physics has its own field and is not a bit of flags, so GetFlag cannot serve here.
    const CObjectKW* object = ObjectArg(args, 0);
    Value_SetReal(result, object != nullptr && object->physicsEnabled ? 1 : 0);
}
ASSET_BUILTIN(F_ObjectIsAncestor) {
    const CObjectKW* object = ObjectArg(args, 0);
    // The null test must come first, since it keeps a missing object from reaching
    // Object_IsAncestor.
    Value_SetReal(result, object != nullptr && Object_IsAncestor(object, Arg_GetInt32(args, 1)) ? 1 : 0);
}
ASSET_BUILTIN(F_ObjectSetSprite) {
    if (CObjectKW* object = ObjectArg(args, 0)) object->spriteIndex = Arg_GetInt32(args, 1);
}
ASSET_BUILTIN(F_ObjectSetMask) {
    if (CObjectKW* object = ObjectArg(args, 0)) object->maskIndex = Arg_GetInt32(args, 1);
}
ASSET_BUILTIN(F_ObjectSetSolid) {
    SetFlag(args, kSolid);
}
ASSET_BUILTIN(F_ObjectSetVisible) {
    SetFlag(args, kVisible);
}
ASSET_BUILTIN(F_ObjectSetPersistent) {
    SetFlag(args, kPersistent);
}
// Unlike the sprite and mask setters, this does not write the record's field itself but leaves the
// change of parent to the object table.
ASSET_BUILTIN(F_ObjectSetParent) {
    Object_SetParent(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}
ASSET_BUILTIN(F_ObjectAdd) {
    Value_SetReal(result, Object_Add());
}
ASSET_BUILTIN(F_ObjectDelete) {
    const int32_t index = Arg_GetInt32(args, 0);
    // Checking first lets a missing object be reported with its own message; a deletion that fails
    // later answers 0 without that message.
    if (!Object_Exists(index)) {
        Runtime_ErrorText("Trying to delete non-existing object.");
        Value_SetReal(result, 0);
        return;
    }
    Value_SetReal(result, Object_Delete(index) ? 1 : 0);
}
ASSET_BUILTIN(F_ObjectEventClear) {
    Object_EventClear(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}
// Kept as a name scripts can still call: it prints the notice, ignores its arguments and adds no
// event.
ASSET_BUILTIN(F_ObjectEventAdd) {
    OutputConsole_Printf("object_event_add :: deprecated function\n");
}

// ---- Rooms --------------------------------------------------------------------------------

ASSET_BUILTIN(F_RoomExists) {
    Value_SetReal(result, Room_Exists(Arg_GetInt32(args, 0)) ? 1 : 0);
}
ASSET_BUILTIN(F_RoomGetName) {
    Value_SetString(result, Room_GetName(Arg_GetInt32(args, 0)));
}
ASSET_BUILTIN(F_RoomSetWidth) {
    if (CRoom* room = RoomArg(args)) room->width = Arg_GetInt32(args, 1);
}
ASSET_BUILTIN(F_RoomSetHeight) {
    if (CRoom* room = RoomArg(args)) room->height = Arg_GetInt32(args, 1);
}
ASSET_BUILTIN(F_RoomSetCaption) {
    if (CRoom* room = RoomArg(args)) {
        const char* text = Arg_GetString(args, 1);
        // A null string is stored as an empty caption, so the assignment never receives a null
        // pointer.
        room->caption = text != nullptr ? text : "";
    }
}
ASSET_BUILTIN(F_RoomSetPersistent) {
    if (CRoom* room = RoomArg(args)) room->persistent = Arg_GetBool(args, 1);
}
ASSET_BUILTIN(F_RoomSetBackgroundColour) {
    if (CRoom* room = RoomArg(args)) {
        room->colour = static_cast<uint32_t>(Arg_GetInt32(args, 1));
        room->showColour = Arg_GetBool(args, 2);
    }
}
ASSET_BUILTIN(F_RoomSetViewEnabled) {
    if (CRoom* room = RoomArg(args)) room->viewsEnabled = Arg_GetBool(args, 1);
}
// Arguments 2 to 6 are the enabled state, x, y, width and height, the same order in which
// F_RoomGetViewport lists them.
ASSET_BUILTIN(F_RoomSetViewport) {
    if (RoomView* view = ViewArg(args)) {
        view->enabled = Arg_GetBool(args, 2);
        view->portX = Arg_GetInt32(args, 3);
        view->portY = Arg_GetInt32(args, 4);
        view->portWidth = Arg_GetInt32(args, 5);
        view->portHeight = Arg_GetInt32(args, 6);
    }
}
ASSET_BUILTIN(F_RoomGetViewport) {
    const RoomView* view = ViewArg(args);
    // An unknown room or view leaves five zeros, so the script gets an array of five numbers
    // either way. An enabled 1024 by 768 view at the origin gives 1, 0, 0, 1024, 768.
    const double values[5] = {view != nullptr && view->enabled ? 1.0 : 0.0, view != nullptr ? view->portX * 1.0 : 0.0,
                              view != nullptr ? view->portY * 1.0 : 0.0, view != nullptr ? view->portWidth * 1.0 : 0.0,
                              view != nullptr ? view->portHeight * 1.0 : 0.0};
    RefDynamicArrayOfRValue* array = Array_CreateInValue(result);
    // The array is grown to its full length before the loop asks for pointers to its elements.
    Array_Grow(array, 5);
    for (int32_t i = 0; i < 5; ++i) Value_SetReal(Array_GetElementPtr(array, i), values[i]);
}
ASSET_BUILTIN(F_RoomGetCamera) {
    const RoomView* view = ViewArg(args);
    // F_RoomDuplicate also treats a cameraId of -1 as no camera, so a missing view and a view
    // without a camera look alike.
    Value_SetReal(result, view != nullptr ? view->cameraId : -1);
}
ASSET_BUILTIN(F_RoomSetCamera) {
    if (RoomView* view = ViewArg(args)) view->cameraId = Arg_GetInt32(args, 2);
}
ASSET_BUILTIN(F_RoomAdd) {
    Value_SetReal(result, Room_Add());
}
ASSET_BUILTIN(F_RoomDuplicate) {
    // If no room is found under the new index, the camera step is skipped and the index is still
    // returned as it came.
    const int32_t copy = Room_Duplicate(Arg_GetInt32(args, 0));
    if (CRoom* room = Room_Find(copy)) {
        // The copy's cameras were cloned for a room's views: they outlive the room's end.
        for (const RoomView& view : room->views)
            if (view.cameraId != -1)
                if (CCamera* camera = CameraManager().GetCamera(view.cameraId)) camera->SetRoomInstance(false);
    }
    Value_SetReal(result, copy);
}
ASSET_BUILTIN(F_RoomAssign) {
    if (!Room_Assign(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1))) Runtime_ErrorText("Error assigning a room.");
}
ASSET_BUILTIN(F_RoomInstanceAdd) {
    // Stays -1 when the room does not exist, and is then packed into the reference like any other
    // id.
    int32_t id = -1;
    if (CRoom* room = RoomArg(args)) {
        // The definition stores the position truncated to integers.
        id = room->AddInstanceDefinition(Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetInt32(args, 3));
    }
    // Has to come before the direct writes below, which replace the payload and kind without
    // releasing what the result held.
    Value_Destroy(result);
    // The id is sign-extended before the OR. Id 100001 gives 0x7FF80000000186A1, while -1 has all
    // 64 bits set and so hides the tag.
    result->i64 = static_cast<int64_t>(kInstanceRefTag | static_cast<uint64_t>(static_cast<int64_t>(id)));
    result->flags = 0;
    result->kind = VALUE_REF;
}
ASSET_BUILTIN(F_RoomInstanceClear) {
    if (CRoom* room = RoomArg(args)) room->ClearInstanceDefinitions();
}

// The handlers are static, so one without an entry in this table cannot be reached by name. Both
// spellings of the background colour setter share one handler.
BuiltinHandler ObjectRoomFunctions_Handler(const char* name) {
    static constexpr NamedHandler kHandlers[] = {
        {"object_exists", F_ObjectExists},
        {"object_get_name", F_ObjectGetName},
        {"object_get_sprite", F_ObjectGetSprite},
        {"object_get_solid", F_ObjectGetSolid},
        {"object_get_visible", F_ObjectGetVisible},
        {"object_get_persistent", F_ObjectGetPersistent},
        {"object_get_mask", F_ObjectGetMask},
        {"object_get_parent", F_ObjectGetParent},
        {"object_get_physics", F_ObjectGetPhysics},
        {"object_is_ancestor", F_ObjectIsAncestor},
        {"object_set_sprite", F_ObjectSetSprite},
        {"object_set_solid", F_ObjectSetSolid},
        {"object_set_visible", F_ObjectSetVisible},
        {"object_set_persistent", F_ObjectSetPersistent},
        {"object_set_mask", F_ObjectSetMask},
        {"object_set_parent", F_ObjectSetParent},
        {"object_add", F_ObjectAdd},
        {"object_delete", F_ObjectDelete},
        {"object_event_clear", F_ObjectEventClear},
        {"object_event_add", F_ObjectEventAdd},
        {"room_exists", F_RoomExists},
        {"room_get_name", F_RoomGetName},
        {"room_set_width", F_RoomSetWidth},
        {"room_set_height", F_RoomSetHeight},
        {"room_set_caption", F_RoomSetCaption},
        {"room_set_persistent", F_RoomSetPersistent},
        {"room_set_background_color", F_RoomSetBackgroundColour},
        {"room_set_background_colour", F_RoomSetBackgroundColour},
        {"room_set_viewport", F_RoomSetViewport},
        {"room_get_viewport", F_RoomGetViewport},
        {"room_set_view_enabled", F_RoomSetViewEnabled},
        {"room_add", F_RoomAdd},
        {"room_duplicate", F_RoomDuplicate},
        {"room_assign", F_RoomAssign},
        {"room_instance_add", F_RoomInstanceAdd},
        {"room_instance_clear", F_RoomInstanceClear},
        {"room_get_camera", F_RoomGetCamera},
        {"room_set_camera", F_RoomSetCamera},
    };
    return NamedHandler_Find(kHandlers, name);
}
