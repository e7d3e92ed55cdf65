// The R-tree's template bodies (included by object/collision_rtree.h only).
#pragma once

#include <algorithm>

#define RTREE_TEMPLATE template <class DATA, class ELEM, class ELEMREAL, int MAXNODES, int MINNODES>
#define RTREE_QUAL RTree<DATA, ELEM, ELEMREAL, MAXNODES, MINNODES>

// The entries of a node being split (its own and the one that did not fit) and the two
// groups they are being dealt into.
RTREE_TEMPLATE
struct RTREE_QUAL::SplitState {
    static constexpr int32_t kTotal = MAXNODES + 1;
    Branch branch[kTotal];
    int32_t group[kTotal];  // -1 unassigned, else 0 or 1
    ELEMREAL area[kTotal];
    Rect cover[2];
    ELEMREAL coverArea[2];
    int32_t count[2] = {0, 0};

    void Assign(int32_t i, int32_t g) {
        group[i] = g;
        cover[g] = count[g] == 0 ? branch[i].rect : Combine(cover[g], branch[i].rect);
        coverArea[g] = Area(cover[g]);
        ++count[g];
    }
};

// ---- Rectangle helpers ---------------------------------------------------------------------

RTREE_TEMPLATE
typename RTREE_QUAL::Rect RTREE_QUAL::Combine(const Rect& a, const Rect& b) {
    Rect r;
    for (int i = 0; i < 2; ++i) {
        r.min[i] = std::min(a.min[i], b.min[i]);
        r.max[i] = std::max(a.max[i], b.max[i]);
    }
    return r;
}

RTREE_TEMPLATE
ELEMREAL RTREE_QUAL::Area(const Rect& r) {
    return static_cast<ELEMREAL>(r.max[0] - r.min[0]) * static_cast<ELEMREAL>(r.max[1] - r.min[1]);
}

RTREE_TEMPLATE
bool RTREE_QUAL::Overlaps(const Rect& a, const Rect& b) {
    return a.min[0] <= b.max[0] && b.min[0] <= a.max[0] && a.min[1] <= b.max[1] && b.min[1] <= a.max[1];
}

RTREE_TEMPLATE
typename RTREE_QUAL::Rect RTREE_QUAL::NodeCover(const Node* node) {
    Rect r = node->branch[0].rect;
    for (int32_t i = 1; i < node->count; ++i) r = Combine(r, node->branch[i].rect);
    return r;
}

// ---- Node pool -----------------------------------------------------------------------------

RTREE_TEMPLATE
RTREE_QUAL::RTree() {
    root_ = AllocNode(0);
}

RTREE_TEMPLATE
typename RTREE_QUAL::Node* RTREE_QUAL::AllocNode(int32_t level) {
    Node* node;
    if (freeList_ != nullptr) {
        node = freeList_;
        freeList_ = node->branch[0].child;
    } else {
        if (blockUsed_ == kBlockNodes) {
            // Left unwritten: a node's entries are written before they are read (as in a
            // reused node), so a block takes memory only for the nodes handed out, not its
            // whole 200 KB for the few nodes of a small room.
            blocks_.push_back(std::make_unique_for_overwrite<Node[]>(kBlockNodes));
            blockUsed_ = 0;
        }
        node = &blocks_.back()[blockUsed_++];
    }
    node->count = 0;
    node->level = level;
    return node;
}

RTREE_TEMPLATE
void RTREE_QUAL::FreeNode(Node* node) {
    node->count = 0;
    node->branch[0].child = freeList_;
    freeList_ = node;
}

RTREE_TEMPLATE
void RTREE_QUAL::RemoveAll() {
    blocks_.clear();
    freeList_ = nullptr;
    blockUsed_ = kBlockNodes;
    count_ = 0;
    root_ = AllocNode(0);
}

// ---- Insertion -----------------------------------------------------------------------------

