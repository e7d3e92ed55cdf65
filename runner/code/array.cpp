#include "code/array.h"

// Main thread only: compiled code and the interpreter set it around every call.
static ArrayOwner s_currentOwner = 0;

ArrayOwner Array_GetCurrentOwner() {
    return s_currentOwner;
}

void Array_SetCurrentOwner(ArrayOwner owner) {
    s_currentOwner = owner;
}

void Array_SetOwner(RefDynamicArrayOfRValue* array) {
    if (array->owner == 0) array->owner = s_currentOwner;
}
