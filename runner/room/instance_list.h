// An intrusive doubly linked list of instances (a room's active or deactivated list): the
// links live in the instance (CInstance::next, CInstance::previous), so appending and
// unlinking are constant time and allocate nothing. A list does not own its instances.
#pragma once

#include <cstdint>

class CInstance;

struct InstanceList {
    CInstance* first = nullptr;
    CInstance* last = nullptr;
    int32_t count = 0;

    // Appends instance at the tail (it must not be in a list).
    void Append(CInstance* instance);
    // Unlinks instance from this list (it must be in it); its links are cleared.
    void Remove(CInstance* instance);
    // True when instance is linked here: it heads this list, or follows a member. (An
    // instance is in at most one list; callers pick the list from its flags.)
    bool Holds(const CInstance* instance) const;
    // Forgets every member without touching them (their links are left as they are).
    void Reset() {
        first = last = nullptr;
        count = 0;
    }
};
