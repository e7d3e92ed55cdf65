// The saved-state reader that takes items straight from a buffer's bytes, held against the
// buffer's own typed reads (and the runtime's value reader) over random item sequences,
// contents, alignments and buffer kinds: both must read the same items, fail at the same
// item and leave the buffer at the same position.
#include "io/save_game_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "buffer/buffer.h"
#include "code/array.h"
#include "code/value.h"
#include "code/value_serialise.h"

namespace save_game_bytes_test {

namespace {

using Bytes = std::vector<uint8_t>;

// The old way of reading a saved state: every item through IBuffer::Read.
class ReferenceReader {
public:
    explicit ReferenceReader(IBuffer* buffer) : buffer_(buffer) {}
    // The item's bits as the fast reader returns them (0 after a failure).
    uint64_t Bits(int32_t type) {
        if (!ok_) return 0;
        RValue v{};
        Value_InitReal(&v, 0.0);
        const bool read = buffer_->Read(type, &v) == BUFFER_OK;
        if (!read || (Value_Kind(&v) != VALUE_NUMBER && Value_Kind(&v) != VALUE_INT32 &&
                      Value_Kind(&v) != VALUE_INT64)) {
            Value_Destroy(&v);
            ok_ = false;
            return 0;
        }
        if (Value_Kind(&v) == VALUE_INT64) return static_cast<uint64_t>(v.i64);
        if (Value_Kind(&v) == VALUE_INT32) return static_cast<uint64_t>(static_cast<int64_t>(v.i32));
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
    std::string Text() {
        if (!ok_) return {};
        BufferText text = buffer_->ReadString();
        if (text == nullptr || buffer_->position > buffer_->size) {
            ok_ = false;
            return {};
        }
        return text.get();
    }
    void Skip(int32_t type, int32_t n) {
        for (int32_t i = 0; i < n && ok_; ++i) Bits(type);
    }
    bool ok() const { return ok_; }

private:
    IBuffer* buffer_;
    bool ok_ = true;
};

// The fast reader's item as the same bits.
uint64_t FastBits(SavedBytes& r, int32_t type) {
    switch (type) {
        case BUFFER_S16:
            return static_cast<uint64_t>(static_cast<int64_t>(r.S16()));
        case BUFFER_S32:
            return static_cast<uint64_t>(static_cast<int64_t>(r.S32()));
        case BUFFER_U32:
            return r.U32();
        case BUFFER_U64:
            return r.U64();
        case BUFFER_F32: {
            const float f = r.F32();
            uint32_t bits;
            std::memcpy(&bits, &f, sizeof bits);
            return bits;
        }
        default: {
            const double d = r.F64();
            uint64_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            return bits;
        }
    }
}

// Two buffers of one kind and alignment holding the same bytes.
struct Twin {
    std::unique_ptr<IBuffer> fast;
    std::unique_ptr<IBuffer> reference;
};

Twin MakeTwin(const Bytes& bytes, uint32_t type, int32_t alignment) {
    Twin t;
    for (std::unique_ptr<IBuffer>* b : {&t.fast, &t.reference}) {
        *b = Buffer_Make(static_cast<int32_t>(bytes.size()), type, alignment);
        if (!bytes.empty()) std::memcpy((*b)->data, bytes.data(), bytes.size());
        (*b)->RaiseUsed(static_cast<int64_t>(bytes.size()));
    }
    return t;
}

// Random bytes with plenty of zeros (text terminators) and NaN-shaped words.
Bytes RandomBytes(std::mt19937& rng, size_t n) {
    Bytes b(n);
    for (uint8_t& byte : b) {
        const uint32_t pick = rng() % 8;
        byte = pick == 0 ? 0 : pick == 1 ? 0x7F : pick == 2 ? 0xFF : static_cast<uint8_t>(rng());
    }
    return b;
}

constexpr uint32_t kBufferTypes[] = {BUFFER_FIXED, BUFFER_GROW, BUFFER_WRAP, BUFFER_FAST, BUFFER_VBUFFER};
constexpr int32_t kAlignments[] = {1, 2, 4, 8};
constexpr int32_t kFixedTypes[] = {BUFFER_S16, BUFFER_S32, BUFFER_U32, BUFFER_U64, BUFFER_F32, BUFFER_F64};

TEST(SavedBytesTest, ReadsEveryItemAsTheBuffersOwnReadDoes) {
    std::mt19937 rng(20261214);
    for (int round = 0; round < 3000; ++round) {
        const uint32_t type = kBufferTypes[rng() % 5];
        const int32_t alignment = kAlignments[rng() % 4];
        const Bytes bytes = RandomBytes(rng, rng() % 96);
        Twin t = MakeTwin(bytes, type, alignment);
        SavedBytes fast(t.fast.get());
        ReferenceReader reference(t.reference.get());
        for (int op = 0; op < 40; ++op) {
            SCOPED_TRACE("round " + std::to_string(round) + " op " + std::to_string(op) + " type " +
                         std::to_string(type) + " alignment " + std::to_string(alignment));
            const uint32_t what = rng() % 10;
            if (what < 6) {
                const int32_t item = kFixedTypes[rng() % 6];
                ASSERT_EQ(FastBits(fast, item), reference.Bits(item)) << "item type " << item;
            } else if (what < 8) {
                ASSERT_EQ(std::string(fast.Text()), reference.Text());
            } else {
                const int32_t item = kFixedTypes[rng() % 6];
                const auto n = static_cast<int32_t>(rng() % 6);
                fast.Skip(item, n);
                reference.Skip(item, n);
            }
            ASSERT_EQ(fast.ok(), reference.ok());
            ASSERT_EQ(t.fast->position, t.reference->position);
            if (!fast.ok()) break;
        }
    }
}

TEST(SavedBytesTest, ItemsAreLittleEndianAndASignallingNaNComesBackQuiet) {
    const Bytes bytes = {0xFE, 0xFF, 0xFF, 0xFF,                          // s32 -2
                         0x01, 0x00, 0x80, 0x7F,                          // f32 signalling NaN
                         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0xBF,  // f64 -1
                         'h',  'i',  0x00};
    std::unique_ptr<IBuffer> buffer = Buffer_Make(static_cast<int32_t>(bytes.size()), BUFFER_FIXED, 1);
    std::memcpy(buffer->data, bytes.data(), bytes.size());
    SavedBytes r(buffer.get());
    EXPECT_EQ(r.S32(), -2);
    const float nan = r.F32();
    uint32_t bits;
    std::memcpy(&bits, &nan, sizeof bits);
    EXPECT_EQ(bits, 0x7FC00001u);
    EXPECT_EQ(r.F64(), -1.0);
    EXPECT_EQ(r.Text(), "hi");
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.S32(), 0);
    EXPECT_FALSE(r.ok());
}

// ---- Values ----------------------------------------------------------------------------------

void Le32(Bytes& b, uint32_t x) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// A random saved value: every kind (with marks in the upper byte now and then, and kinds the
// reader does not know), arrays nested up to maxDepth (deep ones as chains of short arrays), and
// lengths that the bytes cannot hold.
void RandomValue(std::mt19937& rng, Bytes& b, int depth, int maxDepth) {
    static constexpr uint32_t kKinds[] = {VALUE_NUMBER,    VALUE_STRING,   VALUE_ARRAY, VALUE_PTR,
                                          VALUE_UNDEFINED, VALUE_OBJECT,   VALUE_INT32, VALUE_INT64,
                                          VALUE_BOOL,      VALUE_ACCESSOR, VALUE_NULL,  VALUE_ITERATOR,
                                          VALUE_REF,       VALUE_UNSET,    0x4242};
    uint32_t kind = kKinds[rng() % (sizeof kKinds / sizeof kKinds[0])];
    if (depth >= maxDepth) kind = VALUE_STRING;
    // A deep round is a chain of arrays down to the text at its bottom.
    if (depth < maxDepth && maxDepth > 3) kind = VALUE_ARRAY;
    const uint32_t marks = rng() % 5 == 0 ? 0xC0000000u : 0;
    Le32(b, kind | marks);
    switch (kind) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
        case VALUE_PTR:
        case VALUE_INT64:
        case VALUE_REF:
            for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(rng()));
            break;
        case VALUE_INT32:
            Le32(b, rng());
            break;
        case VALUE_STRING:
            for (uint32_t n = rng() % 6; n > 0; --n) b.push_back(static_cast<uint8_t>('a' + rng() % 26));
            b.push_back(0);
            break;
        case VALUE_ARRAY: {
            const uint32_t length = rng() % 12 == 0 ? 0x10000000u
                                    : maxDepth > 3  ? 1 + (depth == 0)
                                                    : rng() % 4;
            Le32(b, length);
            for (uint32_t i = 0; i < length && i < 4; ++i) RandomValue(rng, b, depth + 1, maxDepth);
            break;
        }
        default:
            break;
    }
}

