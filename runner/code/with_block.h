// With-blocks of compiled code: `with (target) { body }` runs the body once for each
// instance or struct the target selects, with self set to it and other to the code's
// self, then puts self and other back.
//
//     WithBlock block;
//     if (With_Begin(&block, &self, &other, &target) > 0) {
//         do { body } while (With_Next(&block, &self));
//     }
//     With_End(&block, &self, &other);
//
// (code/compiled_support.h wraps this in an RAII scope that also ends the block when a
// script error passes through.) Main thread only.
#pragma once

#include <cstdint>

struct QBObjectBase;
struct RValue;

// A running with-block, on the compiled function's stack.
struct WithBlock {
    QBObjectBase* savedSelf = nullptr;
    QBObjectBase* savedOther = nullptr;
    // Memory-manager block: a null first entry, then every selected instance but the one
    // in the self variable; null when nothing is selected.
    QBObjectBase** list = nullptr;
    QBObjectBase** cursor = nullptr;  // the entry given last; starts past the end
};

// Saves self and other, selects what target names and, when that is anything, puts the
// first into *self (and the old self into *other). Returns the number selected: at least
// 1 when the body runs, 0 or -1 when it is skipped.
//   undefined: -1;  a struct or instance: it;  numbers (and other number-like kinds):
//   -1 / -6 self;  -2 other;  -3 every active instance of the room (the list variable
//   access walks, code/variable_targets.h), the last first;
//   -4 / -5 / -7: -1;  0 to 99999 every active instance of that object and of objects
//   derived from it, once each, the last first;  100000 and above the instance with that
//   id when it is active (else 0);  any other negative number: 0.
//   Any other kind raises "invalid with reference".
int32_t With_Begin(WithBlock* block, QBObjectBase** self, QBObjectBase** other, const RValue* target);
// The next selected instance into *self; false when every one has been given.
bool With_Next(WithBlock* block, QBObjectBase** self);
// Frees the list and puts self and other back.
void With_End(WithBlock* block, QBObjectBase** self, QBObjectBase** other);
// Frees the list and clears it (the clean-up path when an error leaves the block).
void With_FreeList(WithBlock* block);
