// Systems driven through the runner's own start-up: a game is started through the entry the
// runner's main() calls (headless, offscreen video, the manual audio device), and inside the
// running game frames are run as the main loop runs them. What each check proves is that the
// services the start-up installed, not a test's, make the system work: a sprite made from a
// sequence follows its sequence and its message keys reach the broadcast event, a skeleton's
// image_number follows the room speed or the game speed as its timing model says, and an
// effect put on the main audio bus as a script puts it is heard in the mixer's output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "../host/scoped_env.h"
#include "../skeleton/skeleton_fixture.h"
#include "code/code.h"
#include "code/compiled_call.h"
#include "code/console.h"
#include "code/member_names.h"
#include "code/struct.h"
#include "code/value.h"
#include "code/variable_access.h"
#include "datafile/chunk_header.h"
#include "datafile/image_builder.h"
#include "function/function_registry.h"
#include "host/audio_output.h"
#include "networking/async_event.h"
#include "object/event_dispatch.h"
#include "object/event_lists.h"
#include "object/instance.h"
#include "object/instance_commands.h"
#include "object/object_event.h"
#include "object/object_table.h"
#include "option/options.h"
#include "room/layer.h"
#include "room/room_state.h"
#include "run/frame_loop.h"
#include "run/startup.h"
#include "run/window_proc.h"
#include "runner_entry_support.h"
#include "runner_pass_reset.h"
#include "skeleton/skeleton_sprite.h"
#include "sound/al.h"
#include "sound/audio_effect.h"
#include "sound/audio_effect_struct.h"
#include "sound/audio_main.h"
#include "sound/audio_sound.h"
#include "sprite/sprite.h"
#include "timeline/sequence.h"
#include "timeline/sequence_track.h"
#include "timeline/track_keys.h"
#include "variable/builtin_variable.h"

namespace runner_systems_test {

namespace {

namespace fs = std::filesystem;

constexpr int32_t kBroadcastMessage = 76;

// What the broadcast handler saw, one entry per run: "event_type element_id message".
std::vector<std::string> g_broadcasts;
// The check the running game is looked at with (set by each test).
std::function<void()> g_look;
bool g_ran = false;

// Built-in name called with the arguments: out := its result.
template <typename... A>
void CallBuiltin(const char* name, RValue* out, A... a) {
    int32_t id = -1;
    ASSERT_TRUE(Function_Find(name, &id)) << name;
    RValue values[sizeof...(A) + 1] = {};
    int i = 0;
    auto put = [&](auto v) {
        if constexpr (std::is_same_v<decltype(v), const char*>)
            Value_MakeString(&values[i++], v);
        else if constexpr (std::is_same_v<decltype(v), RValue>)
            Value_Copy(&values[i++], &v);
        else
            Value_InitReal(&values[i++], static_cast<double>(v));
    };
    (put(a), ...);
    RValue* pointers[sizeof...(A) + 1] = {};
    for (int k = 0; k < i; ++k) pointers[k] = &values[k];
    Builtin_CallByIndex(nullptr, nullptr, out, i, id, pointers);
    for (int k = 0; k < i; ++k) Value_Destroy(&values[k]);
}

// The text of key in the asynchronous event's map (through the map built-in, as a script reads
// async_load[? key]).
std::string AsyncText(const char* key) {
    RValue out{};
    CallBuiltin("ds_map_find_value", &out, static_cast<double>(AsyncEvent_GetAsyncLoad()), key);
    std::string text;
    if (Value_Kind(&out) == VALUE_STRING)
        text = out.str->text;
    else if (Value_Kind(&out) != VALUE_UNDEFINED)
        text = std::to_string(static_cast<int>(Value_AsReal(&out)));
    Value_Destroy(&out);
    return text;
}

// The object's Broadcast Message handler: notes what async_load holds.
RValue* NoteBroadcast(QBObjectBase*, QBObjectBase*, RValue* result, int, RValue**) {
    g_broadcasts.push_back(AsyncText("event_type") + " " + AsyncText("element_id") + " " +
                           AsyncText("message"));
    return result;
}
CompiledFunctionEntry g_bodies[] = {{"qvl_Object_o_thing_Other_76", NoteBroadcast, nullptr}};
void OneHandlerGame(CompiledCodeInfo* info) {
    info->codeCount = 1;
    info->functions = g_bodies;
}

void LookAtTheRunningGame(int32_t) {
    g_ran = true;
    if (g_look) g_look();
}

class RunnerSystemsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixture's files are named relative to the folder the tests start in.
        skeletonJson_ = SkFixture_Text("hero.json");
        skeletonAtlas_ = SkFixture_Text("hero.atlas");
        dir_ = fs::temp_directory_path() /
               ("systems_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        savedCwd_ = fs::current_path();
        fs::current_path(dir_);
        g_ran = false;
        g_broadcasts.clear();
        Console_SetNewerRuntime(true);
        Window_ResetState();
        Runner_SetPassHookForTest(LookAtTheRunningGame);
        CompiledCode_SetGame(OneHandlerGame);
    }
    void TearDown() override {
        g_look = nullptr;
        CompiledCode_SetGame(nullptr);
        RunnerPass_ResetProcessState();
        HostAudio_UseManualOutput(false, HostAudioFormat{});
        fs::current_path(savedCwd_);
        fs::remove_all(dir_);
    }

