#include "io/save_game_bytes.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "code/array.h"
#include "code/gc.h"
#include "code/value.h"

void SavedBytes::Align() {
    IBuffer* b = buffer_;
    const int64_t stream = static_cast<int64_t>(b->position) + b->wrapPhase;
    const int64_t aligned = (stream + b->alignment - 1) / b->alignment * b->alignment - b->wrapPhase;
    b->position = static_cast<int32_t>(std::min<int64_t>(aligned, INT32_MAX));
}

uint64_t SavedBytes::ThroughBuffer(int32_t type) {
    RValue v{};
    Value_InitReal(&v, 0.0);
    const bool read = buffer_->Read(type, &v) == BUFFER_OK;
    const uint32_t kind = Value_Kind(&v);
    if (!read || (kind != VALUE_NUMBER && kind != VALUE_INT32 && kind != VALUE_INT64)) {
        Value_Destroy(&v);
        ok_ = false;
        return 0;
    }
    // Unsigned 32-bit and 64-bit items come back as 64-bit integers, the narrower integers
    // as 32-bit integers, the floats as reals.
    if (kind == VALUE_INT64) return static_cast<uint64_t>(v.i64);
    if (kind == VALUE_INT32) return static_cast<uint64_t>(static_cast<int64_t>(v.i32));
    if (type == BUFFER_F32) {
        const auto f = static_cast<float>(v.real);
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        return bits;
    }
    if (type == BUFFER_F64) {
        uint64_t bits;
        std::memcpy(&bits, &v.real, sizeof bits);
        return bits;
    }
    return static_cast<uint64_t>(static_cast<int64_t>(v.real));
}

bool SavedBytes::RawText(std::string_view* text) {
    *text = {};
    if (!ok_) return false;
    if (!direct_) {
        RValue v{};
        Value_InitReal(&v, 0.0);
        const bool read = buffer_->Read(BUFFER_STRING, &v) == BUFFER_OK && Value_Kind(&v) == VALUE_STRING;
        if (read) scratch_ = v.str != nullptr && v.str->text != nullptr ? v.str->text : "";
        Value_Destroy(&v);
        if (!read) {
            ok_ = false;
            return false;
        }
        *text = scratch_;
        return true;
    }
    IBuffer* b = buffer_;
    if (b->alignment > 1) Align();
    const int64_t at = b->position;
    if (at >= b->size) {
        ok_ = false;
        return false;
    }
    const unsigned char* start = b->data + at;
    const auto* zero =
        static_cast<const unsigned char*>(std::memchr(start, 0, static_cast<size_t>(b->size - at)));
    const int64_t length = zero != nullptr ? zero - start : b->size - at;
    b->position = static_cast<int32_t>(std::min<int64_t>(at + length + 1, INT32_MAX));
    *text = std::string_view(reinterpret_cast<const char*>(start), static_cast<size_t>(length));
    return true;
}

void SavedBytes::Skip(int32_t type, int32_t n) {
    const int32_t width = BufferDataType_Size(type);
    if (width == 0) {  // not a fixed-width type: nothing can be skipped by it
        if (n > 0) ok_ = false;
        return;
    }
    if (!direct_ || buffer_->alignment > 1) {
        for (int32_t i = 0; i < n && ok_; ++i) Little(width, type);
        return;
    }
    if (!ok_ || n <= 0) return;
    // As n reads one after another: the whole items that fit are passed, then the first
    // that does not fit fails.
    const int64_t left = std::max<int64_t>(static_cast<int64_t>(buffer_->size) - buffer_->position, 0);
    const int64_t whole = std::min<int64_t>(n, left / width);
    buffer_->position = static_cast<int32_t>(buffer_->position + whole * width);
    if (whole < n) ok_ = false;
}

bool SavedBytes::RawCText(const char** text) {
    std::string_view view;
    if (!RawText(&view)) return false;
    // A text read in place is followed by its zero byte unless it ran to the buffer's end.
    if (direct_ && buffer_->position <= buffer_->size) {
        *text = view.data();
    } else {
        if (direct_) scratch_.assign(view);
        *text = scratch_.c_str();
    }
    return true;
}

// The fewest bytes one saved value takes (its kind word): bounds every array length.
static constexpr int64_t kMinValueBytes = 4;

static void Undefine(RValue* v) {
    v->i64 = 0;
    v->flags = 0;
    v->kind = VALUE_UNDEFINED;
}

bool SavedBytes::ValueHead(RValue* slot, RefDynamicArrayOfRValue** made) {
    *made = nullptr;
    const auto word = static_cast<uint32_t>(S32());
    if (!ok_) return false;
    slot->i64 = 0;
    slot->flags = 0;
    slot->kind = word;
    switch (word & VALUE_KIND_MASK) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            slot->real = F64();
            return ok_;
        case VALUE_STRING: {
            const char* text = nullptr;
            if (!RawCText(&text)) return false;
            RValue made{};
            Value_InitString(&made, text);
            slot->str = made.str;  // the new record moves into the slot
            return true;
        }
        case VALUE_ARRAY: {
            const int32_t length = S32();
            if (!ok_ || !Fits(length, kMinValueBytes)) return false;
            RefDynamicArrayOfRValue* array = Array_Create();
            slot->arr = array;  // held from here on, so a failure below releases it
            if (!Array_Grow(array, length)) return false;
            *made = array;
            return true;
        }
        case VALUE_PTR:
        case VALUE_INT64:
        case VALUE_REF:
            slot->i64 = static_cast<int64_t>(U64());
            return ok_;
        case VALUE_INT32:
            slot->i32 = S32();
            return ok_;
        case VALUE_OBJECT:
        case VALUE_ACCESSOR:
            // The object itself is not in the saved form: the value comes back undefined.
            slot->kind = VALUE_UNDEFINED;
            return true;
        default:
            return true;
    }
}

bool SavedBytes::Value(RValue* out) {
    // Arrays nest to any depth, so the read keeps its own stack instead of recursing; the
    // first levels live here, so the usual shallow array costs no allocation.
    struct Frame {
        RefDynamicArrayOfRValue* array;
        int32_t next;
    };
    Frame shallow[8];
    std::vector<Frame> deep;
    size_t depth = 0;
    const auto top = [&]() -> Frame& { return depth <= 8 ? shallow[depth - 1] : deep[depth - 9]; };
    const auto push = [&](Frame f) {
        if (depth < 8) {
            shallow[depth] = f;
        } else {
            deep.push_back(f);
        }
        ++depth;
    };
    const auto pop = [&]() {
        if (depth > 8) deep.pop_back();
        --depth;
    };
    RValue root;
    Undefine(&root);
    RValue* slot = &root;
    RefDynamicArrayOfRValue* parent = nullptr;
    for (;;) {
        RefDynamicArrayOfRValue* made = nullptr;
        if (!ValueHead(slot, &made)) {
            ok_ = false;
            Value_Destroy(&root);
            Value_Destroy(out);
            Undefine(out);
            return false;
        }
        if (made != nullptr) {
            if (parent != nullptr) GC_WriteBarrier(parent, made);
            if (made->length > 0) push(Frame{made, 0});
        }
        while (depth > 0 && top().next >= top().array->length) pop();
        if (depth == 0) break;
        parent = top().array;
        slot = &parent->elements[top().next++];
    }
    Value_Destroy(out);
    *out = root;
    if (Value_Kind(out) == VALUE_ARRAY) GC_WriteBarrier(GCRoot_Top(), out->arr);
    return true;
}
