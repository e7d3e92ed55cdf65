// The R-tree behind the collision tree: random insert, move and remove sequences keep its
// structure sound and its searches equal to a brute-force scan; the split follows the
// quadratic rules; removal finds an entry by its datum.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "object/collision_rtree.h"

namespace collision_rtree_test {

namespace {

using Tree = RTree<int, float, float, 6, 2>;

struct Box {
    float min[2];
    float max[2];
};

bool Overlap(const Box& a, const Box& b) {
    return a.min[0] <= b.max[0] && b.min[0] <= a.max[0] && a.min[1] <= b.max[1] && b.min[1] <= a.max[1];
}

Box RandomBox(std::mt19937& rng, float world, float maxSize) {
    std::uniform_real_distribution<float> pos(0.0f, world);
    std::uniform_real_distribution<float> size(0.0f, maxSize);
    Box b;
    b.min[0] = pos(rng);
    b.min[1] = pos(rng);
    b.max[0] = b.min[0] + size(rng);
    b.max[1] = b.min[1] + size(rng);
    return b;
}

std::set<int> TreeHits(const Tree& tree, const Box& q) {
    std::set<int> hits;
    tree.Search(q.min, q.max, [&](int d) {
        EXPECT_TRUE(hits.insert(d).second) << "entry " << d << " reported twice";
        return true;
    });
    return hits;
}

std::set<int> ScanHits(const std::map<int, Box>& boxes, const Box& q) {
    std::set<int> hits;
    for (const auto& [d, b] : boxes) {
        if (Overlap(b, q)) hits.insert(d);
    }
    return hits;
}

TEST(CollisionRTree, RandomSequencesKeepTheStructureAndAgreeWithAScan) {
    // Several seeds and sizes: small worlds crowd the boxes (many splits and underfull
    // reinsertions), large ones spread them.
    struct Case {
        unsigned seed;
        float world;
        float maxSize;
        int steps;
    };
    const Case cases[] = {{1, 100.0f, 20.0f, 3000}, {2, 2000.0f, 40.0f, 3000}, {3, 50.0f, 0.0f, 2000}};
    for (const Case& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        std::mt19937 rng(c.seed);
        Tree tree;
        std::map<int, Box> boxes;
        int next = 0;
        for (int step = 0; step < c.steps; ++step) {
            const int op = static_cast<int>(rng() % 10);
            if (op < 5 || boxes.empty()) {
                const Box b = RandomBox(rng, c.world, c.maxSize);
                tree.Insert(b.min, b.max, next);
                boxes[next++] = b;
            } else {
                auto it = boxes.begin();
                std::advance(it, static_cast<long>(rng() % boxes.size()));
                ASSERT_TRUE(tree.Remove(it->second.min, it->second.max, it->first)) << "step " << step;
                if (op < 8) {  // a move: out and back in with a new box
                    const Box b = RandomBox(rng, c.world, c.maxSize);
                    tree.Insert(b.min, b.max, it->first);
                    it->second = b;
                } else {
                    boxes.erase(it);
                }
            }
            if (step % 97 == 0) {
                std::string error;
                ASSERT_TRUE(tree.Check(&error)) << "step " << step << ": " << error;
                const Box q = RandomBox(rng, c.world, c.world / 4.0f);
                ASSERT_EQ(TreeHits(tree, q), ScanHits(boxes, q)) << "step " << step;
            }
        }
        std::string error;
        ASSERT_TRUE(tree.Check(&error)) << error;
        EXPECT_EQ(tree.Count(), static_cast<int32_t>(boxes.size()));
        // Empty it completely: the root ends as an empty leaf.
        for (const auto& [d, b] : boxes) ASSERT_TRUE(tree.Remove(b.min, b.max, d));
        EXPECT_EQ(tree.Count(), 0);
        EXPECT_EQ(tree.Height(), 1);
        Tree::Rect cover;
        EXPECT_FALSE(tree.GetCover(&cover));
    }
}

TEST(CollisionRTree, TouchingEdgesCountAsOverlapping) {
    Tree tree;
    const float min[2] = {0.0f, 0.0f};
    const float max[2] = {10.0f, 10.0f};
    tree.Insert(min, max, 1);
    const struct {
        float qmin[2];
        float qmax[2];
        int expected;
    } cases[] = {
        {{10.0f, 0.0f}, {20.0f, 5.0f}, 1},          // right edge touches
        {{-5.0f, 10.0f}, {0.0f, 12.0f}, 1},         // corner touches
        {{10.001f, 0.0f}, {20.0f, 5.0f}, 0},        // just beyond
        {{5.0f, 5.0f}, {5.0f, 5.0f}, 1},            // a point inside
        {{-1.0f, -1.0f}, {-0.0001f, -0.0001f}, 0},  // just before
    };
    for (const auto& c : cases) EXPECT_EQ(tree.Search(c.qmin, c.qmax, [](int) { return true; }), c.expected);
}

TEST(CollisionRTree, SearchStopsWhenTheVisitSaysSo) {
    Tree tree;
    for (int i = 0; i < 50; ++i) {
        const float min[2] = {static_cast<float>(i), 0.0f};
        const float max[2] = {static_cast<float>(i) + 1.0f, 1.0f};
        tree.Insert(min, max, i);
    }
    const float qmin[2] = {0.0f, 0.0f};
    const float qmax[2] = {100.0f, 1.0f};
    int seen = 0;
    EXPECT_EQ(tree.Search(qmin, qmax, [&](int) { return ++seen < 3; }), 3);
    EXPECT_EQ(seen, 3);
}

TEST(CollisionRTree, RemovalFindsTheEntryByItsDatumNotItsRectangle) {
    Tree tree;
    for (int i = 0; i < 40; ++i) {
        const float min[2] = {static_cast<float>(i * 10), 0.0f};
        const float max[2] = {static_cast<float>(i * 10 + 5), 5.0f};
        tree.Insert(min, max, i);
    }
    // A rectangle that overlaps entry 7's but is not it still finds entry 7.
    const float qmin[2] = {71.0f, 1.0f};
    const float qmax[2] = {72.0f, 2.0f};
    EXPECT_TRUE(tree.Remove(qmin, qmax, 7));
    // A rectangle far from entry 8's cannot reach it; the whole-tree walk can.
    const float farMin[2] = {1000.0f, 1000.0f};
    const float farMax[2] = {1001.0f, 1001.0f};
    EXPECT_FALSE(tree.Remove(farMin, farMax, 8));
    EXPECT_TRUE(tree.RemoveAnywhere(8));
    EXPECT_FALSE(tree.RemoveAnywhere(8)) << "removed once only";
    std::string error;
    EXPECT_TRUE(tree.Check(&error)) << error;
    EXPECT_EQ(tree.Count(), 38);
}

TEST(CollisionRTree, TheSeventhEntrySplitsTheRootByTheQuadraticRule) {
    // Two clusters far apart: the seeds are the pair wasting the most area (one from each
    // cluster), and every entry joins the seed of its own cluster.
    Tree tree;
    const float xs[7] = {0.0f, 1000.0f, 2.0f, 1002.0f, 4.0f, 1004.0f, 6.0f};
    for (int i = 0; i < 7; ++i) {
        const float min[2] = {xs[i], 0.0f};
        const float max[2] = {xs[i] + 1.0f, 1.0f};
        tree.Insert(min, max, i);
    }
    EXPECT_EQ(tree.Height(), 2);
    std::string error;
    ASSERT_TRUE(tree.Check(&error)) << error;
    // A search over the left cluster sees only its four entries.
    const float qmin[2] = {-1.0f, -1.0f};
    const float qmax[2] = {10.0f, 2.0f};
    std::set<int> hits;
    tree.Search(qmin, qmax, [&](int d) {
        hits.insert(d);
        return true;
    });
    EXPECT_EQ(hits, (std::set<int>{0, 2, 4, 6}));
    Tree::Rect cover;
    ASSERT_TRUE(tree.GetCover(&cover));
    EXPECT_EQ(cover.min[0], 0.0f);
    EXPECT_EQ(cover.max[0], 1005.0f);
}

TEST(CollisionRTree, RemoveAllLeavesAnEmptyUsableTree) {
    Tree tree;
    for (int i = 0; i < 3000; ++i) {
        const float min[2] = {static_cast<float>(i % 100), static_cast<float>(i / 100)};
        const float max[2] = {min[0] + 1.0f, min[1] + 1.0f};
        tree.Insert(min, max, i);
    }
    tree.RemoveAll();
    EXPECT_EQ(tree.Count(), 0);
    const float min[2] = {0.0f, 0.0f};
    const float max[2] = {1.0f, 1.0f};
    tree.Insert(min, max, 5);
    EXPECT_EQ(tree.Search(min, max, [](int d) { return d == 5; }), 1);
}

}  // namespace

}  // namespace collision_rtree_test
