// Script asset _FMODKWS: the type-name tables with their fallbacks and the four conversions.
#include "game_test_support.h"

namespace fmodkws_test {

namespace {

using gametest::GameTest;

// Each table is probed at a known entry and past its end: format 24 still has a name of its own,
// while 25 and -1 get the fallback. The effect table differs, since -1 is "None" there and gaps
// such as 0, 1 and 4 give "Other".
TEST_F(GameTest, SoundWrapperNameTables) {
    const struct {
        CompiledFunction fn;
        // A double, so that a case can hold a number slightly off a whole one, such as 10.0000001.
        double number;
        const char* name;
    } kCases[] = {
        {qvl_Script_FMODKWS_Snd_TagDataTypeToString, 3, "String"},
        {qvl_Script_FMODKWS_Snd_TagDataTypeToString, 8, "Max Number of Data Types"},
        {qvl_Script_FMODKWS_Snd_TagDataTypeToString, 9, "Unknown Data Type"},
        {qvl_Script_FMODKWS_Snd_TagTypeToString, 0, "ID3v1 tag"},
        {qvl_Script_FMODKWS_Snd_TagTypeToString, 11, "Unknown Tag Type"},
        {qvl_Script_FMODKWS_Snd_TypeToString, 10, "OGG - Ogg Vorbis"},
        {qvl_Script_FMODKWS_Snd_TypeToString, 24, "Max Number of Formats"},
        {qvl_Script_FMODKWS_Snd_TypeToString, 25, "Unknown Format"},
        {qvl_Script_FMODKWS_Snd_TypeToString, -1, "Unknown Format"},
        {qvl_Script_FMODKWS_Effect_TypeToString, -1, "None"},
        {qvl_Script_FMODKWS_Effect_TypeToString, 22, "Tremolo"},
        {qvl_Script_FMODKWS_Effect_TypeToString, 0, "Other"},
        {qvl_Script_FMODKWS_Effect_TypeToString, 1, "Other"},
        {qvl_Script_FMODKWS_Effect_TypeToString, 4, "Other"},
        {qvl_Script_FMODKWS_Snd_TypeToString, 10.0000001, "OGG - Ogg Vorbis"},  // within the epsilon
    };
    for (const auto& c : kCases) {
        // Made anew for each case, so no earlier answer carries over.
        Local out;
        Call(c.fn, out, c.number);
        // Text returns a std::string, so this compares characters, not pointers.
        EXPECT_EQ(Text(out.v), c.name) << c.number;
    }
}

TEST_F(GameTest, SoundWrapperConversions) {
    Local out;
    // Arguments are beats, beats per minute and samples per second: 4 / 120 * 60 = 2 seconds,
    // times 44100 = 88200.
    Call(qvl_Script_FMODKWS_Util_BeatsToSamples, out, 4.0, 120.0, 44100.0);
    EXPECT_DOUBLE_EQ(out.Real(), 88200);
    // The inverse, fed the previous result, must return the 4 beats.
    Call(qvl_Script_FMODKWS_Util_SamplesToBeats, out, 88200.0, 120.0, 44100.0);
    EXPECT_DOUBLE_EQ(out.Real(), 4);
    Call(qvl_Script_FMODKWS_Util_SamplesToSeconds, out, 22050.0, 44100.0);
    EXPECT_DOUBLE_EQ(out.Real(), 0.5);
    Call(qvl_Script_FMODKWS_Util_SecondsToSamples, out, 2.0, 48000.0);
    EXPECT_DOUBLE_EQ(out.Real(), 96000);
    // Not rounded: a third of a beat's samples stays fractional.
    Call(qvl_Script_FMODKWS_Util_BeatsToSamples, out, 1.0, 7.0, 100.0);
    // About 857.14, so rounding to 857 would fail; the comparison tolerates only last-digit
    // floating-point differences.
    EXPECT_DOUBLE_EQ(out.Real(), 100.0 / 7.0 * 60.0);
}

}  // namespace

}  // namespace fmodkws_test
