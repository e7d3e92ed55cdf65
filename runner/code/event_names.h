// Readable names of events, keys and event subtypes for error reports. Each returns a
// constant text or a text in a static buffer that the next call overwrites (512 bytes
// for event names, 64 for key names; longer texts are cut). Main thread only.
#pragma once

#include <cstdint>

// The event's name from its type and subtype, e.g. "Alarm Event for alarm 3".
const char* Event_GetName(int32_t type, int32_t subtype);
// A key's name, e.g. "<Enter>", "A-key", "Keypad-1", "F1"; "<unknown>" otherwise.
const char* Event_KeyName(int32_t key);
// A mouse event's name, e.g. "Left Pressed"; "<unknown>" otherwise.
const char* Event_MouseName(int32_t subtype);
// An "other" event's name, e.g. "User Defined 3"; "<unknown>" otherwise.
const char* Event_OtherName(int32_t subtype);
// An asynchronous event's name, e.g. "HTTP"; "<unknown>" otherwise.
const char* Event_AsyncName(int32_t subtype);

// Where Event_GetName takes object names (type 4 names the object of its subtype);
// null gives "<undefined>".
void Event_SetObjectNameSource(const char* (*objectName)(int32_t index));
