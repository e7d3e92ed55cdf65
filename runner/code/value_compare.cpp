#include "code/value_compare.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>
#include <unordered_set>
#include <utility>

#include "code/array.h"
#include "code/gc.h"
#include "code/gc_roots.h"
#include "code/internal_functions.h"
#include "code/method_call.h"
#include "code/operators.h"
#include "code/script_error.h"

namespace {

// ---- The merge sort ---------------------------------------------------------------------
// Every index below stays inside [0, n) whatever the comparator answers: the loops are
// bounded by positions, never by comparison results.

// Runs of this many elements are sorted by insertion before merging.
constexpr size_t kInsertionRun = 16;

// Stable insertion sort of a[0, n): x moves before a[j - 1] only when strictly before it.
template <typename T, typename Compare>
void InsertionSort(T* a, size_t n, Compare& cmp) {
    for (size_t i = 1; i < n; ++i) {
        T x = a[i];
        size_t j = i;
        while (j > 0 && cmp(&x, &a[j - 1]) < 0) {
            a[j] = a[j - 1];
            --j;
        }
        a[j] = x;
    }
}

// Merges the sorted runs from[lo, mid) and from[mid, hi) into to[lo, hi); a right element
// goes first only when strictly before the left one, so equal elements keep their order.
template <typename T, typename Compare>
void MergeRuns(const T* from, T* to, size_t lo, size_t mid, size_t hi, Compare& cmp) {
    if (mid >= hi || cmp(&from[mid], &from[mid - 1]) >= 0) {  // already in order
        std::memcpy(static_cast<void*>(to + lo), from + lo, (hi - lo) * sizeof(T));
        return;
    }
    size_t i = lo;
    size_t j = mid;
    size_t out = lo;
    while (i < mid && j < hi) to[out++] = cmp(&from[j], &from[i]) < 0 ? from[j++] : from[i++];
    while (i < mid) to[out++] = from[i++];
    while (j < hi) to[out++] = from[j++];
}

// Stable bottom-up merge sort of data[0, n) for trivially copyable T; a comparator that
// raises leaves data a permutation of what it held only when no merge pass had started,
// so callers that must survive a raise sort a scratch copy.
template <typename T, typename Compare>
void MergeSort(T* data, size_t n, Compare cmp) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (n < 2) return;
    for (size_t lo = 0; lo < n; lo += kInsertionRun)
        InsertionSort(data + lo, std::min(kInsertionRun, n - lo), cmp);
    if (n <= kInsertionRun) return;
    std::unique_ptr<T[]> buffer = std::make_unique_for_overwrite<T[]>(n);
    T* from = data;
    T* to = buffer.get();
    for (size_t width = kInsertionRun; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            const size_t mid = std::min(lo + width, n);
            const size_t hi = std::min(lo + 2 * width, n);
            MergeRuns(from, to, lo, mid, hi, cmp);
        }
        std::swap(from, to);
    }
    if (from != data) std::memcpy(static_cast<void*>(data), from, n * sizeof(T));
}

// ---- Comparisons of one kind, as Value_Compare gives them ---------------------------------

// True when every record's kind word is exactly kind.
bool AllOfKind(const RValue* values, size_t n, uint32_t kind) {
    for (size_t i = 0; i < n; ++i)
        if (values[i].kind != kind) return false;
    return true;
}

// Plain numbers by their exact order, NaNs last (first when descending). Numbers within the
// epsilon compare equal, and equal elements may end in any order, so the exact order is
// one the epsilon comparison allows; unlike it, it is a strict weak order once the NaNs
// (unordered against everything) stand apart.
void SortNumbers(RValue* values, size_t n, bool ascending) {
    const auto isNumber = [](const RValue& v) { return !std::isnan(v.real); };
    RValue* const end = values + n;
    if (ascending) {
        RValue* const split = std::stable_partition(values, end, isNumber);
        std::stable_sort(values, split, [](const RValue& a, const RValue& b) { return a.real < b.real; });
    } else {
        RValue* const split =
            std::stable_partition(values, end, [&](const RValue& v) { return !isNumber(v); });
        std::stable_sort(split, end, [](const RValue& a, const RValue& b) { return b.real < a.real; });
    }
}

// A string's sort key: its first eight bytes as a big-endian number (so that comparing the
// numbers compares those bytes as unsigned bytes, strcmp's order), whether the text ends
// within them, the text (a record without text counts as the empty text) and the position.
struct TextKey {
    uint64_t prefix;
    const char* text;
    uint32_t index;
    bool shortText;  // the text ends within the prefix: equal prefixes mean equal texts
};

