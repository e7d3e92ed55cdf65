// The interpreter's tagged stack: growth, pushes of typed entries, taking entries as
// values, releasing what entries hold, and the interpreter's raise.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <string>
#include "code/compiled_call.h"
#include "code/script_arguments.h"
#include "code/script_error.h"
#include "code/vm_internal.h"
#include "code/vm_run.h"

// Formats into a fixed buffer, so a message longer than 1023 characters is cut off rather than
// overrunning it. Control never comes back to the caller: either the raise leaves, or the throw
// does. The checks below rely on that and carry no return after a failed test.
void VM_Error(const char* format, ...) {
    char text[1024];
    va_list list;
    va_start(list, format);
    std::vsnprintf(text, sizeof text, format, list);
    va_end(list);
    Runtime_ErrorText(text);
    // The raise returned (errors trapped): the run cannot go on.
    throw VMAbort{};
}

static const char* const kTypeNames[16] = {
    "a real",  "a float", "an int32", "an int64", "a bool",  "a variable", "a string", "a string",
    "nothing", "nothing", "nothing",  "nothing",  "nothing", "nothing",    "nothing",  "nothing"};

// Masking the type with 15 keeps the lookup inside the sixteen names, whatever type number
// arrives.
void VM_WrongEntry(VMRun* run, const uint8_t*, uint32_t type) {
    VM_Error("Bytecode error in %s at %d: stack entry is not %s",
             run->code != nullptr ? run->code->name : "?", run->current, kTypeNames[type & 15]);
}

// The stack grows down from Top() towards base, so the free room is what lies below sp. A request
// must leave 1024 bytes to spare: asking for 16 needs 1040 free, otherwise the stack moves to a
// larger block. Callers must go on with the returned pointer, since after a move the old sp and
// other pointers into the stack are dangling.
uint8_t* VM_Reserve(VMRun* run, uint8_t* sp, size_t bytes) {
    const size_t used = static_cast<size_t>(run->Top() - sp);
    const size_t headroom = static_cast<size_t>(sp - run->base);
    if (headroom >= bytes + 1024) return sp;
    size_t grown = run->size + VM_STACK_GROW_BYTES;
    while (grown - used < bytes + 1024) grown += VM_STACK_GROW_BYTES;
    if (grown > VM_STACK_MAX_BYTES) {
        const char* name =
            run->code != nullptr && run->code->name != nullptr ? run->code->name : "<bytecode>";
        const std::string text = std::string("Stack overflow: the interpreter's stack is full in ") + name;
        Runtime_ErrorText(text.c_str());
        throw QBQVLException(text);
    }
    auto bytesNew = std::make_unique<uint8_t[]>(grown);
    auto tagsNew = std::make_unique<uint8_t[]>(grown / 4);
    // The used part goes to the high end of the new block, which keeps each entry at the same
    // distance from Top(). Tags follow at a quarter of the offset, one per 4 bytes of stack.
    std::memcpy(bytesNew.get() + grown - used, sp, used);
    std::memcpy(tagsNew.get() + (grown - used) / 4, &run->TagAt(sp), used / 4);
    // Compared before the swap, while the global can still hold this run's old argument address.
    // If another run's arguments are current, the global is left alone.
    const bool current = g_ScriptArguments.values == run->Arguments();
    run->bytes = std::move(bytesNew);
    run->tags = std::move(tagsNew);
    run->size = grown;
    run->base = run->bytes.get();
    if (current) g_ScriptArguments.values = run->Arguments();
    return run->Top() - used;
}

CountedString* VM_NewString(const char* text) {
    if (text == nullptr) return nullptr;
    RValue v{};
    Value_InitString(&v, text);
    return v.str;
}

// Wraps the record in a temporary string value so that Value_Free does the releasing. Null is
// accepted, which matches VM_NewString returning null for a null text.
void VM_ReleaseString(CountedString* record) {
    if (record == nullptr) return;
    RValue v{};
    v.str = record;
    v.kind = VALUE_STRING;
    Value_Free(&v);
}

// Only variables and strings hold something to release; other tags fall through. The tag itself is
// not changed, so the caller must clear it or drop the entry, or a second call would release the
// same value again.
void VM_ReleaseEntry(VMRun* run, uint8_t* sp) {
    const uint8_t tag = run->TagAt(sp);
    if (tag == VM_TAG_ENTRY + VM_VAR) {
        Value_Destroy(reinterpret_cast<RValue*>(sp));
    } else if (tag == VM_TAG_ENTRY + VM_STRING) {
        CountedString* record;
        std::memcpy(&record, sp, sizeof record);
        VM_ReleaseString(record);
    }
}

// Walks one tag per 4 bytes. For a 16-byte variable the first word releases the value and the
// other three, tagged as inside, are passed over. Each word ends up tagged inside, so a repeated
// pass releases nothing, while locked words keep their tag.
void VM_ReleaseRange(VMRun* run, uint8_t* from, uint8_t* to) {
    for (uint8_t* p = from; p < to; p += 4) {
        const uint8_t tag = run->TagAt(p);
        if (tag == VM_TAG_LOCKED) continue;
        if (tag != VM_TAG_INSIDE) VM_ReleaseEntry(run, p);
        run->TagAt(p) = VM_TAG_INSIDE;
    }
}

