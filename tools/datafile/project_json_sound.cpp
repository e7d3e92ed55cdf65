#include "datafile/project_json_sound.h"

#include <cmath>
#include <set>

#include "datafile/chunk_sound.h"
#include "datafile/wav_writer.h"

namespace datafile {

namespace {

constexpr uint32_t kToneRate = 44100;

ProjectSound ReadSound(const Node& n) {
    n.ExpectObject({"name", "tone_hz", "length_ms", "volume"});
    ProjectSound sound;
    sound.name = AssetName(n);
    ReadFloat(n, "tone_hz", &sound.toneHz);
    if (auto length = n.Get("length_ms")) sound.lengthMs = static_cast<int32_t>(length->Integer(1, 60000));
    ReadFloat(n, "volume", &sound.volume);
    return sound;
}

// A tone with 5 ms fades at both ends, so a loop or a start does not click.
std::vector<uint8_t> ToneWav(const ProjectSound& sound) {
    const int32_t frames = static_cast<int32_t>(int64_t{sound.lengthMs} * kToneRate / 1000);
    const int32_t fade = static_cast<int32_t>(kToneRate / 200);
    WavSpec spec;
    spec.sampleRate = kToneRate;
    for (int32_t i = 0; i < frames; ++i) {
        const double edge = std::min(1.0, std::min(i, frames - 1 - i) / static_cast<double>(fade));
        const double value = 12000.0 * edge * std::sin(2.0 * M_PI * sound.toneHz * i / kToneRate);
        const auto sample = static_cast<uint16_t>(static_cast<int16_t>(std::lround(value)));
        spec.samples.push_back(static_cast<uint8_t>(sample));
        spec.samples.push_back(static_cast<uint8_t>(sample >> 8));
    }
    return MakeWav(spec);
}

}  // namespace

std::vector<ProjectSound> ProjectSounds_Read(const Node& n) {
    std::vector<ProjectSound> sounds;
    std::set<std::string> names;
    for (const Node& s : n.Elements()) {
        sounds.push_back(ReadSound(s));
        if (!names.insert(sounds.back().name).second)
            s.Fail("duplicate sound name \"" + sounds.back().name + "\"");
    }
    return sounds;
}

void ProjectSounds_Encode(ImageBuilder& builder, const std::vector<ProjectSound>& sounds) {
    SoundChunk sond;
    AudioChunk audo;
    for (size_t i = 0; i < sounds.size(); ++i) {
        SoundEntry entry;
        entry.name = sounds[i].name;
        entry.fileName = sounds[i].name + ".wav";
        entry.volume = sounds[i].volume;
        entry.audioIndex = static_cast<int32_t>(i);
        sond.sounds.emplace_back(entry);
        audo.entries.emplace_back(ToneWav(sounds[i]));
    }
    Sound_Encode(builder, sond);
    Audio_Encode(builder, audo);
}

}  // namespace datafile
