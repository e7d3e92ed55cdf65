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
    int32_t current = -1;
};

CursorTable& Table() {
    static CursorTable table;
    return table;
}

}  // namespace

int32_t HostCursor_LoadTable() {
    HostCursor_FreeTable();
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return 0;
    int32_t made = 0;
    CursorTable& t = Table();
    for (int32_t i = 0; i < kHostCursorCount; ++i) {
        if (IsHiddenEntry(i)) continue;
        const auto id = static_cast<SDL_SystemCursor>(kSystemCursors[static_cast<size_t>(i)]);
        t.cursors[static_cast<size_t>(i)] = SDL_CreateSystemCursor(id);
        if (t.cursors[static_cast<size_t>(i)] != nullptr) ++made;
    }
    return made;
}

void HostCursor_FreeTable() {
    CursorTable& t = Table();
    for (SDL_Cursor*& c : t.cursors) {
        if (c != nullptr) SDL_FreeCursor(c);
        c = nullptr;
    }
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
    if (SDL_Cursor* c = t.cursors[static_cast<size_t>(index)]) SDL_SetCursor(c);
    SDL_ShowCursor(SDL_ENABLE);
    return true;
}

int32_t HostCursor_Current() {
    return Table().current;
}

const void* HostCursor_Handle(int32_t index) {
    if (index < 0 || index >= kHostCursorCount) return nullptr;
    return Table().cursors[static_cast<size_t>(index)];
}