// A value as text: the whole kind word and the payload, arrays recursively.
void Describe(std::ostringstream& out, const RValue& v) {
    out << "k" << v.kind << ":";
    switch (Value_Kind(&v)) {
        case VALUE_STRING:
            out << "'" << (v.str != nullptr && v.str->text != nullptr ? v.str->text : "<null>") << "'";
            break;
        case VALUE_ARRAY:
            out << "[";
            for (int32_t i = 0; v.arr != nullptr && i < v.arr->length; ++i) {
                Describe(out, v.arr->elements[i]);
                out << ",";
            }
            out << "]";
            break;
        default:
            out << v.i64;
            break;
    }
}

TEST(SavedBytesTest, ValuesReadAsTheRuntimesValueReaderReadsThem) {
    std::mt19937 rng(7);
    for (int round = 0; round < 3000; ++round) {
        Bytes bytes;
        const int maxDepth = rng() % 3 == 0 ? 14 : 3;
        for (int n = 1 + static_cast<int>(rng() % 3); n > 0; --n) RandomValue(rng, bytes, 0, maxDepth);
        // Cut short or damaged now and then.
        if (rng() % 3 == 0 && !bytes.empty()) bytes.resize(rng() % bytes.size());
        if (rng() % 4 == 0 && !bytes.empty())
            bytes[rng() % bytes.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
        const int32_t alignment = kAlignments[rng() % 4];
        // (Not wrap buffers: a value read that wraps round may nest without end.)
        const uint32_t type = rng() % 3 == 0 ? BUFFER_FAST : rng() % 2 == 0 ? BUFFER_FIXED : BUFFER_GROW;
        Twin t = MakeTwin(bytes, type, alignment);
        SavedBytes fast(t.fast.get());
        SCOPED_TRACE("round " + std::to_string(round));
        for (int value = 0; value < 3; ++value) {
            RValue a{};
            RValue b{};
            Value_InitReal(&a, 5.0);
            Value_InitReal(&b, 5.0);
            const bool readFast = fast.Value(&a);
            const bool readReference = Value_Deserialise(&b, t.reference.get());
            ASSERT_EQ(readFast, readReference) << "value " << value;
            ASSERT_EQ(t.fast->position, t.reference->position);
            std::ostringstream da;
            std::ostringstream db;
            Describe(da, a);
            Describe(db, b);
            ASSERT_EQ(da.str(), db.str());
            Value_Destroy(&a);
            Value_Destroy(&b);
            if (!readFast) {
                EXPECT_FALSE(fast.ok());
                break;
            }
        }
    }
}

}  // namespace

}  // namespace save_game_bytes_test
