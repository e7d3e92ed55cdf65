/*
 * Keeps the evaluation stack in one vector shared by all callers and made on first use.
 */
#include "timeline/sequence_stack.h"

#include <vector>

namespace {
std::vector<QBObjectBase*>& Stack() {
    static std::vector<QBObjectBase*> stack;
    return stack;
}
}  // namespace

void SequenceStack_Push(QBObjectBase* object) {
    Stack().push_back(object);
}

void SequenceStack_Pop() {
    // Popping an empty stack does nothing, so scopes still open at a reset can close.
    if (!Stack().empty()) Stack().pop_back();
}

int32_t SequenceStack_Count() {
    return static_cast<int32_t>(Stack().size());
}

std::span<QBObjectBase* const> SequenceStack_View() {
    return Stack();
}

PathKey PathKey_FromStack() {
    return PathKey{Stack()};
}

void SequenceStack_Reset() {
    Stack().clear();
}
