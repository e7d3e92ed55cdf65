// Speaker layouts by device format, the "layout" option and the panning table.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "code/console.h"
#include "sound/alc_device.h"
#include "sound/spatial.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// An angle is in degrees, clockwise from straight ahead: negative to the left, positive to the
// right. Device_ReadConfig turns it into radians before use.
struct Speaker {
    SpeakerChannel channel;
    float degrees;
};

struct Layout {
    int32_t outputChannels;
    // The first `panned` speakers share out a sound by its direction. They stand in rising angle,
    // because FillEntry looks for neighbours by walking the list; the LFE entry, where there is
    // one, follows them.
    int32_t panned;
    int32_t count;
    Speaker speakers[kMaxOutputChannels];
    int32_t outputOrder[kMaxOutputChannels];  // empty (count 0 in use) keeps the list order
    bool reorder;
};

// Layouts in list order (sorted by angle), then the device's output channel order. Quad
// outputs are front-left, front-right, back-left, back-right, so outputs 0 and 2 are the
// left pair and 1 and 3 the right pair, as the stereo routing of the mixer expects.
constexpr Layout kMono = {1, 1, 1, {{Speaker_FrontCenter, 0}}, {}, false};
constexpr Layout kStereo = {2, 2, 2, {{Speaker_FrontLeft, -90}, {Speaker_FrontRight, 90}}, {}, false};
constexpr Layout kQuad = {
    4,
    4,
    4,
    {{Speaker_BackLeft, -135}, {Speaker_FrontLeft, -45}, {Speaker_FrontRight, 45}, {Speaker_BackRight, 135}},
    {Speaker_FrontLeft, Speaker_FrontRight, Speaker_BackLeft, Speaker_BackRight},
    true};
// Six speakers are listed but five are panned, so the LFE entry's angle of 0 is never compared
// with a direction and its gain in the panning table stays 0.
constexpr Layout k51 = {6,
                        5,
                        6,
                        {{Speaker_BackLeft, -110},
                         {Speaker_FrontLeft, -30},
                         {Speaker_FrontCenter, 0},
                         {Speaker_FrontRight, 30},
                         {Speaker_BackRight, 110},
                         {Speaker_LFE, 0}},
                        {Speaker_FrontLeft, Speaker_FrontRight, Speaker_FrontCenter, Speaker_LFE,
                         Speaker_BackLeft, Speaker_BackRight},
                        true};
// The back centre sits at 180, the end of the range, so the gap from it to side-left at -90 is the
// one that crosses the rear. Entry 256 (-180 degrees) is turned to +180 there and goes wholly to
// the back centre.
constexpr Layout k61 = {7,
                        6,
                        7,
                        {{Speaker_SideLeft, -90},
                         {Speaker_FrontLeft, -30},
                         {Speaker_FrontCenter, 0},
                         {Speaker_FrontRight, 30},
                         {Speaker_SideRight, 90},
                         {Speaker_BackCenter, 180},
                         {Speaker_LFE, 0}},
                        {Speaker_FrontLeft, Speaker_FrontRight, Speaker_FrontCenter, Speaker_LFE,
                         Speaker_SideLeft, Speaker_SideRight, Speaker_BackCenter},
                        true};
constexpr Layout k71 = {8,
                        7,
                        8,
                        {{Speaker_BackLeft, -150},
                         {Speaker_SideLeft, -90},
                         {Speaker_FrontLeft, -30},
                         {Speaker_FrontCenter, 0},
                         {Speaker_FrontRight, 30},
                         {Speaker_SideRight, 90},
                         {Speaker_BackRight, 150},
                         {Speaker_LFE, 0}},
                        {Speaker_FrontLeft, Speaker_FrontRight, Speaker_FrontCenter, Speaker_LFE,
                         Speaker_SideLeft, Speaker_SideRight, Speaker_BackLeft, Speaker_BackRight},
                        true};

