// o_counter: counts the frames the game has run in global.frame_count and ends the game once
// it has run for its frames; starts the looping music and plays a blip once a second.
#include "code/compiled_support.h"
#include "code/operators.h"
#include "demo_game.h"
#include "function/function_game.h"
#include "sound/audio_voice.h"

// Create: global.frame_count = 0; audio_play_sound(mus_drone, 10, true)
RValue* qvl_Object_o_counter_Create_0(QBObjectBase* self, QBObjectBase* other, RValue*, int, RValue**) {
    CompiledFrame f("qvl_Object_o_counter_Create_0", self, other);
    Local zero(0.0);
    f.line(1);
    Global_Set(g_demoGlobal_frame_count, zero);
    f.line(2);
    Audio_PlaySound(AudioPlayParams::Plain(DEMO_SOUND_MUSIC, 10.0f, true));
    return nullptr;
}

// Step: global.frame_count += 1; if (global.frame_count % DEMO_BLIP_FRAMES == 0)
// audio_play_sound(snd_blip, 5, false); if (global.frame_count >= DEMO_RUN_FRAMES) game_end();
RValue* qvl_Object_o_counter_Step_0(QBObjectBase* self, QBObjectBase* other, RValue*, int, RValue**) {
    CompiledFrame f("qvl_Object_o_counter_Step_0", self, other);
    Local count;
    f.line(1);
    Global_Get(g_demoGlobal_frame_count, count);
    Value_AddAssignInt(&count, 1);
    Global_Set(g_demoGlobal_frame_count, count);
    f.line(2);
    if (static_cast<int64_t>(count.Real()) % DEMO_BLIP_FRAMES == 0) {
        Audio_PlaySound(AudioPlayParams::Plain(DEMO_SOUND_BLIP, 5.0f, false));
    }
    f.line(3);
    if (count.Real() >= DEMO_RUN_FRAMES) Game_EndFromArgs(0, nullptr);
    return nullptr;
}
