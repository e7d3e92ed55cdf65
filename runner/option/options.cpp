/*
 * Decodes the options payload into the single GameOptions record and hands selected values on to
 * the units that keep their own copy. The sign of the payload's first word picks one of two
 * layouts; flags are then read in a layout-specific way, while the values and the constant pairs
 * go through shared readers driven by a table of word positions. All reading works on a local copy
 * that replaces the shared record only when every part succeeded, so a damaged payload changes
 * nothing. The header has to be read first, because its format version decides whether one flag is
 * read.
 */
#include "option/options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "code/array.h"
#include "option/header.h"
#include "platform/timing.h"
#include "run/command_line.h"
#include "run/window_proc.h"
#include "sprite/sprite.h"
#include "support/load_save.h"

// The reset, the process reset and the loader assign into this one object, so a reference from
// Options_Get() stays bound to it while its contents change. Pointers into its strings or vectors
// must not be kept across those calls.
static GameOptions g_Options;

// The bits the new layout's flag word sets (7, 19, 26, 30 and 31 are not read).
static constexpr uint32_t kNewLayoutBits = ~(1u << 7 | 1u << 19 | 1u << 26 | 1u << 30 | 1u << 31);
// The option that each old-layout word sets, by word index (0: not a flag word).
static constexpr uint32_t kOldLayoutFlagWords[35] = {kOptionFullScreen,
                                                     kOptionFlag1,
                                                     kOptionAudioEnabled,
                                                     kOptionFlag3,
                                                     kOptionShowCursor,
                                                     0 /* 20 scale */,
                                                     kOptionFlag5,
                                                     kOptionFlag6,
                                                     0 /* 32 window colour */,
                                                     0,
                                                     0,
                                                     0,
                                                     0,
                                                     kOptionFlag8,
                                                     0 /* 56 value A */,
                                                     kOptionFullScreenSwitch,
                                                     kOptionFlag10,
                                                     kOptionFlag11,
                                                     kOptionFlag12,
                                                     kOptionFlag13,
                                                     kOptionFlag14,
                                                     0 /* 84 value B */,
                                                     kOptionNoTickInactive,
                                                     kOptionFlag16,
                                                     0,
                                                     0,
                                                     0 /* 104 string */,
                                                     kOptionFlag17,
                                                     0 /* 112 count C */,
                                                     kOptionFlag18,
                                                     0,
                                                     kOptionFlag20,
                                                     kOptionErrorsFatal,
                                                     kOptionFlag22,
                                                     kOptionFlag23};

// Where the parts of a layout lie, in payload words.
struct OptionsLayout {
    // Indices count 32-bit words, not bytes: scale 5 in the old layout is byte offset 20. The
    // constant pairs start in the word right after constantCount.
    uint32_t scale, windowColour, valueA, valueB, optionString, countC, constantCount;
};
static constexpr OptionsLayout kNewLayout = {4, 5, 9, 10, 13, 14, 15};
// The old layout's constant count at word 35 directly follows the 35 words (0 to 34) that
// kOldLayoutFlagWords covers.
static constexpr OptionsLayout kOldLayout = {5, 8, 14, 21, 26, 28, 35};