TextKey MakeTextKey(const RValue& v, size_t index) {
    const CountedString* record = v.str;
    const char* text = record != nullptr && record->text != nullptr ? record->text : "";
    uint64_t prefix = 0;
    size_t i = 0;
    for (; i < 8 && text[i] != '\0'; ++i)
        prefix |= static_cast<uint64_t>(static_cast<uint8_t>(text[i])) << (56 - 8 * i);
    return {prefix, text, static_cast<uint32_t>(index), i < 8};
}

// strcmp(a, b) < 0 through the keys.
bool TextBefore(const TextKey& a, const TextKey& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    if (a.shortText || b.shortText) return false;  // equal prefixes: both end there
    return std::strcmp(a.text + 8, b.text + 8) < 0;
}

// Strings by strcmp order of their texts (stable): the sort works on keys, then moves the
// records once.
void SortStrings(RValue* values, size_t n, bool ascending) {
    std::vector<TextKey> keys(n);
    for (size_t i = 0; i < n; ++i) keys[i] = MakeTextKey(values[i], i);
    if (ascending) {
        std::stable_sort(keys.begin(), keys.end(), TextBefore);
    } else {
        std::stable_sort(keys.begin(), keys.end(),
                         [](const TextKey& a, const TextKey& b) { return TextBefore(b, a); });
    }
    const std::unique_ptr<RValue[]> original = std::make_unique_for_overwrite<RValue[]>(n);
    std::memcpy(static_cast<void*>(original.get()), values, n * sizeof(RValue));
    for (size_t i = 0; i < n; ++i) values[i] = original[keys[i].index];
}

// Any other mix of kinds with the ascending comparison (or its negation) by the merge sort,
// on a scratch copy: the comparison may raise ("Cannot compare unset variables"), and then
// the block must still hold every record once.
void SortMixed(RValue* values, size_t n, bool ascending) {
    std::unique_ptr<RValue[]> scratch = std::make_unique_for_overwrite<RValue[]>(n);
    std::memcpy(static_cast<void*>(scratch.get()), values, n * sizeof(RValue));
    const int sign = ascending ? 1 : -1;
    MergeSort(scratch.get(), n,
              [sign](const RValue* a, const RValue* b) { return sign * Sort_CompareAscending(a, b); });
    std::memcpy(static_cast<void*>(values), scratch.get(), n * sizeof(RValue));
}

// ---- The sort-context stack -----------------------------------------------------------------

// Records are made once per depth and reused by later sorts.
std::vector<std::unique_ptr<SortContext>> s_contexts;
int32_t s_depth = 0;
GCRootProxy* s_root = nullptr;

// Keeps every running sort's method and scratch copies alive through a collection that a
// comparator may start: they are held by nothing the collector can see otherwise.
void MarkSortContexts(void*) {
    for (int32_t i = 0; i < s_depth; ++i) {
        const SortContext& context = *s_contexts[static_cast<size_t>(i)];
        GC_MarkValue(&context.method);
        if (context.scratch == nullptr) continue;
        for (const RValue& v : *context.scratch) GC_MarkValue(&v);
    }
}

// The collector frees its proxies itself at shutdown.
void ForgetRoot() {
    s_root = nullptr;
}

void EnsureRoot() {
    if (s_root != nullptr) return;
    static bool hookAdded = false;
    if (!hookAdded) {
        GC_AddShutdownHook(ForgetRoot);
        hookAdded = true;
    }
    s_root = new GCRootProxy(MarkSortContexts, &s_contexts);
}

// Thrown by the method comparator when the call reports an exception already unwinding;
// caught by Array_SortByMethod, which then stops without storing anything.
struct SortAborted {};

// Counted copies of the elements being sorted by a method, released at the end.
class ScratchValues {
public:
    explicit ScratchValues(const RefDynamicArrayOfRValue* array)
        : values(static_cast<size_t>(array->length)) {
        for (size_t i = 0; i < values.size(); ++i) Value_Copy(&values[i], &array->elements[i]);
    }
    ~ScratchValues() {
        for (RValue& v : values) Value_Destroy(&v);
    }
    ScratchValues(const ScratchValues&) = delete;
    ScratchValues& operator=(const ScratchValues&) = delete;
    std::vector<RValue> values;
};

