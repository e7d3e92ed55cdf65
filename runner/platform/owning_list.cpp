/*
 * Links nodes at the tail without walking the chain, and disposes of them from the head on by the
 * list's ownership mode.
 */
#include "platform/owning_list.h"

#include "platform/memory_manager.h"

// The node must not be in a list already, as its next pointer is overwritten.
void OwningLinkedList::Append(LinkedListNode* node) {
    node->next = nullptr;
    if (tail_ != nullptr)
        tail_->next = node;
    else
        head_ = node;
    tail_ = node;
    ++count_;
}

void OwningLinkedList::Clear() {
    for (LinkedListNode* node = head_; node != nullptr;) {
        LinkedListNode* next = node->next;  // read before the node goes away
        switch (mode_) {
            case ListOwnership::Delete:
                delete node;
                break;
            case ListOwnership::Free:
                MemoryManager::Free(node);
                break;
            case ListOwnership::DestructAndFree:
                // The call is virtual, so the derived parts are destroyed too before the memory
                // goes back.
                node->~LinkedListNode();
                MemoryManager::Free(node);
                break;
            case ListOwnership::None:
                break;
        }
        node = next;
    }
    head_ = nullptr;
    tail_ = nullptr;
    count_ = 0;
}