    // Starts the one-object game with audio switched on, headless through the runner's entry,
    // under the newer (runtime generation 2) or the older (1) timing model.
    int StartGame(int32_t runtimeGeneration) {
        const loadtest::Extra audio = [](datafile::ImageBuilder& builder) {
            datafile::OptnChunk options;
            options.flags = kOptionAudioEnabled;
            datafile::Optn_Encode(builder, options);
        };
        return RunnerEntry_Run(dir_ / "systems.win",
                               RunnerEntry_Game("runner_systems_test", audio, runtimeGeneration),
                               {"-headless"}, &printed_);
    }

    ScopedEnv video_{"SDL_VIDEODRIVER", "offscreen"};
    ScopedEnv audio_{"SDL_AUDIODRIVER", "dummy"};
    fs::path dir_;
    fs::path savedCwd_;
    std::string printed_;
    std::string skeletonJson_, skeletonAtlas_;
};

// ---- A sprite made from a sequence --------------------------------------------------------

// A looping sequence of 4 frames at one frame per game frame whose sprite-frames track shows
// the images backwards (so the image is not the head), with the message "hit" at frame 2.
CSequence* FourFrameSequence() {
    auto* s = new CSequence();
    s->length = 4;
    s->loopmode = 1;
    s->playbackSpeed = 1;
    s->playbackSpeedType = 1;
    Sequence_AddToTable(s);
    auto* frames = static_cast<CSequenceSpriteFramesTrack*>(SequenceTrack_Create(TRACK_SPRITE_FRAMES));
    for (int32_t k = 0; k < 4; ++k) {
        auto* d = new CSpriteFramesTrackKey();
        d->imageIndex = 3 - k;
        KeyChannelMap<CSpriteFramesTrackKey> channels;
        channels.Insert(0, d);
        frames->keyframeStore->AddKeyframe(static_cast<float>(k), 1, false, false, std::move(channels));
    }
    s->AppendTrack(frames);
    auto* message = new CMessageEventKey();
    message->events.emplace_back("hit");
    KeyChannelMap<CMessageEventKey> messages;
    messages.Insert(0, message);
    s->messageEventKeyframes->AddKeyframe(2, 0, false, false, std::move(messages));
    return s;
}

TEST_F(RunnerSystemsTest, ASequenceMadeSpriteLoopsByItsSequenceAndItsMessagesReachTheBroadcastEvent) {
    std::vector<float> images;
    int32_t elementId = -2;
    float firstHead = -1.0f;
    g_look = [&] {
        // The handler, as the data file would give it; the event lists are built again so
        // the step's broadcast finds it.
        CObjectKW* object = Object_FindRecord(0);
        ASSERT_NE(object, nullptr);
        object->AddOwnEvent(EVENT_TYPE_OTHER, kBroadcastMessage, std::make_unique<CEvent>(0))->Load(0);
        Object_BuildEventLists();

        CSprite* sprite = Sprite_Get(Sprite_AddEmpty());
        sprite->frameCount = 4;
        sprite->sequence = FourFrameSequence();
        CInstance* instance = Instance_CreateDepth(0, 0, 0, 0, nullptr, nullptr);
        ASSERT_NE(instance, nullptr);
        // An image past the new sprite's frames: the sprite puts the head on its first key.
        instance->imageIndex = 6.0f;
        instance->sequencePosition = 2.5f;
        instance->SetSprite(sprite->index);
        firstHead = instance->sequencePosition;
        instance->imageIndex = 3.0f;  // what the head at 0 shows, so no script change is seen
        RoomLayers* layers = Room_GetLayers(g_CurrentRoom);
        const CLayerElement* element = layers != nullptr ? layers->instanceMap.Find(instance->id) : nullptr;
        elementId = element != nullptr ? element->id : -1;
        for (int frame = 0; frame < 9; ++frame) {
            Run_Frame();
            images.push_back(instance->imageIndex);
        }
        sprite->sequence = nullptr;
    };
    ASSERT_EQ(StartGame(2), 0) << printed_;
    ASSERT_TRUE(g_ran) << printed_;
    EXPECT_EQ(firstHead, 0.0f) << "the new sprite starts on its sequence's first key";
    // One sequence frame a step, wrapping after frame 3: the images the keys name.
    EXPECT_EQ(images, (std::vector<float>{2, 1, 0, 3, 2, 1, 0, 3, 2}));
    ASSERT_GE(elementId, 0) << "the instance sits on a layer element";
    // The head crosses frame 2 in the second step of each loop: steps 2 and 6, not after.
    const std::string expected = "sprite event " + std::to_string(elementId) + " hit";
    EXPECT_EQ(g_broadcasts, (std::vector<std::string>{expected, expected}));
}

// ---- A skeleton's image count --------------------------------------------------------------

// A new instance showing a new skeleton sprite made from the fixture's texts; null when the
// texts are refused or the start-up's skeleton service made no state.
CInstance* SkeletonInstance(const std::string& json, const std::string& atlas, CSprite** sprite) {
    const int32_t index = Sprite_AddEmpty();
    *sprite = Sprite_Get(index);
    (*sprite)->kind = SPRITE_KIND_SKELETON;
    (*sprite)->frameCount = SPRITE_SKELETON_FRAME_COUNT;
    (*sprite)->skeleton.reset(new CSkeletonSprite());
    EXPECT_TRUE((*sprite)->skeleton->LoadFromTexts(json, atlas, "")) << (*sprite)->skeleton->error;
    CInstance* instance = Instance_CreateDepth(0, 0, 0, 0, nullptr, nullptr);
    if (instance == nullptr) return nullptr;
    instance->SetSprite(index);
    return instance->skeleton != nullptr ? instance : nullptr;
}

double ImageNumber(CInstance* instance) {
    RValue out{};
    Variable_GetBuiltin(instance, Variable_FindBuiltinId("image_number"), ARRAY_NO_INDEX, &out);
    const double number = Value_AsReal(&out);
    Value_Destroy(&out);
    return number;
}

// The default animation (the fixture's first, "walk") lasts half a second: image_number is
// half the frame rate the timing model gives the sprite.
TEST_F(RunnerSystemsTest, ASkeletonsImageNumberFollowsTheRoomSpeedOrTheGameSpeed) {
    std::vector<double> counts;
    // The older model counts in room steps: room_speed as a script sets it.
    g_look = [&] {
        CSprite* sprite = nullptr;
        CInstance* instance = SkeletonInstance(skeletonJson_, skeletonAtlas_, &sprite);
        ASSERT_NE(instance, nullptr);
        for (double speed : {60.0, 30.0, 15.0}) {
            RValue value{};
            Value_InitReal(&value, speed);
            Variable_SetBuiltin(nullptr, Variable_FindBuiltinId("room_speed"), ARRAY_NO_INDEX, &value);
            counts.push_back(ImageNumber(instance));
        }
    };
    ASSERT_EQ(StartGame(1), 0) << printed_;
    ASSERT_TRUE(g_ran) << printed_;
    EXPECT_EQ(counts, (std::vector<double>{30, 15, 7.5}));

    // The newer model: a sprite counted in game frames follows game_set_speed (frames a second);
    // one counted in frames a second keeps its own speed.
    counts.clear();
    g_look = [&] {
        CSprite* sprite = nullptr;
        CInstance* instance = SkeletonInstance(skeletonJson_, skeletonAtlas_, &sprite);
        ASSERT_NE(instance, nullptr);
        sprite->playbackSpeedType = 1;
        for (double speed : {60.0, 30.0}) {
            RValue none{};
            CallBuiltin("game_set_speed", &none, speed, 0.0);
            Value_Destroy(&none);
            counts.push_back(ImageNumber(instance));
        }
        sprite->playbackSpeedType = 0;
        sprite->playbackSpeed = 24;
        counts.push_back(ImageNumber(instance));
    };
    g_ran = false;
    ASSERT_EQ(StartGame(2), 0) << printed_;
    ASSERT_TRUE(g_ran) << printed_;
    EXPECT_EQ(counts, (std::vector<double>{30, 15, 12}));
}

// ---- An effect on the main audio bus --------------------------------------------------------

// Stereo frames rendered by the manual device; the last left sample (gains settle over a few
// thousand frames).
float SettledSample() {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(HostAudio_ManualRender(4800, &bytes), 4800);
    std::vector<float> samples(bytes.size() / 4);
    std::memcpy(samples.data(), bytes.data(), bytes.size());
    return samples.empty() ? 0.0f : samples[2 * 4799];
}

TEST_F(RunnerSystemsTest, AGainSetOnTheMainBusThroughItsPropertiesIsHeardInTheMixersOutput) {
    HostAudioFormat format;
    format.frequency = 48000;
    format.channels = 2;
    HostAudio_UseManualOutput(true, format);
    float dry = -1.0f, halved = -1.0f, cleared = -1.0f;
    g_look = [&] {
        ASSERT_TRUE(Audio_IsRunning()) << "the start-up started the engine";
        // A looping sound of constant samples.
        std::vector<float> samples(4800, 0.5f);
        auto sound = std::make_unique<cAudio_Sound>();
        sound->name = "hum";
        uint32_t buffer = 0;
        alGenBuffers(1, &buffer);
        alBufferData(buffer, AL_FORMAT_MONO_FLOAT32, samples.data(), static_cast<int32_t>(samples.size() * 4),
                     48000);
        sound->alBuffer = static_cast<int32_t>(buffer);
        Audio_AssetSounds().push_back(std::move(sound));
        RValue voice{};
        CallBuiltin("audio_play_sound", &voice, static_cast<double>(Audio_AssetSounds().size() - 1), 0.0,
                    1.0);
        ASSERT_GE(Value_AsReal(&voice), 0);
        dry = SettledSample();

        // audio_bus_main.effects[0] = audio_effect_create(AudioEffectType.Gain, {gain: 0.5})
        RValue bus{};
        Variable_GetBuiltin(nullptr, Variable_FindBuiltinId("audio_bus_main"), ARRAY_NO_INDEX, &bus);
        ASSERT_EQ(Value_Kind(&bus), VALUE_OBJECT);
        RValue params{};
        QBObjectBase* members = Struct_CreateObject();
        members->AddReal("gain", 0.5, 0);
        params.obj = members;
        params.kind = VALUE_OBJECT;
        RValue effect{};
        CallBuiltin("audio_effect_create", &effect, static_cast<double>(kEffectGain), params);
        ASSERT_EQ(Value_Kind(&effect), VALUE_OBJECT);
        const int32_t effects = Variable_FindSlotId("effects");
        Object_SetVar(bus.obj, effects, 0, &effect);
        halved = SettledSample();
        RValue undefined{};
        Value_InitUndefined(&undefined);
        Object_SetVar(bus.obj, effects, 0, &undefined);
        cleared = SettledSample();
        Value_Destroy(&effect);
        Value_Destroy(&bus);
    };
    ASSERT_EQ(StartGame(2), 0) << printed_;
    ASSERT_TRUE(g_ran) << printed_;
    ASSERT_GT(dry, 0.1f) << "the sound is heard";
    EXPECT_NEAR(halved, dry * 0.5f, 1e-4f);
    EXPECT_NEAR(cleared, dry, 1e-4f);
}

}  // namespace

}  // namespace runner_systems_test
