// o_counter: counts the frames the game has run in global.frame_count and ends the game once
// it has run for its frames; starts the looping music and plays a blip once a second.
#include "code/compiled_support.h"
#include "code/operators.h"

#include <string>

#include "demo_game.h"
#include "font/font_table.h"
#include "function/function_game.h"
#include "graphics/text.h"
#include "graphics_api/shader_table.h"
#include "sound/audio_voice.h"

// Create: global.frame_count = 0; audio_play_sound(mus_drone, 10, true);
// global.dejavu = font_add("DejaVuSans.ttf", 20, false, false, 32, 127)
RValue* qvl_Object_o_counter_Create_0(QBObjectBase* self, QBObjectBase* other, RValue*, int, RValue**) {
    CompiledFrame f("qvl_Object_o_counter_Create_0", self, other);
    Local zero(0.0);
    f.line(1);
    Global_Set(g_demoGlobal_frame_count, zero);
    f.line(2);
    Audio_PlaySound(AudioPlayParams::Plain(DEMO_SOUND_MUSIC, 10.0f, true));
    f.line(3);
    Local dejavu(static_cast<double>(Font_Add("DejaVuSans.ttf", 20, false, false, 32, 127)));
    Global_Set(g_demoGlobal_dejavu, dejavu);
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

// Draw: draw_set_font(-1); draw_text(16, 16, "Frame " + string(global.frame_count));
// draw_set_font(global.dejavu); shader_set(sh_wave); shader_set_uniform_f(u_time, frame / 60);
// draw_text(16, 48, "Shaders, fonts and text"); shader_reset(); draw_text(16, 96, ...)
RValue* qvl_Object_o_counter_Draw_0(QBObjectBase* self, QBObjectBase* other, RValue*, int, RValue**) {
    CompiledFrame f("qvl_Object_o_counter_Draw_0", self, other);
    Local count, font;
    f.line(1);
    Global_Get(g_demoGlobal_frame_count, count);
    Font_SetCurrent(-1);
    const std::string frame = "Frame " + std::to_string(static_cast<int64_t>(count.Real()));
    GR_Text_Draw(16, 16, frame.c_str(), -1, -1);
    f.line(2);
    Global_Get(g_demoGlobal_dejavu, font);
    Font_SetCurrent(static_cast<int32_t>(font.Real()));
    f.line(3);
    const int32_t wave = Shader_Find("sh_wave");
    if (wave >= 0) {
        Shader_SetCurrent(wave);
        Shader_SetUniformF(Shader_GetUniform(Shader_Get(wave), "u_time"), 1, count.Real() / 60.0, 0, 0, 0);
    }
    GR_Text_Draw(16, 48, "Shaders, fonts and text", -1, -1);
    if (wave >= 0) Shader_SetCurrent(-1);
    f.line(4);
    GR_Text_Draw(16, 96, "DejaVu Sans, drawn through FreeType's glyph cache", -1, 420);
    return nullptr;
}
