#include "code/value_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "code/array.h"
#include "code/console.h"
#include "code/member_read.h"
#include "code/script_error.h"
#include "code/script_ref.h"
#include "code/value.h"

// ---- Conversion state: depth, quoting depth and the visited set ------------------------

// The arrays and structs enclosing the value being converted, sorted by address. Ten
// entries live in place (no allocation for ordinary nesting); deeper nesting grows a
// memory-manager block by half.
struct VisitedSet {
    static constexpr uint32_t kInlineCapacity = 10;
    const void* inlineEntries[kInlineCapacity] = {};
    const void** entries = inlineEntries;
    uint32_t count = 0;
    uint32_t capacity = kInlineCapacity;
};

struct ConversionState {
    int32_t depth = 0;
    int32_t quotingDepth = 0;
    VisitedSet visited;
};

static ConversionState& State() {
    static ConversionState state;
    return state;
}

// The first position whose entry is not below object.
static uint32_t LowerBound(const VisitedSet& set, const void* object) {
    const auto key = reinterpret_cast<uintptr_t>(object);
    uint32_t low = 0;
    uint32_t high = set.count;
    while (low < high) {
        const uint32_t middle = low + (high - low) / 2;
        if (reinterpret_cast<uintptr_t>(set.entries[middle]) < key) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

static bool VisitedSet_Contains(const VisitedSet& set, const void* object) {
    const uint32_t position = LowerBound(set, object);
    return position < set.count && set.entries[position] == object;
}

static bool VisitedSet_Grow(VisitedSet& set) {
    const uint32_t capacity = set.capacity + set.capacity / 2;
    auto** grown = static_cast<const void**>(Code_Alloc(capacity * sizeof(const void*)));
    if (grown == nullptr) return false;
    std::memcpy(grown, set.entries, set.count * sizeof(const void*));
    if (set.entries != set.inlineEntries) Code_Free(set.entries);
    set.entries = grown;
    set.capacity = capacity;
    return true;
}

// Inserts object in order; its position, or -1 when the set cannot grow.
static int32_t VisitedSet_Add(VisitedSet& set, const void* object) {
    if (set.count == set.capacity && !VisitedSet_Grow(set)) return -1;
    const uint32_t position = LowerBound(set, object);
    std::memmove(&set.entries[position + 1], &set.entries[position],
                 (set.count - position) * sizeof(const void*));
    set.entries[position] = object;
    ++set.count;
    return static_cast<int32_t>(position);
}

static void VisitedSet_Remove(VisitedSet& set, const void* object, int32_t position) {
    const auto at = static_cast<uint32_t>(position);
    if (position < 0 || at >= set.count || set.entries[at] != object) {
        DebugConsole_Printf("This should not happen\n");
        return;
    }
    std::memmove(&set.entries[at], &set.entries[at + 1], (set.count - at - 1) * sizeof(const void*));
    --set.count;
}

// One level of conversion; the outermost starts with an empty visited set. Scopes keep
// the state right when a script error leaves a conversion half way.
struct DepthScope {
    DepthScope() {
        ConversionState& state = State();
        if (state.depth == 0) state.visited.count = 0;
        ++state.depth;
    }
    ~DepthScope() { --State().depth; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;
};

struct QuotingScope {
    QuotingScope() { ++State().quotingDepth; }
    ~QuotingScope() { --State().quotingDepth; }
    QuotingScope(const QuotingScope&) = delete;
    QuotingScope& operator=(const QuotingScope&) = delete;
};

// Holds object in the visited set for the scope; entered() is false when the set could
// not take it (out of memory), and the caller then stops as for a recursion.
class VisitScope {
public:
    explicit VisitScope(const void* object)
        : object_(object), position_(VisitedSet_Add(State().visited, object)) {}
    ~VisitScope() {
        if (position_ >= 0) VisitedSet_Remove(State().visited, object_, position_);
    }
    VisitScope(const VisitScope&) = delete;
    VisitScope& operator=(const VisitScope&) = delete;
    bool entered() const { return position_ >= 0; }

private:
    const void* object_;
    int32_t position_;
};

bool ValueText_IsVisited(const void* object) {
    return VisitedSet_Contains(State().visited, object);
}

int32_t ValueText_Depth() {
    return State().depth;
}

// ---- The caller's text block -----------------------------------------------------------

struct TextTarget {
    char** start;
    size_t* capacity;
    char** end;
};

// Room for n bytes and a NUL at the end of the text; where to write them, or null.
static char* Reserve(const TextTarget& target, size_t n) {
    const size_t used = *target.start != nullptr ? static_cast<size_t>(*target.end - *target.start) : 0;
    if (*target.start != nullptr && n < *target.capacity - used) return *target.end;
    if (n > SIZE_MAX / 4 - used) return nullptr;
    const size_t needed = used + n + 1;
    const size_t grown = 2 * *target.capacity > needed ? 2 * *target.capacity : needed;
    auto* block = static_cast<char*>(Code_Realloc(*target.start, grown));
    if (block == nullptr) return nullptr;
    *target.start = block;
    *target.capacity = grown;
    *target.end = block + used;
    return *target.end;
}

static void Append(const TextTarget& target, const char* text, size_t length) {
    char* at = Reserve(target, length);
    if (at == nullptr) return;
    std::memcpy(at, text, length);
    at[length] = '\0';
    *target.end = at + length;
}

template <size_t N>
static void AppendLiteral(const TextTarget& target, const char (&text)[N]) {
    Append(target, text, N - 1);
}

// Writes with writer(first, last) -> to_chars_result into room for guess bytes, retrying
// with room for most bytes when that was not enough.
template <class Writer>
static void AppendWritten(const TextTarget& target, size_t guess, size_t most, Writer writer) {
    for (size_t room : {guess, most}) {
        char* at = Reserve(target, room);
        if (at == nullptr) return;
        const std::to_chars_result r = writer(at, at + room);
        if (r.ec == std::errc()) {
            *r.ptr = '\0';
            *target.end = r.ptr;
            return;
        }
    }
}

// Reals: whole numbers within the 64-bit range as integers, others with two decimals.
static void AppendReal(const TextTarget& target, double d) {
    if (std::isnan(d)) return AppendLiteral(target, "NaN");
    if (std::isinf(d)) return d < 0 ? AppendLiteral(target, "-inf") : AppendLiteral(target, "inf");
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0) {
        const auto whole = static_cast<int64_t>(d);
        if (static_cast<double>(whole) == d)
            return AppendWritten(target, 24, 24,
                                 [whole](char* f, char* l) { return std::to_chars(f, l, whole); });
    }
    // Below 1e15 the text has at most 16 integer digits; the largest double has 309, so with
    // sign, point and decimals 313 bytes. Sizing the room first spares a failed attempt.
    const size_t room = std::fabs(d) < 1e15 ? 24 : 320;
    AppendWritten(target, room, room,
                  [d](char* f, char* l) { return std::to_chars(f, l, d, std::chars_format::fixed, 2); });
}

static void AppendInt64(const TextTarget& target, int64_t i) {
    AppendWritten(target, 24, 24, [i](char* f, char* l) { return std::to_chars(f, l, i); });
}

static void AppendString(const TextTarget& target, const RValue* value) {
    if (value->str == nullptr || value->str->text == nullptr) return;
    const char* text = value->str->text;
    const size_t length = std::strlen(text);
    if (State().quotingDepth <= 0) return Append(target, text, length);
    char* at = Reserve(target, length + 2);
    if (at == nullptr) return;
    at[0] = '"';
    std::memcpy(at + 1, text, length);
    at[length + 1] = '"';
    at[length + 2] = '\0';
    *target.end = at + length + 2;
}

static void AppendPointer(const TextTarget& target, const void* pointer) {
    if (pointer == nullptr) return AppendLiteral(target, "null");
    const auto bits = reinterpret_cast<uintptr_t>(pointer);
    AppendWritten(target, 24, 24, [bits](char* f, char* l) {
        f[0] = '0';
        f[1] = 'x';
        return std::to_chars(f + 2, l, bits, 16);
    });
}

static void AppendValue(const TextTarget& target, const RValue* value);

static void AppendArray(const TextTarget& target, const RValue* value) {
    QuotingScope quoting;
    RefDynamicArrayOfRValue* array = value->arr;
    if (array == nullptr || ValueText_IsVisited(array))
        return AppendLiteral(target, "\"Warning: recursive array found\"");
    VisitScope visit(array);
    if (!visit.entered()) return AppendLiteral(target, "\"Warning: recursive array found\"");
    AppendLiteral(target, "[ ");
    // The element reader takes a value holding the array; this one takes no reference.
    RValue arrayValue{};
    arrayValue.arr = array;
    arrayValue.kind = VALUE_ARRAY;
    // The length is read again each time: a property element's getter may change it.
    for (int32_t i = 0; array->elements != nullptr && i < array->length; ++i) {
        if (i > 0) AppendLiteral(target, ",");
        LocalValue element;
        if (!Array_AccessElement(&element.value, &arrayValue, nullptr, i, false, false)) break;
        AppendValue(target, &element.value);
    }
    AppendLiteral(target, " ]");
}

// Objects print what their callable "toString" member gives (plain structs get the struct
// printer from their shared prototype); without one they print nothing.
static void AppendObject(const TextTarget& target, const RValue* value) {
    QBObjectBase* object = value->obj;
    if (object == nullptr) return AppendLiteral(target, "null");
    QuotingScope quoting;
    if (ValueText_IsVisited(object)) return AppendLiteral(target, "\"Warning: recursive struct found\"");
    VisitScope visit(object);
    if (!visit.entered()) return AppendLiteral(target, "\"Warning: recursive struct found\"");
    LocalValue member;
    if (!Object_ReadMember(object, "toString", &member.value) || !JS_IsCallable(&member.value)) return;
    LocalValue result;
    Callback_InvokeSelf(object, &result.value, &member.value, 0, nullptr);
    const RValue& text = result.value;
    if (Value_Kind(&text) == VALUE_STRING && text.str != nullptr && text.str->text != nullptr)
        Append(target, text.str->text, std::strlen(text.str->text));
}

static void AppendValue(const TextTarget& target, const RValue* value) {
    DepthScope depth;
    switch (Value_Kind(value)) {
        case VALUE_NUMBER:
            return AppendReal(target, value->real);
        case VALUE_STRING:
            return AppendString(target, value);
        case VALUE_ARRAY:
            return AppendArray(target, value);
        case VALUE_PTR:
            return AppendPointer(target, value->ptr);
        case VALUE_UNDEFINED:
            return AppendLiteral(target, "undefined");
        case VALUE_OBJECT:
            return AppendObject(target, value);
        case VALUE_INT32:
            return AppendInt64(target, value->i32);
        case VALUE_INT64:
            return AppendInt64(target, value->i64);
        case VALUE_REF:
            AppendLiteral(target, "ref ");
            return AppendInt64(
                target, static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value->i64))));
        case VALUE_BOOL:
            return value->real == 0.0 ? AppendLiteral(target, "0") : AppendLiteral(target, "1");
        case VALUE_UNSET:
            Runtime_Error("STRING argument is unset");
            return;
        default:
            return;  // vectors, accessors, null, iterators and unknown kinds print nothing
    }
}

