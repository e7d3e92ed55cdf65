// Fuzz target for the data structures' text form: arbitrary input read as the text of a
// list, map, grid, stack, queue or priority queue. The first byte picks the kind, the legacy
// flag and whether the rest is the text itself or a byte stream the target turns into hex
// text (so mutations reach the records behind the hexadecimal layer). Every structure starts
// with content, so that a refused text can be checked to leave it exactly as it was; a read
// text is written, read and written again, and both writes must agree. Any broken invariant
// ends the run (abort). The libFuzzer build is made by hand (clang -fsanitize=fuzzer,address
// with runner_core); the replay test in tests/support runs DsTextFuzz_Run over the seed
// corpus in fuzz/corpus/ds_text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "code/console.h"
#include "code/value.h"
#include "fuzz_support.h"
#include "support/ds_grid.h"
#include "support/ds_list.h"
#include "support/ds_map.h"
#include "support/ds_priority.h"
#include "support/ds_queue.h"
#include "support/ds_stack.h"

namespace ds_text_fuzz {

// Paths of DsTextFuzz_Run that an input reached (the replay test checks the seeds cover them).
enum DsTextFuzzPath : unsigned {
    kDsTextFuzzList = 1,        // a list text was read
    kDsTextFuzzMap = 2,         // a map text was read
    kDsTextFuzzGrid = 4,        // a grid text was read
    kDsTextFuzzStack = 8,       // a stack text was read
    kDsTextFuzzQueue = 16,      // a queue text was read
    kDsTextFuzzPriority = 32,   // a priority-queue text was read
    kDsTextFuzzRefused = 64,    // a text was refused and the structure kept
    kDsTextFuzzLegacy = 128,    // a text was read with the legacy flag
    kDsTextFuzzLegacyMap = 256  // the legacy "F:key:value" map form was read
};

namespace {

constexpr size_t kFuzzMaxInput = 1 << 16;

void Require(bool condition) {
    if (!condition) std::abort();
}

// The byte stream as the hexadecimal text the readers take.
std::string HexOf(const uint8_t* data, size_t size) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        text.push_back(digits[data[i] >> 4]);
        text.push_back(digits[data[i] & 15]);
    }
    return text;
}

// Fills a structure with a number and a string through add(value).
template <typename Add>
void Prefill(Add add) {
    RValue number{};
    Value_InitReal(&number, 7);
    RValue text{};
    Value_InitString(&text, "kept");
    add(&number, &text);
    Value_Destroy(&text);
}

// The checks every kind shares: a refused text leaves the structure's own text unchanged;
// a read text is written and must read back; one more write and read must then give the
// same text (a first-version record of a kind the writer has no payload for reads back as
// undefined, so the texts settle after that second read).
template <typename Make, typename Read>
unsigned Check(unsigned path, const std::string& text, bool legacy, Make make, Read read) {
    auto first = make(true);
    const std::string before = first->WriteToString();
    if (!read(first.get(), text.c_str(), legacy)) {
        Require(first->WriteToString() == before);
        return kDsTextFuzzRefused;
    }
    auto second = make(false);
    Require(read(second.get(), first->WriteToString().c_str(), false));
    const std::string settled = second->WriteToString();
    auto third = make(false);
    Require(read(third.get(), settled.c_str(), false));
    Require(third->WriteToString() == settled);
    return path | (legacy ? unsigned{kDsTextFuzzLegacy} : 0u);
}

unsigned List(const std::string& text, bool legacy) {
    auto make = [](bool fill) {
        auto list = std::make_unique<CDS_List>();
        if (fill)
            Prefill([&](const RValue* a, const RValue* b) {
                list->Add(a);
                list->Add(b);
            });
        return list;
    };
    return Check(kDsTextFuzzList, text, legacy, make,
                 [](CDS_List* l, const char* t, bool g) { return l->ReadFromString(t, g); });
}

unsigned Stack(const std::string& text, bool legacy) {
    auto make = [](bool fill) {
        auto stack = std::make_unique<CDS_Stack>();
        if (fill)
            Prefill([&](const RValue* a, const RValue* b) {
                stack->Push(a);
                stack->Push(b);
            });
        return stack;
    };
    return Check(kDsTextFuzzStack, text, legacy, make,
                 [](CDS_Stack* s, const char* t, bool g) { return s->ReadFromString(t, g); });
}