// The layouts are constants, so the pointer stays valid. Null for any other format makes
// Device_ReadConfig return before it changes the device.
const Layout* LayoutFor(int32_t format) {
    switch (format) {
        case AL_FORMAT_MONO8:
        case AL_FORMAT_MONO16:
        case AL_FORMAT_MONO_FLOAT32:
            return &kMono;
        case AL_FORMAT_STEREO8:
        case AL_FORMAT_STEREO16:
        case AL_FORMAT_STEREO_FLOAT32:
            return &kStereo;
        case AL_FORMAT_QUAD8:
        case AL_FORMAT_QUAD16:
        case AL_FORMAT_QUAD32:
            return &kQuad;
        case AL_FORMAT_51CHN8:
        case AL_FORMAT_51CHN16:
        case AL_FORMAT_51CHN32:
            return &k51;
        case AL_FORMAT_61CHN8:
        case AL_FORMAT_61CHN16:
        case AL_FORMAT_61CHN32:
            return &k61;
        case AL_FORMAT_71CHN8:
        case AL_FORMAT_71CHN16:
        case AL_FORMAT_71CHN32:
            return &k71;
        default:
            return nullptr;
    }
}

// The direction of a table entry: 0 ahead, 128 right, 256 behind, 384 left.
float EntryAngle(int32_t j) {
    // j must lie in 0 to 511, since j / 128 picks one of four bases. Within a quarter the tangent
    // is quarter / rest, so the steps are not equal angles: entry 32 is atan(32 / 96), about 18
    // degrees, and entry 64 is 45. Entry 320 gives 45 - 180 = -135, behind on the left. rest is at
    // least 1, so the division holds.
    const float quarter = static_cast<float>(j % 128);
    const float rest = 128.0f - quarter;
    const float base[4] = {0.0f, kPi / 2, -kPi, -kPi / 2};
    return std::atan(quarter / rest) + base[j / 128];
}

// Writes one or two gains, indexed by speaker id, and leaves the others, so the row must be zeroed
// beforehand. The cosine and sine pair keeps the sum of the squared gains at 1, which holds the
// power steady as a source moves between two speakers.
void FillEntry(float* gains, float theta, const float* angles, const int32_t* order, int32_t panned) {
    // With a single speaker the wrap-around case below would write the same gain twice and let the
    // direction change its loudness.
    if (panned == 1) {
        gains[order[0]] = 1.0f;
        return;
    }
    for (int32_t i = 0; i + 1 < panned; ++i) {
        if (angles[i] <= theta && theta < angles[i + 1]) {
            // f runs from 0 at speaker i to a quarter turn at the next one. Stereo straight ahead:
            // (0 + 90) * 90 / 180 = 45 degrees, so both sides get about 0.707.
            const float f = (theta - angles[i]) * (kPi / 2) / (angles[i + 1] - angles[i]);
            gains[order[i]] = std::cos(f);
            gains[order[i + 1]] = std::sin(f);
            return;
        }
    }
    // What remains is the gap from the last speaker round the rear to the first. Directions before
    // the first speaker are moved up a full turn so that both sides of the gap share one scale.
    // Quad at -180: t is 180, the gap is -135 + 360 - 135 = 90 degrees, f is 45, and both back
    // speakers get about 0.707.
    const int32_t last = panned - 1;
    const float t = angles[0] > theta ? theta + 2 * kPi : theta;
    const float f = (t - angles[last]) * (kPi / 2) / (angles[0] + 2 * kPi - angles[last]);
    gains[order[last]] = std::cos(f);
    gains[order[0]] = std::sin(f);
}

struct NamedSpeaker {
    const char* longName;
    const char* shortName;
    SpeakerChannel channel;
};

// The LFE channel has no name here, so the option cannot give it an angle.
constexpr NamedSpeaker kSpeakerNames[] = {
    {"front-left", "fl", Speaker_FrontLeft},     {"front-right", "fr", Speaker_FrontRight},
    {"front-center", "fc", Speaker_FrontCenter}, {"back-left", "bl", Speaker_BackLeft},
    {"back-right", "br", Speaker_BackRight},     {"back-center", "bc", Speaker_BackCenter},
    {"side-left", "sl", Speaker_SideLeft},       {"side-right", "sr", Speaker_SideRight},
};