void Value_ToString(char** start, size_t* capacity, char** end, const RValue* value) {
    if (start == nullptr || capacity == nullptr || end == nullptr || value == nullptr) return;
    if (*start == nullptr) *capacity = 0;
    if (*end == nullptr) *end = *start;
    const TextTarget target{start, capacity, end};
    // Make sure the text is terminated even when the value appends nothing.
    if (Reserve(target, 0) == nullptr) return;
    **end = '\0';
    AppendValue(target, value);
}

// ---- Text buffers ------------------------------------------------------------------------

bool TextBuffer_Reserve(TextBuffer* buffer, int32_t n) {
    if (buffer == nullptr || n < 0) return false;
    const int64_t capacity = buffer->capacity;
    const int64_t length = buffer->length;
    if (buffer->text != nullptr && capacity - length - 1 >= n) return true;
    int64_t grown = (capacity != 0 ? capacity : n) * 3 / 2;
    if (grown - length - 1 < n) grown = (length + n) * 3 / 2;
    // The growth rule alone leaves no room for the terminator when length + n is 0 or 1.
    if (grown < length + n + 1) grown = length + n + 1;
    if (grown > INT32_MAX) grown = length + n + 1;
    if (grown > INT32_MAX) return false;
    auto* text = static_cast<char*>(Code_Alloc(static_cast<size_t>(grown)));
    if (text == nullptr) return false;
    if (buffer->text != nullptr) std::memcpy(text, buffer->text, static_cast<size_t>(length));
    text[length] = '\0';
    Code_Free(buffer->text);
    buffer->text = text;
    buffer->capacity = static_cast<int32_t>(grown);
    return true;
}

