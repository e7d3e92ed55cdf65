// Script asset _FMODKWS: the sound wrapper's type numbers as display names, and conversions
// between beats, samples and seconds. Nothing of the game calls them; they are bound by name.
#include "qvl.h"

namespace {

// One row of a lookup table: a type number and the text shown for it. The name points at a string
// literal, so a row owns nothing and the tables can be constexpr.
struct NamedNumber {
    int32_t number;
    const char* name;
};

// The name of the first entry equal to the argument (value equality), else the fallback.
template <size_t N>
RValue* Lookup(CompiledFrame& f, const NamedNumber (&table)[N], const char* fallback) {
    // The step is recorded here because the four callers only open their frame and hand it over.
    // Argument 0 of that frame is the number to look up, so each of them opens it for one
    // argument.
    f.line(1);
    // Starting from the fallback means a number with no row needs no branch of its own after the
    // loop.
    const char* name = fallback;
    for (const NamedNumber& entry : table) {
        // The row's own number is compared, not its position, so a table may have gaps, negative
        // numbers or any order. If a number appeared twice, the earlier row would win because the
        // loop stops at the first match.
        if (Value_EqualsInt(&f.arg(0), entry.number)) {
            name = entry.name;
            break;
        }
    }
    Value_SetString(f.result, name);
    return f.result;
}

// The closing count entry is an ordinary row: 8 gives "Max Number of Data Types", and only a
// number outside 0 to 8, such as 9, reaches the caller's fallback.
constexpr NamedNumber kTagDataTypes[] = {{0, "Binary"},
                                         {1, "Int"},
                                         {2, "Float"},
                                         {3, "String"},
                                         {4, "String UTF-16"},
                                         {5, "String UTF-16BE"},
                                         {6, "String UTF-8"},
                                         {7, "CD Table of Contents"},
                                         {8, "Max Number of Data Types"}};
constexpr NamedNumber kTagTypes[] = {{0, "ID3v1 tag"},
                                     {1, "ID3v2 tag"},
                                     {2, "Vorbis comment"},
                                     {3, "Shoutcast tag"},
                                     {4, "Icecast tag"},
                                     {5, "ASF tag"},
                                     {6, "MIDI tag"},
                                     {7, "Playlist tag"},
                                     {8, "FMODKWS tag"},
                                     {9, "User tag"},
                                     {10, "Max Number of Tag Types"}};
// 0 has a row of its own, so it gives "Unknown", while a number without a row, such as 25, gives
// the caller's "Unknown Format".
constexpr NamedNumber kSoundFormats[] = {{0, "Unknown"},
                                         {1, "AIFF"},
                                         {2, "ASF - Microsoft Advanced Systems Format"},
                                         {3, "DLS - SoundFont / Dowloadable Sound Bank"},
                                         {4, "FLAC lossless codec"},
                                         {5, "FMOD Sample Bank"},
                                         {6, "IT - Impluse Tracker module"},
                                         {7, "MIDI Sequence"},
                                         {8, "MOD - Protracker / Fasttracker module"},
                                         {9, "MP2/MP3 - MPEG"},
                                         {10, "OGG - Ogg Vorbis"},
                                         {11, "Playlist - ASX/PLS/M3U/WAX"},
                                         {12, "RAW - Raw PCM data"},
                                         {13, "S3M - ScreamTracker 3 module"},
                                         {14, "User-created"},
                                         {15, "WAV - Microsoft Wave"},
                                         {16, "XM - FastTracker 2 module"},
                                         {17, "Xbox 360 XMA"},
                                         {18, "iPhone hardware decoder"},
                                         {19, "PS4 / PSVita ATRAC 9"},
                                         {20, "Vorbis"},
                                         {21, "Windows Store Application built-in system codecs"},
                                         {22, "Android MediaCodec"},
                                         {23, "FMOD Adaptive Differential PCM"},
                                         {24, "Max Number of Formats"}};
// Sparse and unsorted, which the linear search allows: 3 finds "Lowpass" in the sixth row. -1 is a
// real entry, "None", and differs from a number with no row, such as 4, which gives "Other".
constexpr NamedNumber kEffectTypes[] = {{14, "Chorus"}, {9, "Distortion"}, {6, "Echo"},
                                        {8, "Flange"},  {5, "Highpass"},   {3, "Lowpass"},
                                        {19, "Reverb"}, {22, "Tremolo"},   {-1, "None"}};

}  // namespace

