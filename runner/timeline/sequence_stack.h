// The sequence evaluation stack: every routine that evaluates or prepares a sequence pushes
// the sequence and, while walking, the track, keyframe and key data it is processing. Its
// contents at any moment are the path that keys the per-track states. Main thread only.
#pragma once

#include <cstdint>
#include <span>

#include "timeline/state_map.h"

struct QBObjectBase;

void SequenceStack_Push(QBObjectBase* object);
// Count - 1 when above 0.
void SequenceStack_Pop();
int32_t SequenceStack_Count();
// The current contents, bottom first (valid until the next push).
std::span<QBObjectBase* const> SequenceStack_View();
// A copy of the stack.
PathKey PathKey_FromStack();
// Empties the stack (tests, and after a script error left it unbalanced).
void SequenceStack_Reset();

// Pushes on construction and pops on destruction, also when a script error unwinds.
class SequenceStackScope {
public:
    explicit SequenceStackScope(QBObjectBase* object) { SequenceStack_Push(object); }
    ~SequenceStackScope() { SequenceStack_Pop(); }
    SequenceStackScope(const SequenceStackScope&) = delete;
    SequenceStackScope& operator=(const SequenceStackScope&) = delete;
};
