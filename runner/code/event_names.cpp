/*
 * Turns numeric event types and subtypes into the text that error reports print. Event_GetName
 * picks a form by type and, for key, mouse, "other" and asynchronous events, asks the matching
 * subtype function for the second half. Those functions look first in tables of constant texts,
 * then compute numbered names from the offset within a range. Composed texts live in three static
 * buffers, so a caller has to use or copy a result before the next lookup. Numbers without a name
 * give a placeholder text, not null.
 */
#include "code/event_names.h"

#include <cstdarg>
#include <cstdio>

// Only the object name has no bound set here, so it alone can make a composed text reach this
// size; the key and numbered names fit well within 64 bytes.
static constexpr size_t kEventNameBytes = 512;
static constexpr size_t kKeyNameBytes = 64;

// Three separate buffers, because a key or numbered name is itself an argument while the event
// name is being written: with one shared buffer vsnprintf would read from the memory it
// overwrites, which is undefined.
static char s_eventName[kEventNameBytes];
static char s_keyName[kKeyNameBytes];
static char s_subtypeName[kKeyNameBytes];
// Replaced each time ErrorReport_SetServices runs, with that call's objectName entry, null
// included.
static const char* (*s_objectName)(int32_t) = nullptr;

void Event_SetObjectNameSource(const char* (*objectName)(int32_t index)) {
    s_objectName = objectName;
}

// The index goes to the lookup unchecked, so the installed function has to cope with any subtype,
// negative ones too.
static const char* ObjectName(int32_t index) {
    const char* name = s_objectName != nullptr ? s_objectName(index) : nullptr;
    return name != nullptr ? name : "<undefined>";
}

// A name from a table indexed by value - first, or null outside it.
template <size_t N>
static const char* FromTable(const char* const (&table)[N], int32_t first, int32_t value) {
    // Widened to 64 bits before subtracting, since a value near the lowest int32_t minus first
    // would overflow. With first 32, key 37 gives index 5, "<Left>"; key 31 gives -1 and so null.
    const int64_t index = static_cast<int64_t>(value) - first;
    if (index < 0 || index >= static_cast<int64_t>(N)) return nullptr;
    return table[index];
}

// A numbered name ("User Defined %d", "Joystick 1 Button %d") in the subtype buffer.
static const char* Numbered(const char* format, int32_t number) {
    // The format is not a literal here, so each caller must pass one with exactly one %d.
    std::snprintf(s_subtypeName, sizeof s_subtypeName, format, number);
    return s_subtypeName;
}

const char* Event_KeyName(int32_t key) {
    static const char* const kLowKeys[] = {"<no key>", "<any key>"};
    static const char* const kNavigation[] = {"<Space>", "<Page Up>", "<Page Down>", "<End>", "<Home>",
                                              "<Left>",  "<Up>",      "<Right>",     "<Down>"};
    // Covers 106 to 111. The null entry keeps the later ones aligned: key 108 reads it, counts as
    // not found, passes the remaining tests and ends as "<unknown>".
    static const char* const kKeypadOps[] = {"Keypad *", "Keypad +", nullptr,
                                             "Keypad -", "Keypad .", "Keypad /"};
    if (const char* name = FromTable(kLowKeys, 0, key)) return name;
    if (const char* name = FromTable(kNavigation, 32, key)) return name;
    if (const char* name = FromTable(kKeypadOps, 106, key)) return name;
    switch (key) {
        case 8:
            return "<Backspace>";
        case 9:
            return "<Tab>";
        case 13:
            return "<Enter>";
        case 16:
            return "<Shift>";
        case 17:
            return "<Ctrl>";
        case 18:
            return "<Alt>";
        case 27:
            return "<Escape>";
        case 45:
            return "<Insert>";
        case 46:
            return "<Delete>";
        default:
            break;
    }
    // Digit and capital letter codes equal their ASCII characters, so 65 prints as "A-key".
    // Lower-case ASCII codes must not be added: 97 to 105 are keypad digits here, and 97 gives
    // "Keypad-1".
    if ((key >= 48 && key <= 57) || (key >= 65 && key <= 90)) {
        std::snprintf(s_keyName, sizeof s_keyName, "%c-key", static_cast<char>(key));
    } else if (key >= 96 && key <= 105) {
        std::snprintf(s_keyName, sizeof s_keyName, "Keypad-%d", key - 96);
    } else if (key >= 112 && key <= 123) {
        std::snprintf(s_keyName, sizeof s_keyName, "F%d", key - 111);
    } else {
        return "<unknown>";
    }
    return s_keyName;
}

