/*
 * Checks three containers: an array that grows in steps, a linked list that disposes of its nodes
 * by mode, and a text buffer that grows by half. The array and list tests enable the memory
 * manager before they allocate, then ask it whether a block is still managed to see what was
 * really released. The list test also counts destructor runs in a shared counter that it resets
 * for each case. The text buffer works on malloc memory and is judged by its capacity and
 * contents.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/array_storage.h"
#include "platform/debug_text_buffer.h"
#include "platform/memory_manager.h"
#include "platform/owning_list.h"

namespace containers_test {

namespace {

TEST(ArrayStorage, GrowsInStepsAndFrees) {
    MemoryManager::Enable();
    cArrayStorage<const char*> names;
    EXPECT_EQ(names.Get(0), nullptr);
    const char* texts[20];
    for (int i = 0; i < 20; ++i) {
        texts[i] = "name";
        ASSERT_TRUE(names.Add(texts[i]));
        EXPECT_EQ(names.capacity % names.growthStep, 0);
        EXPECT_GE(names.capacity, names.count);
    }
    EXPECT_EQ(names.count, 20);
    EXPECT_EQ(names.capacity, 24);
    EXPECT_EQ(*names.Get(19), texts[19]);
    // The limit is count and not capacity: slot 20 exists among the 24 but holds no element.
    EXPECT_EQ(names.Get(20), nullptr);
    EXPECT_EQ(names.Get(-1), nullptr);
    EXPECT_TRUE(MemoryManager::IsManagedBlock(names.elements));
    // Free clears elements, so the address is kept to ask about the block afterwards.
    void* block = names.elements;
    names.Free();
    EXPECT_EQ(names.elements, nullptr);
    EXPECT_EQ(names.count, 0);
    EXPECT_FALSE(MemoryManager::IsManagedBlock(block));
    names.Free();  // freeing an empty array is harmless
}

int g_Destroyed = 0;

// The destructor is virtual, so it is counted even when a node is destroyed through a
// LinkedListNode pointer.
struct CountedNode : LinkedListNode {
    ~CountedNode() override { ++g_Destroyed; }
};

struct ManagedNode : LinkedListNode, MemoryManaged {
    ~ManagedNode() override { ++g_Destroyed; }
};

// A node in a raw engine block, for the modes that free with MemoryManager::Free.
CountedNode* NewBlockNode() {
    void* block = MemoryManager::Alloc(sizeof(CountedNode), __FILE__, __LINE__, true);
    // Built in place inside the block, so the node must not be deleted: its destructor and the
    // release of its block are separate steps.
    return new (block) CountedNode;
}

TEST(OwningLinkedList, ClearDisposesOfNodesByMode) {
    MemoryManager::Enable();
    struct Case {
        ListOwnership mode;
        int destructorsRun;
        bool blocksFreed;
    };
    // Free returns the blocks without running destructors, hence 0 with true. None touches neither
    // and leaves both to the caller.
    const Case cases[] = {
        {ListOwnership::Delete, 3, true},
        {ListOwnership::Free, 0, true},
        {ListOwnership::DestructAndFree, 3, true},
        {ListOwnership::None, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        g_Destroyed = 0;
        std::vector<LinkedListNode*> nodes;
        {
            // The list lives in its own scope, so the checks after it would also show a second
            // disposal by the list's destructor, as 6 runs instead of 3.
            OwningLinkedList list(c.mode);
            for (int i = 0; i < 3; ++i) {
                LinkedListNode* node = c.mode == ListOwnership::Delete
                                           ? static_cast<LinkedListNode*>(new ManagedNode)
                                           : NewBlockNode();
                nodes.push_back(node);
                list.Append(node);
            }
            EXPECT_EQ(list.Count(), 3);
            EXPECT_EQ(list.Head(), nodes[0]);
            EXPECT_EQ(list.Tail(), nodes[2]);
            EXPECT_EQ(nodes[0]->next, nodes[1]);
            list.Clear();
            EXPECT_EQ(list.Count(), 0);
            EXPECT_EQ(list.Head(), nullptr);
            EXPECT_EQ(list.Tail(), nullptr);
        }
        EXPECT_EQ(g_Destroyed, c.destructorsRun);
        for (LinkedListNode* node : nodes) {
            // For released nodes the pointer serves only as an address to look up; reading through
            // it would touch freed memory.
            EXPECT_EQ(MemoryManager::IsManagedBlock(node), !c.blocksFreed);
            if (!c.blocksFreed) {
                // Nodes the list left alone are taken apart by hand. The counter was checked
                // before this, and the next case resets it.
                node->~LinkedListNode();
                MemoryManager::Free(node);
            }
        }
    }
}

TEST(DebugTextBuffer, GrowsByHalfOrToFitAndKeepsText) {
    struct Case {
        size_t capacity;
        size_t length;
        size_t needed;
        size_t grownTo;
    };
    const Case cases[] = {
        {0, 0, 10, 15},      // empty: n x 3 / 2
        {100, 90, 20, 150},  // half again covers length + n
        {10, 10, 100, 165},  // raised to (length + n) x 3 / 2
        {64, 0, 1, 96},
    };
    for (const Case& c : cases) {
        DebugTextBuffer buffer;
        if (c.capacity != 0) {
            buffer.text = static_cast<char*>(std::malloc(c.capacity));
            buffer.capacity = c.capacity;
            // All of the old capacity is filled, not just length, because the check after growing
            // expects every old byte to survive.
            std::memset(buffer.text, 'x', c.capacity);
        }
        buffer.length = c.length;
        // Growing does not depend on need: 64 bytes with 1 wanted still become 96.
        ASSERT_TRUE(DebugTextBuffer_Grow(&buffer, c.needed));
        EXPECT_EQ(buffer.capacity, c.grownTo) << c.capacity << " " << c.length << " " << c.needed;
        for (size_t i = 0; i < c.capacity; ++i) ASSERT_EQ(buffer.text[i], 'x');
        std::memset(buffer.text, 'y', buffer.capacity);  // the whole new capacity is usable
        DebugTextBuffer_Free(&buffer);
        EXPECT_EQ(buffer.text, nullptr);
    }
    DebugTextBuffer huge;
    // SIZE_MAX - 4 + 10 would wrap round to 5, which looks like a tiny request that is easy to
    // meet.
    huge.length = SIZE_MAX - 4;
    EXPECT_FALSE(DebugTextBuffer_Grow(&huge, 10));  // length + n overflows: refused
}

}  // namespace

}  // namespace containers_test
