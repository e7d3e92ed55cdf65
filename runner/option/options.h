// The game options: the data file's options chunk (OPTN, two layouts), their defaults,
// the constants table and the runner values that two special constants set. The options
// are reset at the start of every full pass, except the few that keep their values for
// the whole process until an options chunk sets them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "script/image_reader.h"

// Option bits: the new layout's flag word; the old layout sets the same bits one word each.
enum OptionBit : uint32_t {
    kOptionFullScreen = 1u << 0,
    kOptionFlag1 = 1u << 1,
    kOptionAudioEnabled = 1u << 2,  // audio groups load and the audio code runs
    kOptionFlag3 = 1u << 3,
    kOptionShowCursor = 1u << 4,
    kOptionFlag5 = 1u << 5,
    kOptionFlag6 = 1u << 6,
    kOptionFlag8 = 1u << 8,
    kOptionFullScreenSwitch = 1u << 9,  // Alt+Enter toggles full screen
    kOptionFlag10 = 1u << 10,
    kOptionFlag11 = 1u << 11,
    kOptionFlag12 = 1u << 12,
    kOptionFlag13 = 1u << 13,
    kOptionFlag14 = 1u << 14,
    kOptionNoTickInactive = 1u << 15,  // no game tick while the window is inactive
    kOptionFlag16 = 1u << 16,
    kOptionFlag17 = 1u << 17,
    kOptionFlag18 = 1u << 18,
    kOptionFlag20 = 1u << 20,
    kOptionErrorsFatal = 1u << 21,  // every reported runtime error is fatal
    kOptionFlag22 = 1u << 22,
    kOptionFlag23 = 1u << 23,  // read only from format version 5 on
    kOptionFlag24 = 1u << 24,
    kOptionFlag25 = 1u << 25,
    kOptionBoundingBoxMargin = 1u << 27,  // overlap tests use a margin of 1, not -0.00001
    kOptionSandboxOff = 1u << 28,         // any path may be read and written
    kOptionArrayCopyOnWrite = 1u << 29,
};

// The bits that keep their values across the reset (they start with the process).
constexpr uint32_t kOptionsKeptAcrossReset = kOptionAudioEnabled | kOptionFlag23 | kOptionFlag24 |
                                             kOptionFlag25 | kOptionBoundingBoxMargin | kOptionSandboxOff |
                                             kOptionArrayCopyOnWrite;
// The bits at process start.
constexpr uint32_t kOptionsAtProcessStart = kOptionShowCursor | kOptionFullScreenSwitch | kOptionFlag10 |
                                            kOptionFlag11 | kOptionFlag12 | kOptionFlag13 | kOptionFlag14 |
                                            kOptionFlag16 | kOptionFlag18 | kOptionArrayCopyOnWrite;

struct GameOptions {
    uint32_t flags = kOptionsAtProcessStart;  // OptionBit values
    int32_t scale = 100;
    uint32_t windowColour = 0xFFFFFF;
    uint32_t windowColourOpaque = 0xFFFFFFFF;  // alpha 0xFF in the top byte (window_get_colour)
    int32_t valueA = 0;
    int32_t valueB = 0;
    std::optional<std::string> optionString;
    int32_t optionCountC = 255;              // the chunk stores 0 or 1
    std::vector<std::string> constantNames;  // parallel to constantValues
    std::vector<std::string> constantValues;
    int32_t versionMajor = 0;  // from the "VersionMajor" and "VersionMinor" constants
    int32_t versionMinor = 0;
    uint32_t drawColour = 0xFFFFFF;  // current and default drawing colours ("@@DrawColour")
    uint32_t defaultDrawColour = 0xFFFFFF;
};

// The options as set so far.
const GameOptions& Options_Get();
// Whether an option bit is on.
bool Options_Has(OptionBit bit);
// The reset at the start of every full pass: defaults except the kept bits and the
// option string.
void Options_SetDefaults();
// The whole process-start state (tests; a fresh process).
void Options_ResetProcess();

// The OPTN reader. Damaged payload (a word or a constant's text outside the chunk or the
// image): false with *error set and nothing set. The new layout's marker with another
// layout version: false with *error left empty (the chunk is ignored, not damaged: the
// loader goes on). Otherwise true.
bool OPTN_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error);
