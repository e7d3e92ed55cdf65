/*
 * Calls the audio built-ins the way a script would, by looking up the registered name and passing
 * an argument array, and checks the voices, emitters and buses that result. Call is the path for
 * nearly every check: it finds the handler in the function table, runs it and returns its result,
 * which VoiceOf turns into the voice behind a returned id. The table, the console capture and the
 * command line options are global, so the fixture fills the table before each test and puts it and
 * the options back afterwards.
 */
#include "sound/audio_builtins.h"

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <string>
#include <vector>

#include "../script_error_support.h"
#include "audio_engine_fixture.h"
#include "code/array.h"
#include "code/console.h"
#include "code/struct.h"
#include "code/value.h"
#include "function/function_registry.h"
#include "run/command_line.h"
#include "sound/audio_bus.h"
#include "sound/audio_emitter.h"
#include "sound/audio_sound.h"
#include "sound/audio_voice.h"
#include "sound_asset_support.h"

namespace audio_builtins_test {

namespace {

using soundtest::Object;
using soundtest::Real;
using soundtest::Undefined;

// Adds a freshly registered function table and one constant sound to the running audio engine.
class AudioBuiltinsTest : public AudioEngineTest {
protected:
    // The table is emptied before registering so that ids start at 0 and the count covers the
    // audio functions alone. The sound added last is the one the tests play as index 0.
    void SetUp() override {
        AudioEngineTest::SetUp();
        Function_Clear();
        Audio_Register();
        sounds_.Add(0.25f, 4800);
    }
    void TearDown() override {
        Function_Clear();
        // One test switches audio off through this global option, which would otherwise carry over
        // into later tests.
        g_CommandLineOptions.noAudio = false;
        AudioEngineTest::TearDown();
    }

    // Calls a registered built-in by name with the given arguments.
    static RValue Call(const char* name, std::vector<RValue> args) {
        int32_t id = -1;
        EXPECT_TRUE(Function_Find(name, &id)) << name;
        BuiltinHandler handler = nullptr;
        Function_GetInfo(id, nullptr, &handler, nullptr);
        // The count is taken before the array is padded, since it has to tell the handler how many
        // arguments were really given.
        const auto count = static_cast<int>(args.size());
        // Padding with undefined up to 16 entries lets a handler look at an optional argument that
        // was not passed and find undefined there instead of reading past the array.
        args.resize(16, Undefined());
        RValue result = Undefined();
        handler(&result, nullptr, nullptr, count, args.data());
        return result;
    }
    // The tests check the result for null before using it, because a refused play returns -1 and
    // not a voice id.
    static CNoise* VoiceOf(const RValue& id) { return Audio_FindVoice(static_cast<int32_t>(id.real)); }

