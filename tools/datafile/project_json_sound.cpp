/*
 * Turns a project's sounds into the sound and audio chunks and places streamed files beside the
 * data file. A sound without a stream is synthesised as a sine tone and embedded, while a streamed
 * one gets a table entry that merely names its file. The encoder and the copier take that name
 * from the same helper, which keeps the stored name and the name on disk equal. Encoding does not
 * look at the stream files; checking and copying them is a separate call.
 */
#include "datafile/project_json_sound.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include "datafile/chunk_sound.h"
#include "datafile/wav_writer.h"

namespace datafile {

namespace {

constexpr uint32_t kToneRate = 44100;
constexpr int32_t kStreamedKind = 1;

ProjectSound ReadSound(const Node& n) {
    n.ExpectObject({"name", "tone_hz", "length_ms", "volume", "stream", "built"});
    ProjectSound sound;
    sound.name = AssetName(n);
    ReadFloat(n, "tone_hz", &sound.toneHz);
    if (auto length = n.Get("length_ms")) sound.lengthMs = static_cast<int32_t>(length->Integer(1, 60000));
    ReadFloat(n, "volume", &sound.volume);
    if (auto stream = n.Get("stream")) {
        sound.stream = stream->Text();
        // A path such as "music/" has no file name part, and that part is what the sound entry
        // stores.
        if (std::filesystem::path(sound.stream).filename().empty()) stream->Fail("a stream names a file");
    }
    ReadBool(n, "built", &sound.built);
    // Require finds the member here, because built starts false and turns true only when the JSON
    // gives it.
    if (sound.built && sound.stream.empty()) n.Require("built").Fail("only a stream can be built");
    return sound;
}

// A tone with 5 ms fades at both ends, so a loop or a start does not click.
std::vector<uint8_t> ToneWav(const ProjectSound& sound) {
    // The product needs 64 bits: 60000 ms * 44100 is 2,646,000,000, beyond int32_t. The default
    // 250 ms gives 11025 frames.
    const int32_t frames = static_cast<int32_t>(int64_t{sound.lengthMs} * kToneRate / 1000);
    const int32_t fade = static_cast<int32_t>(kToneRate / 200);
    WavSpec spec;
    spec.sampleRate = kToneRate;
    for (int32_t i = 0; i < frames; ++i) {
        // The level climbs from 0 at frame 0 through 0.5 at frame 110 to 1 at frame 220, and
        // mirrors that at the end. A tone under 10 ms never reaches full level.
        const double edge = std::min(1.0, std::min(i, frames - 1 - i) / static_cast<double>(fade));
        // The peak of 12000 stays well inside int16_t, so rounding cannot overflow. The volume is
        // not applied here; it goes into the sound entry.
        const double value = 12000.0 * edge * std::sin(2.0 * M_PI * sound.toneHz * i / kToneRate);
        const auto sample = static_cast<uint16_t>(static_cast<int16_t>(std::lround(value)));
        // WAVE samples are little-endian, so the low byte goes first: -2 is 0xFFFE and is stored
        // as FE FF.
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
    for (const ProjectSound& sound : sounds) {
        SoundEntry entry;
        entry.name = sound.name;
        entry.volume = sound.volume;
        if (!sound.stream.empty()) {
            entry.kind = kStreamedKind;
            entry.fileName = ProjectSound_StreamFileName(sound);
        } else {
            entry.fileName = sound.name + ".wav";
            // The index is taken before the append, so it names the image added on the next line.
            // For tone, stream, tone the two tones get 0 and 1, and the stream takes no number.
            entry.audioIndex = static_cast<int32_t>(audo.entries.size());
            audo.entries.emplace_back(ToneWav(sound));
        }
        sond.sounds.emplace_back(entry);
    }
    Sound_Encode(builder, sond);
    Audio_Encode(builder, audo);
}

}  // namespace datafile

namespace datafile {

std::string ProjectSound_StreamFileName(const ProjectSound& sound) {
    return std::filesystem::path(sound.stream).filename().string();
}

namespace {

bool IsOggFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    char magic[4] = {};
    // A missing file or one shorter than four bytes gives false as well, so callers need no
    // separate existence test.
    return in && in.read(magic, 4) && std::string(magic, 4) == "OggS";
}

}  // namespace

bool ProjectSounds_CopyStreams(const std::vector<ProjectSound>& sounds, const std::string& baseDir,
                               const std::string& outDir, std::string* error) {
    namespace fs = std::filesystem;
    std::set<std::string> written;
    for (const ProjectSound& sound : sounds) {
        if (sound.stream.empty()) continue;
        const std::string name = ProjectSound_StreamFileName(sound);
        const fs::path from = sound.built ? fs::path(outDir) / name : fs::path(baseDir) / sound.stream;
        // Folders are dropped on copying, so "a/theme.ogg" and "b/theme.ogg" would both land on
        // theme.ogg. The test comes before the copy to keep the second from overwriting the first.
        if (!written.insert(name).second) {
            *error = "sound \"" + sound.name + "\": another stream is also called " + name;
            return false;
        }
        if (!IsOggFile(from)) {
            *error = "sound \"" + sound.name + "\": " + from.string() +
                     (sound.built ? " was not built as an Ogg file beside the data file"
                                  : " is not a readable Ogg file");
            return false;
        }
        if (sound.built) continue;
        std::error_code failed;
        fs::create_directories(outDir, failed);
        // copy_file sets the error code anew, so a folder that could not be created shows up here
        // as a failed copy. Files copied for earlier sounds stay in place.
        fs::copy_file(from, fs::path(outDir) / name, fs::copy_options::overwrite_existing, failed);
        if (failed) {
            *error = "sound \"" + sound.name + "\": cannot copy " + from.string() + ": " + failed.message();
            return false;
        }
    }
    return true;
}

}  // namespace datafile
