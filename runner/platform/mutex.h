// The engine mutex: a re-entrant lock shared by every thread of the runner.
#pragma once

#include <mutex>

// Holder of a lock made on demand. The name given at creation is for the reader
// of the code only; it is not stored.
struct Mutex {
    std::recursive_mutex* section = nullptr;
};

// Makes the lock of the holder and returns the holder.
Mutex* Mutex_Create(Mutex* holder, const char* name);
// Makes the lock of the holder (no result).
void Mutex_Init(Mutex* holder, const char* name);
// Deletes the lock; the holder may be made again later.
void Mutex_Destroy(Mutex* holder);
// Waits for and enters the lock; always true. Re-entrant on the holding thread.
bool Mutex_Lock(Mutex* holder);
// Leaves the lock.
void Mutex_Unlock(Mutex* holder);

// Scoped Mutex_Lock / Mutex_Unlock.
class MutexGuard {
public:
    explicit MutexGuard(Mutex* holder) : holder_(holder) { Mutex_Lock(holder_); }
    ~MutexGuard() { Mutex_Unlock(holder_); }
    MutexGuard(const MutexGuard&) = delete;
    MutexGuard& operator=(const MutexGuard&) = delete;

private:
    Mutex* holder_;
};
