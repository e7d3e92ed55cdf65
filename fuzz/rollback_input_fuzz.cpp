// Fuzz target for rollback input frames: the first byte chooses the number of players (1 to
// 4) and one of two input declarations, the rest is a frame's inputs of all players as they
// would arrive. A frame of the wrong size must be refused; an accepted one must read back
// every player's struct with every field in its class's range. Any broken invariant ends
// the run (abort). The replay test in tests/multiplayer runs it over
// fuzz/corpus/rollback_input.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "code/object.h"
#include "code/struct.h"
#include "code/value.h"
#include "fuzz_support.h"
#include "multiplayer/rollback_input.h"

namespace rollback_input_fuzz {

// Paths of RollbackInputFuzz_Run that an input reached.
enum RollbackInputFuzzPath : unsigned {
    kRollbackInputRead = 1,     // the frame was taken and read back
    kRollbackInputRefused = 2,  // refused for its size
};

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

// Declares either the default map or one field of every wide class.
void Declare(bool wide) {
    Rollback_ResetInputForTest();
    if (!wide) {
        Rollback_DefaultInputMap();
        return;
    }
    QBObjectBase* d = Struct_CreateObject();
    d->CreateVarMap();
    const std::pair<const char*, double> fields[] = {{"fire", 1},       {"trigger", 32775}, {"stick", 32785},
                                                     {"room_x", 40960}, {"win_x", 40962},   {"key", 65}};
    for (const auto& [name, code] : fields) d->AddReal(name, code, 0);
    Rollback_DefineInput(d);
}

double Member(QBObjectBase* s, const char* name) {
    RValue* cell = s->FindVarRefByName(name);
    Require(cell != nullptr && Value_Kind(cell) == VALUE_NUMBER);
    return cell->real;
}

void CheckPlayer(int32_t player, bool wide) {
    RValue result{};
    Value_InitUndefined(&result);
    Rollback_GetInput(player, false, &result);
    QBObjectBase* input = result.obj;
    Require(input != nullptr);
    const char* wideButtons[] = {"fire", "key", "key_pressed"};
    const char* defaultButtons[] = {"space", "z", "left_released"};
    for (const char* b : wide ? wideButtons : defaultButtons) {
        const double held = Member(input, b);
        Require(held == 0 || held == 1);
    }
    if (wide) {
        Require(Member(input, "trigger") >= 0 && Member(input, "trigger") <= 255 / 250.0);
        Require(Member(input, "stick") >= -1 && Member(input, "stick") <= 511 / 500.0 * 2 - 1);
        Require(Member(input, "win_x") >= 0 && Member(input, "win_x") <= 16383);
        Require(std::isfinite(Member(input, "room_x")));
    }
    Value_Destroy(&result);
}

}  // namespace

unsigned RollbackInputFuzz_Run(const uint8_t* data, size_t size) {
    if (data == nullptr || size == 0 || size > 4096) return 0;
    unsigned reached = 0;
    FuzzSupport_RunQuietly([&] {
        const int32_t players = (data[0] & 3) + 1;
        const bool wide = (data[0] & 4) != 0;
        Declare(wide);
        Rollback_AllocatePlayerInputs(players);
        // The frame is taken twice so previous and current both come from the input.
        const bool taken =
            Rollback_TakeFrameInputs(data + 1, size - 1) && Rollback_TakeFrameInputs(data + 1, size - 1);
        if (!taken) {
            Require(size - 1 != static_cast<size_t>(players * Rollback_InputSize()));
            reached |= kRollbackInputRefused;
            return;
        }
        for (int32_t p = 0; p < players; ++p) CheckPlayer(p, wide);
        reached |= kRollbackInputRead;
    });
    Rollback_ResetInputForTest();
    FuzzSupport_AfterRun();
    return reached;
}

#ifndef ROLLBACK_INPUT_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RollbackInputFuzz_Run(data, size);
    return 0;
}
#endif

}  // namespace rollback_input_fuzz
