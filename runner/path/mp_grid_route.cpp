// The route search of motion-planning grids: a breadth-first flood from the start cell with
// distance marks kept in the cells themselves, then a walk back from the goal that writes the
// route into a path. Also the path writer the planners share.
#include <algorithm>

#include "path/mp_grid.h"

namespace {

// The search queue shared by every search: a first-in first-out ring of cell indices, made
// with 4096 entries on first use and doubled (keeping its order) whenever it is full, so no
// allocation happens once it has grown to its working size.
class SearchQueue {
public:
    void Clear() {
        head_ = 0;
        size_ = 0;
    }
    bool Empty() const { return size_ == 0; }
    void Push(int32_t cell) {
        if (size_ == ring_.size()) Grow();
        ring_[(head_ + size_) % ring_.size()] = cell;
        ++size_;
    }
    int32_t Pop() {
        const int32_t cell = ring_[head_];
        head_ = (head_ + 1) % ring_.size();
        --size_;
        return cell;
    }

private:
    void Grow() {
        std::vector<int32_t> bigger(ring_.empty() ? 4096 : ring_.size() * 2);
        for (size_t i = 0; i < size_; ++i) bigger[i] = ring_[(head_ + i) % ring_.size()];
        ring_.swap(bigger);
        head_ = 0;
    }

    std::vector<int32_t> ring_;
    size_t head_ = 0;
    size_t size_ = 0;
};

SearchQueue& Queue() {
    static SearchQueue queue;
    return queue;
}

// Column and row steps of the eight neighbours.
struct Step {
    int32_t dc;
    int32_t dr;
};
constexpr Step kLeft{-1, 0}, kRight{1, 0}, kUp{0, -1}, kDown{0, 1};
constexpr Step kLeftDown{-1, 1}, kLeftUp{-1, -1}, kRightDown{1, 1}, kRightUp{1, -1};
// The order the walk back from the goal looks for the previous cell.
constexpr Step kWalkOrder[] = {kLeft, kRight, kUp, kDown, kLeftDown, kRightDown, kLeftUp, kRightUp};

// A path built from points[begin, end) by halves, so each point is computed about log n times
// instead of once per later point.
CPath BuildPoints(const std::vector<PathPoint>& points, size_t begin, size_t end) {
    CPath part;
    if (end - begin <= 16) {
        for (size_t i = begin; i < end; ++i) part.AddPoint(points[i].x, points[i].y, points[i].speed);
        return part;
    }
    const size_t middle = begin + (end - begin) / 2;
    part = BuildPoints(points, begin, middle);
    part.Append(BuildPoints(points, middle, end));
    return part;
}

}  // namespace

void MP_WritePath(CPath* path, const std::vector<PathPoint>& points) {
    path->Clear();
    path->SetKind(PATH_KIND_STRAIGHT);
    path->SetClosed(false);
    if (!points.empty()) path->Append(BuildPoints(points, 0, points.size()));
}

bool CGrid::CellOf(int32_t x, int32_t y, int32_t* c, int32_t* r) const {
    const int64_t dx = int64_t{x} - left_, dy = int64_t{y} - top_;
    if (dx < 0 || dy < 0 || dx >= int64_t{cellWidth_} * columns_ || dy >= int64_t{cellHeight_} * rows_)
        return false;
    *c = static_cast<int32_t>(dx / cellWidth_);
    *r = static_cast<int32_t>(dy / cellHeight_);
    return true;
}

void CGrid::Expand(int32_t c, int32_t r, bool allowDiagonal) {
    const int32_t next = cells_[static_cast<size_t>(Index(c, r))] + 1;
    // What each orthogonal neighbour held when the cell was taken: a diagonal is allowed only
    // between two that were still free and unreached.
    const bool leftOpen = GetCell(c - 1, r) == 0, rightOpen = GetCell(c + 1, r) == 0;
    const bool upOpen = GetCell(c, r - 1) == 0, downOpen = GetCell(c, r + 1) == 0;
    auto visit = [&](Step s) {
        const int32_t nc = c + s.dc, nr = r + s.dr;
        if (!Inside(nc, nr)) return;
        int32_t& cell = cells_[static_cast<size_t>(Index(nc, nr))];
        if (cell != 0) return;
        cell = next;
        Queue().Push(Index(nc, nr));
    };
    visit(kLeft);
    visit(kRight);
    visit(kUp);
    visit(kDown);
    if (!allowDiagonal) return;
    if (leftOpen && downOpen) visit(kLeftDown);
    if (leftOpen && upOpen) visit(kLeftUp);
    if (rightOpen && downOpen) visit(kRightDown);
    if (rightOpen && upOpen) visit(kRightUp);
}

bool CGrid::Flood(int32_t start, int32_t goal, bool allowDiagonal) {
    SearchQueue& queue = Queue();
    queue.Clear();
    cells_[static_cast<size_t>(start)] = 1;
    queue.Push(start);
    while (!queue.Empty()) {
        const int32_t cell = queue.Pop();
        if (cell == goal) return true;
        Expand(cell / rows_, cell % rows_, allowDiagonal);
    }
    return false;
}

void CGrid::WriteRoute(CPath* path, int32_t goal, int32_t start, int32_t xs, int32_t ys, int32_t xg,
                       int32_t yg, bool allowDiagonal) const {
    // Collected from the goal backwards, then reversed.
    std::vector<PathPoint> points{PathPoint{static_cast<float>(xg), static_cast<float>(yg), 100.0f}};
    const size_t steps = allowDiagonal ? 8 : 4;
    int32_t c = goal / rows_, r = goal % rows_;
    while (Index(c, r) != start) {
        const int32_t want = cells_[static_cast<size_t>(Index(c, r))] - 1;
        size_t k = 0;
        while (k < steps && GetCell(c + kWalkOrder[k].dc, r + kWalkOrder[k].dr) != want) ++k;
        if (k == steps) break;  // cannot happen after a flood; never loop forever
        c += kWalkOrder[k].dc;
        r += kWalkOrder[k].dr;
        if (Index(c, r) == start) break;
        const int64_t cx = int64_t{left_} + int64_t{c} * cellWidth_ + cellWidth_ / 2;
        const int64_t cy = int64_t{top_} + int64_t{r} * cellHeight_ + cellHeight_ / 2;
        points.push_back(PathPoint{static_cast<float>(cx), static_cast<float>(cy), 100.0f});
    }
    points.push_back(PathPoint{static_cast<float>(xs), static_cast<float>(ys), 100.0f});
    std::reverse(points.begin(), points.end());
    MP_WritePath(path, points);
}

void CGrid::ResetMarks() {
    for (int32_t& cell : cells_) {
        if (cell > 0) cell = 0;
    }
}

bool CGrid::FindPath(CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, bool allowDiagonal) {
    int32_t sc = 0, sr = 0, gc = 0, gr = 0;
    if (!CellOf(xs, ys, &sc, &sr) || !CellOf(xg, yg, &gc, &gr)) return false;
    const int32_t start = Index(sc, sr), goal = Index(gc, gr);
    if (cells_[static_cast<size_t>(start)] != 0 || cells_[static_cast<size_t>(goal)] != 0) return false;
    const bool found = Flood(start, goal, allowDiagonal);
    if (found) WriteRoute(path, goal, start, xs, ys, xg, yg, allowDiagonal);
    ResetMarks();
    return found;
}
