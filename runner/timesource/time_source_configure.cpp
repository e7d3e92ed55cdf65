#include <cmath>

#include "code/array.h"
#include "code/console.h"
#include "code/gc.h"
#include "code/script_error.h"
#include "code/value_callable.h"
#include "timesource/callback_proxy.h"
#include "timesource/time_source.h"

// Periods above this are stored as the largest whole double below 2^63.
constexpr double kLargestPeriod = 9.223372036854775e18;
constexpr int64_t kLargestPeriodStored = INT64_C(9223372036854774784);
constexpr double kShortestSecondsPeriod = 0.000001;

// Warns about a period the source cannot keep as given; NaN counts as too low (clipped to
// the minimum). False for invalid units, after the error text.
static bool CheckPeriod(double period, int32_t units) {
    if (units == TIME_SOURCE_SECONDS) {
        if (std::isnan(period) || period < kShortestSecondsPeriod)
            OutputConsole_Printf(
                "Warning: Second-based time source period was too low and will be clipped (min: 1e-6).\n");
        return true;
    }
    if (units == TIME_SOURCE_FRAMES) {
        if (std::isnan(period) || period < 1.0)
            OutputConsole_Printf(
                "Warning: Frame-based time source period was too low and will be clipped (min: 1).\n");
        else if (period != std::trunc(period))
            OutputConsole_Printf(
                "Warning: Non-integral period for a frame-based time source will be converted to an "
                "integer.\n");
        return true;
    }
    OutputConsole_Printf("Error: Time source units were invalid and so the period could not be validated.\n");
    return false;
}

// The stored period: microseconds for seconds, frames for frames; clipped to the minimum,
// truncated, never more than the largest stored value and never 0.
static int64_t StoredPeriod(double period, int32_t units) {
    const double minimum = units == TIME_SOURCE_SECONDS ? kShortestSecondsPeriod : 1.0;
    double value = std::isnan(period) || period < minimum ? minimum : period;
    if (units == TIME_SOURCE_SECONDS) value *= 1000000.0;
    if (!(value <= kLargestPeriod)) return kLargestPeriodStored;
    const int64_t stored = static_cast<int64_t>(std::trunc(value));
    // The period divides the carry of every firing, so it is at least one unit.
    return stored < 1 ? 1 : stored;
}

bool CConfigurableTimeSource::Configure(double newPeriod, int32_t newUnits, const RValue* newCallback,
                                        const RValue* args, int64_t newReps, int32_t newExpiry) {
    const bool validUnits = newUnits == TIME_SOURCE_SECONDS || newUnits == TIME_SOURCE_FRAMES;
    if (!validUnits) Runtime_Error("Illegal time source unit type: %d", newUnits);
    if (!CheckPeriod(newPeriod, newUnits)) {
        Runtime_Error("Illegal time source unit type: %d", newUnits);
        return false;
    }
    if (newCallback == nullptr || !Value_IsCallable(newCallback)) {
        Runtime_Error("Time source callback must be a method or function");
        return false;
    }
    if (args != nullptr && (Value_Kind(args) != VALUE_ARRAY || args->arr == nullptr)) {
        Runtime_Error("Time source callback arguments must be an array");
        return false;
    }
    if (newReps == 0 || newReps < -1) {
        Runtime_Error("Illegal time source repetition value: %lld", static_cast<long long>(newReps));
        return false;
    }
    if (newExpiry != TIME_SOURCE_EXPIRE_NEAREST && newExpiry != TIME_SOURCE_EXPIRE_AFTER) {
        Runtime_Error("Illegal time source expiry type: %d", newExpiry);
        return false;
    }
    period = StoredPeriod(newPeriod, newUnits);
    units = newUnits;
    reps = newReps;
    expiry = newExpiry;
    StoreCallback(newCallback);
    StoreArguments(args);
    state = TIME_SOURCE_INITIAL;
    SetStateRecursive(TIME_SOURCE_INITIAL);
    elapsed = 0;
    repsRemaining = reps;
    repsCompleted = 0;
    return true;
}

void CConfigurableTimeSource::ReleaseCallback() {
    TimeSource_ReleaseObject(callbackProxy);
    callbackProxy = nullptr;
    Value_Destroy(&callback);
    Value_InitUnset(&callback);
    callback.flags = 0;
}

void CConfigurableTimeSource::StoreCallback(const RValue* value) {
    // Copied before the old one goes: the new value may be the old one.
    RValue copy{};
    Value_Copy(&copy, value);
    ReleaseCallback();
    callback = copy;
    if (Value_Kind(&callback) == VALUE_OBJECT && callback.obj != nullptr) {
        auto* proxy = new TSCallback_GCProxy(callback.obj);
        TimeSource_KeepObject(proxy);
        callbackProxy = proxy;
    }
}

void CConfigurableTimeSource::ReleaseArguments() {
    argPointers.clear();
    argCount = 0;
    if (argsHolder == nullptr) return;
    // The clone is never shared (callbacks get copies of its values), so only the collector's
    // hold on it matters; it is not touched here, which keeps shutdown order-independent.
    TimeSource_ReleaseObject(argsHolder);
    argsHolder = nullptr;
}

void CConfigurableTimeSource::StoreArguments(const RValue* args) {
    // The clone is made before the old arguments go: args may be a value of the old clone.
    RefDynamicArrayOfRValue* clone = nullptr;
    if (args != nullptr) {
        RefDynamicArrayOfRValue* source = args->arr;
        const int32_t length = Array_GetLength(source);
        clone = Array_Create();
        // A block that cannot be had leaves the clone shorter; its length is what counts.
        if (length > 0) Array_Grow(clone, length);
        const int32_t kept = Array_GetLength(clone);
        for (int32_t i = 0; i < kept; ++i) {
            RValue* element = Array_GetElementPtr(clone, i);
            Value_Copy(element, Array_GetElementPtr(source, i));
            GC_WriteBarrier(clone, Value_ReferencedObject(element));
        }
        TimeSource_KeepObject(clone);
    }
    ReleaseArguments();
    if (clone == nullptr) return;
    argsHolder = clone;
    argCount = Array_GetLength(clone);
    argPointers.reserve(static_cast<size_t>(argCount));
    for (int32_t i = 0; i < argCount; ++i) argPointers.push_back(Array_GetElementPtr(clone, i));
}