// Applies one "name=angle" entry (already trimmed of leading spaces).
void ApplyEntry(const char* optionName, const std::string& entry, float* angles, const int32_t* order,
                int32_t count) {
    // An entry without an equals sign is dropped silently. Spaces before the sign are trimmed, so
    // "fl =-40" still matches.
    const size_t equals = entry.find('=');
    if (equals == std::string::npos) return;
    std::string name = entry.substr(0, equals);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    const NamedSpeaker* speaker = nullptr;
    for (const NamedSpeaker& candidate : kSpeakerNames) {
        if (name == candidate.longName || name == candidate.shortName) speaker = &candidate;
    }
    if (speaker == nullptr) {
        DebugConsole_Printf("Unknown speaker for %s: \"%s\"\n", optionName, name.c_str());
        return;
    }
    // Only whole degrees are read: "22.5" counts as 22. Spaces after the equals sign are skipped
    // by strtol.
    const long degrees = std::strtol(entry.c_str() + equals + 1, nullptr, 10);
    if (degrees < -180 || degrees > 180) {
        DebugConsole_Printf("Invalid angle for speaker \"%s\": %ld\n", name.c_str(), degrees);
        return;
    }
    // angles and order run in parallel, so the speaker's place in order is also the place of its
    // angle. A known speaker that this layout lacks, such as "sl" on quad, matches nothing and
    // changes nothing.
    for (int32_t i = 0; i < count; ++i) {
        if (order[i] == speaker->channel) {
            angles[i] = static_cast<float>(degrees) * kPi / 180.0f;
            return;
        }
    }
}

std::mutex g_ConfigLock;
// Built on the first call. Callers hold g_ConfigLock while they use the map.
std::map<std::string, std::string>& ConfigValues() {
    static std::map<std::string, std::string> values;
    return values;
}

}  // namespace

// The text belongs to the map entry, so the pointer holds only until that option is next set or
// removed; a caller that keeps the text must copy it.
const char* AudioConfig_Get(const char* name) {
    std::lock_guard<std::mutex> hold(g_ConfigLock);
    auto found = ConfigValues().find(name);
    return found != ConfigValues().end() ? found->second.c_str() : "";
}

void AudioConfig_Set(const char* name, const char* value) {
    std::lock_guard<std::mutex> hold(g_ConfigLock);
    if (value == nullptr || value[0] == '\0') {
        ConfigValues().erase(name);
    } else {
        ConfigValues()[name] = value;
    }
}

void Speaker_ParseLayout(const char* optionName, float* angles, int32_t* order, int32_t count) {
    // Works on its own copy, cut to 255 characters, so an entry beyond that point is lost or
    // shortened.
    const std::string text = std::string(AudioConfig_Get(optionName)).substr(0, 255);
    if (text.empty()) return;
    size_t at = 0;
    // For "fl=-40, fr=40" the first pass takes "fl=-40" and stops at the comma, and the second
    // skips the comma and space and takes "fr=40". Trailing separators leave at equal to end, so
    // no empty entry is applied. If a speaker is named twice, the later angle wins.
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == ',')) ++at;
        const size_t comma = text.find(',', at);
        const size_t end = comma == std::string::npos ? text.size() : comma;
        if (end > at) ApplyEntry(optionName, text.substr(at, end - at), angles, order, count);
        at = end;
    }
    // Selection sort: of equal angles the earlier stays first.
    for (int32_t i = 0; i < count; ++i) {
        int32_t best = i;
        for (int32_t k = i + 1; k < count; ++k) {
            if (angles[k] < angles[best]) best = k;
        }
        // Both arrays are swapped together so each angle stays with its speaker. FillEntry needs
        // the rising order, which the option may have upset.
        std::swap(angles[i], angles[best]);
        std::swap(order[i], order[best]);
    }
}

void Device_ReadConfig(ALCdevice_struct* device) {
    const Layout* layout = LayoutFor(device->format);
    if (layout == nullptr) return;
    float angles[kMaxOutputChannels] = {};
    int32_t order[kMaxOutputChannels] = {};
    for (int32_t i = 0; i < layout->count; ++i) {
        angles[i] = layout->speakers[i].degrees * kPi / 180.0f;
        order[i] = layout->speakers[i].channel;
    }
    // Only the panned speakers are sorted: the LFE channel keeps its place outside them.
    if (layout->panned > 1) Speaker_ParseLayout("layout", angles, order, layout->panned);
    for (int32_t j = 0; j < kPanningEntries; ++j) {
        // A row is indexed by speaker id, not by output number; speakerOrder below gives the id
        // for each output.
        float* gains = device->panningTable[j];
        std::fill(gains, gains + kMaxOutputChannels, 0.0f);
        FillEntry(gains, EntryAngle(j), angles, order, layout->panned);
    }
    device->outputChannels = layout->outputChannels;
    std::fill(device->speakerOrder, device->speakerOrder + kMaxOutputChannels, 0);
    for (int32_t i = 0; i < layout->outputChannels; ++i) {
        // Layouts with a fixed output order ignore the sorting here, so new angles change the
        // gains but not which output a speaker has. Mono and stereo take the list order.
        device->speakerOrder[i] = layout->reorder ? layout->outputOrder[i] : order[i];
    }
}
