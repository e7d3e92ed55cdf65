// Fuzz target for IBuffer: arbitrary bytes loaded into a buffer of a kind chosen by the
// first bytes, then walked with every typed read, peeks, seeks, raw reads, digests, Base64
// and copies whose arguments come from the bytes themselves. Any access outside the block
// (AddressSanitizer) or broken invariant ends the run (abort). The libFuzzer build is made
// by hand (clang -fsanitize=fuzzer,address against a clang build of runner_core); the
// replay test in tests/buffer runs BufferFuzz_Run over the seed corpus in fuzz/corpus/buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "buffer/buffer.h"
#include "code/script_error.h"
#include "code/value.h"
#include "fuzz_support.h"

namespace buffer_fuzz {

// Paths of BufferFuzz_Run that an input reached (the replay test checks the seeds cover them).
enum BufferFuzzPath : unsigned {
    kBufferFuzzLoaded = 1,       // bytes went into the buffer
    kBufferFuzzWrapped = 2,      // a wrap buffer's reads crossed its end
    kBufferFuzzStringRead = 4,   // a string or text item was read
    kBufferFuzzOutside = 8,      // a read past the end failed with the outside value
    kBufferFuzzBase64Same = 16,  // Base64 of the used bytes decoded to the same bytes
};

namespace {

constexpr size_t kFuzzMaxInput = 1 << 16;

void Require(bool condition) {
    if (!condition) std::abort();
}

void RequireSane(const IBuffer& b) {
    Require(b.size >= 0 && b.used >= 0 && b.used <= b.size && b.position >= 0);
    Require(b.alignment >= 1 && b.alignment <= 512 && (b.alignment & (b.alignment - 1)) == 0);
    Require(b.wrapPhase >= 0 && b.wrapPhase < b.alignment);
}

// Reads the bytes of the walk one at a time: each op and argument is the next byte(s).
struct Cursor {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    int32_t Int() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
        return static_cast<int32_t>(v);
    }
    // Small offsets most of the time, wild ones now and then.
    int32_t Offset() {
        const uint8_t b = Byte();
        return b < 0xF0 ? static_cast<int32_t>(b) - 8 : Int();
    }
};

// A value that releases itself: a number, or a short text.
struct Scratch {
    RValue v{};
    Scratch() { Value_InitReal(&v, 0); }
    explicit Scratch(bool text) {
        if (text)
            Value_InitString(&v, "fz");
        else
            Value_InitReal(&v, 0x1234);
    }
    ~Scratch() { Value_Destroy(&v); }
};

// Grow buffers grow to wherever the position points; the walk keeps that within reason.
constexpr int32_t kFuzzMaxGrowPosition = 1 << 20;

// Every typed read from the start until one fails or the buffer is passed.
unsigned ReadEveryType(IBuffer* b) {
    unsigned reached = 0;
    for (int32_t type = 0; type <= 14; ++type) {
        b->Seek(0, 0);
        for (int n = 0; n < 64; ++n) {
            Scratch out;
            const int32_t before = b->position;
            const int result = b->Read(type, &out.v);
            RequireSane(*b);
            if (result != BUFFER_OK) {
                if (Value_Kind(&out.v) == VALUE_NUMBER && out.v.real == BUFFER_OUTSIDE_VALUE)
                    reached |= kBufferFuzzOutside;
                break;
            }
            if (type == BUFFER_STRING || type == BUFFER_TEXT) {
                reached |= kBufferFuzzStringRead;
                Require(Value_Kind(&out.v) == VALUE_STRING);
                Require(std::strlen(out.v.str->text) <= static_cast<size_t>(b->size));
            }
            if (b->IsWrap() && b->position < before) reached |= kBufferFuzzWrapped;
        }
    }
    return reached;
}

// Base64 of the used bytes decodes to the same bytes.
unsigned Base64RoundTrip(IBuffer* b) {
    Scratch text;
    b->Base64Encode(&text.v, 0, -1);
    Require(Value_Kind(&text.v) == VALUE_STRING);
    auto back = Buffer_MakeEmpty();
    const bool decoded = back->Base64Decode(text.v.str->text, 0, -1);
    Require(decoded == (b->used > 0));
    if (!decoded) return 0;
    Require(back->size == b->used && std::memcmp(back->data, b->data, static_cast<size_t>(b->used)) == 0);
    return kBufferFuzzBase64Same;
}

// The value written as type: a text for string and text items, a number otherwise; an op
// byte of 0xF0 or more swaps them, so the conversion errors are driven too (rarely, since
// each raise builds a full error report).
bool WantsText(int32_t type, uint8_t op) {
    return (type == BUFFER_STRING || type == BUFFER_TEXT) != (op >= 0xF0);
}

// One operation chosen by the next byte.
void Step(IBuffer* b, Cursor* c) {
    const uint8_t op = c->Byte();
    Scratch out;
    switch (op % 10) {
        case 0:
            b->Seek(op / 10 % 4, c->Offset());
            break;
        case 1:
            b->Peek(c->Offset(), c->Byte() % 15, &out.v);
            break;
        case 2: {
            uint8_t sink[64];
            Require(b->ReadBytes(sink, 1, c->Byte() % 64) <= 64);
            break;
        }
        case 3: {
            const int32_t offset = c->Offset();
            const int32_t type = c->Byte() % 15;
            const Scratch in(WantsText(type, op));
            b->Poke(offset, type, &in.v);
            break;
        }
        case 4:
            b->CRC32(&out.v, c->Offset(), c->Offset() % 65536);
            break;
        case 5:
            b->MD5(&out.v, c->Offset(), c->Offset() % 4096);
            break;
        case 6: {
            auto dest = Buffer_Make(c->Byte() % 32, c->Byte() % 4, 1);
            b->CopyTo(c->Offset(), c->Offset() % 4096, dest.get(), c->Offset() % 4096);
            RequireSane(*dest);
            break;
        }
        case 7: {
            const int32_t offset = c->Offset();
            const int32_t length = c->Offset() % 4096;
            const int32_t type = c->Byte() % 15;
            const Scratch in(WantsText(type, op));
            b->Fill(offset, length, type, &in.v, c->Offset() % 64, op & 1);
            break;
        }
        case 8: {
            const int32_t type = c->Byte() % 15;
            const Scratch in(WantsText(type, op));
            if (!b->IsGrow() || b->position < kFuzzMaxGrowPosition) b->Write(type, &in.v);
            break;
        }
        case 9:
            b->Resize(c->Byte() * 3);
            break;
    }
}

// Operations chosen by the rest of the bytes. A text written as a number is a script
// error, which is a clear answer, not a fault; the buffer must stay sound after it.
void Walk(IBuffer* b, Cursor* c) {
    for (int step = 0; step < 256 && c->More(); ++step) {
        try {
            Step(b, c);
        } catch (const QBQVLException&) {
        }
        RequireSane(*b);
    }
}

}  // namespace