// Two counted argument copies handed to a script comparator, released afterwards (the
// callee may have replaced them).
struct ArgumentPair {
    RValue values[2];
    ArgumentPair(const RValue* a, const RValue* b) {
        Value_Copy(&values[0], a);
        Value_Copy(&values[1], b);
    }
    ~ArgumentPair() {
        Value_Destroy(&values[0]);
        Value_Destroy(&values[1]);
    }
    ArgumentPair(const ArgumentPair&) = delete;
    ArgumentPair& operator=(const ArgumentPair&) = delete;
};

}  // namespace

// ---- Comparators --------------------------------------------------------------------------

int Sort_CompareAscending(const RValue* a, const RValue* b) {
    return Value_Compare(a, b, MathEpsilon, false);
}

int Sort_CompareDescending(const RValue* a, const RValue* b) {
    return -Value_Compare(a, b, MathEpsilon, false);
}

int Sort_CompareByMethod(const RValue* a, const RValue* b) {
    if (s_depth == 0) return 0;
    const SortContext& context = *s_contexts[static_cast<size_t>(s_depth - 1)];
    // The callee gets copies: it may assign to its parameters.
    ArgumentPair arguments(a, b);
    LocalValue result;
    result.value.kind = VALUE_UNDEFINED;
    const int status =
        Callback_Invoke(context.self, context.other, &result.value, &context.method, 2, arguments.values);
    if (status == 2) throw SortAborted{};
    return Value_GetInt32(&result.value);
}

int Sort_CompareReals(const double* a, const double* b) {
    const double d = *a - *b;
    if (d < 0) return -1;
    if (d > 0 || std::isnan(d)) return 1;
    return 0;
}

// ---- Deep equality ------------------------------------------------------------------------

namespace {

struct DeepFrame {
    RefDynamicArrayOfRValue* x;
    RefDynamicArrayOfRValue* y;
    int32_t index;
};

struct PairHash {
    size_t operator()(const std::pair<const void*, const void*>& p) const {
        return std::hash<const void*>()(p.first) * 31u ^ std::hash<const void*>()(p.second);
    }
};

int32_t LengthOf(const RefDynamicArrayOfRValue* a) {
    return a != nullptr ? a->length : 0;
}

}  // namespace

int Array_CompareDeep(RefDynamicArrayOfRValue* x, RefDynamicArrayOfRValue* y) {
    if (LengthOf(x) != LengthOf(y)) return 1;
    std::vector<DeepFrame> stack{{x, y, 0}};
    // Pairs being compared or already found equal: met again, they count as equal (an
    // array that contains itself ends, and shared sub-arrays are compared once).
    std::unordered_set<std::pair<const void*, const void*>, PairHash> seen{{x, y}};
    while (!stack.empty()) {
        DeepFrame& frame = stack.back();
        // Lengths were equal when the frame was opened; a property getter cannot run here,
        // but read both again so that no index passes either array.
        if (frame.index >= std::min(LengthOf(frame.x), LengthOf(frame.y))) {
            stack.pop_back();
            continue;
        }
        const RValue* a = &frame.x->elements[frame.index];
        const RValue* b = &frame.y->elements[frame.index];
        ++frame.index;
        if (a->kind == VALUE_ARRAY && b->kind == VALUE_ARRAY) {
            if (LengthOf(a->arr) != LengthOf(b->arr)) return 1;
            if (!seen.insert({a->arr, b->arr}).second) continue;
            stack.push_back({a->arr, b->arr, 0});
            continue;
        }
        if (Value_Compare(a, b, MathEpsilon, false) != 0) return 1;
    }
    return 0;
}

// ---- The sort-context stack -------------------------------------------------------------------

SortContextScope::SortContextScope(const RValue* method, QBObjectBase* self, QBObjectBase* other,
                                   const std::vector<RValue>* scratch) {
    EnsureRoot();
    if (static_cast<size_t>(s_depth) == s_contexts.size())
        s_contexts.push_back(std::make_unique<SortContext>());
    SortContext& context = *s_contexts[static_cast<size_t>(s_depth)];
    context.method.kind = VALUE_UNDEFINED;
    context.method.flags = 0;
    context.method.i64 = 0;
    if (Value_Kind(method) == VALUE_OBJECT) {
        Value_Copy(&context.method, method);
    } else {
        // A number naming a script or built-in calls through an unbound method made here.
        InternalFunctions_MakeMethod(&context.method, Value_GetInt32(method));
    }
    context.self = self;
    context.other = other;
    context.scratch = scratch;
    ++s_depth;
}

