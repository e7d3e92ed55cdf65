// The operating-system built-ins the game's start-up reads: the user's language
// (os_get_language) and the built-in variables os_type and os_version. Main thread only.
#pragma once

struct QBObjectBase;
struct RValue;

// Registers os_get_language.
void OsFunctions_Register();
// os_get_language (): the ISO 639 code of the user's default locale, as a string.
void F_OsGetLanguage(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
