// The doubly linked lists of the audio layer (sources and buffers of a context, the buffer
// queue of a source), named by their link members.
#pragma once

template <class T, T* T::*Next, T* T::*Previous>
struct AlList {
    // Appends at the tail.
    static void Append(T*& head, T*& tail, T* item) {
        item->*Next = nullptr;
        item->*Previous = tail;
        if (tail != nullptr) {
            tail->*Next = item;
        } else {
            head = item;
        }
        tail = item;
    }
    // Takes an item out; its own links are cleared.
    static void Unlink(T*& head, T*& tail, T* item) {
        if (item->*Previous != nullptr) {
            (item->*Previous)->*Next = item->*Next;
        } else {
            head = item->*Next;
        }
        if (item->*Next != nullptr) {
            (item->*Next)->*Previous = item->*Previous;
        } else {
            tail = item->*Previous;
        }
        item->*Next = nullptr;
        item->*Previous = nullptr;
    }
};
