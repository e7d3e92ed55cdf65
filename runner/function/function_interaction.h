// The "Interaction.." group of built-ins: keyboard and mouse checks, clearing input, key
// remapping, the high-score table and the operating system's dialogs (modal and
// asynchronous). The handlers are thin: the input state is io/input_state.h's, the table
// io/high_score.h's, the dialogs io/dialogs.h's. Main thread only.
#pragma once

#include <cstdint>

struct QBObjectBase;
struct RValue;

// The caption the message, question and text-input dialogs show as their title.
constexpr const char* INTERACTION_DIALOG_CAPTION = "Made with Kilnworks";

// Adds the group's built-ins to the built-in table in their fixed order (their table
// indices are what compiled code calls) and sets the dialog caption. Run once at start-up.
void Interaction_RegisterFunctions();
// The dialog caption (set by the registrar; empty before).
const char* Interaction_GetDialogCaption();
// The double-click flag of device_mouse_dbclick_enable (on at start).
bool Interaction_GetDoubleClickEnabled();

// ---- Built-in handlers -------------------------------------------------------------------
// Dialogs
void F_ShowMessage(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_ShowQuestion(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_ShowMessageAsync(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_ShowQuestionAsync(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_ShowError(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_ShowInfo(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_LoadInfo(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_GetInteger(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_GetString(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
// get_string_async and get_integer_async: the same request.
void F_GetStringAsync(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_GetLoginAsync(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_GetOpenFilename(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_GetSaveFilename(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_GetOpenFilenameExt(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_GetSaveFilenameExt(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
// High scores
void F_HighscoreClear(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_HighscoreAdd(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_HighscoreValue(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_HighscoreName(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
// draw_highscore (x1, y1, x2, y2): the ten places in rows (y2 - y1) / 10 pixels apart (whole
// numbers), in the current font, colour and alignment: the name drawn at x1, the value
// ("%d") ending at x2.
void F_DrawHighscore(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
// Keyboard
void F_KeyboardKeyPress(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_KeyboardKeyRelease(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_KeyboardSetMap(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_KeyboardGetMap(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_KeyboardUnsetMap(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_KeyboardCheck(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_KeyboardCheckPressed(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_KeyboardCheckReleased(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_KeyboardCheckDirect(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_KeyboardClear(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_IoClear(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
// Mouse
void F_MouseCheckButton(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_MouseCheckButtonPressed(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc,
                               RValue* args);
void F_MouseCheckButtonReleased(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc,
                                RValue* args);
void F_MouseWheelUp(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_MouseWheelDown(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_MouseClear(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DeviceMouseDbclickEnable(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc,
                                RValue* args);
// The handlers that do nothing and leave the result undefined (virtual keyboard, browser).
void F_InteractionNothing(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
