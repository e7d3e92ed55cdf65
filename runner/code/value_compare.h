// Ordering and matching of script values for the built-ins: the comparators that sorting
// hands out (ascending, descending, by a script method, plain reals), the deep equality of
// arrays, the sort of an array's elements, and a set of values whose keys are equal when
// Value_Compare says so (buckets by Value_Hash). Every comparison reads MathEpsilon.
//
// Comparisons with a tolerance, with undefined or by a script method are not strict weak
// orders, so they never reach the standard library's sorts: they go through a stable merge
// sort of our own that never indexes outside the block it was given, whatever a comparator
// answers. It works on a scratch copy of the elements, so a comparison that raises leaves
// the array as it was, and a script comparator that changes or resizes the array cannot
// make the sort touch freed memory. Only exact orders (plain numbers, texts) use
// std::stable_sort.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "code/value.h"

struct QBObjectBase;
struct RefDynamicArrayOfRValue;

// ---- Comparators ----------------------------------------------------------------------

// Value_Compare(a, b, MathEpsilon), no array-misuse report: negative orders a first.
int Sort_CompareAscending(const RValue* a, const RValue* b);
// The negation of the ascending result (-2 becomes 2).
int Sort_CompareDescending(const RValue* a, const RValue* b);
// Calls the method of the innermost running method sort with (a, b) and its self and
// other; the result read by Value_GetInt32. 0 when no method sort is running.
int Sort_CompareByMethod(const RValue* a, const RValue* b);
// -1 when a - b < 0, 1 when it is > 0 or NaN, else 0; no epsilon.
int Sort_CompareReals(const double* a, const double* b);

// 0 when both arrays have the same length and every pair of elements is equal (nested
// arrays compared the same way, anything else by Value_Compare with MathEpsilon); 1
// otherwise. Null counts as an empty array. An array that contains itself compares equal
// to the pair already being compared (no endless descent), and nesting of any depth is
// walked without recursion.
int Array_CompareDeep(RefDynamicArrayOfRValue* x, RefDynamicArrayOfRValue* y);

// ---- The running method sorts ---------------------------------------------------------

// One array_sort with a script method: the method (a counted copy), the caller's self
// and other, and the scratch block being sorted (so that the collector sees it).
struct SortContext {
    RValue method{};
    QBObjectBase* self = nullptr;
    QBObjectBase* other = nullptr;
    const std::vector<RValue>* scratch = nullptr;
};

// Pushes a context on the sort-context stack for one scope and pops it (releasing its
// method copy) when the scope ends, also when a script error passes through.
class SortContextScope {
public:
    SortContextScope(const RValue* method, QBObjectBase* self, QBObjectBase* other,
                     const std::vector<RValue>* scratch);
    ~SortContextScope();
    SortContextScope(const SortContextScope&) = delete;
    SortContextScope& operator=(const SortContextScope&) = delete;
};

// Number of method sorts running (nested sorts each add one).
int32_t SortContext_Depth();

// ---- Sorting --------------------------------------------------------------------------

// Sorts the array's elements with Sort_CompareAscending (or Descending). The records are
// moved whole: no reference count changes. Arrays of plain numbers go by the numbers' exact
// order (numbers within the epsilon compare equal, so any order among them is allowed) with
// NaNs last (first when descending); arrays of strings by strcmp order (a string without
// text as the empty text); both stably. Other arrays go through the merge sort with the
// comparator itself; a comparison that raises leaves them unchanged.
void Array_SortValues(RefDynamicArrayOfRValue* array, bool ascending);
// Sorts the array's elements with the callable value method (a method, or a number naming
// a script or built-in) called with self and other. The elements are sorted as counted
// copies taken at the start; at the end they are stored back at indices 0 to n - 1 (the
// array is lengthened again if the method shortened it; elements it appended stay after
// them). A script error leaves the array as the method left it.
void Array_SortByMethod(RefDynamicArrayOfRValue* array, const RValue* method, QBObjectBase* self,
                        QBObjectBase* other);
// Sorts n doubles with Sort_CompareReals.
void Sort_Reals(double* values, size_t n);

// ---- Sets of values -------------------------------------------------------------------

// A set of values with a counter per key. Keys are pointers to values that must stay
// unchanged while the set is used (no script code runs between inserts and lookups).
class ValueSet {
public:
    explicit ValueSet(size_t expected);
    ~ValueSet();
    ValueSet(const ValueSet&) = delete;
    ValueSet& operator=(const ValueSet&) = delete;

    // The counter of the key equal to v, or null when there is none.
    int32_t* Find(const RValue* v);
    // Adds v with counter value when no equal key is present: true. False (nothing added)
    // when one is.
    bool Insert(const RValue* v, int32_t value);
    // The counter of the key equal to v, added with counter value when absent.
    int32_t* FindOrInsert(const RValue* v, int32_t value);

private:
    struct Entry {
        const RValue* key;
        uint32_t hash;
        int32_t counter;
        int32_t next;  // the next entry of the bucket, -1 at its end
    };
    int32_t* Lookup(const RValue* v, uint32_t hash);
    void Grow();

    std::vector<int32_t> heads_;
    std::vector<Entry> entries_;
};
