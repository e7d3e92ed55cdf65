#include "code/gc.h"

#include <cstddef>
#include <vector>

// Holders of the member writes in progress. Main thread only, like all compiled code.
static std::vector<QBObjectBase*>& HolderStack() {
    static std::vector<QBObjectBase*> stack;
    return stack;
}

void GC_WriteBarrier(QBObjectBase* /*holder*/, QBObjectBase* /*stored*/) {
    // Nothing to keep sound until objects are collected.
}

void GCRoot_Push(QBObjectBase* object) {
    HolderStack().push_back(object);
}

void GCRoot_Pop(int n) {
    std::vector<QBObjectBase*>& stack = HolderStack();
    if (n <= 0) return;
    const std::size_t drop =
        static_cast<std::size_t>(n) < stack.size() ? static_cast<std::size_t>(n) : stack.size();
    stack.resize(stack.size() - drop);
}

QBObjectBase* GCRoot_Top() {
    const std::vector<QBObjectBase*>& stack = HolderStack();
    return stack.empty() ? nullptr : stack.back();
}
