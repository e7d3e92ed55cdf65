#include "timesource/time_source.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "timesource/time_source_ids.h"

// ---- CTimeSource -------------------------------------------------------------------------

CTimeSource::CTimeSource(int32_t id, int32_t sourceType) : sourceType(sourceType), id(id) {
    TimeSourceIds_Advance(id);
}

CTimeSource::~CTimeSource() = default;

void CTimeSource::DestroyChild(CTimeSource* source) {
    if (source == this) {
        // Moved out first, so a destructor never sees the list half destroyed.
        std::vector<std::unique_ptr<CConfigurableTimeSource>> doomed = std::move(children);
        children.clear();
        return;
    }
    RemoveChild(source);
}

CTimeSource* CTimeSource::FindRunningCallback() {
    for (const std::unique_ptr<CConfigurableTimeSource>& child : children)
        if (CTimeSource* running = child->FindRunningCallback()) return running;
    return nullptr;
}

void CTimeSource::MarkForRemoval(bool recursive) {
    if (!recursive) return;
    for (const std::unique_ptr<CConfigurableTimeSource>& child : children) child->MarkForRemoval(true);
}

void CTimeSource::AddTime(int64_t delta) {
    // Saturates: a clock that jumps far cannot wrap the count into the past.
    if (__builtin_add_overflow(pendingTime, delta, &pendingTime))
        pendingTime = delta > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

void CTimeSource::PropagateTime() {
    for (const std::unique_ptr<CConfigurableTimeSource>& child : children) child->Tick(pendingTime);
    pendingTime = 0;
}

// The child of list with this address and id: an address alone could name a source made
// after the original was destroyed.
static CConfigurableTimeSource* FindChild(const std::vector<std::unique_ptr<CConfigurableTimeSource>>& list,
                                          const CConfigurableTimeSource* child, int32_t id) {
    for (const std::unique_ptr<CConfigurableTimeSource>& entry : list)
        if (entry.get() == child && entry->id == id) return entry.get();
    return nullptr;
}

void CTimeSource::FireWhenDue(CConfigurableTimeSource* child) {
    if (child->state == TIME_SOURCE_ACTIVE && child->IsDue()) child->Fire();
}

void CTimeSource::UpdateChildren() {
    // Callbacks may add or remove children of this source: walk a copy, and skip entries
    // that are gone by the time their turn comes. Children added meanwhile wait a step.
    struct Entry {
        CConfigurableTimeSource* source;
        int32_t id;
    };
    std::vector<Entry> copy;
    copy.reserve(children.size());
    for (const std::unique_ptr<CConfigurableTimeSource>& child : children)
        copy.push_back({child.get(), child->id});
    for (const Entry& entry : copy) {
        CConfigurableTimeSource* child = FindChild(children, entry.source, entry.id);
        if (child == nullptr) continue;
        if (child->markedForRemoval) {
            RemoveChild(child);
            continue;
        }
        FireWhenDue(child);
        // A running callback keeps its source alive, so child is still ours here.
        child->UpdateChildren();
        if (child->markedForRemoval) RemoveChild(child);
    }
}

void CTimeSource::RemoveChild(CTimeSource* child) {
    const auto found = std::find_if(
        children.begin(), children.end(),
        [child](const std::unique_ptr<CConfigurableTimeSource>& entry) { return entry.get() == child; });
    if (found == children.end()) return;
    // Taken out of the list before it is destroyed, so its destructor sees a consistent tree.
    std::unique_ptr<CConfigurableTimeSource> doomed = std::move(*found);
    children.erase(found);
}

void CTimeSource::SetStateRecursive(int32_t s) {
    for (const std::unique_ptr<CConfigurableTimeSource>& child : children) {
        child->state = s;
        child->SetStateRecursive(s);
    }
}

CTimeSource* CTimeSource::FindById(int32_t wanted) {
    if (id == wanted) return this;
    for (const std::unique_ptr<CConfigurableTimeSource>& child : children)
        if (CTimeSource* found = child->FindById(wanted)) return found;
    return nullptr;
}

CConfigurableTimeSource* CTimeSource::CreateChild(double period, int32_t units, const RValue* callback,
                                                  const RValue* args, int64_t reps, int32_t expiry) {
    if (!TimeSourceIds_Available()) return nullptr;
    auto source = std::make_unique<CConfigurableTimeSource>(this);
    // A thrown configuration error destroys the record on the way out; nothing was appended.
    if (!source->Configure(period, units, callback, args, reps, expiry)) return nullptr;
    children.push_back(std::move(source));
    return children.back().get();
}

CConfigurableTimeSource* CTimeSource::CreateCallLater(double period, int32_t units, const RValue* callback,
                                                      bool loop) {
    if (!TimeSourceIds_Available()) return nullptr;
    auto source = std::make_unique<CSelfDestructingTimeSource>(this);
    if (!source->Configure(period, units, callback, nullptr, loop ? -1 : 1, TIME_SOURCE_EXPIRE_AFTER))
        return nullptr;
    source->state = TIME_SOURCE_ACTIVE;
    children.push_back(std::move(source));
    return children.back().get();
}

int32_t CTimeSource::CountTree() const {
    int32_t count = 1;
    for (const std::unique_ptr<CConfigurableTimeSource>& child : children) count += child->CountTree();
    return count;
}

// ---- CStatefulTimeSource ---------------------------------------------------------------------

CStatefulTimeSource::CStatefulTimeSource(int32_t id, int32_t sourceType) : CTimeSource(id, sourceType) {}

void CStatefulTimeSource::Start() {
    state = TIME_SOURCE_ACTIVE;
    SetStateRecursive(TIME_SOURCE_ACTIVE);
}

// Moves every source of the subtree in state from to state to.
static void ChangeStateRecursive(CTimeSource* source, int32_t from, int32_t to) {
    if (source->state == from) source->state = to;
    for (const std::unique_ptr<CConfigurableTimeSource>& child : source->children)
        ChangeStateRecursive(child.get(), from, to);
}

void CStatefulTimeSource::Pause() {
    ChangeStateRecursive(this, TIME_SOURCE_ACTIVE, TIME_SOURCE_PAUSED);
}

void CStatefulTimeSource::Resume() {
    ChangeStateRecursive(this, TIME_SOURCE_PAUSED, TIME_SOURCE_ACTIVE);
}