RTREE_TEMPLATE
void RTREE_QUAL::Insert(const ELEM min[2], const ELEM max[2], const DATA& data) {
    Branch branch{};
    branch.rect = Rect{{min[0], min[1]}, {max[0], max[1]}};
    branch.child = nullptr;
    branch.data = data;
    InsertAtLevel(branch, 0);
    ++count_;
}

// Inserts branch into a node of the given level; a split root grows the tree by a level.
RTREE_TEMPLATE
void RTREE_QUAL::InsertAtLevel(const Branch& branch, int32_t level) {
    Node* newNode = nullptr;
    if (!InsertRec(branch, root_, &newNode, level)) return;
    Node* newRoot = AllocNode(root_->level + 1);
    Branch b{};
    b.rect = NodeCover(root_);
    b.child = root_;
    AddBranch(b, newRoot, nullptr);
    b.rect = NodeCover(newNode);
    b.child = newNode;
    AddBranch(b, newRoot, nullptr);
    root_ = newRoot;
}

// Descends to the node of the given level; true when node was split (the second half in
// *newNode). Parent rectangles widen on the way back up.
RTREE_TEMPLATE
bool RTREE_QUAL::InsertRec(const Branch& branch, Node* node, Node** newNode, int32_t level) {
    if (node->level == level) return AddBranch(branch, node, newNode);
    const int32_t index = PickBranch(branch.rect, node);
    Node* other = nullptr;
    if (!InsertRec(branch, node->branch[index].child, &other, level)) {
        node->branch[index].rect = Combine(branch.rect, node->branch[index].rect);
        return false;
    }
    node->branch[index].rect = NodeCover(node->branch[index].child);
    Branch b{};
    b.rect = NodeCover(other);
    b.child = other;
    return AddBranch(b, node, newNode);
}

// Adds branch to node; when full, splits it and returns true with the new node.
RTREE_TEMPLATE
bool RTREE_QUAL::AddBranch(const Branch& branch, Node* node, Node** newNode) {
    if (node->count < MAXNODES) {
        node->branch[node->count++] = branch;
        return false;
    }
    SplitNode(node, branch, newNode);
    return true;
}

// The child needing the least area enlargement; ties: the smaller area, then the first.
RTREE_TEMPLATE
int32_t RTREE_QUAL::PickBranch(const Rect& rect, const Node* node) const {
    int32_t best = 0;
    ELEMREAL bestIncrease = 0;
    ELEMREAL bestArea = 0;
    for (int32_t i = 0; i < node->count; ++i) {
        const ELEMREAL area = Area(node->branch[i].rect);
        const ELEMREAL increase = Area(Combine(rect, node->branch[i].rect)) - area;
        if (i == 0 || increase < bestIncrease || (increase == bestIncrease && area < bestArea)) {
            best = i;
            bestIncrease = increase;
            bestArea = area;
        }
    }
    return best;
}

// Quadratic split of node's entries plus branch into node and a new node.
RTREE_TEMPLATE
void RTREE_QUAL::SplitNode(Node* node, const Branch& branch, Node** newNode) {
    SplitState s;
    for (int32_t i = 0; i < MAXNODES; ++i) s.branch[i] = node->branch[i];
    s.branch[MAXNODES] = branch;
    for (int32_t i = 0; i < SplitState::kTotal; ++i) {
        s.group[i] = -1;
        s.area[i] = Area(s.branch[i].rect);
    }
    PickSeeds(s);
    AssignRest(s);
    const int32_t level = node->level;
    node->count = 0;
    *newNode = AllocNode(level);
    for (int32_t i = 0; i < SplitState::kTotal; ++i) {
        Node* target = s.group[i] == 0 ? node : *newNode;
        target->branch[target->count++] = s.branch[i];
    }
}

