// Script asset _SONGS_AND_SFX: music and ambient noise on the music wrapper's channels, and
// sound effects on the runner's own audio.
//
// Music uses channels 0 and 1 of __AudioChannel, noise 2 and 3: a new track starts on the
// channel that is not playing and fades in there while the other one fades out and stops.
// Every volume change is a fade carried out by one o_setter_FMOD_audio instance. The main
// controller's AUDIOCH_NEXT and NOISECH_NEXT name the channel the next track takes.
//
// Sound effects are one-shots at priority 75 that never loop, their gain scaled by the
// sound-effect volume setting each time one plays.
#include "game_assets.h"
#include "objects.h"
#include "qvl.h"

namespace {

constexpr double kMusicOff = 6;       // the sound asset that asks for silence on the music
constexpr double kNoiseOff = 5;       // likewise for the noise
constexpr double kNoiseLevel = 0.66;  // noise plays at this share of the music volume
constexpr double kNoEffect = -4;      // noone: a channel without an effect
constexpr double kSfxPriority = 75;

// out := Settings.GAME.member.
void GameSetting(const SlotRef& member, Local& out) {
    Local settings, game;
    Global_Get(gv::Settings, settings);
    Member_Get(Struct_Of(settings), mv::GAME, game);
    Member_Get(Struct_Of(game), member, out);
}

// out := global array[index] (an index outside it is the value model's error).
void GlobalElement(const SlotRef& global, const RValue& index, Local& out) {
    Local array;
    Global_Get(global, array);
    Element_Get(array.v, Value_AsInt32(&index), out.v);
}

// global array[index] := value.
void SetGlobalElement(const SlotRef& global, const RValue& index, const RValue& value) {
    Local array;
    Global_Get(global, array);
    Element_Set(array.v, Value_AsInt32(&index), value);
    Global_Set(global, array);
}

// The value model's logical not of a channel number: the other channel of a pair 0 and 1.
Local& NotChannel(const RValue& channel, Local& out) {
    return SetBool(out, !Value_AsBool(&channel));
}

void MainGet(const SlotRef& member, Local& out) {
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), member, out.v);
}

void MainSet(const SlotRef& member, const RValue& value) {
    Target_Set(static_cast<int32_t>(obj::o_Controller_main), member, value);
}

// The stream opened for a track: its position in the asset list gives the handle in the
// list of loads beside it.
void StreamOf(CompiledFrame& f, const SlotRef& assets, const SlotRef& loads, const RValue& track, Local& out) {
    Local list, position;
    Global_Get(assets, list);
    Builtin(f, bi::ds_list_find_index, &position.v, list, track);
    Global_Get(loads, list);
    Builtin(f, bi::ds_list_find_value, &out.v, list, position);
}

// Binds the stream to the channel silently, then the volume fades in from 0.
void StartTrack(CompiledFrame& f, const RValue& sound, const RValue& channelIndex, const RValue& loop,
                const RValue& volume, const RValue& pitch, bool noise) {
    Local ch;
    GlobalElement(gv::__AudioChannel, channelIndex, ch);
    Extension(f, xf::FMODKWS_Snd_PlaySound, nullptr, sound, ch);
    Extension(f, xf::FMODKWS_Chan_Set_Volume, nullptr, ch, 0.0);
    Extension(f, xf::FMODKWS_Snd_Set_LoopMode, nullptr, sound, loop, -1.0);
    Script(f, qvl_Script_audio_set_volume, nullptr, channelIndex, volume, 750.0, noise);
    Extension(f, xf::FMODKWS_Chan_Set_Pitch, nullptr, ch, pitch);
}

// Plays the sound at gain g and pitch p when g is above 0: the result is the sound instance,
// else undefined and nothing plays.
RValue* PlayOneShot(CompiledFrame& f, const RValue& sound, const RValue& gain, const RValue& pitch) {
    if (!Value_GreaterInt(&gain, 0)) return f.result;
    Local voice;
    Builtin(f, bi::audio_play_sound, &voice.v, sound, kSfxPriority, false);
    Builtin(f, bi::audio_sound_gain, nullptr, voice, gain, 0.0);
    Builtin(f, bi::audio_sound_pitch, nullptr, voice, pitch);
    return Return(f, voice);
}

}  // namespace