SortContextScope::~SortContextScope() {
    --s_depth;
    SortContext& context = *s_contexts[static_cast<size_t>(s_depth)];
    Value_Destroy(&context.method);
    context.method.kind = VALUE_UNDEFINED;
    context.method.i64 = 0;
    context.self = nullptr;
    context.other = nullptr;
    context.scratch = nullptr;
}

int32_t SortContext_Depth() {
    return s_depth;
}

// ---- Sorting ---------------------------------------------------------------------------------

void Array_SortValues(RefDynamicArrayOfRValue* array, bool ascending) {
    if (array == nullptr || array->length < 2) return;
    RValue* const values = array->elements;
    const auto n = static_cast<size_t>(array->length);
    if (AllOfKind(values, n, VALUE_NUMBER)) {
        SortNumbers(values, n, ascending);
    } else if (AllOfKind(values, n, VALUE_STRING)) {
        SortStrings(values, n, ascending);
    } else {
        SortMixed(values, n, ascending);
    }
}

void Array_SortByMethod(RefDynamicArrayOfRValue* array, const RValue* method, QBObjectBase* self,
                        QBObjectBase* other) {
    if (array == nullptr) return;
    ScratchValues scratch(array);
    const std::vector<RValue>& values = scratch.values;
    SortContextScope context(method, self, other, &values);
    // The copies never move: an order of indices is sorted, so a raise leaves every copy
    // in place to be released.
    std::vector<int32_t> order(values.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int32_t>(i);
    try {
        MergeSort(order.data(), order.size(), [&values](const int32_t* a, const int32_t* b) {
            return Sort_CompareByMethod(&values[static_cast<size_t>(*a)], &values[static_cast<size_t>(*b)]);
        });
    } catch (const SortAborted&) {
        return;
    }
    // The method may have resized the array or swapped its block: store by index again.
    const auto n = static_cast<int32_t>(order.size());
    if (array->length < n && !Array_Grow(array, n)) Runtime_Error("Unable to grow array to %d elements", n);
    GCRootScope holder(array);
    for (int32_t i = 0; i < n && i < array->length; ++i)
        Value_Assign(&array->elements[i], &values[static_cast<size_t>(order[static_cast<size_t>(i)])]);
}

void Sort_Reals(double* values, size_t n) {
    MergeSort(values, n, [](const double* a, const double* b) { return Sort_CompareReals(a, b); });
}

// ---- Sets of values -------------------------------------------------------------------------

ValueSet::ValueSet(size_t expected) {
    size_t buckets = 16;
    while (buckets < expected) buckets *= 2;
    heads_.assign(buckets, -1);
    entries_.reserve(expected);
}

ValueSet::~ValueSet() = default;

int32_t* ValueSet::Lookup(const RValue* v, uint32_t hash) {
    for (int32_t i = heads_[hash & (heads_.size() - 1)]; i >= 0; i = entries_[static_cast<size_t>(i)].next) {
        Entry& entry = entries_[static_cast<size_t>(i)];
        if (entry.hash == hash && Value_Compare(entry.key, v, MathEpsilon, false) == 0) return &entry.counter;
    }
    return nullptr;
}

void ValueSet::Grow() {
    heads_.assign(heads_.size() * 2, -1);
    for (size_t i = 0; i < entries_.size(); ++i) {
        int32_t& head = heads_[entries_[i].hash & (heads_.size() - 1)];
        entries_[i].next = head;
        head = static_cast<int32_t>(i);
    }
}

int32_t* ValueSet::Find(const RValue* v) {
    return Lookup(v, Value_Hash(v));
}

bool ValueSet::Insert(const RValue* v, int32_t value) {
    const size_t before = entries_.size();
    FindOrInsert(v, value);
    return entries_.size() != before;
}

int32_t* ValueSet::FindOrInsert(const RValue* v, int32_t value) {
    const uint32_t hash = Value_Hash(v);
    if (int32_t* found = Lookup(v, hash)) return found;
    if (entries_.size() >= heads_.size()) Grow();
    int32_t& head = heads_[hash & (heads_.size() - 1)];
    entries_.push_back({v, hash, value, head});
    head = static_cast<int32_t>(entries_.size() - 1);
    return &entries_.back().counter;
}