RValue* qvl_GlobalScript__FMODKWS(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__FMODKWS", self, other, result, argc, args, 0);
    f.line(1);
    // Each line ties one global name to the function that implements it, so a function added to
    // this asset needs its own line here to be reachable by name.
    BindMethod(gv::FMODKWS_Snd_TagDataTypeToString, qvl_Script_FMODKWS_Snd_TagDataTypeToString);
    BindMethod(gv::FMODKWS_Snd_TagTypeToString, qvl_Script_FMODKWS_Snd_TagTypeToString);
    BindMethod(gv::FMODKWS_Snd_TypeToString, qvl_Script_FMODKWS_Snd_TypeToString);
    BindMethod(gv::FMODKWS_Effect_TypeToString, qvl_Script_FMODKWS_Effect_TypeToString);
    BindMethod(gv::FMODKWS_Util_BeatsToSamples, qvl_Script_FMODKWS_Util_BeatsToSamples);
    BindMethod(gv::FMODKWS_Util_SamplesToBeats, qvl_Script_FMODKWS_Util_SamplesToBeats);
    BindMethod(gv::FMODKWS_Util_SamplesToSeconds, qvl_Script_FMODKWS_Util_SamplesToSeconds);
    BindMethod(gv::FMODKWS_Util_SecondsToSamples, qvl_Script_FMODKWS_Util_SecondsToSamples);
    return result;
}

RValue* qvl_Script_FMODKWS_Snd_TagDataTypeToString(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_FMODKWS_Snd_TagDataTypeToString", self, other, result, argc, args, 1);
    return Lookup(f, kTagDataTypes, "Unknown Data Type");
}

RValue* qvl_Script_FMODKWS_Snd_TagTypeToString(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_FMODKWS_Snd_TagTypeToString", self, other, result, argc, args, 1);
    return Lookup(f, kTagTypes, "Unknown Tag Type");
}

RValue* qvl_Script_FMODKWS_Snd_TypeToString(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_FMODKWS_Snd_TypeToString", self, other, result, argc, args, 1);
    return Lookup(f, kSoundFormats, "Unknown Format");
}

// The fallback is "Other" rather than an "Unknown" text, since the table names only some of the
// effect numbers.
RValue* qvl_Script_FMODKWS_Effect_TypeToString(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_FMODKWS_Effect_TypeToString", self, other, result, argc, args, 1);
    return Lookup(f, kEffectTypes, "Other");
}

// (rate * beats) / tempo * 60
RValue* qvl_Script_FMODKWS_Util_BeatsToSamples(QVL_PARAMS) {
    // The arguments are beats, tempo in beats per minute, and sample rate, in that order.
    CompiledFrame f("qvl_Script_FMODKWS_Util_BeatsToSamples", self, other, result, argc, args, 3);
    Local value, sixty(60.0);
    f.line(1);
    // The running result stays in one local. With 4 beats at tempo 120 and rate 48000: 48000 * 4 =
    // 192000, / 120 = 1600, * 60 = 96000 samples.
    Mul(value, f.arg(2), f.arg(0));
    Div(value, value, f.arg(1));
    return Return(f, Mul(value, value, sixty));
}

// (samples / rate) * tempo / 60
RValue* qvl_Script_FMODKWS_Util_SamplesToBeats(QVL_PARAMS) {
    // Takes samples, tempo and rate: tempo and rate keep the positions they have in the
    // beats-to-samples conversion, which this one inverts.
    CompiledFrame f("qvl_Script_FMODKWS_Util_SamplesToBeats", self, other, result, argc, args, 3);
    Local value, sixty(60.0);
    f.line(1);
    // Dividing by the rate first gives seconds: 96000 / 48000 = 2, then * 120 = 240 and / 60 = 4
    // beats.
    Div(value, f.arg(0), f.arg(2));
    Mul(value, value, f.arg(1));
    return Return(f, Div(value, value, sixty));
}

// Takes samples, then rate; there is no tempo argument, so the rate is argument 1 here and not
// argument 2 as in the beat conversions. 96000 samples at 48000 give 2 seconds.
RValue* qvl_Script_FMODKWS_Util_SamplesToSeconds(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_FMODKWS_Util_SamplesToSeconds", self, other, result, argc, args, 2);
    Local value;
    f.line(1);
    return Return(f, Div(value, f.arg(0), f.arg(1)));
}

// The inverse of the conversion above, with the rate again as argument 1: 2 seconds at 48000 give
// 96000. The product is not rounded, so a caller that needs a whole sample position must round it
// itself.
RValue* qvl_Script_FMODKWS_Util_SecondsToSamples(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_FMODKWS_Util_SecondsToSamples", self, other, result, argc, args, 2);
    Local value;
    f.line(1);
    return Return(f, Mul(value, f.arg(0), f.arg(1)));
}
