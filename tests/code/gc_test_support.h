// Shared pieces of the collector tests: objects whose end a test can observe, an engine
// structure with a root proxy, and a fixture that leaves the collector as it found it.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <unordered_map>
#include <vector>

#include "../collector_test_support.h"
#include "code/gc.h"
#include "code/gc_free_batch.h"
#include "code/gc_roots.h"
#include "code/member_names.h"
#include "code/object.h"
#include "code/object_table.h"
#include "code/value.h"
#include "host/clock.h"

namespace gctest {

// Which tracked objects are alive. Destructors run on the collector thread too.
class Tracker {
public:
    static void Born(int id) {
        std::lock_guard<std::mutex> hold(Lock());
        ++Alive()[id];
    }
    static void Died(int id) {
        std::lock_guard<std::mutex> hold(Lock());
        if (--Alive()[id] == 0) Alive().erase(id);
        ++Deaths();
    }
    static bool IsAlive(int id) {
        std::lock_guard<std::mutex> hold(Lock());
        return Alive().count(id) != 0;
    }
    static int DeathCount() {
        std::lock_guard<std::mutex> hold(Lock());
        return Deaths();
    }

private:
    static std::mutex& Lock() {
        static std::mutex lock;
        return lock;
    }
    static std::unordered_map<int, int>& Alive() {
        static std::unordered_map<int, int> alive;
        return alive;
    }
    static int& Deaths() {
        static int deaths = 0;
        return deaths;
    }
};

// A managed object (kind 7, deleted when freed) that reports its end to the Tracker.
class TrackedObject : public QBObjectBase {
public:
    explicit TrackedObject(int id) : QBObjectBase(0, VALUE_UNSET), id_(id) {
        Tracker::Born(id);
        Object_Register(this, OBJECT_KIND_CONTAINER);
    }
    ~TrackedObject() override { Tracker::Died(id_); }
    void Free(bool keepMap) override {
        QBObjectBase::Free(keepMap);
        Object_Delete(this);
    }
    void ThreadFree(bool keepMap, GCFreeBatch* batch) override {
        FreeMembers(keepMap, batch);
        Object_Delete(this);
    }
    int id() const { return id_; }

private:
    const int id_;
};

inline RValue ObjectValue(QBObjectBase* object) {
    RValue v{};
    v.obj = object;
    v.kind = VALUE_OBJECT;
    return v;
}

// What an engine data structure is to the collector: values stored without a managed
// holder (no barrier), kept alive by a registered root proxy.
class EngineList {
public:
    EngineList() : proxy_(new GCRootProxy(&EngineList::MarkAll, this)) {}
    ~EngineList() {
        proxy_->Detach();
        Clear();
    }
    EngineList(const EngineList&) = delete;
    EngineList& operator=(const EngineList&) = delete;

    // Stores a reference the way an engine table does: a plain copy, no barrier.
    void Add(QBObjectBase* object) { values_.push_back(ObjectValue(object)); }
    void Set(size_t i, QBObjectBase* object) {
        if (values_.size() <= i) values_.resize(i + 1, RValue{0, 0, VALUE_UNDEFINED});
        values_[i] = object != nullptr ? ObjectValue(object) : RValue{0, 0, VALUE_UNDEFINED};
    }
    void Clear() { values_.clear(); }
    size_t Size() const { return values_.size(); }
    GCRootProxy* proxy() const { return proxy_; }

private:
    static void MarkAll(void* structure) {
        for (const RValue& v : static_cast<EngineList*>(structure)->values_) GC_MarkValue(&v);
    }
    std::vector<RValue> values_;
    GCRootProxy* proxy_;
};

// Links holder's member name to target the way compiled code writes a member: the
// holder on the holder stack, then a value assignment (which runs the barrier).
inline void Link(QBObjectBase* holder, const char* name, QBObjectBase* target) {
    RValue* cell = holder->GetOwnVarRef(Variable_GetSlotId(name));
    const RValue v = ObjectValue(target);
    GCRoot_Push(holder);
    Value_Assign(cell, &v);
    GCRoot_Pop(1);
}

// Cuts a member link (no barrier: nothing is stored).
inline void Unlink(QBObjectBase* holder, const char* name) {
    holder->AddReal(name, 0.0, 0);
}

// A bound on the steps of a collection that a test drives by hand: a step may handle only a
// few dozen objects or slots, and the table never shrinks, so earlier tests can leave it
// hundreds of thousands of slots long. The bound keeps a stuck collection from spinning.
inline int StepLimitForTable() {
    return 10000 + GCObjectTable_Capacity() / 8;
}

// A collection of generation g to completion, with the thread's batch finished.
inline void CollectNow(int32_t g) {
    GC_Collect(g);
    GC_WaitForThread();
}

// Leaves the collector on, automatic, without thread or stepped clock, with a budget large
// enough for one step to finish; afterwards frees what the test left behind.
class GcTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestCollector_Configure();
        // Every generation: garbage an earlier test left in an older one would otherwise be
        // freed by whichever collection of this test first reaches that generation.
        GC_FullCollect();
        GC_Reset();
        // Freed indices left on the stack by earlier tests would be handed out first, in
        // whatever order they were freed; the tests here rely on objects made one after
        // another taking rising indices, as the scans give them.
        GCObjectTable_ClearFreeIndexStack();
    }
    void TearDown() override {
        Host_UseSteppedClock(false);
        GC_Shutdown();
        GC_SetCollectorOn(true);
        GC_SetHeadless(false);
        GC_SetAutomatic(true);
        GC_SetTargetFrameTime(GC_DEFAULT_TARGET_FRAME_TIME);
        GC_SetCreationGeneration(0);
        GC_FullCollect();
        GC_Reset();
        GC_SetThreadedFreeingWanted(true);
    }
};

}  // namespace gctest