RValue* qvl_GlobalScript__SONGS_AND_SFX(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__SONGS_AND_SFX", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::song_play, qvl_Script_song_play);
    BindMethod(gv::noise_play, qvl_Script_noise_play);
    BindMethod(gv::audio_set_volume, qvl_Script_audio_set_volume);
    BindMethod(gv::audio_set_pitch, qvl_Script_audio_set_pitch);
    BindMethod(gv::audio_set_effect, qvl_Script_audio_set_effect);
    BindMethod(gv::audio_reset_effect, qvl_Script_audio_reset_effect);
    BindMethod(gv::song_get_next_channel, qvl_Script_song_get_next_channel);
    BindMethod(gv::song_get_current_channel, qvl_Script_song_get_current_channel);
    BindMethod(gv::noise_get_next_channel, qvl_Script_noise_get_next_channel);
    BindMethod(gv::noise_get_current_channel, qvl_Script_noise_get_current_channel);
    BindMethod(gv::sfx_play, qvl_Script_sfx_play);
    BindMethod(gv::sfx_play_at, qvl_Script_sfx_play_at);
    BindMethod(gv::audio_emit_create, qvl_Script_audio_emit_create);
    BindMethod(gv::audio_emit_play_sfx, qvl_Script_audio_emit_play_sfx);
    BindMethod(gv::audio_list_update_pos, qvl_Script_audio_list_update_pos);
    f.line(2);
    // Emitter sounds: full gain up to the reference distance, silence at the maximum.
    Builtin(f, bi::audio_falloff_set_model, nullptr, 8.0);
    return result;
}

// song_play(song, channel = next, volume = 1, pitch = 1, loop = 1): starts the track on the
// channel while the playing one fades out; the same track again only moves its volume.
// Asset 6 fades the music out under effect 3. The result is the song, now ROOM_MUSIC.
RValue* qvl_Script_song_play(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_song_play", self, other, result, argc, args, 5);
    Local one(1.0), exists, otherChannel, current, sound, playing;
    f.line(1);
    if (IsUndefined(f.arg(1))) Script(f, qvl_Script_song_get_next_channel, &f.argRef(1));
    for (int i = 2; i < 5; ++i) Default(f, i, one);
    f.line(2);
    Builtin(f, bi::audio_exists, &exists.v, f.arg(0));
    if (!exists.Truthy()) {
        Script(f, qvl_Script_log_warning, nullptr, "Trying to start an unexistent audio.");
        return result;
    }
    NotChannel(f.arg(1), otherChannel);
    if (Value_EqualsInt(&f.arg(0), static_cast<int32_t>(kMusicOff))) {
        f.line(3);
        Script(f, qvl_Script_song_get_current_channel, &current.v);
        Script(f, qvl_Script_audio_set_effect, nullptr, current, 3.0);
        Script(f, qvl_Script_audio_set_volume, nullptr, otherChannel, 0.0, 1500.0);
    } else {
        f.line(4);
        StreamOf(f, gv::__SongList, gv::__SongLoad, f.arg(0), sound);
        Global_Get(gv::ROOM_MUSIC, playing);
        if (!Value_Equals(&f.arg(0), &playing.v)) {
            MainSet(mv::AUDIOCH_NEXT, otherChannel);
            Script(f, qvl_Script_audio_set_volume, nullptr, otherChannel, 0.0, 500.0);
            StartTrack(f, sound, f.arg(1), f.arg(4), f.arg(2), f.arg(3), false);
        } else {
            Script(f, qvl_Script_audio_set_volume, nullptr, otherChannel, f.arg(2), 500.0);
        }
    }
    f.line(5);
    Global_Set(gv::ROOM_MUSIC, f.arg(0));
    return Return(f, f.arg(0));
}

