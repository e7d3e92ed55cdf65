/*
 * Parses controller mappings, keeps them in a database and uses them to turn raw inputs into
 * standard ones. A mapping is one line of text: GUID, name, then key:value items, each value
 * naming a raw axis, button or hat. GamepadMapping_Parse builds a mapping,
 * GamepadMapping_AddFromString stores it, and GamepadMapping_FindByGUID returns the newest row
 * that suits the running platform. For each input, getMappedPadValueForMappingInput reads the raw
 * value and stretches it to the key's range. Rows may be deferred, and the functions that read or
 * add to the database load them first.
 */
#include "io/gamepad_mapping.h"

#include <cstdio>

#include "code/console.h"

namespace {

// The position of a name is its key number, so the order must match the GMK_ constants. Each whole
// stick axis is followed by its positive and then its negative half, which KeysTried relies on.
constexpr const char* kKeyNames[kGamepadMappingKeyCount] = {
    "a",
    "b",
    "x",
    "y",
    "leftshoulder",
    "rightshoulder",
    "lefttrigger",
    "righttrigger",
    "guide",
    "start",
    "leftstick",
    "rightstick",
    "dpup",
    "dpdown",
    "dpleft",
    "dpright",
    "leftx",
    "+leftx",
    "-leftx",
    "lefty",
    "+lefty",
    "-lefty",
    "rightx",
    "+rightx",
    "-rightx",
    "righty",
    "+righty",
    "-righty",
    "back",
};

// Oldest first: a new mapping is appended (a database of SDL's thousands of rows is built
// in linear time) and lookups walk from the newest.
std::vector<std::unique_ptr<GamepadMapping>> g_database;
// Rows that wait for the database's first use, beneath every row added after them; null
// when none wait.
GamepadDeferredRows g_deferred = nullptr;

// Parses the waiting rows before the database is read or added to, so they stay the oldest.
void LoadDeferred() {
    if (g_deferred == nullptr) return;
    const GamepadDeferredRows load = g_deferred;
    // Cleared before the call because a loader that adds rows comes back into this function; with
    // the pointer still set it would recurse without end.
    g_deferred = nullptr;
    load();
}

// Folds ASCII letters only and does not depend on the locale.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// Cuts the text before the first comma off rest; false when there is no comma.
bool TakeField(std::string_view* rest, std::string_view* field) {
    const size_t comma = rest->find(',');
    // On failure rest is left as it was. An empty field before a comma is accepted.
    if (comma == std::string_view::npos) return false;
    *field = rest->substr(0, comma);
    rest->remove_prefix(comma + 1);
    return true;
}

int32_t PlatformOf(std::string_view value) {
    if (EqualNoCase(value, "mac os x")) return GAMEPAD_PLATFORM_MACOSX;
    if (EqualNoCase(value, "linux")) return GAMEPAD_PLATFORM_LINUX;
    if (EqualNoCase(value, "android")) return GAMEPAD_PLATFORM_ANDROID;
    // An unknown or empty platform name counts as Windows.
    return GAMEPAD_PLATFORM_WINDOWS;
}

// The spellings are ones PlatformOf recognises, so a written platform reads back as the same one.
const char* PlatformName(int32_t platform) {
    switch (platform) {
        case GAMEPAD_PLATFORM_MACOSX:
            return "Mac OS X";
        case GAMEPAD_PLATFORM_LINUX:
            return "linux";
        case GAMEPAD_PLATFORM_ANDROID:
            return "android";
        default:
            return "Windows";
    }
}

int32_t KeyIndex(std::string_view key) {
    for (int32_t k = 0; k < kGamepadMappingKeyCount; ++k)
        if (EqualNoCase(key, kKeyNames[k])) return k;
    return -1;
}

// Reads the decimal number at the front of text (at most kGamepadMappingMaxIndex);
// false without digits or when it is larger.
bool TakeNumber(std::string_view* text, int32_t* number) {
    int32_t value = 0;
    size_t digits = 0;
    while (digits < text->size() && (*text)[digits] >= '0' && (*text)[digits] <= '9') {
        value = value * 10 + ((*text)[digits] - '0');
        // Checked after each digit, so value is within the limit before the next multiplication
        // and long digit runs cannot overflow it. On failure neither text nor number has been
        // changed.
        if (value > kGamepadMappingMaxIndex) return false;
        ++digits;
    }
    if (digits == 0) return false;
    *number = value;
    text->remove_prefix(digits);
    return true;
}

// The entry a value such as "-a3", "b12", "a2~" or "h0.4" describes; false when it is not
// one of those forms.
bool ParseValue(std::string_view value, GamepadMappingEntry* entry) {
    // Built in a local copy, so a value that turns out malformed leaves the caller's entry as it
    // was. For "-a3" the sign sets the negative flag, the letter picks an axis and the index is 3.
    GamepadMappingEntry parsed;
    if (!value.empty() && (value[0] == '+' || value[0] == '-')) {
        parsed.flags = value[0] == '+' ? GAMEPAD_ENTRY_POSITIVE : GAMEPAD_ENTRY_NEGATIVE;
        value.remove_prefix(1);
    }
    if (value.empty()) return false;
    const char letter = value[0];
    value.remove_prefix(1);
    if (letter == 'a' || letter == 'b') {
        // Counts the characters after the letter so the "~" rule can tell one digit from more:
        // "a2~" has 2 and passes, while "a12~" has 3, keeps its "~" and is refused below.
        const size_t digits = value.size();
        if (!TakeNumber(&value, &parsed.index)) return false;
        // An axis may carry a "~" (inverted range) after a one-digit index; it changes nothing.
        if (letter == 'a' && value == "~" && digits == 2) value = {};
        parsed.kind = letter == 'a' ? GAMEPAD_ENTRY_AXIS : GAMEPAD_ENTRY_BUTTON;
    } else if (letter == 'h') {
        // A hat needs a single-digit index, a dot and a mask: "h0.4" is hat 0 with mask 4.
        if (value.size() < 3 || value[0] < '0' || value[0] > '9' || value[1] != '.') return false;
        parsed.index = value[0] - '0';
        value.remove_prefix(2);
        if (!TakeNumber(&value, &parsed.hatMask)) return false;
        parsed.kind = GAMEPAD_ENTRY_HAT;
    } else {
        return false;
    }
    // Anything left over makes the value invalid, as with "b12x".
    if (!value.empty()) return false;
    *entry = parsed;
    return true;
}

void ParseItem(GamepadMapping& mapping, std::string_view key, std::string_view value) {
    if (EqualNoCase(key, "platform")) {
        mapping.platform = PlatformOf(value);
        return;
    }
    // An empty value is passed over without a message, and so is an unknown key; only a known key
    // with a malformed value is reported, and its entry stays unchanged. When a key occurs twice,
    // the later valid value wins.
    if (value.empty()) return;
    const int32_t index = KeyIndex(key);
    if (index < 0) return;
    if (!ParseValue(value, &mapping.entries[static_cast<size_t>(index)]))
        OutputConsole_Printf("Unable to parse gamepad mapping value - %.*s", static_cast<int>(value.size()),
                             value.data());
}

// Formatted into a fixed buffer, and appended piece by piece below: GCC 12 at -O3
// reports a false overlap for a literal prepended to a temporary string.
std::string EntryText(const GamepadMappingEntry& entry) {
    char text[32];
    const int index = static_cast<int>(entry.index);
    // Callers skip entries of no kind, so the default case stands for hats.
    switch (entry.kind) {
        case GAMEPAD_ENTRY_AXIS:
            std::snprintf(text, sizeof text, "a%d", index);
            break;
        case GAMEPAD_ENTRY_BUTTON:
            std::snprintf(text, sizeof text, "b%d", index);
            break;
        default:
            std::snprintf(text, sizeof text, "h%d.%d", index, static_cast<int>(entry.hatMask));
            break;
    }
    return text;
}

// The keys tried for a stick axis: positive half, negative half, then the whole axis.
std::vector<int32_t> KeysTried(int32_t key) {
    // Depends on the two halves directly following the whole axis in key order: leftx is 16, so
    // 17, 18 and 16 are tried.
    if (key == GMK_LEFTX || key == GMK_LEFTY || key == GMK_RIGHTX || key == GMK_RIGHTY)
        return {key + 1, key + 2, key};
    return {key};
}

// The value 0..1 one entry gives, or false when it gives none.
bool EntryValue(const GamepadMappingEntry& entry, const GamepadRawState& raw, float* d) {
    switch (entry.kind) {
        case GAMEPAD_ENTRY_AXIS: {
            if (entry.index < 0 || entry.index >= raw.axisCount || raw.axes == nullptr) {
                *d = 0;
                return true;
            }
            const float v = raw.axes[entry.index];
            // A positive entry gives nothing for a negative reading, so the caller moves on to the
            // next key, usually the other half.
            if ((entry.flags & GAMEPAD_ENTRY_POSITIVE) != 0) {
                *d = v;
                return v >= 0;
            }
            // Shifted by 1 to fit 0..1 for the caller's scaling. With "-leftx:-a0" and a reading
            // of -0.25 this is 0.75, which the range -1..0 turns back into -0.25.
            if ((entry.flags & GAMEPAD_ENTRY_NEGATIVE) != 0) {
                *d = v + 1;
                return v <= 0;
            }
            *d = (v + 1) / 2;
            return true;
        }
        // A button the device lacks reads 0, and the entry still counts as answered, so no further
        // key is tried.
        case GAMEPAD_ENTRY_BUTTON:
            *d = entry.index >= 0 && entry.index < raw.buttonCount && raw.buttons != nullptr
                     ? raw.buttons[entry.index]
                     : 0;
            return true;
        // One matching bit is enough: a hat at 6 (right and down) tested with mask 4 gives 1.
        case GAMEPAD_ENTRY_HAT:
            *d = entry.index >= 0 && entry.index < raw.hatCount && raw.hats != nullptr &&
                         (raw.hats[entry.index] & static_cast<uint32_t>(entry.hatMask)) != 0
                     ? 1
                     : 0;
            return true;
        default:
            DebugConsole_Printf("Unhandled pEntry->type (%d) in getMappedPadValueForMappingInput()\n",
                                entry.kind);
            return false;
    }
}

void RangeOf(int32_t key, float* low, float* high) {
    *low = 0;
    *high = 1;
    // Whole sticks span -1..1 and negative halves -1..0; the rest, positive halves among them,
    // keep 0..1.
    if (key == GMK_LEFTX || key == GMK_LEFTY || key == GMK_RIGHTX || key == GMK_RIGHTY) *low = -1;
    if (key == GMK_LEFTX_NEG || key == GMK_LEFTY_NEG || key == GMK_RIGHTX_NEG || key == GMK_RIGHTY_NEG) {
        *low = -1;
        *high = 0;
    }
}

}  // namespace

