// Binding the extension packages: every function of every native library file is
// defined against its export, the libraries' initialisation exports receive the runner
// interface table, and the per-id call tables that extension calls go through are built.
// Function ids are global across packages; the reserved package ("QuibGames") is never
// bound. Files with the extension "qvl" hold script functions compiled into the game and
// bind nothing. Main thread only.
#pragma once

#include <cstdint>

// Call kinds of an extension function id.
constexpr int32_t EXTENSION_CALL_NONE = -1;
constexpr int32_t EXTENSION_CALL_EXTERNAL = 0;  // a defined external function
constexpr int32_t EXTENSION_CALL_SCRIPT = 2;    // bound to script code (never made by the loader)

// Binds every package (after Extension_ReadChunk): sizes the per-id tables by the highest
// id outside the reserved package, defines each function (a failed definition leaves its
// id without function: calls answer 0) and calls each library's initialisation export with
// the runner interface table and its size.
void Extension_Load();
// The highest function id of the tables; -1 when there are none.
int32_t Extension_GetHighestId();
// The call kind of id (EXTENSION_CALL_NONE outside the tables).
int32_t Extension_GetCallKind(int32_t id);
// The defined-function index of id (-1 for none or outside the tables).
int32_t Extension_GetDefinedIndex(int32_t id);
// Sets the entry of id, growing the tables to hold it (scripts bound to extension ids, and
// tests). Negative ids change nothing.
void Extension_SetCallEntry(int32_t id, int32_t kind, int32_t definedIndex);
// Forgets the tables, the packages and every definition, unloading the libraries (end of
// the run; tests).
void Extension_Unload();