// A decimal text as a 32-bit integer (clamped; no digits gives 0).
static int32_t DecimalValue(const char* text) {
    if (text == nullptr) return 0;
    // Parsing stops at the first non-digit, so "12abc" gives 12. Overlong digit runs saturate in
    // strtoll and are then caught by the clamps: "3000000000" gives 2147483647.
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// An unsigned number with automatic base ("0x" hexadecimal, "0" octal, else decimal).
static uint32_t AutoBaseValue(const char* text) {
    if (text == nullptr) return 0;
    // Only the low 32 bits are kept, with no clamping as in DecimalValue: "0x1000000FF" gives 255,
    // and "010" is octal and gives 8.
    return static_cast<uint32_t>(std::strtoull(text, nullptr, 0));
}

// Pushes the options that other units hold to them.
static void ApplyToConsumers() {
    // Reads g_Options through Options_Has, so it must run after the new options are in place. Any
    // code that replaces g_Options has to call it, or these units go on working with the previous
    // setting.
    Array_SetCopyOnWrite(Options_Has(kOptionArrayCopyOnWrite));
    LoadSave_SetSandboxOff(Options_Has(kOptionSandboxOff));
    Collision_SetIntegerMode(Options_Has(kOptionBoundingBoxMargin));
}

const GameOptions& Options_Get() {
    return g_Options;
}

bool Options_Has(OptionBit bit) {
    return (g_Options.flags & bit) != 0;
}

void Options_SetDefaults() {
    // A full copy is needed because the next line overwrites the values that are put back below.
    const GameOptions kept = g_Options;
    g_Options = GameOptions{};
    // Kept bits come solely from the previous flags, the others solely from the process-start set.
    // Copy-on-write is in both masks: if an options chunk turned it off, the first half masks it
    // out and it stays off. kOptionErrorsFatal is in neither, so it goes off.
    g_Options.flags =
        (kOptionsAtProcessStart & ~kOptionsKeptAcrossReset) | (kept.flags & kOptionsKeptAcrossReset);
    // The string survives, but optionCountC goes back to 255 and the constant tables become empty.
    g_Options.optionString = kept.optionString;
    // The drawing colours belong to the drawing state, which the reset leaves alone.
    g_Options.drawColour = kept.drawColour;
    g_Options.defaultDrawColour = kept.defaultDrawColour;
    ApplyToConsumers();
}

void Options_ResetProcess() {
    // Unlike Options_SetDefaults, this also drops the kept bits, the option string and the drawing
    // colours.
    g_Options = GameOptions{};
    ApplyToConsumers();
}

// Sets bit from whether the word is non-zero.
static void SetBit(uint32_t* flags, uint32_t bit, bool on) {
    *flags = on ? (*flags | bit) : (*flags & ~bit);
}

// The flags of the new layout: every read bit from the word at 8.
static bool ReadNewFlags(ImageReader& reader, GameOptions* options) {
    uint32_t word = 0;
    if (!reader.PayloadWord(2, &word, "option flags")) return false;
    uint32_t readBits = kNewLayoutBits;
    // Below format version 5 the flag is taken out of the mask, so it keeps its earlier value
    // instead of being cleared.
    if (Header_FormatVersion() < 5) readBits &= ~kOptionFlag23;
    // Read bits are replaced in both directions and the rest are preserved. With flags 0x210 and
    // word 0x81 the result is 0x1: bits 4 and 9 are cleared, bit 0 is set, and bit 7 is not a read
    // bit.
    options->flags = (options->flags & ~readBits) | (word & readBits);
    return true;
}

// The flags of the old layout: one word per option; flags 24 and 25 off, 27 to 29 untouched.
static bool ReadOldFlags(ImageReader& reader, GameOptions* options) {
    // The table index is also the payload word number, so entries must not be moved or removed.
    // Word 0 doubles as the layout marker: a non-negative value selects this layout and, when not
    // zero, turns full screen on.
    for (uint32_t index = 0; index < std::size(kOldLayoutFlagWords); ++index) {
        const uint32_t bit = kOldLayoutFlagWords[index];
        // Zero entries are values that ReadValues picks up or words that are passed over; neither
        // may touch the flags.
        if (bit == 0 || (bit == kOptionFlag23 && Header_FormatVersion() < 5)) continue;
        uint32_t word = 0;
        if (!reader.PayloadWord(index, &word, "option word")) return false;
        SetBit(&options->flags, bit, word != 0);
    }
    // No word of this layout carries these two, and both survive Options_SetDefaults, so without
    // this line a value from an earlier load would stay on.
    options->flags &= ~(kOptionFlag24 | kOptionFlag25);
    return true;
}

// The values both layouts carry, at the layout's places.
static bool ReadValues(ImageReader& reader, const OptionsLayout& layout, GameOptions* options) {
    uint32_t scale = 0, colour = 0, valueA = 0, valueB = 0, stringRef = 0, countC = 0;
    const char* text = nullptr;
    // The chain stops at the first failure, leaving that message in the reader. Text must follow
    // the read of stringRef, which it resolves.
    if (!reader.PayloadWord(layout.scale, &scale, "scale") ||
        !reader.PayloadWord(layout.windowColour, &colour, "window colour") ||
        !reader.PayloadWord(layout.valueA, &valueA, "option value A") ||
        !reader.PayloadWord(layout.valueB, &valueB, "option value B") ||
        !reader.PayloadWord(layout.optionString, &stringRef, "option string") ||
        !reader.Text(stringRef, &text, "option string") ||
        !reader.PayloadWord(layout.countC, &countC, "option count")) {
        return false;
    }
    options->scale = static_cast<int32_t>(scale);
    options->windowColour = colour;
    // The plain colour keeps the stored top byte, while this one forces it to 0xFF: 0x000000FF
    // becomes 0xFF0000FF.
    options->windowColourOpaque = colour | 0xFF000000u;
    options->valueA = static_cast<int32_t>(valueA);
    options->valueB = static_cast<int32_t>(valueB);
    // A reference without a text empties the optional, which differs from holding an empty string.
    // It also removes a string that was carried over from before.
    if (text != nullptr) {
        options->optionString = std::string(text);
    } else {
        options->optionString.reset();
    }
    // Reduced to 0 or 1, so a stored 7 becomes 1. The default 255 therefore remains only until a
    // chunk has been loaded.
    options->optionCountC = countC != 0 ? 1 : 0;
    return true;
}

// What the two special constants set.
struct SpecialConstants {
    // A margin of 0 is a possible value, so a separate flag tells it from no constant at all. The
    // margin is parked here because the timing unit may be changed only after the whole chunk has
    // been read.
    bool sleepMarginSet = false;
    int32_t sleepMargin = 0;
};

// The constant pairs; "@@SleepMargin" and "@@DrawColour" set runner values instead.
static bool ReadConstants(ImageReader& reader, uint32_t countWord, size_t payloadSize, GameOptions* options,
                          SpecialConstants* special) {
    uint32_t count = 0;
    if (!reader.PayloadWord(countWord, &count, "constant count")) return false;
    const uint64_t firstWord = uint64_t{countWord} + 1;
    // Each pair takes two words. An 80-byte payload has 20 words; in the new layout the pairs
    // start at word 16, leaving room for (20 - 16) / 2 = 2. The successful read of the count word
    // shows that the payload reaches firstWord, so the subtraction cannot wrap.
    if (count > (payloadSize / 4 - firstWord) / 2) {
        return reader.Fail("is " + std::to_string(count) + ", more pairs than the chunk holds",
                           "constant count");
    }
    // The working copy starts with the current constants; without clearing, a second load would
    // append to them.
    options->constantNames.clear();
    options->constantValues.clear();
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t nameRef = 0, valueRef = 0;
        const char* name = nullptr;
        const char* value = nullptr;
        reader.SetContext("constant " + std::to_string(i));
        // A pair is two text references, name then value, so pair i lies at firstWord + 2i and the
        // word after it.
        if (!reader.PayloadWord(firstWord + uint64_t{i} * 2, &nameRef, "name") ||
            !reader.PayloadWord(firstWord + uint64_t{i} * 2 + 1, &valueRef, "value") ||
            !reader.Text(nameRef, &name, "name") || !reader.Text(valueRef, &value, "value")) {
            return false;
        }
        const std::string nameText = name != nullptr ? name : "";
        if (nameText == "@@SleepMargin") {
            // Such pairs are left out of the constant tables. When a name occurs twice, the later
            // value wins.
            special->sleepMarginSet = true;
            special->sleepMargin = DecimalValue(value);
        } else if (nameText == "@@DrawColour") {
            options->drawColour = AutoBaseValue(value);
            options->defaultDrawColour = options->drawColour;
        } else {
            // The version constants set their fields and also stay in the tables. Duplicate names
            // are all stored, but the last one decides the version.
            if (nameText == "VersionMajor") options->versionMajor = DecimalValue(value);
            if (nameText == "VersionMinor") options->versionMinor = DecimalValue(value);
            // Both vectors grow together on this path, which keeps a name and its value at the
            // same index.
            options->constantNames.push_back(nameText);
            options->constantValues.emplace_back(value != nullptr ? value : "");
        }
    }
    reader.SetContext("");
    return true;
}

