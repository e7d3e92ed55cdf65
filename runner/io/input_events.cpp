// The input events of the step: Keyboard, Key Press and Key Release from the snapshot's key
// flags, then the Mouse events, position-tested against the instances under the mouse.
#include <unordered_set>

#include "io/gesture.h"
#include "io/input_state.h"
#include "object/collision_shape.h"
#include "object/event_dispatch.h"
#include "object/event_lists.h"
#include "object/instance.h"
#include "option/header.h"

namespace {

constexpr int32_t kFirstDispatchedKey = 8;
constexpr int32_t kMouseNoButton = 3;
constexpr int32_t kMousePressedBase = 3;   // + button: Left/Right/Middle Pressed
constexpr int32_t kMouseReleasedBase = 6;  // + button: Left/Right/Middle Released
constexpr int32_t kMouseEnter = 10;
constexpr int32_t kMouseLeave = 11;
constexpr int32_t kMouseAnyPressed = 12;
constexpr int32_t kMouseAnyReleased = 13;
constexpr int32_t kMouseGlobalHeldBase = 49;      // + button: Glob Left/Right/Middle Button
constexpr int32_t kMouseGlobalPressedBase = 52;   // + button: Glob ... Pressed
constexpr int32_t kMouseGlobalReleasedBase = 55;  // + button: Glob ... Released
constexpr int32_t kMouseWheelUp = 60;
constexpr int32_t kMouseWheelDown = 61;

bool g_windowVisible = true;
float g_roomMouseX = 0.0f;  // device 0's room position, refreshed by each HandleMouse
float g_roomMouseY = 0.0f;
// Ids of the instances found under the mouse at the last enter/leave test; every other
// instance counts as outside (so a new instance starts outside).
std::unordered_set<int32_t> g_inside;

// Calls visit(instance, handler) for each instance of each object listed for (Mouse,
// subtype) that a pass with this stamp reaches, with the handler of the instance's current
// object (see EventLists_Walk).
template <class Visit>
void WalkMouseList(int32_t subtype, int64_t stamp, Visit&& visit) {
    EventLists_Walk(
        EVENT_TYPE_MOUSE, subtype, stamp, [](CEvent*) {}, visit);
}

bool UnderMouse(CInstance* instance) {
    return Instance_CollidesPoint(instance, g_roomMouseX, g_roomMouseY, true);
}

bool ButtonHeldOrPressed(int32_t button) {
    return IO_Mouse_Button_Down(button, 0) || IO_Mouse_Button_Pressed(button, 0);
}

void HeldEvents() {
    bool any = false;
    for (int32_t button = kMouseLeft; button <= kMouseMiddle; ++button) {
        if (!ButtonHeldOrPressed(button)) continue;
        any = true;
        IO_PerformInstanceMouseEvent(button - 1);
        IO_PerformMouseEvent(button + kMouseGlobalHeldBase);
    }
    if (!any) IO_PerformInstanceMouseEvent(kMouseNoButton);
}

void PressedEvents() {
    for (int32_t button = kMouseLeft; button <= kMouseMiddle; ++button) {
        if (!IO_Mouse_Button_Pressed(button, 0)) continue;
        IO_PerformInstanceMouseEvent(button + kMousePressedBase);
        IO_PerformMouseEvent(kMouseAnyPressed);
        IO_PerformMouseEvent(button + kMouseGlobalPressedBase);
    }
}

void ReleasedEvents() {
    for (int32_t button = kMouseLeft; button <= kMouseMiddle; ++button) {
        if (!IO_Mouse_Button_Released(button, 0)) continue;
        IO_PerformInstanceMouseEvent(button + kMouseReleasedBase);
        IO_PerformMouseEvent(kMouseAnyReleased);
        IO_PerformMouseEvent(button + kMouseGlobalReleasedBase);
    }
}

// Re-tests every instance with an Enter or Leave event once; ids of those that crossed in.
void TestHover(std::unordered_set<int32_t>* entered, std::unordered_set<int32_t>* left) {
    std::unordered_set<int32_t> inside;
    std::unordered_set<int32_t> tested;
    const int64_t stamp = PassCounter;
    for (int32_t subtype : {kMouseEnter, kMouseLeave}) {
        WalkMouseList(subtype, stamp, [&](CInstance* instance, CEvent*) {
            if (!tested.insert(instance->id).second) return;
            const bool now = UnderMouse(instance);
            const bool before = g_inside.count(instance->id) != 0;
            if (now) inside.insert(instance->id);
            if (now && !before) entered->insert(instance->id);
            if (!now && before) left->insert(instance->id);
        });
    }
    g_inside = std::move(inside);
}

void PerformFor(int32_t subtype, const std::unordered_set<int32_t>& ids) {
    if (ids.empty()) return;
    WalkMouseList(subtype, PassCounter++, [&](CInstance* instance, CEvent* handler) {
        if (ids.count(instance->id) != 0)
            Instance_PerformHandler(instance, handler, EVENT_TYPE_MOUSE, subtype);
    });
}

}  // namespace

