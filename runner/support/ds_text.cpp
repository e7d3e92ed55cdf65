#include "support/ds_text.h"

#include <algorithm>
#include <optional>
#include <string>

#include "code/array.h"
#include "code/console.h"
#include "support/stream.h"

namespace {

// Writes values recursively with a record of the arrays being written, so that an array
// that holds itself (directly or further down) ends the descent instead of the stack.
struct Writer {
    CStream* stream;
    std::vector<const RefDynamicArrayOfRValue*> open;

    void Array(const RefDynamicArrayOfRValue* array) {
        const bool cycle = std::find(open.begin(), open.end(), array) != open.end();
        if (array == nullptr || cycle || static_cast<int32_t>(open.size()) >= DS_TEXT_MAX_DEPTH) {
            stream->WriteInteger(0);
            return;
        }
        open.push_back(array);
        stream->WriteInteger(array->length);
        for (int32_t i = 0; i < array->length; ++i) Value(&array->elements[i]);
        open.pop_back();
    }

    void Value(const RValue* value) {
        const uint32_t kind = Value_Kind(value);
        stream->WriteInteger(static_cast<int32_t>(kind));
        switch (kind) {
            case VALUE_NUMBER:
            case VALUE_BOOL:
                stream->WriteReal(value->real);
                break;
            case VALUE_STRING:
                stream->WriteString(value->str != nullptr ? value->str->text : nullptr);
                break;
            case VALUE_ARRAY:
                Array(value->arr);
                break;
            case VALUE_PTR:
            case VALUE_INT64:
            case VALUE_REF:
                stream->WriteLong(value->i64);
                break;
            case VALUE_UNDEFINED:
                break;
            case VALUE_INT32:
                stream->WriteInteger(value->i32);
                break;
            default:
                DebugConsole_Printf("Attempting to WriteValue for unsupported type %d\n",
                                    static_cast<int32_t>(value->kind));
                break;
        }
    }
};

int64_t Remaining(const CStream* stream) {
    return stream->GetCapacity() - stream->GetPosition();
}

// A string value from a field: the empty string, or no text at all, for length 0.
void InitStringField(RValue* value, const std::optional<std::string>& text, bool emptyHasText) {
    value->flags = 0;
    if (text.has_value()) {
        Value_InitString(value, text->c_str());
    } else {
        Value_InitString(value, emptyHasText ? "" : nullptr);
    }
}

struct Reader {
    CStream* stream;
    int32_t mode;
    int32_t depth = 0;

    // A new array value of n elements, each element read by fill(element); false (value
    // released) when an element cannot be read.
    template <typename Fill>
    bool MakeArray(RValue* value, int32_t n, Fill fill) {
        value->flags = 0;
        value->kind = VALUE_ARRAY;
        value->arr = Array_Create();
        if (n > 0 && !Array_Grow(value->arr, n)) {
            Value_Destroy(value);
            Value_InitUndefined(value);
            return false;
        }
        for (int32_t i = 0; i < n; ++i) {
            RValue* element = &value->arr->elements[i];
            if (!fill(element)) {
                // The elements before i hold values, the rest are numbers: all releasable.
                Value_Destroy(value);
                Value_InitUndefined(value);
                return false;
            }
        }
        return true;
    }

    // n records as a one-dimensional array.
    bool Row(RValue* value, int32_t n) {
        return MakeArray(value, n, [this](RValue* element) { return Value(element); });
    }

    // n rows, each with its own length and that many records.
    bool Rows(RValue* value, int32_t n) {
        return MakeArray(value, n, [this](RValue* row) {
            int32_t m = 0;
            return DsText_ReadCount(stream, 4, &m) && Row(row, m);
        });
    }

    bool Array(RValue* value) {
        if (depth >= DS_TEXT_MAX_DEPTH) return false;
        ++depth;
        int32_t n = 0;
        bool ok = DsText_ReadCount(stream, 4, &n);
        if (ok) {
            if (mode == DS_READ_CURRENT) {
                ok = Row(value, n);
            } else if (mode == DS_READ_SECOND && n == 1) {
                int32_t m = 0;
                ok = DsText_ReadCount(stream, 4, &m) && Row(value, m);
            } else {
                ok = Rows(value, n);
            }
        }
        --depth;
        return ok;
    }