// The ranges do not overlap, so the order of the tests does not matter. Numbers between them, such
// as 12 to 15 or 20, end as "<unknown>".
const char* Event_MouseName(int32_t subtype) {
    static const char* const kButtons[] = {"Left Button",     "Right Button",  "Middle Button",
                                           "No Button",       "Left Pressed",  "Right Pressed",
                                           "Middle Pressed",  "Left Released", "Right Released",
                                           "Middle Released", "Mouse Enter",   "Mouse Leave"};
    static const char* const kJoystick1[] = {"Joystick 1 Left", "Joystick 1 Right", "Joystick 1 Up",
                                             "Joystick 1 Down"};
    static const char* const kJoystick2[] = {"Joystick 2 Left", "Joystick 2 Right", "Joystick 2 Up",
                                             "Joystick 2 Down"};
    // Starts at 50: subtype 54 is index 4, "Glob Right Pressed".
    static const char* const kGlobal[] = {
        "Glob Left Button",   "Glob Right Button",   "Glob Middle Button",
        "Glob Left Pressed",  "Glob Right Pressed",  "Glob Middle Pressed",
        "Glob Left Released", "Glob Right Released", "Glob Middle Released"};
    static const char* const kWheel[] = {"Mouse Wheel Up", "Mouse Wheel Down"};
    if (const char* name = FromTable(kButtons, 0, subtype)) return name;
    if (const char* name = FromTable(kJoystick1, 16, subtype)) return name;
    if (const char* name = FromTable(kJoystick2, 31, subtype)) return name;
    if (const char* name = FromTable(kGlobal, 50, subtype)) return name;
    if (const char* name = FromTable(kWheel, 60, subtype)) return name;
    // Buttons count from 1: subtype 21 is button 1 and 28 is button 8.
    if (subtype >= 21 && subtype <= 28) return Numbered("Joystick 1 Button %d", subtype - 20);
    if (subtype >= 36 && subtype <= 43) return Numbered("Joystick 2 Button %d", subtype - 35);
    return "<unknown>";
}

const char* Event_OtherName(int32_t subtype) {
    static const char* const kOther[] = {
        "Outside Room", "Intersect Boundary", "Game Start",    "Game End",    "Room Start",
        "Room End",     "No More Lives",      "Animation End", "End Of Path", "No More Health"};
    if (const char* name = FromTable(kOther, 0, subtype)) return name;
    // Counts from 0, unlike the joystick buttons: subtype 10 is "User Defined 0" and 25 is "User
    // Defined 15".
    if (subtype >= 10 && subtype <= 25) return Numbered("User Defined %d", subtype - 10);
    if (subtype == 30) return "Close Button";
    if (subtype >= 40 && subtype <= 47) return Numbered("Outside View %d", subtype - 40);
    if (subtype >= 50 && subtype <= 57) return Numbered("Boundary View %d", subtype - 50);
    if (subtype == 58) return "Animation Update";
    return "<unknown>";
}

// Two tables because 64 to 66 have no name; the second covers 67 to 75.
const char* Event_AsyncName(int32_t subtype) {
    static const char* const kEarly[] = {"Image Loaded", "Sound Loaded", "HTTP", "Dialog"};
    static const char* const kLate[] = {"Cloud",           "Networking",     "Steam",
                                        "Social",          "Push",           "Save-Load",
                                        "Audio Recording", "Audio Playback", "System Event"};
    if (const char* name = FromTable(kEarly, 60, subtype)) return name;
    if (const char* name = FromTable(kLate, 67, subtype)) return name;
    return "<unknown>";
}

// The event name built from fixed pieces; every variable text travels as an argument.
[[gnu::format(printf, 1, 2)]] static const char* EventName(const char* format, ...);
static const char* EventName(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Cuts a text that is too long and still ends it with a zero byte. Names go in as arguments,
    // so a '%' inside an object name is printed, not read as a conversion.
    std::vsnprintf(s_eventName, sizeof s_eventName, format, args);
    va_end(args);
    return s_eventName;
}

// ReportHeader handles room creation, shader and timeline types itself, so only the remaining
// types arrive from there.
const char* Event_GetName(int32_t type, int32_t subtype) {
    switch (type) {
        case 0:
            return "Create Event";
        case 1:
            return "Destroy Event";
        case 2:
            return EventName("Alarm Event for alarm %d", subtype);
        case 3:
            return EventName(" Step Event%d", subtype);
        case 4:
            return EventName(" Step Event%s", ObjectName(subtype));
        case 5:
            return EventName("%s%s%s", "Keyboard Event for ", Event_KeyName(subtype), " Key");
        case 6:
            return EventName("%s%s", "Mouse Event for ", Event_MouseName(subtype));
        case 7:
            // Type 7 is shared, split at 60, where the asynchronous names begin: 13 gives "Other
            // Event: User Defined 3", 62 gives "Async Event: HTTP". A negative subtype takes the
            // first branch and reads "<unknown>".
            if (subtype < 60) return EventName("%s%s", "Other Event: ", Event_OtherName(subtype));
            return EventName("Async Event: %s", Event_AsyncName(subtype));
        case 8:
            return "Draw Event";
        case 9:
            return EventName("%s%s%s", "Key Press Event for ", Event_KeyName(subtype), " Key");
        case 10:
            return EventName("%s%s%s", "Key Release Event for ", Event_KeyName(subtype), " Key");
        case 14:
            return "PreCreate Event";
        default:
            return "<Unknown Event>";
    }
}