// noise_play(noise, channel = next, volume = 1, pitch = 1, loop = 1): as song_play on the
// noise pair, the volume scaled by the noise level (and scaled again by audio_set_volume's
// noise flag). Asset 5 fades the noise out under effect 19. The result is the noise, now
// ROOM_NOISE.
RValue* qvl_Script_noise_play(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_noise_play", self, other, result, argc, args, 5);
    Local one(1.0), level, otherChannel, exists, sound, playing;
    f.line(1);
    if (IsUndefined(f.arg(1))) Script(f, qvl_Script_noise_get_next_channel, &f.argRef(1));
    for (int i = 2; i < 5; ++i) Default(f, i, one);
    GameSetting(mv::music_vol, level);
    Mul(level, level, Local(kNoiseLevel));
    otherChannel = Value_EqualsInt(&f.arg(1), 2) ? 3.0 : 2.0;
    Value_MulAssign(&f.argRef(2), &level.v);
    f.line(2);
    Builtin(f, bi::audio_exists, &exists.v, f.arg(0));
    if (!exists.Truthy()) {
        Script(f, qvl_Script_log_warning, nullptr, "Trying to start an unexistent noise.");
        return result;
    }
    if (Value_EqualsInt(&f.arg(0), static_cast<int32_t>(kNoiseOff))) {
        f.line(3);
        Script(f, qvl_Script_audio_set_effect, nullptr, otherChannel, 19.0);
        Script(f, qvl_Script_audio_set_volume, nullptr, otherChannel, 0.0, 2000.0, true);
    } else {
        f.line(4);
        StreamOf(f, gv::__NoiseList, gv::__NoiseLoad, f.arg(0), sound);
        Global_Get(gv::ROOM_NOISE, playing);
        if (!Value_Equals(&f.arg(0), &playing.v)) {
            MainSet(mv::NOISECH_NEXT, otherChannel);
            Script(f, qvl_Script_audio_set_volume, nullptr, otherChannel, 0.0, 500.0, true);
            StartTrack(f, sound, f.arg(1), f.arg(4), f.arg(2), f.arg(3), true);
        } else {
            Script(f, qvl_Script_audio_set_volume, nullptr, otherChannel, f.arg(2), 500.0, true);
        }
    }
    f.line(5);
    Global_Set(gv::ROOM_NOISE, f.arg(0));
    return Return(f, f.arg(0));
}

// audio_set_volume(index, volume, time in ms, noise = false): a setter fades the channel from
// its current volume to volume x the music level (x 0.66 for noise), read now, over
// time x room_speed / 1000 steps. A time of 0 or less sets the target at once; the setter
// then only stops the channel on its next step when that target is silence, as a fade to 0
// does (a step count of 0 would divide by it and never set the volume).
RValue* qvl_Script_audio_set_volume(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_audio_set_volume", self, other, result, argc, args, 4);
    Local factor, ch, made, volume, target, steps, speed, change, zero(0.0);
    Default(f, 3, false);
    f.line(1);
    GameSetting(mv::music_vol, factor);
    Mul(factor, factor, Local(Value_AsBool(&f.arg(3)) ? kNoiseLevel : 1.0));
    f.line(2);
    GlobalElement(gv::__AudioChannel, f.arg(0), ch);
    Builtin(f, bi::instance_create_depth, &made.v, 0.0, 0.0, 0.0,
            static_cast<double>(game_asset::object_o_setter_FMOD_audio));
    QBObjectBase* setter = Instance_Of(f, made.v);
    f.line(3);
    Member_Set(setter, mv::CHANNEL, ch);
    Member_Set(setter, mv::CHANNEL_INDEX, f.arg(0));
    Mul(target, factor, f.arg(1));
    BuiltinGlobal_Get(mv::room_speed, speed);
    Mul(steps, Div(steps, f.arg(2), Local(1000.0)), speed);
    if (Value_GreaterInt(&steps.v, 0)) {
        Extension(f, xf::FMODKWS_Chan_Get_Volume, &volume.v, ch);
        Div(change, Sub(change, target, volume), steps);
    } else {
        Extension(f, xf::FMODKWS_Chan_Set_Volume, nullptr, ch, target);
        volume = target;
        steps = 0.0;
        change = 0.0;
    }
    Local pair;
    NewArray(f, &pair.v, volume, target);
    Member_Set(setter, mv::VOLUME, pair);
    Member_Set(setter, mv::TIME, steps);
    Member_Set(setter, mv::VOL_DECREASE, change);
    return result;
}