const char* GamepadMapping_KeyName(int32_t key) {
    return key >= 0 && key < kGamepadMappingKeyCount ? kKeyNames[key] : "";
}

std::unique_ptr<GamepadMapping> GamepadMapping_Parse(std::string_view text) {
    std::string_view rest = text;
    std::string_view guid;
    std::string_view name;
    // At least two commas are needed, ending the GUID and the name; either field may be empty, but
    // neither may exceed the length limit.
    if (!TakeField(&rest, &guid) || !TakeField(&rest, &name)) return nullptr;
    if (guid.size() > kGamepadMappingMaxText || name.size() > kGamepadMappingMaxText) return nullptr;
    auto mapping = std::make_unique<GamepadMapping>();
    mapping->guid = guid;
    mapping->name = name;
    while (!rest.empty()) {
        // The last item may lack a comma, in which case the rest of the text is taken. A trailing
        // comma leaves nothing and ends the loop.
        const size_t comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
        const size_t colon = item.find(':');
        // An item without a colon ends the parsing but keeps what was read: "g,n,a:b0,x,b:b1"
        // yields the key a and drops b.
        if (colon == std::string_view::npos) break;
        ParseItem(*mapping, item.substr(0, colon), item.substr(colon + 1));
    }
    return mapping;
}

std::string GamepadMapping_ToText(const GamepadMapping& mapping) {
    // The platform is written even if the source text had none. Set keys follow in key order, each
    // ending in a comma, such as "g,n,platform:linux,a:b0,".
    std::string text =
        mapping.guid + "," + mapping.name + ",platform:" + PlatformName(mapping.platform) + ",";
    for (int32_t k = 0; k < kGamepadMappingKeyCount; ++k) {
        const GamepadMappingEntry& entry = mapping.entries[static_cast<size_t>(k)];
        if (entry.kind == GAMEPAD_ENTRY_NONE) continue;
        text += kKeyNames[k];
        text += ':';
        text += EntryText(entry);
        text += ',';
    }
    return text;
}

