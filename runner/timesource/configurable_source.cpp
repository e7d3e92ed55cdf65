#include "timesource/time_source.h"

#include <limits>
#include <vector>

#include "code/compiled_call.h"
#include "code/exception_unhandled.h"
#include "code/global_struct.h"
#include "code/script_error.h"
#include "timesource/time_source_ids.h"

// Adds b to a, held at the ends of the range instead of wrapping.
static int64_t SaturatingAdd(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

CConfigurableTimeSource::CConfigurableTimeSource(CTimeSource* parent)
    : CStatefulTimeSource(TimeSourceIds_Next(), TIME_SOURCE_CONFIGURABLE), parent(parent) {
    state = TIME_SOURCE_INITIAL;
    Value_InitUnset(&callback);
    callback.flags = 0;
}

CConfigurableTimeSource::~CConfigurableTimeSource() {
    ReleaseCallback();
    ReleaseArguments();
}

void CConfigurableTimeSource::DestroyChild(CTimeSource* source) {
    RemoveChild(source);
}

void CConfigurableTimeSource::Tick(int64_t delta) {
    pendingTime = delta;
    if (state == TIME_SOURCE_ACTIVE)
        elapsed = SaturatingAdd(elapsed, units == TIME_SOURCE_SECONDS ? delta : 1);
    // Children count whatever this source's state: pausing spreads through their own states.
    for (const std::unique_ptr<CConfigurableTimeSource>& child : children) child->Tick(delta);
}

CTimeSource* CConfigurableTimeSource::FindRunningCallback() {
    return callbackRunning ? this : CTimeSource::FindRunningCallback();
}

void CConfigurableTimeSource::MarkForRemoval(bool recursive) {
    markedForRemoval = true;
    CTimeSource::MarkForRemoval(recursive);
}

void CConfigurableTimeSource::Start() {
    // A finished source starts over; one stopped early goes on with what was left.
    if (repsRemaining == 0) {
        repsRemaining = reps;
        elapsed = 0;
    }
    CStatefulTimeSource::Start();
}

bool CConfigurableTimeSource::IsDue() const {
    if (elapsed >= period) return true;
    if (expiry != TIME_SOURCE_EXPIRE_NEAREST || units != TIME_SOURCE_SECONDS) return false;
    // Early expiry: the period ends nearer to this tick than to the next one (assumed one
    // delta away). rem > 0 here and d >= 0, so d - rem cannot overflow.
    const int64_t rem = period - elapsed;
    const int64_t d = pendingTime;
    return rem <= d && rem < d - rem;
}

bool CConfigurableTimeSource::CountFiring() {
    repsCompleted = SaturatingAdd(repsCompleted, 1);
    if (repsRemaining > 0) --repsRemaining;
    if (repsRemaining == 0) return false;
    // An early expiry carries its shortfall as a negative count into the next period.
    elapsed = elapsed < period ? elapsed - period : elapsed % period;
    return true;
}

void CConfigurableTimeSource::Fire() {
    if (!CountFiring()) {
        state = TIME_SOURCE_STOPPED;
        elapsed = period;
    }
    CallCallback();
}

void CConfigurableTimeSource::CallCallback() {
    // The callback may reconfigure this source, which replaces the callback and the
    // arguments: the call works on its own copies of both.
    RValue callee{};
    Value_Copy(&callee, &callback);
    std::vector<RValue> values(argPointers.size());
    std::vector<RValue*> pointers(argPointers.size());
    for (size_t i = 0; i < argPointers.size(); ++i) {
        Value_Copy(&values[i], argPointers[i]);
        pointers[i] = &values[i];
    }
    struct Cleanup {
        CConfigurableTimeSource* source;
        RValue* callee;
        std::vector<RValue>* values;
        ~Cleanup() {
            source->callbackRunning = false;
            Value_Destroy(callee);
            for (RValue& v : *values) Value_Destroy(&v);
        }
    } cleanup{this, &callee, &values};
    callbackRunning = true;
    QBObjectBase* global = GlobalStruct_Get();
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    // The step calls the callback as the engine calls an event: an error nothing caught
    // ends the game through the uncaught-exception path.
    try {
        Method_CallValue(global, global, &result, static_cast<int>(pointers.size()), &callee,
                         pointers.empty() ? nullptr : pointers.data());
    } catch (const QBQVLException& exception) {
        Value_Destroy(&result);
        Exception_Unhandled(exception);
    }
    Value_Destroy(&result);
}

// Applies the early-stop rule to source and its subtree.
static void StopRecursive(CConfigurableTimeSource* source) {
    if (source->state != TIME_SOURCE_INITIAL && source->repsRemaining != 0) {
        source->state = TIME_SOURCE_STOPPED;
        source->elapsed = 0;
    }
    for (const std::unique_ptr<CConfigurableTimeSource>& child : source->children) StopRecursive(child.get());
}

void CConfigurableTimeSource::Stop() {
    StopRecursive(this);
}

void CConfigurableTimeSource::Reset() {
    state = TIME_SOURCE_INITIAL;
    SetStateRecursive(TIME_SOURCE_INITIAL);
    repsRemaining = reps;
    elapsed = 0;
    repsCompleted = 0;
}

CSelfDestructingTimeSource::CSelfDestructingTimeSource(CTimeSource* parent)
    : CConfigurableTimeSource(parent) {
    sourceType = TIME_SOURCE_SELF_DESTRUCTING;
}

void CSelfDestructingTimeSource::Fire() {
    if (!CountFiring()) {
        markedForRemoval = true;
        elapsed = period;
    }
    CallCallback();
}