// audio_set_pitch(index, pitch, relative = false): sets the channel's pitch, or adds to it.
RValue* qvl_Script_audio_set_pitch(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_audio_set_pitch", self, other, result, argc, args, 3);
    Local ch, pitch, current;
    Default(f, 2, false);
    f.line(1);
    GlobalElement(gv::__AudioChannel, f.arg(0), ch);
    pitch = f.arg(1);
    if (Value_AsBool(&f.arg(2))) {
        Extension(f, xf::FMODKWS_Chan_Get_Pitch, &current.v, ch);
        Add(pitch, pitch, current);
    }
    f.line(2);
    Extension(f, xf::FMODKWS_Chan_Set_Pitch, nullptr, ch, pitch);
    return result;
}

// audio_set_effect(index, type): replaces the channel's effect by a new one of the type; -4
// changes nothing, and so does a type equal to the stored handle (the library's effect
// handles are never type numbers, so that is only ever a handle passed back).
RValue* qvl_Script_audio_set_effect(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_audio_set_effect", self, other, result, argc, args, 2);
    Local ch, current, effect;
    f.line(1);
    GlobalElement(gv::__AudioChannel, f.arg(0), ch);
    GlobalElement(gv::__AudioEffect, f.arg(0), current);
    f.line(2);
    if (Value_EqualsInt(&f.arg(1), static_cast<int32_t>(kNoEffect))) return result;
    f.line(3);
    if (Value_Equals(&f.arg(1), &current.v)) return result;
    Extension(f, xf::FMODKWS_Chan_Remove_Effect, nullptr, ch, current);
    Extension(f, xf::FMODKWS_Effect_Create, &effect.v, f.arg(1));
    SetGlobalElement(gv::__AudioEffect, f.arg(0), effect);
    Extension(f, xf::FMODKWS_Chan_Add_Effect, nullptr, ch, effect, 0.0);
    return result;
}

// audio_reset_effect(index): takes the channel's effect off, if it has one.
RValue* qvl_Script_audio_reset_effect(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_audio_reset_effect", self, other, result, argc, args, 1);
    Local ch, current;
    f.line(1);
    GlobalElement(gv::__AudioEffect, f.arg(0), current);
    if (Value_EqualsInt(&current.v, static_cast<int32_t>(kNoEffect))) return result;
    GlobalElement(gv::__AudioChannel, f.arg(0), ch);
    Extension(f, xf::FMODKWS_Chan_Remove_Effect, nullptr, ch, current);
    SetGlobalElement(gv::__AudioEffect, f.arg(0), Local(kNoEffect));
    return result;
}

RValue* qvl_Script_song_get_next_channel(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_song_get_next_channel", self, other, result, argc, args, 0);
    Local next;
    f.line(1);
    MainGet(mv::AUDIOCH_NEXT, next);
    return Return(f, next);
}

// The music channel in use: the one the next track does not take (a bool, true for 1).
RValue* qvl_Script_song_get_current_channel(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_song_get_current_channel", self, other, result, argc, args, 0);
    Local next, current;
    f.line(1);
    MainGet(mv::AUDIOCH_NEXT, next);
    return Return(f, NotChannel(next, current));
}

RValue* qvl_Script_noise_get_next_channel(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_noise_get_next_channel", self, other, result, argc, args, 0);
    Local next;
    f.line(1);
    MainGet(mv::NOISECH_NEXT, next);
    return Return(f, next);
}

RValue* qvl_Script_noise_get_current_channel(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_noise_get_current_channel", self, other, result, argc, args, 0);
    Local next;
    f.line(1);
    MainGet(mv::NOISECH_NEXT, next);
    return Return(f, Local(Value_EqualsInt(&next.v, 2) ? 3.0 : 2.0));
}

// sfx_play(sound, gain, pitch): a one-shot at the effects volume (times gain, when passed);
// undefined when the gain comes to 0 or less. Defaults go by the count of arguments.
RValue* qvl_Script_sfx_play(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_sfx_play", self, other, result, argc, args, 3);
    Local level, gain, pitch(1.0);
    f.line(1);
    Script(f, qvl_Script_game_get_settings, &level.v, "GAME", "sfx_vol");
    f.line(2);
    gain = level;
    if (argc >= 2) Mul(gain, level, f.arg(1));
    if (argc >= 3) pitch = f.arg(2);
    f.line(3);
    return PlayOneShot(f, f.arg(0), gain, pitch);
}