void IO_PerformKeyboardEvent(int32_t key) {
    EventLists_PerformPass(EVENT_TYPE_KEYBOARD, key);
}

void IO_PerformKeyPressEvent(int32_t key) {
    EventLists_PerformPass(EVENT_TYPE_KEY_PRESS, key);
}

void IO_PerformKeyReleaseEvent(int32_t key) {
    EventLists_PerformPass(EVENT_TYPE_KEY_RELEASE, key);
}

void IO_PerformMouseEvent(int32_t subtype) {
    EventLists_PerformPass(EVENT_TYPE_MOUSE, subtype);
}

void IO_DispatchKeyEvents() {
    const InputState& s = IO_State();
    bool anyHeld = s.anyKeyHeld != 0 || s.anyKeyPressed != 0;
    bool anyPressed = s.anyKeyPressed != 0;
    bool anyReleased = s.anyKeyReleased != 0;
    for (int32_t key = kFirstDispatchedKey; key < kInputKeyCount; ++key) {
        if (IO_Key_Down(key) || IO_Key_Pressed(key)) {
            IO_PerformKeyboardEvent(key);
            anyHeld = true;
        }
        if (IO_Key_Pressed(key)) {
            IO_PerformKeyPressEvent(key);
            anyPressed = true;
        }
        if (IO_Key_Released(key)) {
            IO_PerformKeyReleaseEvent(key);
            anyReleased = true;
        }
    }
    // Subtype 1 is "any key", 0 "no key": one of the two runs in every step.
    IO_PerformKeyboardEvent(anyHeld ? 1 : 0);
    IO_PerformKeyPressEvent(anyPressed ? 1 : 0);
    IO_PerformKeyReleaseEvent(anyReleased ? 1 : 0);
}

void IO_PerformInstanceMouseEvent(int32_t subtype) {
    WalkMouseList(subtype, PassCounter++, [&](CInstance* instance, CEvent* handler) {
        if (UnderMouse(instance)) Instance_PerformHandler(instance, handler, EVENT_TYPE_MOUSE, subtype);
    });
}

void IO_UpdateMouseEnterLeave() {
    std::unordered_set<int32_t> entered;
    std::unordered_set<int32_t> left;
    TestHover(&entered, &left);
    PerformFor(kMouseEnter, entered);
    PerformFor(kMouseLeave, left);
}

void HandleMouse() {
    if (!g_windowVisible) return;
    Gesture_Step();
    g_roomMouseX = static_cast<float>(IO_Device_Mouse_X(0));
    g_roomMouseY = static_cast<float>(IO_Device_Mouse_Y(0));
    const bool newer = Header_IsNewerRuntime();
    if (!newer) HeldEvents();
    PressedEvents();
    if (newer) HeldEvents();
    ReleasedEvents();
    IO_UpdateMouseEnterLeave();
    if (IO_Mouse_Wheel_Up(0)) IO_PerformMouseEvent(kMouseWheelUp);
    if (IO_Mouse_Wheel_Down(0)) IO_PerformMouseEvent(kMouseWheelDown);
}

void IO_SetWindowVisible(bool visible) {
    g_windowVisible = visible;
}

void IO_ResetMouseOver() {
    g_inside.clear();
}