bool OPTN_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error) {
    ImageReader reader(image, payloadOffset, payloadSize, "OPTN");
    uint32_t marker = 0, layoutVersion = 0;
    if (!reader.PayloadWord(0, &marker, "layout marker")) {
        if (error != nullptr) *error = reader.Error();
        return false;
    }
    // Any word with the top bit set, such as 0xFFFFFFFF, marks the new layout.
    const bool newLayout = static_cast<int32_t>(marker) < 0;
    if (newLayout) {
        if (!reader.PayloadWord(1, &layoutVersion, "layout version")) {
            if (error != nullptr) *error = reader.Error();
            return false;
        }
        if (layoutVersion != 2) {
            if (error != nullptr) error->clear();
            return false;
        }
    }
    // Starting from the current options lets bits and colours that the chunk does not set keep
    // their values. Returning early simply discards the copy.
    GameOptions options = g_Options;
    SpecialConstants special;
    const OptionsLayout& layout = newLayout ? kNewLayout : kOldLayout;
    const bool ok = (newLayout ? ReadNewFlags(reader, &options) : ReadOldFlags(reader, &options)) &&
                    ReadValues(reader, layout, &options) &&
                    ReadConstants(reader, layout.constantCount, payloadSize, &options, &special);
    if (!ok) {
        if (error != nullptr) *error = reader.Error();
        return false;
    }
    // The window follows the header's flag; "-inawindow" forces the stored switch off.
    if (g_CommandLineOptions.inAWindow) options.flags &= ~kOptionFullScreen;
    // The commit point: nothing after it can make the load fail. The consumers are updated below
    // because they read g_Options, not the local copy.
    g_Options = std::move(options);
    if (special.sleepMarginSet) Timing_SetSleepMargin(special.sleepMargin);
    ApplyToConsumers();
    Window_SetColour(g_Options.windowColour);  // applied at once, not at the next frame
    return true;
}
