// The owning linked list: a singly linked chain of nodes that, when cleared, disposes
// of its nodes as its ownership mode says.
#pragma once

#include <cstdint>

// Base of list nodes; the destructor is virtual so that mode Delete reaches the real type.
struct LinkedListNode {
    LinkedListNode* next = nullptr;
    virtual ~LinkedListNode() = default;
};

enum class ListOwnership : int32_t {
    None = 0,             // the list only links the nodes
    Delete = 1,           // delete through the virtual destructor
    Free = 2,             // MemoryManager::Free without running a destructor
    DestructAndFree = 3,  // run the destructor, then MemoryManager::Free
};

class OwningLinkedList {
public:
    explicit OwningLinkedList(ListOwnership mode) : mode_(mode) {}
    ~OwningLinkedList() { Clear(); }
    OwningLinkedList(const OwningLinkedList&) = delete;
    OwningLinkedList& operator=(const OwningLinkedList&) = delete;

    // Links node at the end (the list takes it as its mode says).
    void Append(LinkedListNode* node);
    // Disposes of every node by the ownership mode; the list becomes empty.
    void Clear();

    LinkedListNode* Head() const { return head_; }
    LinkedListNode* Tail() const { return tail_; }
    int32_t Count() const { return count_; }
    ListOwnership Mode() const { return mode_; }

private:
    LinkedListNode* head_ = nullptr;
    LinkedListNode* tail_ = nullptr;
    int32_t count_ = 0;
    ListOwnership mode_;
};
