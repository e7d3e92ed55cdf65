/*
 * Answers from SDL's own record of the keyboard, whose key states move only as SDL processes
 * events.
 */
#include "host/keyboard_state.h"

#include <SDL.h>

namespace {

bool ScancodeDown(SDL_Scancode code) {
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    // A scancode beyond the array SDL returns counts as not held.
    return keys != nullptr && code < count && keys[code] != 0;
}

}  // namespace

bool HostKeyboard_NumLockOn() {
    return (SDL_GetModState() & KMOD_NUM) != 0;
}

bool HostKeyboard_NumLockHeld() {
    return ScancodeDown(SDL_SCANCODE_NUMLOCKCLEAR);
}

void HostKeyboard_SetNumLock(bool on) {
    const SDL_Keymod mod = SDL_GetModState();
    // Changes the Num Lock bit alone and keeps the other modifiers.
    SDL_SetModState(static_cast<SDL_Keymod>(on ? (mod | KMOD_NUM) : (mod & ~KMOD_NUM)));
}

bool HostKeyboard_ShiftDown(bool left) {
    return ScancodeDown(left ? SDL_SCANCODE_LSHIFT : SDL_SCANCODE_RSHIFT);
}
