// The keyboard as the system sees it now, past the window's key events: the Num Lock toggle
// and the two Shift keys told apart.
#pragma once

// Whether Num Lock is toggled on.
bool HostKeyboard_NumLockOn();
// Whether the Num Lock key itself is held down.
bool HostKeyboard_NumLockHeld();
// Records Num Lock as toggled on or off for later queries. The system's own toggle (and its
// light) cannot be set from here; only what this process reads changes.
void HostKeyboard_SetNumLock(bool on);
// Whether the left (left true) or right Shift key is held down.
bool HostKeyboard_ShiftDown(bool left);
