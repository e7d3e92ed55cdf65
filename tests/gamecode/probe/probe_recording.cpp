/*
 * Collects the key changes from a script's marked lines and writes them out as a binary run of
 * encoded input records, one for each tick. Parsing finishes before the output is opened, so a
 * malformed line leaves a file already at the path untouched. The write loop then advances through
 * ticks and changes together: the held keys carry over from tick to tick, while the pressed and
 * released edges start empty in each tick's new InputState.
 */
#include "probe_recording.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <vector>

#include "io/input_record.h"
#include "io/input_state.h"

namespace {

struct Change {
    int64_t frame = 0;
    int32_t key = 0;
    bool down = false;
};

// "FRAME CODE down|up" after the marker; false with *error naming the line.
bool ParseLine(const std::string& rest, int lineNumber, std::vector<Change>* changes, std::string* error) {
    std::istringstream in(rest);
    Change c;
    std::string state, extra;
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    if (!(in >> c.frame >> c.key >> state) || (in >> extra)) {
        *error = where + "a playback line is FRAME CODE down|up";
        return false;
    }
    if (c.frame < 1 || c.key < 1 || c.key > 255 || (state != "down" && state != "up")) {
        *error = where + "a playback line needs a frame from 1, a key code 1-255 and down or up";
        return false;
    }
    // Equal frames are accepted. The write loop moves through the changes with one forward index,
    // so a later, smaller frame would never match its tick and would block every change behind it.
    if (!changes->empty() && c.frame < changes->back().frame) {
        *error = where + "playback frames go backwards";
        return false;
    }
    c.down = state == "down";
    changes->push_back(c);
    return true;
}

}  // namespace

bool ProbeRecording_Write(const std::string& scriptText, const std::string& path, std::string* error) {
    static const std::string kMarker = "# playback:";
    std::vector<Change> changes;
    std::istringstream lines(scriptText);
    std::string line;
    for (int n = 1; std::getline(lines, line); ++n) {
        if (line.compare(0, kMarker.size(), kMarker) != 0) continue;
        if (!ParseLine(line.substr(kMarker.size()), n, &changes, error)) return false;
    }
    if (changes.empty()) {
        *error = "the script has no playback lines";
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        *error = "cannot write " + path;
        return false;
    }
    std::array<uint8_t, kInputKeyCount> held{};
    size_t next = 0;
    const int64_t lastTick = changes.back().frame + 1;
    for (int64_t tick = 1; tick <= lastTick; ++tick) {
        InputState state;
        state.keys.held = held;
        // The changes made after the tick before are this tick's edges.
        for (; next < changes.size() && changes[next].frame == tick - 1; ++next) {
            const Change& c = changes[next];
            // If one key goes down and up at the same frame, that tick gets both edges, and the
            // later line decides whether it stays held.
            held[static_cast<size_t>(c.key)] = c.down ? 1 : 0;
            state.keys.held[static_cast<size_t>(c.key)] = held[static_cast<size_t>(c.key)];
            (c.down ? state.keys.pressed : state.keys.released)[static_cast<size_t>(c.key)] = 1;
            if (c.down) state.keys.lastKey = c.key;
        }
        // Scanning downwards makes the highest held code win: with 37 and 65 held, currentKey
        // becomes 65. With none held it keeps its default.
        for (int32_t k = kInputKeyCount - 1; k > 0; --k)
            if (held[static_cast<size_t>(k)] != 0) {
                state.keys.currentKey = k;
                break;
            }
        const InputRecordBytes record = InputRecord_Encode(state);
        out.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
    }
    out.close();
    if (!out) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}