    ConstantSounds sounds_;
};

TEST_F(AudioBuiltinsTest, RegistersTheTableInOrderWithItsArgumentCounts) {
    ASSERT_EQ(Function_GetCount(), 114);
    // Grouped by argument count in the order -1, 0, 1, 2, 3, 4, 6, 7; names sorted within a group.
    std::map<int32_t, int32_t> perCount;
    const BuiltinFunction* previous = nullptr;
    for (int32_t id = 0; id < 114; ++id) {
        const BuiltinFunction* entry = Function_GetEntry(id);
        ++perCount[entry->argumentCount];
        if (previous != nullptr) {
            EXPECT_LE(previous->argumentCount, entry->argumentCount) << entry->name;
            // Within a group the names must strictly increase, which also rules out registering
            // one twice. The comparison is by character code, so capitals come before small
            // letters.
            if (previous->argumentCount == entry->argumentCount) {
                EXPECT_LT(std::string(previous->name), std::string(entry->name)) << entry->name;
            }
        }
        previous = entry;
    }
    // The groups add up to the 114 entries, and their sizes give the positions checked below: 4
    // and 15 entries come first, so the group with one argument begins at id 19, and the only
    // entry with seven arguments is the last, id 113.
    EXPECT_EQ(perCount, (std::map<int32_t, int32_t>{
                            {-1, 4}, {0, 15}, {1, 67}, {2, 13}, {3, 5}, {4, 7}, {6, 2}, {7, 1}}));
    EXPECT_STREQ(Function_GetEntry(0)->name, "audio_effect_create");
    EXPECT_STREQ(Function_GetEntry(19)->name, "MCI_command");
    EXPECT_STREQ(Function_GetEntry(113)->name, "audio_listener_set_orientation");
}

TEST_F(AudioBuiltinsTest, PlayFunctionsReadTheirOptionalArguments) {
    using errortest::ErrorOf;
    // Each of these calls passes one argument fewer than required, so the message shows the exact
    // minimum.
    EXPECT_EQ(ErrorOf([] {
                  Call("audio_play_sound", {Real(0), Real(1)});
              }),
              "audio_play_sound requires at least 3 arguments");
    EXPECT_EQ(ErrorOf([] {
                  Call("audio_play_sound_on", {Real(0), Real(0), Real(0)});
              }),
              "audio_play_sound_on requires at least 4 arguments");
    EXPECT_EQ(ErrorOf([] { Call("audio_play_sound_at", std::vector<RValue>(8, Real(0))); }),
              "audio_play_sound_at requires at least 9 arguments");

    struct Case {
        std::vector<RValue> args;
        float gain, pitch;
        uint32_t mask;
    };
    // Counting from 0, the gain is argument 3, the pitch argument 5 and the listener mask argument
    // 6. An undefined gain in the second row keeps the default of 1 while the pitch after it is
    // still read.
    const Case cases[] = {
        {{Real(0), Real(1), Real(0), Real(0.5)}, 0.5f, 1.0f, 1},
        {{Real(0), Real(1), Real(0), Undefined(), Real(0), Real(2)}, 1.0f, 2.0f, 1},
        {{Real(0), Real(1), Real(0), Real(0.3), Real(0), Real(1.5), Real(6)}, 0.3f, 1.5f, 6},
        // With more than 7 arguments no optional value is read.
        {{Real(0), Real(1), Real(0), Real(0.3), Real(0), Real(1.5), Real(6), Real(9)}, 1.0f, 1.0f, 1},
    };
    for (const Case& c : cases) {
        CNoise* voice = VoiceOf(Call("audio_play_sound", c.args));
        ASSERT_NE(voice, nullptr) << c.args.size();
        EXPECT_FLOAT_EQ(voice->gain.Get(), c.gain) << c.args.size();
        EXPECT_FLOAT_EQ(voice->pitch, c.pitch) << c.args.size();
        EXPECT_EQ(voice->listenerMask, c.mask) << c.args.size();
    }

    const RValue emitter = Call("audio_emitter_create", {});
    // The order differs from audio_play_sound: after the emitter and the sound comes the loop
    // flag, then the priority, then the gain. Swapping the two would show up as a priority of 1.
    CNoise* on = VoiceOf(Call("audio_play_sound_on", {emitter, Real(0), Real(1), Real(3), Real(0.4)}));
    ASSERT_NE(on, nullptr);
    EXPECT_EQ(on->emitter, Audio_EmitterAt(static_cast<int32_t>(emitter.real)));
    EXPECT_TRUE(on->loop);
    EXPECT_FLOAT_EQ(on->priority, 3.0f);
    EXPECT_FLOAT_EQ(on->gain.Get(), 0.4f);

    // Nine arguments are required, so the tenth, at index 9, is the first optional one and holds
    // the gain.
    std::vector<RValue> at(10, Real(0));
    at[9] = Real(0.7);
    CNoise* positioned = VoiceOf(Call("audio_play_sound_at", at));
    ASSERT_NE(positioned, nullptr);
    EXPECT_FLOAT_EQ(positioned->gain.Get(), 0.7f);
}

TEST_F(AudioBuiltinsTest, PlaySoundExtTakesItsRequestFromAStruct) {
    // Only the sound is given, so the checks below pin down the defaults for everything else.
    QBObjectBase* only = Struct_CreateObject();
    only->AddReal("sound", 0, 0);
    CNoise* plain = VoiceOf(Call("audio_play_sound_ext", {Object(only)}));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->emitter, nullptr);
    EXPECT_EQ(plain->priority, 0.0f);
    EXPECT_EQ(plain->listenerMask, 1u);
    EXPECT_FALSE(plain->loop);