// The two seeds: the pair wasting the most area together (the first such pair on a tie).
RTREE_TEMPLATE
void RTREE_QUAL::PickSeeds(SplitState& s) const {
    int32_t seed0 = 0;
    int32_t seed1 = 1;
    bool found = false;
    ELEMREAL worst = 0;
    for (int32_t i = 0; i < SplitState::kTotal - 1; ++i) {
        for (int32_t j = i + 1; j < SplitState::kTotal; ++j) {
            const ELEMREAL waste = Area(Combine(s.branch[i].rect, s.branch[j].rect)) - s.area[i] - s.area[j];
            if (!found || waste > worst) {
                worst = waste;
                seed0 = i;
                seed1 = j;
                found = true;
            }
        }
    }
    s.Assign(seed0, 0);
    s.Assign(seed1, 1);
}

// Deals the remaining entries: the one with the greatest preference goes first, to the
// group it enlarges less; a group that needs every remaining entry to reach the minimum
// gets them.
RTREE_TEMPLATE
void RTREE_QUAL::AssignRest(SplitState& s) const {
    constexpr int32_t total = SplitState::kTotal;
    while (s.count[0] + s.count[1] < total && s.count[0] < total - MINNODES &&
           s.count[1] < total - MINNODES) {
        int32_t chosen = -1;
        int32_t chosenGroup = 0;
        ELEMREAL biggest = 0;
        for (int32_t i = 0; i < total; ++i) {
            if (s.group[i] != -1) continue;
            const ELEMREAL grow0 = Area(Combine(s.branch[i].rect, s.cover[0])) - s.coverArea[0];
            const ELEMREAL grow1 = Area(Combine(s.branch[i].rect, s.cover[1])) - s.coverArea[1];
            const int32_t group = grow1 < grow0 ? 1 : 0;
            const ELEMREAL diff = grow1 < grow0 ? grow0 - grow1 : grow1 - grow0;
            if (chosen == -1 || diff > biggest ||
                (diff == biggest && s.count[group] < s.count[chosenGroup])) {
                chosen = i;
                chosenGroup = group;
                biggest = diff;
            }
        }
        s.Assign(chosen, chosenGroup);
    }
    if (s.count[0] + s.count[1] < total) {
        const int32_t rest = s.count[0] >= total - MINNODES ? 1 : 0;
        for (int32_t i = 0; i < total; ++i) {
            if (s.group[i] == -1) s.Assign(i, rest);
        }
    }
}

// ---- Removal -------------------------------------------------------------------------------

RTREE_TEMPLATE
bool RTREE_QUAL::Remove(const ELEM min[2], const ELEM max[2], const DATA& data) {
    const Rect rect{{min[0], min[1]}, {max[0], max[1]}};
    std::vector<Node*> reinsert;
    if (!RemoveRec(&rect, data, root_, &reinsert)) return false;
    FinishRemoval(reinsert);
    return true;
}

RTREE_TEMPLATE
bool RTREE_QUAL::RemoveAnywhere(const DATA& data) {
    std::vector<Node*> reinsert;
    if (!RemoveRec(nullptr, data, root_, &reinsert)) return false;
    FinishRemoval(reinsert);
    return true;
}

// After an entry left: reinserts the entries of unhooked nodes and shortens a root with
// a single child.
RTREE_TEMPLATE
void RTREE_QUAL::FinishRemoval(std::vector<Node*>& reinsert) {
    --count_;
    // Entries of underfull nodes go back in at their own level.
    for (Node* node : reinsert) {
        for (int32_t i = 0; i < node->count; ++i) InsertAtLevel(node->branch[i], node->level);
        FreeNode(node);
    }
    if (root_->count == 1 && root_->level > 0) {
        Node* old = root_;
        root_ = old->branch[0].child;
        FreeNode(old);
    }
}