void VM_CheckRegion(VMRun* run, const uint8_t* from, const uint8_t* to) {
    if (to > run->Top() || from > to)
        VM_Error("Bytecode error at %d: stack region outside the stack", run->current);
    // An empty region has no entry of its own to inspect, so the bounds test above is enough.
    if (from == to) return;
    const uint8_t first = run->TagAt(from);
    if (first == VM_TAG_INSIDE || first == VM_TAG_LOCKED)
        VM_Error("Bytecode error at %d: stack region does not start at an entry", run->current);
    for (const uint8_t* p = from; p < to; p += 4)
        if (run->TagAt(p) == VM_TAG_LOCKED)
            VM_Error("Bytecode error at %d: stack region reaches into the arguments", run->current);
    // A word tagged inside at the end would mean the region cuts an entry in two. At Top() there
    // is no further tag to read.
    if (to < run->Top() && run->TagAt(to) == VM_TAG_INSIDE)
        VM_Error("Bytecode error at %d: stack region does not end at an entry", run->current);
}

// Copies the value's bits without taking another reference, so the stack now owns what it holds
// and the caller must not free the source as well.
uint8_t* VM_PushVariable(VMRun* run, uint8_t* sp, const RValue* moved) {
    sp = VM_PushEntry(run, sp, VM_VAR);
    // Field by field: the value was usually just written that way, and one 16-byte load of
    // it would wait for those stores to land.
    auto* slot = reinterpret_cast<RValue*>(sp);
    slot->i64 = moved->i64;
    slot->flags = moved->flags;
    slot->kind = moved->kind;
    return sp;
}

uint8_t* VM_ReplaceWithReal(VMRun* run, uint8_t* sp, uint32_t type, double value) {
    sp = VM_DropEntry(run, sp, type);
    RValue v;
    v.flags = 0;
    Value_InitReal(&v, value);
    return VM_PushVariable(run, sp, &v);
}

uint8_t* VM_PushInt(VMRun* run, uint8_t* sp, int32_t value) {
    sp = VM_PushEntry(run, sp, VM_INT);
    std::memcpy(sp, &value, 4);
    return sp;
}

uint8_t* VM_PushBool(VMRun* run, uint8_t* sp, bool value) {
    sp = VM_PushEntry(run, sp, VM_BOOL);
    const int32_t v = value ? 1 : 0;
    std::memcpy(sp, &v, 4);
    return sp;
}

uint8_t* VM_PushDouble(VMRun* run, uint8_t* sp, double value) {
    sp = VM_PushEntry(run, sp, VM_DOUBLE);
    std::memcpy(sp, &value, 8);
    return sp;
}

uint8_t* VM_PushLong(VMRun* run, uint8_t* sp, int64_t value) {
    sp = VM_PushEntry(run, sp, VM_LONG);
    std::memcpy(sp, &value, 8);
    return sp;
}

uint8_t* VM_PushString(VMRun* run, uint8_t* sp, CountedString* record) {
    sp = VM_PushEntry(run, sp, VM_STRING);
    std::memcpy(sp, &record, sizeof record);
    return sp;
}

// Types of size zero occupy no stack, so sp comes back unchanged. Numeric types all become reals,
// which rounds large 64-bit integers: 9007199254740993 turns into 9007199254740992.
uint8_t* VM_TakeValue(VMRun* run, uint8_t* sp, uint32_t type, RValue* out) {
    out->flags = 0;
    if (VM_EntrySize(type) == 0) {
        if (type == VM_NONE) {
            Value_InitUndefined(out);
        } else {
            Value_InitUnset(out);
        }
        return sp;
    }
    VM_Expect(run, sp, type);
    switch (type) {
        case VM_DOUBLE: {
            double d;
            std::memcpy(&d, sp, 8);
            Value_InitReal(out, d);
            break;
        }
        case VM_FLOAT: {
            float f;
            std::memcpy(&f, sp, 4);
            Value_InitReal(out, f);
            break;
        }
        case VM_INT: {
            int32_t i;
            std::memcpy(&i, sp, 4);
            Value_InitReal(out, i);
            break;
        }
        case VM_LONG: {
            int64_t i;
            std::memcpy(&i, sp, 8);
            Value_InitReal(out, static_cast<double>(i));
            break;
        }
        case VM_BOOL: {
            int32_t i;
            std::memcpy(&i, sp, 4);
            Value_InitBool(out, i != 0);
            break;
        }
        case VM_VAR:
            // The bits move to the caller with no reference added, so whoever receives out must
            // release it. The same holds for a string record below.
            std::memcpy(out, sp, sizeof(RValue));
            break;
        default: {
            CountedString* record;
            std::memcpy(&record, sp, sizeof record);
            out->str = record;
            out->kind = VALUE_STRING;
            break;
        }
    }
    return VM_DropEntry(run, sp, type);
}