    bool Value(RValue* value) {
        Value_InitUndefined(value);
        const int32_t kind = stream->ReadInteger();
        if (mode == DS_READ_LEGACY) {
            stream->ReadReal();
            InitStringField(value, stream->ReadString(), false);
            return true;
        }
        if (mode == DS_READ_FIRST) return FirstVersionValue(value, kind);
        switch (kind) {
            case VALUE_NUMBER:
            case VALUE_BOOL:
                value->real = stream->ReadReal();
                value->kind = static_cast<uint32_t>(kind);
                return true;
            case VALUE_STRING:
                InitStringField(value, stream->ReadString(), true);
                return true;
            case VALUE_ARRAY:
                return Array(value);
            case VALUE_PTR:
            case VALUE_INT64:
            case VALUE_REF:
                value->i64 = stream->ReadLong();
                value->kind = static_cast<uint32_t>(kind);
                return true;
            case VALUE_UNDEFINED:
                return true;
            case VALUE_INT32:
                value->i64 = 0;
                value->i32 = stream->ReadInteger();
                value->kind = VALUE_INT32;
                return true;
            default:
                DebugConsole_Printf("Attempting to ReadValue for unsupported type %d\n", kind);
                return true;
        }
    }

    // First versions: reals, strings exactly as read, arrays always two-dimensional; any
    // other known kind keeps its kind with a zero payload.
    bool FirstVersionValue(RValue* value, int32_t kind) {
        switch (kind) {
            case VALUE_NUMBER:
                value->real = stream->ReadReal();
                value->kind = VALUE_NUMBER;
                return true;
            case VALUE_STRING:
                InitStringField(value, stream->ReadString(), false);
                return true;
            case VALUE_ARRAY: {
                if (depth >= DS_TEXT_MAX_DEPTH) return false;
                ++depth;
                int32_t n = 0;
                const bool ok = DsText_ReadCount(stream, 4, &n) && Rows(value, n);
                --depth;
                return ok;
            }
            default:
                // A kind word from a text never carries marks. Kinds whose zero payload is
                // harmless keep their kind; object and accessor kinds (a null object), null,
                // iterator, unset and unknown kinds (which conversions and comparisons
                // refuse) stay undefined.
                switch (kind) {
                    case VALUE_PTR:
                    case VALUE_VEC3:
                    case VALUE_INT32:
                    case VALUE_VEC4:
                    case VALUE_VEC44:
                    case VALUE_INT64:
                    case VALUE_BOOL:
                    case VALUE_REF:
                        value->kind = static_cast<uint32_t>(kind);
                        break;
                    default:
                        break;
                }
                return true;
        }
    }
};

}  // namespace

void DsText_WriteValue(CStream* stream, const RValue* value) {
    Writer writer{stream, {}};
    writer.Value(value);
}

bool DsText_ReadValue(RValue* value, CStream* stream, int32_t mode) {
    Reader reader{stream, mode};
    return reader.Value(value);
}

int32_t DsText_ModeFor(int32_t version, int32_t base, bool legacy) {
    if (version <= base || version > base + 3) return -1;
    if (legacy) return DS_READ_LEGACY;
    switch (version - base) {
        case 1:
            return DS_READ_FIRST;
        case 2:
            return DS_READ_SECOND;
        default:
            return DS_READ_CURRENT;
    }
}

bool DsText_ReadCount(CStream* stream, int32_t minRecordBytes, int32_t* count) {
    const int32_t n = stream->ReadInteger();
    const int64_t present = std::max<int64_t>(Remaining(stream), 0) / minRecordBytes;
    if (n < 0 || n > present + DS_TEXT_MAX_MISSING_RECORDS) return false;
    *count = n;
    return true;
}

void DsText_ReleaseAll(std::vector<RValue>* values) {
    for (RValue& v : *values) Value_Destroy(&v);
    values->clear();
}