void TextBuffer_Append(TextBuffer* buffer, const char* text, size_t length) {
    if (buffer == nullptr || text == nullptr || length > static_cast<size_t>(INT32_MAX)) return;
    if (!TextBuffer_Reserve(buffer, static_cast<int32_t>(length))) return;
    std::memcpy(buffer->text + buffer->length, text, length);
    buffer->length += static_cast<int32_t>(length);
    buffer->text[buffer->length] = '\0';
}

// A memory-manager block freed at the end of its scope.
struct BlockScope {
    char* block = nullptr;
    ~BlockScope() { Code_Free(block); }
};

void TextBuffer_AppendValue(TextBuffer* buffer, const RValue* value) {
    if (buffer == nullptr || value == nullptr) return;
    constexpr size_t kFirstBlock = 256;
    BlockScope scope;
    scope.block = static_cast<char*>(Code_Alloc(kFirstBlock));
    if (scope.block == nullptr) return;
    size_t capacity = kFirstBlock;
    char* end = scope.block;
    Value_ToString(&scope.block, &capacity, &end, value);
    TextBuffer_Append(buffer, scope.block, static_cast<size_t>(end - scope.block));
}

void TextBuffer_Free(TextBuffer* buffer) {
    if (buffer == nullptr) return;
    Code_Free(buffer->text);
    *buffer = TextBuffer{};
}

// ---- Kind names --------------------------------------------------------------------------

const char* Value_KindName(const RValue* value) {
    static const char* const kNames[] = {"number", "string", "array",    "ptr",   "vec3",  "undefined",
                                         "struct", "int32",  "vec4",     "vec44", "int64", "accessor",
                                         "null",   "bool",   "iterator", "ref"};
    const uint32_t kind = Value_Kind(value);
    if (kind >= sizeof kNames / sizeof kNames[0]) return "unknown";
    if (kind == VALUE_OBJECT && JS_IsCallable(value)) return "method";
    return kNames[kind];
}

const char* Value_TypeOfName(const RValue* value) {
    switch (Value_Kind(value)) {
        case VALUE_NUMBER:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_REF:
            return "number";
        case VALUE_STRING:
            return "string";
        case VALUE_UNDEFINED:
        case VALUE_UNSET:
            return "undefined";
        case VALUE_OBJECT:
            return JS_IsCallable(value) ? "function" : "object";
        case VALUE_NULL:
            return "object";
        case VALUE_BOOL:
            return "boolean";
        default:
            return "[[unknown]]";
    }
}
