// A data image of audio chunks (SOND, AGRP when given, AUDO) read by the real readers on a
// running audio engine; the image is kept alive by the fixture.
#pragma once

#include <string>
#include <vector>

#include "audio_engine_fixture.h"
#include "datafile/chunk_sound.h"
#include "datafile/wav_writer.h"
#include "sound/sound_chunks.h"

class SoundChunksFixture : public AudioEngineTest {
protected:
    void Build(const datafile::SoundChunk& sounds, const datafile::AudioChunk& audio,
               const std::vector<std::string>* groups = nullptr) {
        datafile::ImageBuilder builder;
        datafile::Sound_Encode(builder, sounds);
        if (groups != nullptr) datafile::AudioGroup_Encode(builder, *groups);
        datafile::Audio_Encode(builder, audio);
        image_ = builder.Build();
        layout_ = builder.Layout();
    }
    bool Read(const char* id, bool (*reader)(ImageSpan, size_t, size_t, std::string*)) {
        const auto* place = layout_.Find(id);
        EXPECT_NE(place, nullptr) << id;
        error_.clear();
        return reader(ImageSpan{image_.data(), image_.size()}, place->payloadOffset, place->payloadSize,
                      &error_);
    }
    // SOND, AGRP when present, then AUDO, as the loader reads them.
    bool ReadAll() {
        if (!Read("SOND", Audio_Load)) return false;
        if (layout_.Find("AGRP") != nullptr && !Read("AGRP", AudioGroup_Load)) return false;
        return Read("AUDO", Audio_WAVs);
    }

    static datafile::SoundEntry Entry(const char* name, int32_t kind, int32_t audioIndex, float volume = 1.0f,
                                      int32_t group = 0) {
        datafile::SoundEntry entry;
        entry.name = name;
        entry.kind = kind;
        entry.fileName = std::string(name) + ".wav";
        entry.volume = volume;
        entry.group = group;
        entry.audioIndex = audioIndex;
        return entry;
    }
    // A 48 kHz mono 16-bit WAVE image of a rising ramp.
    static std::vector<uint8_t> ToneWav(int32_t frames) {
        datafile::WavSpec spec;
        spec.sampleRate = 48000;
        spec.listBeforeData = true;
        spec.samples = datafile::WavRamp16(frames, 8000);
        return datafile::MakeWav(spec);
    }

    std::vector<uint8_t> image_;
    datafile::ImageLayout layout_;
    std::string error_;
};