    const int32_t emitter = Audio_EmitterCreate();
    QBObjectBase* position = Struct_CreateObject();
    position->AddReal("x", 50, 0);
    QBObjectBase* both = Struct_CreateObject();
    both->AddReal("sound", 0, 0);
    both->AddReal("emitter", emitter, 0);
    both->AddObject("position", position, 0);
    both->AddBool("loop", true, 0);
    both->AddString("gain", "0.1", 0);  // not a number: the default stays
    const AudioPlayParams params = AudioPlayParams_FromStruct(both);
    EXPECT_EQ(params.kind, AudioPlayKind::kOnEmitter) << "the emitter wins over the position";
    // The position's x of 50 is not taken over, so a position given together with an emitter has
    // no effect on the request.
    EXPECT_EQ(params.x, 0.0f);
    EXPECT_TRUE(params.loop);
    EXPECT_EQ(params.gain, 1.0f);

    QBObjectBase* placed = Struct_CreateObject();
    placed->AddReal("sound", 0, 0);
    placed->AddObject("position", position, 0);
    // The fraction is cut off, not rounded: 6.9 becomes mask 6.
    placed->AddReal("listener_mask", 6.9, 0);
    const AudioPlayParams at = AudioPlayParams_FromStruct(placed);
    EXPECT_EQ(at.kind, AudioPlayKind::kAt);
    EXPECT_EQ(at.x, 50.0f);
    EXPECT_EQ(at.falloffMax, 1.0f);
    EXPECT_EQ(at.listenerMask, 6u);
}

TEST_F(AudioBuiltinsTest, SyncGroupsStubsBusesAndTheSystemQueries) {
    Console_BeginCapture();
    // The constant sound is uncompressed, which a sync group refuses with a message and the result
    // -1.
    EXPECT_EQ(Call("audio_play_in_sync_group", {Real(0), Real(0)}).real, -1.0);
    EXPECT_EQ(Call("audio_music_is_playing", {}).real, 0.0);
    EXPECT_EQ(Console_EndCapture(),
              "Error: cannot play uncompressed sounds in a sync group\naudio_music_is_playing :: deprecated "
              "function\n");

    const RValue bus = Call("audio_bus_create", {});
    ASSERT_EQ(Value_Kind(&bus), VALUE_OBJECT);
    ASSERT_EQ(bus.obj->objectKind, OBJECT_KIND_AUDIO_BUS);
    const RValue emitter = Call("audio_emitter_create", {});
    Call("audio_emitter_bus", {emitter, bus});
    EXPECT_EQ(Call("audio_emitter_get_bus", {emitter}).obj, bus.obj);
    // The returned array belongs to the caller and is destroyed below. Its elements are emitter
    // indices as numbers, not objects.
    RValue emitters = Call("audio_bus_get_emitters", {bus});
    ASSERT_EQ(Array_GetLength(emitters.arr), 1);
    EXPECT_EQ(Array_GetElementPtr(emitters.arr, 0)->real, emitter.real);
    Value_Destroy(&emitters);
    // Emitters taken off a bus are never left without one; they fall back to the main bus.
    Call("audio_bus_clear_emitters", {bus});
    EXPECT_EQ(Call("audio_emitter_get_bus", {emitter}).obj, AudioBusManager_Get()->MainBus());

    Console_BeginCapture();
    // A request for 3 is raised to 6. With six sources, six plays succeed and the seventh, at the
    // same priority, finds none free and returns -1.
    Call("audio_channel_num", {Real(3)});
    EXPECT_EQ(Console_EndCapture(), "Audio setting channel count to 6\n");
    EXPECT_EQ(Audio_SourceCount(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_GE(Call("audio_play_sound", {Real(0), Real(1), Real(0)}).real, 0);
    EXPECT_EQ(Call("audio_play_sound", {Real(0), Real(1), Real(0)}).real, -1.0);

    EXPECT_EQ(Call("audio_system", {}).real, 1.0);
    // With audio switched off the two queries disagree: audio_system_is_available still answers
    // true, while audio_system returns undefined. A script has to test for both kinds of answer.
    g_CommandLineOptions.noAudio = true;
    const RValue available = Call("audio_system_is_available", {});
    EXPECT_EQ(Value_Kind(&available), VALUE_BOOL);
    EXPECT_EQ(available.real, 1.0);
    const RValue system = Call("audio_system", {});
    EXPECT_EQ(Value_Kind(&system), VALUE_UNDEFINED);
}

}  // namespace

}  // namespace audio_builtins_test
