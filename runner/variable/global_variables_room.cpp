// The global variables of the running room: which room runs and which come first and last,
// its size, caption, speed and persistence, its active instances, its eight views and its
// eight legacy backgrounds. With no room current, getters give -1 (unless a row says
// otherwise) and setters leave everything alone.
#include <array>

#include "background/background.h"
#include "code/console.h"
#include "code/script_error.h"
#include "code/value.h"
#include "option/header.h"
#include "platform/time_source.h"
#include "room/room.h"
#include "room/room_state.h"
#include "room/room_table.h"
#include "run/room_commands.h"
#include "variable/global_variables.h"
#include "variable/global_variables_internal.h"
#include "variable/instance_variables_internal.h"

// Connects the room variables to the fields of the current room, which Room() fetches afresh at
// each use. View and Background turn an array index into a slot of that room and give null without
// one, so their callers test just the slot pointer. Templates over member pointers let one getter
// or setter body serve many fields. Numeric setters convert the value before they look for a room,
// so a bad value fails even when there is nothing to write to. The rows are split into two tables
// because the game's own names are registered between them.
int32_t g_CurrentView = 0;
// A script's write cannot change this from 0, since SV_TransitionKind discards the value it is
// given.
int32_t g_TransitionKind = 0;

namespace {

// Null while no room is current, so callers test the result before using it.
CRoom* Room() {
    return g_CurrentRoom;
}

// ---- Room ----------------------------------------------------------------------------------

bool GV_Room(CInstance*, int32_t, RValue* out) {
    // Reads the stored index and not the room itself, so no null test is needed here.
    Variable_ReturnNumber(out, g_CurrentRoomIndex);
    return true;
}
// Does not touch g_CurrentRoomIndex itself. The move is handed to Room_Goto with the rounded
// index, so when room starts to read as the new number is up to that function.
bool SV_Room(CInstance*, int32_t, RValue* value) {
    double d = 0.0;
    if (!InstVar_Number(value, &d)) return false;
    // The transition kind is always 0, so it has nothing to add to the move.
    Room_Goto(Variable_RoundToInt32(d));
    return true;
}
bool GV_RoomFirst(CInstance*, int32_t, RValue* out) {
    Variable_ReturnNumber(out, Room_First());
    return true;
}
bool GV_RoomLast(CInstance*, int32_t, RValue* out) {
    Variable_ReturnNumber(out, Room_Last());
    return true;
}
bool GV_TransitionKind(CInstance*, int32_t, RValue* out) {
    Variable_ReturnNumber(out, g_TransitionKind);
    return true;
}
bool SV_TransitionKind(CInstance*, int32_t, RValue*) {
    // The message goes out on each write, even a write of 0, because the value is not looked at.
    // The write still counts as a success and the script goes on.
    Console_Output().Output(
        "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn "
        "SV_TransitionKind() .\n");
    g_TransitionKind = 0;
    return true;
}
bool GV_TransitionSteps(CInstance*, int32_t, RValue* out) {
    Variable_ReturnNumber(out, 0.0);
    return true;
}
// Accepts a write and drops it. With a null setter in its place, transition_steps would be a
// read-only name; this way scripts may still assign to it, and it keeps reading 0.
bool SV_Ignore(CInstance*, int32_t, RValue*) {
    return true;
}

// A room field read as a number (-1 without a room) and written rounded.
template <int32_t CRoom::*Field>
bool GV_RoomInt(CInstance*, int32_t, RValue* out) {
    // Serves room_width and room_height, with the field chosen at compile time.
    Variable_ReturnNumber(out, Room() != nullptr ? Room()->*Field : -1);
    return true;
}
template <int32_t CRoom::*Field>
bool SV_RoomInt(CInstance*, int32_t, RValue* value) {
    double d = 0.0;
    if (!InstVar_Number(value, &d)) return false;
    // Without a room the value is dropped and the setter still reports success.
    if (Room() != nullptr) Room()->*Field = Variable_RoundToInt32(d);
    return true;
}

bool GV_RoomCaption(CInstance*, int32_t, RValue* out) {
    // The caption is text, so the answer without a room is an empty string and not the -1 of the
    // numeric getters.
    Value_InitString(out, Room() != nullptr ? Room()->caption.c_str() : "");
    return true;
}
bool SV_RoomCaption(CInstance*, int32_t, RValue* value) {
    // The room test comes first here, so without a room the value is not examined at all.
    if (Room() == nullptr) return true;
    // A value that is not a string leaves the room without a caption.
    Room()->caption = Value_Kind(value) == VALUE_STRING && value->str != nullptr ? value->str->text : "";
    return true;
}

bool GV_RoomSpeed(CInstance*, int32_t, RValue* out) {
    // On a newer runtime the speed belongs to the game's time source and outlives a change of
    // room, so it can be read with no room current. On an older one it is a field of the room, and
    // only there can the answer be the -1 for no room.
    if (Header_IsNewerRuntime()) {
        Variable_ReturnNumber(out, TimeSource_GetFPS(&GameTimeSource));
    } else {
        Variable_ReturnNumber(out, Room() != nullptr ? Room()->speed : -1);
    }
    return true;
}
bool SV_RoomSpeed(CInstance*, int32_t, RValue* value) {
    double d = 0.0;
    if (!InstVar_Number(value, &d)) return false;
    // The check uses the rounded value on both kinds of runtime. So 0.4 is refused although it is
    // above zero, because it rounds to 0, while 0.6 rounds to 1 and passes.
    if (Variable_RoundToInt32(d) <= 0) {
        Runtime_ErrorText("Trying to set the room speed to a value <= 0.");
        return false;
    }
    if (Header_IsNewerRuntime()) {
        // The time source gets the value unrounded, so 59.94 stays 59.94 here, while the older
        // branch stores 60 in the room.
        TimeSource_SetRate(&GameTimeSource, d);
    } else if (Room() != nullptr) {
        Room()->speed = Variable_RoundToInt32(d);
    }
    return true;
}

bool GV_RoomPersistent(CInstance*, int32_t, RValue* out) {
    // Three answers are possible: -1 without a room, otherwise 1 or 0. A script that tests for
    // persistence should not take -1 for yes.
    Variable_ReturnNumber(out, Room() == nullptr ? -1.0 : (Room()->persistent ? 1.0 : 0.0));
    return true;
}
bool SV_RoomPersistent(CInstance*, int32_t, RValue* value) {
    double d = 0.0;
    if (!InstVar_Number(value, &d)) return false;
    if (Room() != nullptr) Room()->persistent = Variable_FlagRuleR(d);
    return true;
}

bool GV_InstanceCount(CInstance*, int32_t, RValue* out) {
    Variable_ReturnNumber(out, Room() != nullptr ? Room()->activeList.count : -1);
    return true;
}
// The id of the active instance at the array index, walking the list from its head; -4
// for any index outside the list.
bool GV_InstanceId(CInstance*, int32_t index, RValue* out) {
    // Stays -4 when there is no room, when the index is negative and when it is at or past the
    // count.
    double id = -4.0;
    if (Room() != nullptr && index >= 0 && index < Room()->activeList.count) {
        CInstance* instance = Room()->activeList.first;
        // Index 0 is the head, and index 3 follows next three times. Each read starts over from
        // the head, so a script loop over 100 instances takes 0 + 1 + ... + 99 = 4950 steps. The
        // null test ends the walk if the chain is shorter than its count. An index is only a
        // position, so it can name another instance once the list changes.
        for (int32_t i = 0; i < index && instance != nullptr; ++i) instance = instance->next;
        if (instance != nullptr) id = instance->id;
    }
    Variable_ReturnNumber(out, id);
    return true;
}

// ---- Views -----------------------------------------------------------------------------------

RoomView* View(int32_t index) {
    // The index goes through Variable_SlotIndex with the number of slots before it reaches the
    // array. The cast to size_t relies on that result not being negative, as a negative number
    // would turn into a huge subscript.
    return Room() != nullptr ? &Room()->views[static_cast<size_t>(Variable_SlotIndex(index, ROOM_VIEW_COUNT))]
                             : nullptr;
}

bool GV_ViewEnabled(CInstance*, int32_t, RValue* out) {
    Variable_ReturnNumber(out, Room() == nullptr ? -1.0 : (Room()->viewsEnabled ? 1.0 : 0.0));
    return true;
}
bool SV_ViewEnabled(CInstance*, int32_t, RValue* value) {
    double d = 0.0;
    if (!InstVar_Number(value, &d)) return false;
    if (Room() != nullptr) Room()->viewsEnabled = Variable_FlagRuleR(d);
    return true;
}
bool GV_ViewCurrent(CInstance*, int32_t, RValue* out) {
    // The view number is kept outside the room, so the room test is there only to give -1 when no
    // room is current. Scripts cannot write it.
    Variable_ReturnNumber(out, Room() != nullptr ? g_CurrentView : -1);
    return true;
}
bool GV_ViewVisible(CInstance*, int32_t index, RValue* out) {
    const RoomView* view = View(index);
    Variable_ReturnNumber(out, view == nullptr ? -1.0 : (view->enabled ? 1.0 : 0.0));
    return true;
}
bool SV_ViewVisible(CInstance*, int32_t index, RValue* value) {
    double d = 0.0;
    if (!InstVar_Number(value, &d)) return false;
    // The pointer is declared inside the condition, so the store happens only when there is a
    // room; otherwise the value is dropped without an error.
    if (RoomView* view = View(index)) view->enabled = Variable_FlagRuleR(d);
    return true;
}

// A change of the view rectangle, port or angle needs no mark for the device: the draw
// pass sets every view up again from these fields each frame.
template <float RoomView::*Field>
bool GV_ViewFloat(CInstance*, int32_t index, RValue* out) {
    const RoomView* view = View(index);
    if (view == nullptr) {
        // The -1 is a plain number with no float field behind it, so it does not go through
        // Variable_ReturnFloat.
        Variable_ReturnNumber(out, -1.0);
    } else {
        Variable_ReturnFloat(out, view->*Field);
    }
    return true;
}
template <float RoomView::*Field>
bool SV_ViewFloat(CInstance*, int32_t index, RValue* value) {
    double d = 0.0;
    if (!InstVar_Number(value, &d)) return false;
    // The field is a float, with fewer digits than the script's double. Whole numbers are exact
    // only up to 16777216, so 16777217 cannot be stored as written.
    if (RoomView* view = View(index)) view->*Field = Variable_NarrowToFloat(d);
    return true;
}
// NoRoom is the answer when no room is current. It is -1 unless a row overrides it, as view_camera
// does with 0.
template <int32_t RoomView::*Field, int32_t NoRoom = -1>
bool GV_ViewInt(CInstance*, int32_t index, RValue* out) {
    const RoomView* view = View(index);
    Variable_ReturnNumber(out, view != nullptr ? view->*Field : NoRoom);
    return true;
}
template <int32_t RoomView::*Field>
bool SV_ViewInt(CInstance*, int32_t index, RValue* value) {
    double d = 0.0;
    if (!InstVar_Number(value, &d)) return false;
    // Ports, borders, speeds and ids are whole numbers, so a fraction written to them is rounded
    // away, unlike the view rectangle and angle, which keep it.
    if (RoomView* view = View(index)) view->*Field = Variable_RoundToInt32(d);
    return true;
}

// ---- Backgrounds -----------------------------------------------------------------------------

RoomBackground* Background(int32_t index) {
    // Works like View, but with the number of background slots as the limit.
    return Room() != nullptr
               ? &Room()->backgrounds[static_cast<size_t>(Variable_SlotIndex(index, ROOM_BACKGROUND_COUNT))]
               : nullptr;
}

bool GV_BackgroundColour(CInstance*, int32_t, RValue* out) {
    // The colour is unsigned and is widened to a double, so 0xFFFFFFFF reads as 4294967295 and
    // stays distinct from the -1 for no room.
    Variable_ReturnNumber(out, Room() != nullptr ? static_cast<double>(Room()->colour) : -1.0);
    return true;
}
bool SV_BackgroundColour(CInstance*, int32_t, RValue* value) {
    double d = 0.0;
    if (!InstVar_Number(value, &d)) return false;
    // Goes through a signed integer and then keeps its bits, so a script that writes -1 stores
    // 0xFFFFFFFF.
    if (Room() != nullptr) Room()->colour = static_cast<uint32_t>(Variable_RoundToInt32(d));
    return true;
}
bool GV_BackgroundShowColour(CInstance*, int32_t, RValue* out) {
    Variable_ReturnNumber(out, Room() == nullptr ? -1.0 : (Room()->showColour ? 1.0 : 0.0));
    return true;
}
bool SV_BackgroundShowColour(CInstance*, int32_t, RValue* value) {
    double d = 0.0;
    if (!InstVar_Number(value, &d)) return false;
    if (Room() != nullptr) Room()->showColour = Variable_FlagRuleR(d);
    return true;
}
// Serves the visible, foreground and two tiling switches of a slot.
template <bool RoomBackground::*Field>
bool GV_BackgroundFlag(CInstance*, int32_t index, RValue* out) {
    const RoomBackground* slot = Background(index);
    Variable_ReturnNumber(out, slot == nullptr ? -1.0 : (slot->*Field ? 1.0 : 0.0));
    return true;
}
template <bool RoomBackground::*Field>
bool SV_BackgroundFlag(CInstance*, int32_t index, RValue* value) {
    double d = 0.0;
    if (!InstVar_Number(value, &d)) return false;
    if (RoomBackground* slot = Background(index)) slot->*Field = Variable_FlagRuleR(d);
    return true;
}
template <float RoomBackground::*Field>
bool GV_BackgroundFloat(CInstance*, int32_t index, RValue* out) {
    const RoomBackground* slot = Background(index);
    if (slot == nullptr) {
        Variable_ReturnNumber(out, -1.0);
    } else {
        // Positions, scales, speeds and alpha all come through here as stored floats.
        Variable_ReturnFloat(out, slot->*Field);
    }
    return true;
}
template <float RoomBackground::*Field>
bool SV_BackgroundFloat(CInstance*, int32_t index, RValue* value) {
    double d = 0.0;
    if (!InstVar_Number(value, &d)) return false;
    if (RoomBackground* slot = Background(index)) slot->*Field = Variable_NarrowToFloat(d);
    return true;
}
bool GV_BackgroundIndex(CInstance*, int32_t index, RValue* out) {
    const RoomBackground* slot = Background(index);
    Variable_ReturnNumber(out, slot != nullptr ? slot->index : -1);
    return true;
}
bool SV_BackgroundIndex(CInstance*, int32_t index, RValue* value) {
    double d = 0.0;
    if (!InstVar_Number(value, &d)) return false;
    // The number is stored without looking the background up. One that names no background is
    // accepted, and shows later as a width and height of 0.
    if (RoomBackground* slot = Background(index)) slot->index = Variable_RoundToInt32(d);
    return true;
}
bool GV_BackgroundBlend(CInstance*, int32_t index, RValue* out) {
    const RoomBackground* slot = Background(index);
    // Read back as a signed number, unlike the room colour: a blend of 0x00FFFFFF gives 16777215,
    // but 0xFF000000 gives -16777216. Writing that negative number again restores the same bits.
    Variable_ReturnNumber(out, slot != nullptr ? static_cast<int32_t>(slot->blend) : -1);
    return true;
}
bool SV_BackgroundBlend(CInstance*, int32_t index, RValue* value) {
    double d = 0.0;
    if (!InstVar_Number(value, &d)) return false;
    if (RoomBackground* slot = Background(index))
        slot->blend = static_cast<uint32_t>(Variable_RoundToInt32(d));
    return true;
}
// The size of the background the slot names; 0 when it names none, also with no room.
template <int32_t (CBackground::*Size)() const>
bool GV_BackgroundSize(CInstance*, int32_t index, RValue* out) {
    const RoomBackground* slot = Background(index);
    // The lookup is made at each read, so a new index in the slot changes the size at once.
    // Without a room there is no slot to take an index from, and the lookup is skipped.
    const CBackground* background = slot != nullptr ? Background_Get(slot->index) : nullptr;
    // The parentheses around the member access are required, because a call binds more tightly
    // than ->* does.
    Variable_ReturnNumber(out, background != nullptr ? (background->*Size)() : 0);
    return true;
}

// Comes before the game's own names in the registration order, and kRoomBody comes after them.
// Joining the two would change the ids.
constexpr GlobalVariableDef kRoomHead[] = {
    {"room", GV_Room, SV_Room},
    {"room_first", GV_RoomFirst, nullptr},
    {"room_last", GV_RoomLast, nullptr},
    {"transition_kind", GV_TransitionKind, SV_TransitionKind},
    {"transition_steps", GV_TransitionSteps, SV_Ignore},
};

// The color and colour spellings are separate rows with ids of their own, but they share
// functions, so a write to one is seen through the other. The view rows from view_visible on, the
// background slots and instance_id use the array index; the other functions leave it unnamed and
// give the same answer for any index. Where a row is a template, its getter and setter must name
// the same member.
constexpr GlobalVariableDef kRoomBody[] = {
    {"instance_count", GV_InstanceCount, nullptr},
    {"instance_id", GV_InstanceId, nullptr},
    {"room_width", GV_RoomInt<&CRoom::width>, SV_RoomInt<&CRoom::width>},
    {"room_height", GV_RoomInt<&CRoom::height>, SV_RoomInt<&CRoom::height>},
    {"room_caption", GV_RoomCaption, SV_RoomCaption},
    {"room_speed", GV_RoomSpeed, SV_RoomSpeed},
    {"room_persistent", GV_RoomPersistent, SV_RoomPersistent},
    {"background_color", GV_BackgroundColour, SV_BackgroundColour},
    {"background_showcolor", GV_BackgroundShowColour, SV_BackgroundShowColour},
    {"background_colour", GV_BackgroundColour, SV_BackgroundColour},
    {"background_showcolour", GV_BackgroundShowColour, SV_BackgroundShowColour},
    {"background_visible", GV_BackgroundFlag<&RoomBackground::visible>,
     SV_BackgroundFlag<&RoomBackground::visible>},
    {"background_foreground", GV_BackgroundFlag<&RoomBackground::foreground>,
     SV_BackgroundFlag<&RoomBackground::foreground>},
    {"background_index", GV_BackgroundIndex, SV_BackgroundIndex},
    {"background_x", GV_BackgroundFloat<&RoomBackground::x>, SV_BackgroundFloat<&RoomBackground::x>},
    {"background_y", GV_BackgroundFloat<&RoomBackground::y>, SV_BackgroundFloat<&RoomBackground::y>},
    {"background_width", GV_BackgroundSize<&CBackground::GetWidth>, nullptr},
    {"background_height", GV_BackgroundSize<&CBackground::GetHeight>, nullptr},
    {"background_htiled", GV_BackgroundFlag<&RoomBackground::tileHorizontally>,
     SV_BackgroundFlag<&RoomBackground::tileHorizontally>},
    {"background_vtiled", GV_BackgroundFlag<&RoomBackground::tileVertically>,
     SV_BackgroundFlag<&RoomBackground::tileVertically>},
    {"background_xscale", GV_BackgroundFloat<&RoomBackground::xscale>,
     SV_BackgroundFloat<&RoomBackground::xscale>},
    {"background_yscale", GV_BackgroundFloat<&RoomBackground::yscale>,
     SV_BackgroundFloat<&RoomBackground::yscale>},
    {"background_hspeed", GV_BackgroundFloat<&RoomBackground::hspeed>,
     SV_BackgroundFloat<&RoomBackground::hspeed>},
    {"background_vspeed", GV_BackgroundFloat<&RoomBackground::vspeed>,
     SV_BackgroundFloat<&RoomBackground::vspeed>},
    {"background_blend", GV_BackgroundBlend, SV_BackgroundBlend},
    {"background_alpha", GV_BackgroundFloat<&RoomBackground::alpha>,
     SV_BackgroundFloat<&RoomBackground::alpha>},
    {"view_enabled", GV_ViewEnabled, SV_ViewEnabled},
    {"view_current", GV_ViewCurrent, nullptr},
    {"view_visible", GV_ViewVisible, SV_ViewVisible},
    {"view_xview", GV_ViewFloat<&RoomView::viewX>, SV_ViewFloat<&RoomView::viewX>},
    {"view_yview", GV_ViewFloat<&RoomView::viewY>, SV_ViewFloat<&RoomView::viewY>},
    {"view_wview", GV_ViewFloat<&RoomView::viewWidth>, SV_ViewFloat<&RoomView::viewWidth>},
    {"view_hview", GV_ViewFloat<&RoomView::viewHeight>, SV_ViewFloat<&RoomView::viewHeight>},
    {"view_xport", GV_ViewInt<&RoomView::portX>, SV_ViewInt<&RoomView::portX>},
    {"view_yport", GV_ViewInt<&RoomView::portY>, SV_ViewInt<&RoomView::portY>},
    {"view_wport", GV_ViewInt<&RoomView::portWidth>, SV_ViewInt<&RoomView::portWidth>},
    {"view_hport", GV_ViewInt<&RoomView::portHeight>, SV_ViewInt<&RoomView::portHeight>},
    {"view_angle", GV_ViewFloat<&RoomView::angle>, SV_ViewFloat<&RoomView::angle>},
    {"view_hborder", GV_ViewInt<&RoomView::borderX>, SV_ViewInt<&RoomView::borderX>},
    {"view_vborder", GV_ViewInt<&RoomView::borderY>, SV_ViewInt<&RoomView::borderY>},
    {"view_hspeed", GV_ViewInt<&RoomView::hspeed>, SV_ViewInt<&RoomView::hspeed>},
    {"view_vspeed", GV_ViewInt<&RoomView::vspeed>, SV_ViewInt<&RoomView::vspeed>},
    {"view_object", GV_ViewInt<&RoomView::objectToFollow>, SV_ViewInt<&RoomView::objectToFollow>},
    {"view_surface_id", GV_ViewInt<&RoomView::surfaceId>, SV_ViewInt<&RoomView::surfaceId>},
    {"view_camera", GV_ViewInt<&RoomView::cameraId, 0>, SV_ViewInt<&RoomView::cameraId>},
};

}  // namespace

// The registrar takes this list right after the fixed values.
std::span<const GlobalVariableDef> GlobalVariables_RoomHead() {
    return kRoomHead;
}

// The registrar takes this list after the game's own names and before the input names. The span
// covers a static table, so it may be kept.
std::span<const GlobalVariableDef> GlobalVariables_RoomBody() {
    return kRoomBody;
}