float getMappedPadValueForMappingInput(const GamepadMapping& mapping, int32_t key,
                                       const GamepadRawState& raw) {
    if (key < 0 || key >= kGamepadMappingKeyCount) return 0;
    // The first key that has an entry and gives a value decides; with none, the input reads 0.
    for (const int32_t tried : KeysTried(key)) {
        const GamepadMappingEntry& entry = mapping.entries[static_cast<size_t>(tried)];
        if (entry.kind == GAMEPAD_ENTRY_NONE) continue;
        float d = 0;
        if (!EntryValue(entry, raw, &d)) continue;
        float low = 0;
        float high = 1;
        RangeOf(tried, &low, &high);
        // Maps 0..1 onto the range of the key that answered, not the one asked for. A whole axis
        // at 0.5 comes in as 0.75 and leaves as -1 + 2 * 0.75 = 0.5.
        return low + (high - low) * d;
    }
    return 0;
}

int32_t GamepadMapping_ParseDatabase(std::string_view text) {
    LoadDeferred();
    int32_t added = 0;
    while (!text.empty()) {
        // Either line-end character ends a row, and the loop below swallows whole runs of them, so
        // Windows line ends and blank lines need no special care.
        const size_t end = text.find_first_of("\r\n");
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end);
        while (!text.empty() && (text[0] == '\r' || text[0] == '\n')) text.remove_prefix(1);
        // Lines starting with # are comments and are neither counted nor reported.
        if (line.empty() || line[0] == '#') continue;
        if (GamepadMapping_AddFromString(line)) {
            ++added;
        } else {
            DebugConsole_Printf("Unable to parse mapping string - %.*s\n", static_cast<int>(line.size()),
                                line.data());
        }
    }
    return added;
}

