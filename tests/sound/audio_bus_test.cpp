/*
 * Checks audio buses and their effect structs twice over, as script-visible properties and as
 * sound in the mixed output. A playing emitter feeds the bus it is routed to, that bus runs its
 * effect slots, and the main bus takes whatever is not routed elsewhere. The audible tests render
 * a block after each change and compare the settled level with the level measured before any
 * effect. Buses and effect structs are collected objects, so a test that holds one across
 * collections has to root it.
 */
#include "sound/audio_bus.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "../collector_test_support.h"
#include "../script_error_support.h"
#include "audio_engine_fixture.h"
#include "code/array.h"
#include "code/gc.h"
#include "code/member_names.h"
#include "code/property.h"
#include "code/struct.h"
#include "code/value.h"
#include "sound/audio_effect_struct.h"
#include "sound/audio_emitter.h"
#include "sound/audio_sound.h"
#include "sound/audio_voice.h"
#include "sound_asset_support.h"

namespace audio_bus_test {

namespace {

using soundtest::Object;
using soundtest::Real;

// Runs each test with a reset collector around the audio engine and offers helpers that reach bus
// and effect properties the way scripts do.
class AudioBusTest : public AudioEngineTest {
protected:
    void SetUp() override {
        // The collector is reset before the engine starts and restored only after it has shut
        // down, so everything the engine creates lives and dies inside the test's own collector
        // state.
        TestCollector_Reset();
        AudioEngineTest::SetUp();
        manager_ = AudioBusManager_Get();
        ASSERT_NE(manager_, nullptr);
    }
    void TearDown() override {
        AudioEngineTest::TearDown();
        TestCollector_Restore();
    }

    int32_t AddSound(float value) { return sounds_.Add(value); }
    // An emitter playing a looping constant; its index.
    int32_t EmitterPlaying(float value) {
        const int32_t emitter = Audio_EmitterCreate();
        EXPECT_GE(Audio_PlaySound(AudioPlayParams::OnEmitter(emitter, AddSound(value), 0, true)), 0);
        return emitter;
    }
    // The last left sample after the gains settled (the smoothing needs a few thousand frames).
    static float Settled() { return Render(4800)[2 * 4799]; }

    // Properties are found on the object's prototype, not on the object itself, by the slot id of
    // their name. The result is null if the prototype has no such member.
    static QBObjectBase* Property(QBObjectBase* object, const char* name) {
        const RValue* cell = object->prototype->FindOwnVar(Variable_FindSlotId(name));
        return cell != nullptr ? cell->obj : nullptr;
    }
    // The default index INT32_MIN means that no index was given, so the property is accessed as a
    // whole; any other value, even -1, counts as an element index.
    static RValue Get(QBObjectBase* object, const char* name, int64_t index = INT32_MIN) {
        RValue out{};
        Property_Get(Property(object, name), object, index, &out);
        return out;
    }
    static void Set(QBObjectBase* object, const char* name, RValue value, int64_t index = INT32_MIN) {
        Property_Set(Property(object, name), object, &value, index);
    }
    static bool GetBool(QBObjectBase* object, const char* name) {
        const RValue value = Get(object, name);
        return Value_GetBool(&value);
    }
    // Builds an effect as a script would, from a type and a struct of starting values. Members
    // left out keep the effect's defaults.
    static AudioEffectStruct* Effect(int32_t type,
                                     std::initializer_list<std::pair<const char*, double>> init) {
        QBObjectBase* members = Struct_CreateObject();
        for (auto [name, value] : init) members->AddReal(name, value, 0);
        return AudioEffectStruct_Create(type, members);
    }

