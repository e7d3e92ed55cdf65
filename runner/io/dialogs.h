// The runner's dialogs: modal text, question and message dialogs that return their answer,
// asynchronous ones that answer later as asynchronous event 63 with a result map, and the
// open and save file dialogs. The windows themselves are the host's (host/dialog.h).
//
// Asynchronous dialogs are request records of the asynchronous request list
// (networking/async_event.h), so their ids come from the counter every asynchronous
// request shares. They wait in one queue and only the oldest is on screen; the next is
// shown when the previous one's event has been dispatched. The step's HTTP phase polls the
// dialog on screen, and once it has been answered dispatches its event:
//   input query: "id", "result" (the text; empty when cancelled), "value" (the text read
//     as a number, 0 when it starts with none), "status" (1 OK, 0 Cancel)
//   question:    "id", "result" ("1" for Yes, empty for No), "value" (1 or 0), "status"
//   message:     "id", "status" (1)
//   login:       "id", "username", "password", "status" (0 when cancelled or the user
//     name is empty, else the user name's length in bytes plus one)
// A dialog nobody can answer (no display) reads as cancelled (a message as closed).
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Longest text, in bytes, a dialog takes as default or gives as answer; longer texts are
// cut at a UTF-8 character boundary.
constexpr size_t DIALOG_TEXT_MAX = 8193;

// ---- Modal dialogs ---------------------------------------------------------------------
// The text-input dialog; true with *answer replaced when confirmed, false (answer left
// alone) when cancelled or when nobody could answer.
bool InputQuery_Modal(const char* caption, const char* prompt, const char* defaultText, std::string* answer);
// The question dialog; true for Yes.
bool Question_Modal(const char* caption, const char* question);
// A message box with an OK button.
void Message_Modal(const char* caption, const char* message);

// ---- Asynchronous dialogs (each returns its request id) --------------------------------
int32_t InputQuery_Async(const char* caption, const char* prompt, const char* defaultText);
int32_t Question_Async(const char* caption, const char* question);
int32_t Message_Async(const char* caption, const char* message);
int32_t Login_Async(const char* defaultUser, const char* defaultPassword);
// Dialogs waiting in the queue, the one on screen included.
int32_t Dialog_QueueLength();

// ---- File dialogs ----------------------------------------------------------------------
// filter: pairs of description and patterns, "Text|*.txt|All|*.*". folder and title may be
// null or empty. The chosen path, or nothing when cancelled or nobody could answer.
std::optional<std::string> Dialog_GetOpenFilename(const char* filter, const char* name, const char* folder,
                                                  const char* title);
// As the open dialog; a chosen name without an extension gets the filter's default one.
std::optional<std::string> Dialog_GetSaveFilename(const char* filter, const char* name, const char* folder,
                                                  const char* title);
// The default extension of a filter: the text after the first '.' that follows the first
// '|', up to the next '|' ("Text|*.txt|All|*.*" gives "txt"); empty when there is none or it
// holds a wildcard.
std::string Dialog_DefaultExtension(const char* filter);

// Text cut to at most max bytes without splitting a UTF-8 character.
std::string Dialog_CutText(const char* text, size_t max);