bool GamepadMapping_AddFromString(std::string_view text) {
    std::unique_ptr<GamepadMapping> mapping = GamepadMapping_Parse(text);
    // Malformed text returns before the waiting rows are loaded. For a good row they must be
    // loaded before it is appended, or they would become newer than it and win lookups.
    if (mapping == nullptr) return false;
    LoadDeferred();
    mapping->ownedByDatabase = true;
    g_database.push_back(std::move(mapping));
    return true;
}

const GamepadMapping* GamepadMapping_FindByGUID(std::string_view guid) {
    LoadDeferred();
    // Searching from the newest end lets a later row override an earlier one with the same GUID.
    // Adding rows does not move the mapping itself, so the pointer holds until the database is
    // cleared.
    for (auto it = g_database.rbegin(); it != g_database.rend(); ++it)
        if ((*it)->platform == kGamepadRunningPlatform && EqualNoCase((*it)->guid, guid)) return it->get();
    return nullptr;
}

std::string GamepadMapping_GUIDText(const uint8_t (&guid)[16]) {
    std::string text;
    // Room for two hex digits and the terminator; sixteen bytes make 32 lowercase digits, the
    // bytes 3 and 0 giving "0300".
    char digits[3];
    for (uint8_t byte : guid) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}

std::string GamepadMapping_DatabaseText() {
    LoadDeferred();
    std::string text;
    // Lists the rows newest first, the reverse of the order they were added in, and for every
    // platform.
    for (auto it = g_database.rbegin(); it != g_database.rend(); ++it)
        text += GamepadMapping_ToText(**it) + "\n";
    return text;
}

void GamepadMapping_ClearDatabase() {
    // Waiting rows are dropped without being parsed. Clearing frees the mappings, so pointers from
    // GamepadMapping_FindByGUID must not be used afterwards.
    g_deferred = nullptr;
    g_database.clear();
}

size_t GamepadMapping_DatabaseSize() {
    LoadDeferred();
    return g_database.size();
}

void GamepadMapping_DeferRows(GamepadDeferredRows load) {
    // With rows already present the loader runs at once, which places its rows above the existing
    // ones. Otherwise it waits for the first use; a second loader deferred before then replaces
    // it.
    if (!g_database.empty()) {
        load();
        return;
    }
    g_deferred = load;
}

bool GamepadMapping_DatabaseEmpty() {
    // Answers without loading anything: a waiting loader counts as not empty, even though its rows
    // are still unparsed.
    return g_deferred == nullptr && g_database.empty();
}