// True when data was found under node (only under inner rectangles overlapping rect, or
// anywhere when rect is null); underfull children are unhooked into *reinsert.
RTREE_TEMPLATE
bool RTREE_QUAL::RemoveRec(const Rect* rect, const DATA& data, Node* node, std::vector<Node*>* reinsert) {
    if (node->level == 0) {
        for (int32_t i = 0; i < node->count; ++i) {
            if (node->branch[i].data == data) {
                node->branch[i] = node->branch[--node->count];
                return true;
            }
        }
        return false;
    }
    for (int32_t i = 0; i < node->count; ++i) {
        if (rect != nullptr && !Overlaps(*rect, node->branch[i].rect)) continue;
        Node* child = node->branch[i].child;
        if (!RemoveRec(rect, data, child, reinsert)) continue;
        if (child->count >= MINNODES) {
            node->branch[i].rect = NodeCover(child);
        } else {
            reinsert->push_back(child);
            node->branch[i] = node->branch[--node->count];
        }
        return true;
    }
    return false;
}

// ---- Search and inspection -----------------------------------------------------------------

RTREE_TEMPLATE
template <class VISIT>
int32_t RTREE_QUAL::Search(const ELEM min[2], const ELEM max[2], VISIT&& visit) const {
    const Rect rect{{min[0], min[1]}, {max[0], max[1]}};
    // An explicit stack: the height is small (log base MINNODES of the count), so 64
    // pending nodes per level is far beyond what any tree here reaches.
    const Node* stack[64 * MAXNODES];
    int32_t top = 0;
    int32_t hits = 0;
    stack[top++] = root_;
    while (top > 0) {
        const Node* node = stack[--top];
        if (node->level > 0) {
            for (int32_t i = node->count - 1; i >= 0; --i) {
                if (Overlaps(rect, node->branch[i].rect)) stack[top++] = node->branch[i].child;
            }
            continue;
        }
        for (int32_t i = 0; i < node->count; ++i) {
            if (!Overlaps(rect, node->branch[i].rect)) continue;
            ++hits;
            if (!visit(node->branch[i].data)) return hits;
        }
    }
    return hits;
}

RTREE_TEMPLATE
bool RTREE_QUAL::GetCover(Rect* out) const {
    if (root_->count == 0) return false;
    *out = NodeCover(root_);
    return true;
}

RTREE_TEMPLATE
template <class VISIT>
void RTREE_QUAL::ForEach(VISIT&& visit) const {
    std::vector<const Node*> stack{root_};
    while (!stack.empty()) {
        const Node* node = stack.back();
        stack.pop_back();
        for (int32_t i = 0; i < node->count; ++i) {
            if (node->level > 0) {
                stack.push_back(node->branch[i].child);
            } else {
                visit(node->branch[i].data, node->branch[i].rect);
            }
        }
    }
}

RTREE_TEMPLATE
bool RTREE_QUAL::Check(std::string* error) const {
    int32_t leaves = 0;
    if (!CheckNode(root_, true, &leaves, error)) return false;
    if (leaves != count_) {
        *error = "entry count " + std::to_string(count_) + " but " + std::to_string(leaves) + " leaf entries";
        return false;
    }
    return true;
}

RTREE_TEMPLATE
bool RTREE_QUAL::CheckNode(const Node* node, bool isRoot, int32_t* leafCount, std::string* error) const {
    const int32_t low = isRoot ? (node->level > 0 ? 2 : 0) : MINNODES;
    if (node->count < low || node->count > MAXNODES) {
        *error = "node at level " + std::to_string(node->level) + " holds " + std::to_string(node->count);
        return false;
    }
    if (node->level == 0) {
        *leafCount += node->count;
        return true;
    }
    for (int32_t i = 0; i < node->count; ++i) {
        const Node* child = node->branch[i].child;
        if (child->level != node->level - 1) {
            *error =
                "child level " + std::to_string(child->level) + " under level " + std::to_string(node->level);
            return false;
        }
        if (!CheckNode(child, false, leafCount, error)) return false;
        const Rect cover = NodeCover(child);
        const Rect& r = node->branch[i].rect;
        if (cover.min[0] != r.min[0] || cover.min[1] != r.min[1] || cover.max[0] != r.max[0] ||
            cover.max[1] != r.max[1]) {
            *error = "inner rectangle differs from its child's cover at level " + std::to_string(node->level);
            return false;
        }
    }
    return true;
}

#undef RTREE_TEMPLATE
#undef RTREE_QUAL