// Runs the drives over the bytes; returns the BufferFuzzPath bits reached.
unsigned BufferFuzz_Run(const uint8_t* data, size_t size) {
    FuzzSupport_AfterRun();  // what earlier runs made is freed every few hundred runs
    if (data == nullptr || size < 3 || size > kFuzzMaxInput) return 0;
    // Header: buffer type, requested alignment, length of the loaded part.
    const uint32_t type = data[0] % 5;
    const int32_t alignment = data[1] == 0 ? 1 : data[1] * 3;
    const size_t loaded = std::min<size_t>(size - 3, data[2] * 4u);
    const uint8_t* content = data + 3;
    auto b = Buffer_Make(type == BUFFER_GROW ? 0 : static_cast<int32_t>(loaded), type, alignment);
    Require(b != nullptr);
    unsigned reached = 0;
    if (loaded > 0 && Buffer_CopyMemory(b.get(), content, static_cast<int32_t>(loaded), 0, -1, 0, true,
                                        b->IsWrap(), false) >= 0)
        reached |= kBufferFuzzLoaded;
    RequireSane(*b);
    Require(b->used == static_cast<int32_t>(loaded) || type == BUFFER_FAST || loaded == 0);
    reached |= ReadEveryType(b.get());
    reached |= Base64RoundTrip(b.get());
    Cursor walk{content + loaded, size - 3 - loaded};
    Walk(b.get(), &walk);
    return reached;
}

#ifndef BUFFER_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport_RunQuietly([&] { BufferFuzz_Run(data, size); });
    return 0;
}
#endif

}  // namespace buffer_fuzz
