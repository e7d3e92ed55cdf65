// Tests of the effect objects: their room with sound on a manual output device (so that the
// sounds the effects start can be counted), the default settings (the effects volume) and
// the time speed 1.
#pragma once

#include "combat_support.h"
#include "game_assets.h"
#include "game_audio_support.h"
#include "run/step_events.h"
#include "sound/sound_chunks.h"

namespace gametest {

class EffectsTest : public CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        if (HasFatalFailure()) return;
        StartManualAudio();
        if (HasFatalFailure()) return;
        audio_ = true;
        Audio_Prepare();
        Local out;
        Call(qvl_Script_default_set_settings, out);
        SetGlobal("TIMESPD", 1);
    }
    void TearDown() override {
        if (audio_) StopManualAudio();
        CombatTest::TearDown();
    }
    // A whole step in the runner's order: the animation (of the one instance given, which
    // must still exist) advances by image_speed first, as a sprite playing one frame per game
    // frame does, then alarms, Step and End Step; the removed instances leave at its end.
    void FullStep(QBObjectBase* animated = nullptr) {
        if (animated != nullptr)
            Set(animated, "image_index", Var(animated, "image_index") + Var(animated, "image_speed"));
        HandleAlarm();
        HandleStep(STEP_EVENT_NORMAL);
        HandleStep(STEP_EVENT_END);
        room_->RemoveMarkedInstances(false);
    }
    // The sounds started while fn runs (voices are numbered in the order they start); the
    // voices are stopped afterwards, as the output here never plays them out.
    template <typename Fn>
    static int SoundsDuring(Fn fn) {
        Local first, last, out;
        Call(qvl_Script_sfx_play, first, static_cast<double>(game_asset::sound_snd_banner));
        fn();
        Call(qvl_Script_sfx_play, last, static_cast<double>(game_asset::sound_snd_banner));
        CallBuiltin("audio_stop_all", out);
        EXPECT_GE(first.Real(), 0) << "a voice for the mark";
        EXPECT_GE(last.Real(), 0) << "a voice for the mark";
        return static_cast<int>(last.Real() - first.Real() - 1);
    }
    static bool Flag(QBObjectBase* o, const char* name) {
        Local v;
        Get(o, name, v);
        return v.Truthy();
    }

    bool audio_ = false;
};

}  // namespace gametest