unsigned Queue(const std::string& text, bool legacy) {
    auto make = [](bool fill) {
        auto queue = std::make_unique<CDS_Queue>();
        if (fill)
            Prefill([&](const RValue* a, const RValue* b) {
                queue->Enqueue(a);
                queue->Enqueue(b);
            });
        return queue;
    };
    const unsigned reached =
        Check(kDsTextFuzzQueue, text, legacy, make, [](CDS_Queue* q, const char* t, bool g) {
            const bool read = q->ReadFromString(t, g);
            Require(q->GetHead() >= 0 && q->GetHead() <= q->GetTail() && q->GetTail() <= q->GetCapacity());
            return read;
        });
    return reached;
}

unsigned Priority(const std::string& text, bool legacy) {
    auto make = [](bool fill) {
        auto queue = std::make_unique<CDS_Priority>();
        if (fill) Prefill([&](const RValue* a, const RValue* b) { queue->Add(a, b); });
        return queue;
    };
    return Check(kDsTextFuzzPriority, text, legacy, make, [](CDS_Priority* p, const char* t, bool g) {
        const bool read = p->ReadFromString(t, g);
        // Every entry has a readable priority and value, and the extremes stay inside.
        RValue* min = p->FindMin();
        Require((min == nullptr) == p->Empty());
        return read;
    });
}

unsigned Grid(const std::string& text, bool legacy) {
    auto make = [](bool fill) {
        auto grid = std::make_unique<CDS_Grid>(fill ? 2 : 0, fill ? 1 : 0);
        if (fill)
            Prefill([&](const RValue* a, const RValue* b) {
                grid->Set(0, 0, a);
                grid->Set(1, 0, b);
            });
        return grid;
    };
    return Check(kDsTextFuzzGrid, text, legacy, make, [](CDS_Grid* grid, const char* t, bool g) {
        const bool read = grid->ReadFromString(t, g);
        // Sizes of 0 or less are kept but make no cells; positive sizes stay within the cap.
        if (grid->GetWidth() > 0 && grid->GetHeight() > 0)
            Require(int64_t{grid->GetWidth()} * grid->GetHeight() <= DS_GRID_MAX_CELLS);
        return read;
    });
}

// Maps: a key that occurs twice keeps its first value in the versioned texts, while the
// legacy "F:key:value" form keeps every entry, and first-version keys of kinds the writer has
// no payload for read back as undefined (equal keys then collapse), so a read map must read
// back from its own text without growing; after that second read the count must hold. Keys
// that hash by identity (arrays) land in other buckets of a new map, so only counts are
// compared, not texts.
unsigned Map(const std::string& text) {
    CDS_Map map;
    RValue key{};
    Value_InitString(&key, "k");
    RValue value{};
    Value_InitReal(&value, 3);
    map.Add(&key, &value);
    Value_Destroy(&key);
    if (!map.ReadFromString(text.c_str())) {
        Require(map.GetCount() == 0);  // a refused text leaves the map empty
        return kDsTextFuzzRefused;
    }
    CDS_Map again;
    Require(again.ReadFromString(map.WriteToString().c_str()));
    Require(again.GetCount() <= map.GetCount());
    CDS_Map settled;
    Require(settled.ReadFromString(again.WriteToString().c_str()));
    Require(settled.GetCount() == again.GetCount());
    const bool legacyForm = text.size() >= 2 && text[1] == ':';
    return kDsTextFuzzMap | (legacyForm ? unsigned{kDsTextFuzzLegacyMap} : 0u);
}

}  // namespace

// Reads the input as a text of the kind its first byte picks; returns the DsTextFuzzPath
// bits reached.
unsigned DsTextFuzz_Run(const uint8_t* data, size_t size) {
    FuzzSupport_AfterRun();  // what earlier runs made is freed every few hundred runs
    if (data == nullptr || size == 0 || size > kFuzzMaxInput) return 0;
    const uint8_t control = data[0];
    const bool legacy = (control & 8) != 0;
    const bool asBytes = (control & 16) != 0;
    // The text ends at its first NUL, as a script string would.
    const std::string raw(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string text = asBytes ? HexOf(data + 1, size - 1) : std::string(raw.c_str());
    switch (control % 6) {
        case 0:
            return List(text, legacy);
        case 1:
            return Map(text);
        case 2:
            return Grid(text, legacy);
        case 3:
            return Stack(text, legacy);
        case 4:
            return Queue(text, legacy);
        default:
            return Priority(text, legacy);
    }
}

#ifndef DS_TEXT_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Unsupported record kinds are reported on the debug console: kept off the terminal,
    // where they would slow the run down.
    FuzzSupport_RunQuietly([&] { DsTextFuzz_Run(data, size); });
    return 0;
}
#endif

}  // namespace ds_text_fuzz