    AudioBusManager* manager_ = nullptr;
    ConstantSounds sounds_;
};

TEST_F(AudioBusTest, ANewBusAndTheMisuseOfItsProperties) {
    AudioBus* bus = manager_->CreateBus();
    // Only a local pointer refers to the bus, which the collector does not see, so it is rooted
    // until the matching pop at the end.
    GCRoot_Push(bus);
    EXPECT_FALSE(GetBool(bus, "bypass"));
    EXPECT_EQ(Get(bus, "gain").real, 1.0);
    // Reading the property as a whole yields an array value that the test has to destroy.
    RValue effects = Get(bus, "effects");
    ASSERT_EQ(Value_Kind(&effects), VALUE_ARRAY);
    ASSERT_EQ(Array_GetLength(effects.arr), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Value_Kind(Array_GetElementPtr(effects.arr, i)), VALUE_UNDEFINED);
    Value_Destroy(&effects);

    using errortest::ErrorOf;
    // The eight slots have indices 0 to 7, so 8 and -1 are the nearest invalid ones on either
    // side.
    EXPECT_EQ(ErrorOf([&] { Set(bus, "effects", Real(0), 8); }), "Invalid index 8 for array of size 8.");
    EXPECT_EQ(ErrorOf([&] { Get(bus, "effects", -1); }), "Invalid index -1 for array of size 8.");
    EXPECT_EQ(ErrorOf([&] { Set(bus, "effects", Real(0)); }),
              "Cannot overwrite AudioBus.effects - access elements by index.");
    EXPECT_EQ(ErrorOf([&] { Set(bus, "effects", Real(3), 2); }),
              "Elements in AudioBus.effects must be either an AudioEffect struct or undefined.");

    // The gain reads back its target at once although the audible gain still glides.
    Set(bus, "gain", Real(-1));
    // A negative gain is raised to 0 when it is set.
    EXPECT_EQ(Get(bus, "gain").real, 0.0);
    Set(bus, "gain", Real(0.25));
    EXPECT_EQ(Get(bus, "gain").real, 0.25);
    // No block has been rendered since the change, so the applied gain has not moved from 1 yet.
    EXPECT_EQ(bus->gainStage.CurrentGain(), 1.0f);

    AudioEffectStruct* gain = Effect(kEffectGain, {});
    Set(bus, "effects", Object(gain), 3);
    RValue slot = Get(bus, "effects", 3);
    EXPECT_EQ(slot.obj, gain);
    RValue undefined{};
    Value_InitUndefined(&undefined);
    Set(bus, "effects", undefined, 3);
    EXPECT_EQ(bus->slots[3].effectStruct, nullptr);
    // Clearing the slot also removes the instance that the struct had for this bus, so the struct
    // no longer drives anything.
    EXPECT_EQ(gain->InstanceCount(), 0u);
    GCRoot_Pop(1);
}

TEST_F(AudioBusTest, EffectStructParametersAreClampedAndForwarded) {
    // The size of 5 is limited to 1, and volume, which is not a parameter of this effect, leaves
    // no trace. The first entry of params is the bypass flag, followed by the size, the damping
    // and one parameter left at its default of 0.35.
    AudioEffectStruct* reverb = Effect(kEffectReverb1, {{"size", 5}, {"volume", 3}, {"damp", 0.5}});
    EXPECT_EQ(reverb->params, (std::vector<float>{0, 1, 0.5f, 0.35f}));
    EXPECT_EQ(Get(reverb, "type").i64, kEffectReverb1);
    EXPECT_EQ(Get(reverb, "size").real, 1.0);

    AudioEffectStruct* tremolo = Effect(kEffectTremolo, {});
    // The shape is a whole number, so 2.7 is cut to 2.
    Set(tremolo, "shape", Real(2.7));
    EXPECT_EQ(tremolo->params[4], 2.0f);
    AudioEffectStruct* crusher = Effect(kEffectBitcrusher, {{"factor", 0}});
    EXPECT_EQ(crusher->params[2], 1.0f);
    AudioEffectStruct* highPass = Effect(kEffectHPF2, {{"cutoff", 30000}});
    EXPECT_EQ(highPass->params[1], 20000.0f);
    // An unknown effect type yields null, so callers have to check the result.
    EXPECT_EQ(AudioEffectStruct_Create(7, nullptr), nullptr);
    Set(crusher, "bypass", Real(1));
    EXPECT_EQ(crusher->params[0], 1.0f);
    EXPECT_TRUE(GetBool(crusher, "bypass"));
}

TEST_F(AudioBusTest, RoutingBypassAndTheMainBusChainAreHeard) {
    const int32_t emitter = EmitterPlaying(0.5f);
    // Settled renders 4800 stereo frames and returns the left sample of the last one, index 2 *
    // 4799 = 9598. This untreated level is the reference for all that follows.
    const float dry = Settled();
    // If the output were silent, the comparisons with multiples of it below would prove nothing.
    ASSERT_GT(dry, 0.1f);

    // The main bus runs its effects even with no emitter routed to it.
    AudioEffectStruct* half = Effect(kEffectGain, {{"gain", 0.5}});
    manager_->MainBus()->SetEffect(0, half);
    EXPECT_NEAR(Settled(), dry * 0.5f, 1e-4f);
    manager_->MainBus()->bypass = true;
    EXPECT_NEAR(Settled(), dry, 1e-4f);
    manager_->MainBus()->bypass = false;
    manager_->MainBus()->SetEffect(0, nullptr);

    // A created bus with a muting gain: silent while the emitter is routed to it.
    AudioBus* bus = manager_->CreateBus();
    GCRoot_Push(bus);
    AudioEffectStruct* mute = Effect(kEffectGain, {{"gain", 0}});
    bus->SetEffect(7, mute);
    // The bus holds a muting effect but no emitter yet, so the output is unchanged.
    EXPECT_NEAR(Settled(), dry, 1e-4f);
    manager_->SetEmitterBus(Audio_EmitterAt(emitter), bus);
    EXPECT_EQ(AudioBus_OfEmitter(Audio_EmitterAt(emitter)), bus);
    EXPECT_EQ(bus->emitters.size(), 1u);
    EXPECT_NEAR(Settled(), 0.0f, 1e-4f);
    // Bypass skips the chain, never the summing.
    bus->bypass = true;
    EXPECT_NEAR(Settled(), dry, 1e-4f);
    bus->bypass = false;
    // Parameter 1 is the gain. Changing it on the struct reaches the instance already sitting in
    // the bus, without setting the slot again.
    mute->SetParam(1, 2.0f);
    EXPECT_NEAR(Settled(), dry * 2.0f, 1e-3f);

    // One struct in a second bus drives its own instance; a change reaches both.
    AudioBus* other = manager_->CreateBus();
    GCRoot_Push(other);
    other->SetEffect(0, mute);
    EXPECT_EQ(mute->InstanceCount(), 2u);
    // The second constant is half the first, so it adds half of the dry level while still on the
    // main bus: 2 + 0.5 times dry. Once routed to the other bus it is doubled as well, giving 2 +
    // 1.
    const int32_t second = EmitterPlaying(0.25f);
    EXPECT_NEAR(Settled(), dry * 2.0f + dry * 0.5f, 1e-3f);
    manager_->SetEmitterBus(Audio_EmitterAt(second), other);
    EXPECT_NEAR(Settled(), dry * 2.0f + dry, 1e-3f);  // both buses double
    mute->SetParam(1, 0.0f);
    EXPECT_NEAR(Settled(), 0.0f, 1e-4f);

    // Clearing the emitters of a bus moves them back to the main bus.
    manager_->MoveEmitterToMainBus(Audio_EmitterAt(second));
    EXPECT_TRUE(other->emitters.empty());
    // Only the second emitter is heard, at its plain level of half the dry one; the first is still
    // on the bus whose gain is now 0.
    EXPECT_NEAR(Settled(), dry * 0.5f, 1e-4f);
    GCRoot_Pop(2);
}

TEST_F(AudioBusTest, TheCollectorFreeingABusReHomesItsEmitters) {
    const int32_t emitter = EmitterPlaying(0.5f);
    const float dry = Settled();
    // The bus is not rooted here, since it has to be unreachable for the collection below to free
    // it. An emitter routed to a bus therefore does not keep that bus alive.
    AudioBus* bus = manager_->CreateBus();
    AudioEffectStruct* mute = Effect(kEffectGain, {{"gain", 0}});
    bus->SetEffect(0, mute);
    manager_->SetEmitterBus(Audio_EmitterAt(emitter), bus);
    EXPECT_NEAR(Settled(), 0.0f, 1e-4f);

    // Nothing refers to the bus: it goes, and its struct with it once unreachable.
    GC_FullCollect();
    GC_FullCollect();
    // The list keeps the place of a freed bus as a null entry, so code that walks it has to expect
    // nulls.
    EXPECT_EQ(manager_->Buses().front(), nullptr);
    EXPECT_EQ(AudioBus_OfEmitter(Audio_EmitterAt(emitter)), manager_->MainBus());
    EXPECT_NEAR(Settled(), dry, 1e-4f);
    // The freed slot is reused by the next bus.
    AudioBus* next = manager_->CreateBus();
    // The size stays at 1 because the null entry was filled. The main bus is not part of this
    // list.
    EXPECT_EQ(manager_->Buses().size(), 1u);
    EXPECT_EQ(manager_->Buses().front(), next);
}

// Needs a device rate of its own, which must be set before the engine starts, so it does the setup
// and cleanup itself instead of using the fixture.
TEST(AudioBusRateTest, FilterCutoffIsClampedToHalfTheDeviceRate) {
    HostAudioFormat format;
    format.frequency = 32000;
    format.channels = 2;
    HostAudio_UseManualOutput(true, format);
    TestCollector_Reset();
    Audio_Start();
    ASSERT_EQ(Audio_GetOutputRate(), 32000);
    AudioEffectStruct* highPass = AudioEffectStruct_Create(kEffectHPF2, nullptr);
    highPass->SetParam(1, 30000.0f);
    // Half of 32000 is 16000, which is below the 20000 limit seen in the parameter test and so
    // decides here. At the other end, 5 is raised to a minimum of 10.
    EXPECT_EQ(highPass->params[1], 16000.0f);
    highPass->SetParam(1, 5.0f);
    EXPECT_EQ(highPass->params[1], 10.0f);
    // Undone in the reverse order: the engine stops before its output is taken away, and the
    // collector is restored last.
    Audio_Shutdown();
    HostAudio_UseManualOutput(false, HostAudioFormat{});
    TestCollector_Restore();
}

}  // namespace

}  // namespace audio_bus_test
