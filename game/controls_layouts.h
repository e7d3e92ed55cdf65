// The key layouts' names and member records, shared by the layouts' constructors and the
// controls file reader: twelve layouts (0 to 6 keyboard, 7 to 11 gamepad) of fifteen
// actions each, both in member order.
#pragma once

#include "qvl.h"

int Controls_LayoutCount();
// Layout i's name ("keyboard_qwerty_arrows" ...) and its member record in Controls.
const char* Controls_LayoutName(int i);
const SlotRef& Controls_Layout(int i);
int Controls_ActionCount();
// Action a's name ("left" ... "cancel") and its member record in a layout.
const char* Controls_ActionName(int a);
const SlotRef& Controls_Action(int a);
