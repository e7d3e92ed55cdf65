// An R-tree of axis-aligned rectangles (Guttman's, with the quadratic split and area as
// the measure): the spatial index behind the instance collision tree. Nodes hold at most
// MAXNODES and at least MINNODES entries; a leaf entry holds a rectangle and a datum, an
// inner entry a rectangle covering its child. Nodes come from a pool of blocks of 1024
// nodes; freed nodes are reused first and the pool is released only with the tree, so
// inserting and removing allocate nothing once the pool has grown.
//
// Rectangles are given as min and max corners; the caller normalises them (min <= max).
// Rectangles that touch count as overlapping.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

template <class DATA, class ELEM = float, class ELEMREAL = float, int MAXNODES = 6, int MINNODES = 2>
class RTree {
    static_assert(MINNODES >= 1 && MINNODES * 2 <= MAXNODES, "node fill bounds");

public:
    struct Rect {
        ELEM min[2];
        ELEM max[2];
    };

    RTree();
    RTree(const RTree&) = delete;
    RTree& operator=(const RTree&) = delete;

    // Adds an entry for data with the rectangle (min, max).
    void Insert(const ELEM min[2], const ELEM max[2], const DATA& data);
    // Removes the entry holding data, looking only under inner rectangles that overlap
    // (min, max). True when it was found and removed.
    bool Remove(const ELEM min[2], const ELEM max[2], const DATA& data);
    // Removes the entry holding data wherever it is (every node is looked at). True when
    // it was found; the last resort when the entry's rectangle is not known.
    bool RemoveAnywhere(const DATA& data);
    // Calls visit(data) for every leaf entry whose rectangle overlaps (min, max) until it
    // returns false. Returns the number of entries visited (including the one that stopped).
    template <class VISIT>
    int32_t Search(const ELEM min[2], const ELEM max[2], VISIT&& visit) const;
    // The rectangle covering every entry; false (and out untouched) when the tree is empty.
    bool GetCover(Rect* out) const;
    // Removes every entry; the root becomes an empty leaf (the pool is kept).
    void RemoveAll();
    // Number of leaf entries.
    int32_t Count() const { return count_; }
    // Number of levels (1 for a leaf root).
    int32_t Height() const { return root_->level + 1; }
    // Checks the structure: fill bounds below the root, levels one apart, every inner
    // rectangle equal to its child's cover, the entry count. False with a message when broken.
    bool Check(std::string* error) const;
    // Calls visit(data, rect) for every leaf entry (tests, diagnostics).
    template <class VISIT>
    void ForEach(VISIT&& visit) const;

private:
    struct Node;
    struct Branch {
        Rect rect;
        Node* child;  // inner entries
        DATA data;    // leaf entries
    };
    struct Node {
        int32_t count;
        int32_t level;  // 0 = leaf
        Branch branch[MAXNODES];
    };
    struct SplitState;

    static constexpr int32_t kBlockNodes = 1024;

    Node* AllocNode(int32_t level);
    void FreeNode(Node* node);
    bool InsertRec(const Branch& branch, Node* node, Node** newNode, int32_t level);
    void InsertAtLevel(const Branch& branch, int32_t level);
    bool AddBranch(const Branch& branch, Node* node, Node** newNode);
    int32_t PickBranch(const Rect& rect, const Node* node) const;
    void SplitNode(Node* node, const Branch& branch, Node** newNode);
    void PickSeeds(SplitState& s) const;
    void AssignRest(SplitState& s) const;
    bool RemoveRec(const Rect* rect, const DATA& data, Node* node, std::vector<Node*>* reinsert);
    void FinishRemoval(std::vector<Node*>& reinsert);
    bool CheckNode(const Node* node, bool isRoot, int32_t* leafCount, std::string* error) const;

    static Rect NodeCover(const Node* node);
    static Rect Combine(const Rect& a, const Rect& b);
    static ELEMREAL Area(const Rect& r);
    static bool Overlaps(const Rect& a, const Rect& b);

    std::vector<std::unique_ptr<Node[]>> blocks_;
    Node* freeList_ = nullptr;  // freed nodes, linked through branch[0].child
    int32_t blockUsed_ = kBlockNodes;
    Node* root_ = nullptr;
    int32_t count_ = 0;
};

#include "object/collision_rtree_impl.h"
