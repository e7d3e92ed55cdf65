// Opening web addresses and the game's own files in the user's browser: url_open and its
// two longer forms, over the host's opener (host/url_launcher.h).
#pragma once

#include <string>

struct QBObjectBase;
struct RValue;

// The address as it is handed to the browser: back-slashes become slashes, and doubled
// slashes collapse except the pair after a scheme's colon ("a//b" -> "a/b",
// "ftp:\\x\y" -> "ftp://x/y", "file:///c" -> "file://c").
std::string OpenURL_Normalise(const std::string& address);
// Hands the normalised address to the browser: 0 on success, 1 on failure (logged as
// "OpenURL: ShellExecute failed." on the debug console).
int OpenURL(const char* address);

// url_open (exactly one string argument), url_open_ext and url_open_full (the first
// argument only): 0 when handed to the browser, 1 when that failed.
void F_UrlOpen(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_UrlOpenExt(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
// url_get_domain: always "localhost".
void F_UrlGetDomain(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
