// The window and clipboard built-ins of the "Misc.." group: the window's and the graphics
// device's handles as pointer values, and the desktop clipboard's text. Main thread only.
#pragma once

struct QBObjectBase;
struct RValue;

// ---- Built-in handlers (the misc registrar adds them in its order) ------------------------
// window_handle (): a pointer value, the window as the platform layer knows it (null
// without a window).
void F_WindowHandle(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
// window_device (): a pointer value, the graphics device (null while there is none).
void F_WindowDevice(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
// clipboard_has_text (): 1 when the clipboard holds text, else 0.
void F_ClipboardHasText(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
// clipboard_set_text (text): puts the text on the clipboard (an empty text empties it);
// the result stays undefined. A text over the clipboard's limit is refused with a line on
// the debug console, the clipboard unchanged.
void F_ClipboardSetText(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
// clipboard_get_text (): the clipboard's text, an empty string when there is none.
void F_ClipboardGetText(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
