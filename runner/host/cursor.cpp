#include "host/cursor.h"

#include <SDL.h>

#include <array>

namespace {

// The SDL system cursor of each table entry (the two "none" entries are never made).
constexpr std::array<int, kHostCursorCount> kSystemCursors = {
    SDL_SYSTEM_CURSOR_ARROW,     SDL_SYSTEM_CURSOR_ARROW /* unused: hidden */,
    SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_IBEAM,
    SDL_SYSTEM_CURSOR_SIZENESW,  SDL_SYSTEM_CURSOR_SIZENS,
    SDL_SYSTEM_CURSOR_SIZENWSE,  SDL_SYSTEM_CURSOR_SIZEWE,
    SDL_SYSTEM_CURSOR_ARROW,     SDL_SYSTEM_CURSOR_WAIT,
    SDL_SYSTEM_CURSOR_HAND,      SDL_SYSTEM_CURSOR_NO,
    SDL_SYSTEM_CURSOR_WAITARROW, SDL_SYSTEM_CURSOR_ARROW,
    SDL_SYSTEM_CURSOR_SIZEALL,   SDL_SYSTEM_CURSOR_ARROW /* unused: hidden */,
};

bool IsHiddenEntry(int32_t index) {
    return index == 1 || index == 15;
}

struct CursorTable {
    std::array<SDL_Cursor*, kHostCursorCount> cursors{};
    std::array<bool, kHostCursorCount> tried{};  // made, or refused by the driver
    bool open = false;                           // between LoadTable and FreeTable
    int32_t current = -1;
};

CursorTable& Table() {
    static CursorTable table;
    return table;
}

// The cursor of entry index, made the first time it is asked for: creating all of them with
// the window asks the display for each one, and a game shows one or two.
SDL_Cursor* CursorOf(CursorTable& t, int32_t index) {
    const auto i = static_cast<size_t>(index);
    if (!t.open || IsHiddenEntry(index)) return nullptr;
    if (!t.tried[i]) {
        t.tried[i] = true;
        t.cursors[i] = SDL_CreateSystemCursor(static_cast<SDL_SystemCursor>(kSystemCursors[i]));
    }
    return t.cursors[i];
}

}  // namespace

void HostCursor_LoadTable() {
    HostCursor_FreeTable();
    Table().open = SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

void HostCursor_FreeTable() {
    CursorTable& t = Table();
    for (SDL_Cursor*& c : t.cursors) {
        if (c != nullptr) SDL_FreeCursor(c);
        c = nullptr;
    }
    t.tried.fill(false);
    t.open = false;
    t.current = -1;
}

bool HostCursor_Set(int32_t index) {
    if (index < 0 || index >= kHostCursorCount) return false;
    CursorTable& t = Table();
    t.current = index;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return true;
    if (IsHiddenEntry(index)) {
        SDL_ShowCursor(SDL_DISABLE);
        return true;
    }
    if (SDL_Cursor* c = CursorOf(t, index)) SDL_SetCursor(c);
    SDL_ShowCursor(SDL_ENABLE);
    return true;
}

int32_t HostCursor_Current() {
    return Table().current;
}

const void* HostCursor_Handle(int32_t index) {
    if (index < 0 || index >= kHostCursorCount) return nullptr;
    return CursorOf(Table(), index);
}