// sfx_play_at(sound, x, y, start, fade, gain, pitch): as sfx_play, and beyond start pixels from
// the player the gain and pitch fall by 1 - (d - start) / (start + fade), silent beyond
// start + fade. Without a player it plays at the full gain and pitch.
RValue* qvl_Script_sfx_play_at(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_sfx_play_at", self, other, result, argc, args, 7);
    Local level, gain, pitch(1.0), gain2, pitch2, exists, zero(0.0), one(1.0);
    f.line(1);
    Script(f, qvl_Script_game_get_settings, &level.v, "GAME", "sfx_vol");
    gain = level;
    if (argc >= 6) Mul(gain, level, f.arg(5));
    if (argc >= 7) pitch = f.arg(6);
    f.line(2);
    if (!Value_GreaterInt(&gain.v, 0)) return result;
    f.line(3);
    gain2 = gain;
    pitch2 = pitch;
    f.line(4);
    Builtin(f, bi::instance_exists, &exists.v, obj::parent_Player);
    if (exists.Truthy()) {
        QBObjectBase* player = Instance_GetFirst(f.self, f.other, static_cast<int32_t>(obj::parent_Player));
        Local px, py, d, far, share;
        Member_Get(player, mv::x, px);
        Member_Get(player, mv::y, py);
        Builtin(f, bi::point_distance, &d.v, px, py, f.arg(1), f.arg(2));
        if (Value_Greater(&d.v, &f.arg(3))) {
            Add(far, f.arg(3), f.arg(4));
            if (Value_Greater(&d.v, &far.v)) {
                gain2 = 0.0;
                pitch2 = 0.0;
            } else {
                Div(share, Sub(share, d, f.arg(3)), far);
                Builtin(f, bi::clamp, &share.v, share, 0.0, 1.0);
                Sub(share, one, share);
                Mul(gain2, gain, share);
                Mul(pitch2, pitch, share);
            }
        }
    }
    f.line(5);
    Builtin(f, bi::clamp, &gain2.v, gain2, zero, one);
    Builtin(f, bi::clamp, &pitch2.v, pitch2, zero, pitch);
    f.line(6);
    return PlayOneShot(f, f.arg(0), gain2, pitch2);
}

// audio_emit_create(x, y, reference, maximum): a new emitter there with falloff factor 1;
// the caller frees it.
RValue* qvl_Script_audio_emit_create(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_audio_emit_create", self, other, result, argc, args, 4);
    Local emitter;
    f.line(1);
    Builtin(f, bi::audio_emitter_create, &emitter.v);
    Builtin(f, bi::audio_emitter_position, nullptr, emitter, f.arg(0), f.arg(1), 0.0);
    Builtin(f, bi::audio_emitter_falloff, nullptr, emitter, f.arg(2), f.arg(3), 1.0);
    return Return(f, emitter);
}

// audio_emit_play_sfx(emitter, sound, gain = 1, pitch = 1, offset = 0): a one-shot on the
// emitter at gain x the effects volume; it plays even at gain 0.
RValue* qvl_Script_audio_emit_play_sfx(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_audio_emit_play_sfx", self, other, result, argc, args, 5);
    Local one(1.0), zero(0.0), level;
    Default(f, 2, one);
    Default(f, 3, one);
    Default(f, 4, zero);
    f.line(1);
    GameSetting(mv::sfx_vol, level);
    Value_MulAssign(&f.argRef(2), &level.v);
    f.line(2);
    return Builtin(f, bi::audio_play_sound_on, result, f.arg(0), f.arg(1), false, kSfxPriority, f.arg(2), f.arg(4),
                   f.arg(3));
}

// audio_list_update_pos(x = the caller's x, y = the caller's y): the listener there, kept
// inside the room.
RValue* qvl_Script_audio_list_update_pos(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_audio_list_update_pos", self, other, result, argc, args, 2);
    Local width, height, x, y;
    if (IsUndefined(f.arg(0))) Member_Get(f.self, mv::x, f.argRef(0));
    if (IsUndefined(f.arg(1))) Member_Get(f.self, mv::y, f.argRef(1));
    f.line(1);
    BuiltinGlobal_Get(mv::room_width, width);
    BuiltinGlobal_Get(mv::room_height, height);
    Builtin(f, bi::clamp, &x.v, f.arg(0), 0.0, width);
    Builtin(f, bi::clamp, &y.v, f.arg(1), 0.0, height);
    Builtin(f, bi::audio_listener_position, nullptr, x, y, 0.0);
    return result;
}
