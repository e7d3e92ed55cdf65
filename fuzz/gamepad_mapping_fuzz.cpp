// Fuzz target for the controller-mapping parser. The bytes are parsed as a database text;
// every mapping that went in must write itself back as text that parses to the same
// entries, every entry must stay within its bounds, and every mapped value of a small raw
// state must lie in its range. Any difference ends the run (abort). The libFuzzer build is
// made by hand; the replay test in tests/io runs GamepadMappingFuzz_Run over the seed
// corpus in fuzz/corpus/gamepad_mapping.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "io/gamepad_mapping.h"

namespace gamepad_mapping_fuzz {

// Paths of GamepadMappingFuzz_Run that an input reached.
enum GamepadMappingFuzzPath : unsigned {
    kGamepadMappingFuzzAdded = 1,    // a mapping went into the database
    kGamepadMappingFuzzAxis = 2,     // an axis entry was parsed
    kGamepadMappingFuzzHat = 4,      // a hat entry was parsed
    kGamepadMappingFuzzRefused = 8,  // a line gave no mapping
};

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

unsigned CheckMapping(const GamepadMapping& mapping) {
    unsigned reached = kGamepadMappingFuzzAdded;
    const float axes[2] = {-1.0f, 0.75f};
    const float buttons[2] = {1.0f, 0.0f};
    const uint32_t hats[1] = {9};
    const GamepadRawState raw{axes, 2, buttons, 2, hats, 1};
    for (int32_t k = 0; k < kGamepadMappingKeyCount; ++k) {
        const GamepadMappingEntry& entry = mapping.entries[static_cast<size_t>(k)];
        Require(entry.kind >= GAMEPAD_ENTRY_NONE && entry.kind <= GAMEPAD_ENTRY_HAT);
        Require(entry.index >= -1 && entry.index <= kGamepadMappingMaxIndex);
        Require(entry.hatMask >= -1 && entry.hatMask <= kGamepadMappingMaxIndex);
        if (entry.kind == GAMEPAD_ENTRY_AXIS) reached |= kGamepadMappingFuzzAxis;
        if (entry.kind == GAMEPAD_ENTRY_HAT) reached |= kGamepadMappingFuzzHat;
        const float value = getMappedPadValueForMappingInput(mapping, k, raw);
        Require(value >= -1.0f && value <= 1.0f);
    }
    const std::string text = GamepadMapping_ToText(mapping);
    const auto again = GamepadMapping_Parse(text);
    Require(again != nullptr && GamepadMapping_ToText(*again) == text);
    for (size_t k = 0; k < mapping.entries.size(); ++k) {
        GamepadMappingEntry unsigned_entry = mapping.entries[k];
        unsigned_entry.flags = 0;  // signs are not written back
        Require(again->entries[k] == unsigned_entry);
    }
    return reached;
}

}  // namespace

unsigned GamepadMappingFuzz_Run(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    GamepadMapping_ClearDatabase();
    unsigned reached = 0;
    const int32_t added = GamepadMapping_ParseDatabase(text);
    Require(added >= 0);
    std::string_view rest = text;
    while (!rest.empty()) {
        const size_t end = rest.find_first_of("\r\n");
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (line.empty() || line[0] == '#') continue;
        const auto mapping = GamepadMapping_Parse(line);
        if (mapping == nullptr) {
            reached |= kGamepadMappingFuzzRefused;
            continue;
        }
        reached |= CheckMapping(*mapping);
    }
    const std::string database = GamepadMapping_DatabaseText();
    size_t lines = 0;
    for (char c : database) lines += c == '\n' ? 1 : 0;
    Require(lines == static_cast<size_t>(added));
    GamepadMapping_ClearDatabase();
    return reached;
}

#ifndef GAMEPAD_MAPPING_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GamepadMappingFuzz_Run(data, size);
    return 0;
}
#endif

}  // namespace gamepad_mapping_fuzz
