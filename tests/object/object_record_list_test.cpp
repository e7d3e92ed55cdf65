// An object's instance list keeps its linked nodes, its array of instances and its walk
// length in step: long random runs of appends (some without an instance), removals (some of
// instances it does not hold) and clears, and runs that use it as a queue, checked after
// every step against a plain vector.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "instance_test_support.h"
#include "object/object_record.h"

namespace object_record_list_test {

namespace {

using insttest::InstanceTest;

constexpr int kCandidates = 6;

// Stand-ins for instances: the list stores them and never looks inside.
CInstance* Candidate(int k) {
    static char cells[kCandidates];
    return reinterpret_cast<CInstance*>(&cells[k]);
}

// The list against the model: the node chain both ways, positions, walk length and lookups.
void ExpectInStep(const SLinkedList& list, const std::vector<CInstance*>& model) {
    ASSERT_EQ(list.Count(), static_cast<int32_t>(model.size()));
    std::vector<CInstance*> chain;
    const SLinkedList::Node* previous = nullptr;
    for (const SLinkedList::Node* node = list.First(); node != nullptr; node = node->next) {
        ASSERT_EQ(node->previous, previous);
        chain.push_back(node->instance);
        previous = node;
    }
    EXPECT_EQ(chain, model);
    for (size_t i = 0; i < model.size(); ++i) EXPECT_EQ(list.At(static_cast<ptrdiff_t>(i)), model[i]) << i;
    // A walk may read this far past the end: null entries of the list's own storage (ASan
    // would report a read outside it).
    for (int32_t i = list.Count(); i < list.Count() + SLinkedList::kReadAhead; ++i)
        EXPECT_EQ(list.At(i), nullptr) << i;
    const auto firstEmpty = std::find(model.begin(), model.end(), nullptr);
    EXPECT_EQ(list.WalkLength(), static_cast<int32_t>(firstEmpty - model.begin()));
    for (int k = 0; k < kCandidates; ++k) {
        const bool held = std::find(model.begin(), model.end(), Candidate(k)) != model.end();
        EXPECT_EQ(list.Contains(Candidate(k)), held) << k;
    }
    EXPECT_EQ(list.Contains(nullptr), firstEmpty != model.end());
}

// A candidate, or (one time in eight) no instance.
CInstance* Pick(std::mt19937& random) {
    const int k = std::uniform_int_distribution<int>(0, kCandidates + 1)(random);
    return k >= kCandidates ? nullptr : Candidate(k);
}

// One random step on list and its model: an append (below insertBelow of 100), a removal of
// the first node holding a candidate, wherever that is (below removeBelow; false when none
// does), else a clear.
void RandomStep(std::mt19937& random, SLinkedList& list, std::vector<CInstance*>& model, int insertBelow,
                int removeBelow) {
    const int op = std::uniform_int_distribution<int>(0, 99)(random);
    if (op < insertBelow) {
        CInstance* instance = Pick(random);
        list.Insert(instance);
        model.push_back(instance);
    } else if (op < removeBelow) {
        CInstance* instance = Pick(random);
        const auto at = std::find(model.begin(), model.end(), instance);
        EXPECT_EQ(list.Remove(instance), at != model.end());
        if (at != model.end()) model.erase(at);
    } else {
        list.Clear();
        model.clear();
    }
}

TEST_F(InstanceTest, AnInstanceListKeepsItsNodesArrayAndWalkLengthInStep) {
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        SLinkedList list;
        std::vector<CInstance*> model;
        for (int step = 0; step < 4000; ++step) {
            RandomStep(random, list, model, 52, 99);
            ExpectInStep(list, model);
            if (HasFatalFailure() || HasFailure()) return;
        }
    }
}

// A list that loses its oldest instance as it gains a new one (short-lived effects made
// every frame, each living as long as the others) takes back the room its removals leave in
// front many times over; it stays in step through every one, whatever its length, and a
// removal from the back now and then moves the other side.
TEST_F(InstanceTest, AnInstanceListUsedAsAQueueStaysInStepThroughItsCompactions) {
    constexpr int kQueueCandidates = 128;
    static char cells[kQueueCandidates];
    for (size_t length : {size_t{1}, size_t{5}, size_t{40}, size_t{100}}) {
        SCOPED_TRACE(length);
        SLinkedList list;
        std::vector<CInstance*> model;
        for (int step = 0; step < 1500; ++step) {
            CInstance* instance = reinterpret_cast<CInstance*>(&cells[step % kQueueCandidates]);
            list.Insert(instance);
            model.push_back(instance);
            if (model.size() > length) {
                const bool fromBack = step % 97 == 0;
                CInstance* gone = fromBack ? model[model.size() - 2] : model.front();
                ASSERT_TRUE(list.Remove(gone));
                model.erase(std::find(model.begin(), model.end(), gone));
            }
            ExpectInStep(list, model);
            if (HasFatalFailure() || HasFailure()) return;
        }
    }
}

// An object's own list and its recursive list take and give back nodes in turn (each
// instance made joins both, each destroyed one leaves both), so a node one list gave back
// is soon another's: random runs over two lists, with clears, keep both in step, every
// node's links its own list's.
TEST_F(InstanceTest, TwoInstanceListsSharingSpareNodesStayInStep) {
    for (uint32_t seed : {5u, 6u, 7u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        SLinkedList lists[2];
        std::vector<CInstance*> models[2];
        for (int step = 0; step < 3000; ++step) {
            const int which = std::uniform_int_distribution<int>(0, 1)(random);
            RandomStep(random, lists[which], models[which], 50, 98);
            ExpectInStep(lists[0], models[0]);
            ExpectInStep(lists[1], models[1]);
            if (HasFatalFailure() || HasFailure()) return;
        }
    }
}

}  // namespace

}  // namespace object_record_list_test
