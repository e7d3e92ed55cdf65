/*
 * Manages the recursive lock behind a holder; Mutex_Init must run before Mutex_Lock or
 * Mutex_Unlock, which use the pointer as it is.
 */
#include "platform/mutex.h"

#include <memory>

Mutex* Mutex_Create(Mutex* holder, const char* name) {
    Mutex_Init(holder, name);
    return holder;
}

void Mutex_Init(Mutex* holder, const char* /*name*/) {
    // A holder that already has a lock keeps it.
    if (holder->section == nullptr) holder->section = std::make_unique<std::recursive_mutex>().release();
}

void Mutex_Destroy(Mutex* holder) {
    std::unique_ptr<std::recursive_mutex> owned(holder->section);
    holder->section = nullptr;
}

bool Mutex_Lock(Mutex* holder) {
    holder->section->lock();
    return true;
}

void Mutex_Unlock(Mutex* holder) { holder->section->unlock(); }
