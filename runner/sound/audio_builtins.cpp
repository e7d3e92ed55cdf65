// The registration table of the audio built-ins and the handlers that only forward to one
// engine operation. The table's order is the order compiled code calls them by.
#include "sound/audio_builtins.h"

#include <vector>

#include "code/argument_check.h"
#include "code/array.h"
#include "code/gc.h"
#include "function/function_registry.h"
#include "sound/audio_buffer_sound.h"
#include "sound/audio_builtins_internal.h"
#include "sound/audio_bus.h"
#include "sound/audio_effect_struct.h"
#include "sound/audio_emitter.h"
#include "sound/audio_group.h"
#include "sound/audio_listener.h"
#include "sound/audio_main.h"
#include "sound/audio_properties.h"
#include "sound/audio_stream.h"
#include "sound/audio_voice.h"
#include "sound/sound_chunks.h"

namespace {

// Reads script argument i, counted from 0, as a 32-bit integer. The one-letter name keeps the
// table rows below short; conversion and argument errors are left to Arg_GetInt32.
int32_t I(RValue* args, int i) {
    return Arg_GetInt32(args, i);
}
float F(RValue* args, int i) {
    return static_cast<float>(Arg_GetReal(args, i));
}
// Gives a yes or no as a real for Value_SetReal. Some rows use Value_SetBool instead: audio_exists
// returns a real, audio_emitter_exists a boolean. Swapping one form for the other changes the type
// that scripts receive.
double Flag(bool value) {
    return value ? 1.0 : 0.0;
}

// Fills result with a new array of the values.
template <typename Value, typename Set>
void SetArray(RValue* result, const std::vector<Value>& values, Set set) {
    // The array is put into result before anything else, so an empty list still returns an array,
    // one with no elements, rather than leaving result as it was.
    RefDynamicArrayOfRValue* array = Array_CreateInValue(result);
    // Grown once to the final size, so each index the loop asks for already exists: three values
    // fill cells 0, 1 and 2. If growing fails, the handler ends early without writing a cell.
    if (!Array_Grow(array, static_cast<int32_t>(values.size()))) return;
    // The caller's set function decides the type of the cells: audio_bus_get_emitters stores
    // reals, audio_group_get_assets 32-bit integers.
    for (size_t i = 0; i < values.size(); ++i)
        set(Array_GetElementPtr(array, static_cast<int32_t>(i)), values[i]);
}

// Reads argument i as a bus and gives null when it holds no struct or a struct of another kind.
// The rows pass the result on without a test, so Audio_BusClearEmitters, Audio_BusGetEmitters and
// SetEmitterBus receive that null and have to cope with it.
AudioBus* BusArg(RValue* args, int i) {
    QBObjectBase* object = Arg_GetStruct(args, i);
    // The static_cast checks nothing itself; comparing objectKind first is what makes it valid.
    // The null test must stay in front, since the kind is read through the pointer.
    return object != nullptr && object->objectKind == OBJECT_KIND_AUDIO_BUS ? static_cast<AudioBus*>(object)
                                                                            : nullptr;
}

// An emitter field, 0 for an emitter that does not exist (its error raised).
template <typename Read>
void EmitterValue(RValue* result, RValue* args, Read read) {
    // Result is written only when the emitter was found; otherwise it keeps what it held on entry.
    // The emitter is passed as const, so a read function can pick a field but not change it.
    if (const CEmitter* emitter = Audio_GetEmitter(I(args, 0))) Value_SetReal(result, read(*emitter));
}

// Handlers that return at once after "-noaudio"; the body sees result, argc and args.
#define FN(body)                                                                                \
    [](RValue* result, QBObjectBase*, QBObjectBase*, [[maybe_unused]] int argc, RValue* args) { \
        (void)result;                                                                           \
        (void)args;                                                                             \
        if (AudioBuiltin_Off()) return;                                                         \
        body;                                                                                   \
    }
// The same for handlers that also run after "-noaudio".
#define FN_ALWAYS(body)                                                                         \
    [](RValue* result, QBObjectBase*, QBObjectBase*, [[maybe_unused]] int argc, RValue* args) { \
        (void)result;                                                                           \
        (void)args;                                                                             \
        body;                                                                                   \
    }

// A row holds the script name, the handler and the argument count, with -1 for a variable number.
// Fixed-count handlers do not look at argc, so the count must cover the highest index read:
// audio_create_buffer_sound reads 0 to 5 and has 6. With -1 the handler must test argc itself, as
// audio_effect_create does before reading argument 1. FN takes its body as one macro argument, so
// a comma outside parentheses, as in a declaration of two variables, would split it and fail to
// compile.
const BuiltinRow kAudioBuiltins[] = {
    // Any number of arguments.
    {"audio_effect_create",
     FN(AudioBuiltin_SetObject(
         result, AudioEffectStruct_Create(I(args, 0), argc > 1 ? Arg_GetStruct(args, 1) : nullptr))),
     -1},
    {"audio_play_sound", F_AudioPlaySound, -1},
    {"audio_play_sound_at", F_AudioPlaySoundAt, -1},
    {"audio_play_sound_on", F_AudioPlaySoundOn, -1},
    // No arguments.
    {"audio_bus_create",
     FN(AudioBusManager* buses = AudioBusManager_Get();
        AudioBuiltin_SetObject(result, buses != nullptr ? buses->CreateBus() : nullptr)),
     0},
    {"audio_emitter_create", FN(Value_SetReal(result, Audio_EmitterCreate())), 0},
    {"audio_get_listener_count", FN(Value_SetReal(result, 1)), 0},
    {"audio_get_listener_mask", FN(Value_SetReal(result, Audio_GetDefaultListenerMask())), 0},
    {"audio_get_recorder_count", FN(Value_SetReal(result, Audio_EnumerateRecorders())), 0},
    {"audio_music_is_playing", F_AudioMusicIsPlaying, 0},
    {"audio_pause_all", FN(Audio_PauseAll()), 0},
    {"audio_pause_music", F_AudioPauseMusic, 0},
    {"audio_resume_all", FN(Audio_ResumeAll()), 0},
    {"audio_resume_music", F_AudioResumeMusic, 0},
    {"audio_stop_all", FN(Audio_StopAll(false)), 0},
    {"audio_stop_music", F_AudioStopMusic, 0},
    {"audio_system", F_AudioSystem, 0},
    {"audio_system_is_available", F_AudioSystemIsAvailable, 0},
    {"audio_system_is_initialised", F_AudioSystemIsInitialised, 0},
    // One argument.
    {"MCI_command", F_MciCommand, 1},
    {"audio_bus_clear_emitters", FN(Audio_BusClearEmitters(BusArg(args, 0))), 1},
    {"audio_bus_get_emitters",
     FN(SetArray(result, Audio_BusGetEmitters(BusArg(args, 0)),
                 [](RValue* cell, int32_t index) { Value_SetReal(cell, index); })),
     1},
    {"audio_channel_num", FN(Audio_SetChannelCount(I(args, 0))), 1},
    {"audio_create_stream", FN(Value_SetReal(result, Audio_CreateStream(Arg_GetString(args, 0)))), 1},
    {"audio_create_sync_group", F_AudioCreateSyncGroup, 1},
    {"audio_debug", F_AudioDebug, 1},
    {"audio_destroy_stream", FN(Value_SetReal(result, Audio_DestroyStream(I(args, 0)))), 1},
    {"audio_destroy_sync_group", F_AudioDestroySyncGroup, 1},
    {"audio_emitter_exists", FN(Value_SetBool(result, Audio_EmitterExists(I(args, 0)))), 1},
    {"audio_emitter_free", FN(Audio_EmitterFree(I(args, 0))), 1},
    {"audio_emitter_get_bus",
     FN(AudioBuiltin_SetObject(result, AudioBus_OfEmitter(Audio_GetEmitter(I(args, 0))))), 1},
    {"audio_emitter_get_gain", FN(Value_SetReal(result, Audio_EmitterGetGain(I(args, 0)))), 1},
    {"audio_emitter_get_listener_mask",
     FN(AudioBuiltin_SetInt32(result, static_cast<int32_t>(Audio_EmitterGetListenerMask(I(args, 0))))), 1},
    {"audio_emitter_get_pitch", FN(Value_SetReal(result, Audio_EmitterGetPitch(I(args, 0)))), 1},
    {"audio_emitter_get_vx", FN(EmitterValue(result, args, [](const CEmitter& e) { return e.vx; })), 1},
    {"audio_emitter_get_vy", FN(EmitterValue(result, args, [](const CEmitter& e) { return e.vy; })), 1},
    {"audio_emitter_get_vz", FN(EmitterValue(result, args, [](const CEmitter& e) { return e.vz; })), 1},
    {"audio_emitter_get_x", FN(EmitterValue(result, args, [](const CEmitter& e) { return e.x; })), 1},
    {"audio_emitter_get_y", FN(EmitterValue(result, args, [](const CEmitter& e) { return e.y; })), 1},
    {"audio_emitter_get_z", FN(EmitterValue(result, args, [](const CEmitter& e) { return e.z; })), 1},
    {"audio_exists", FN(Value_SetReal(result, Flag(Audio_Exists(I(args, 0))))), 1},
    {"audio_falloff_set_model", FN(Audio_SetFalloffModel(I(args, 0))), 1},
    {"audio_free_buffer_sound", FN(Value_SetReal(result, Audio_FreeBufferSound(I(args, 0)))), 1},
    {"audio_free_play_queue", FN(Value_SetReal(result, Audio_FreePlayQueue(I(args, 0)))), 1},
    {"audio_get_listener_info", FN(Value_SetReal(result, Audio_GetListenerInfo(I(args, 0)))), 1},
    {"audio_get_master_gain", FN(Value_SetReal(result, Audio_GetMasterGain(I(args, 0)))), 1},
    {"audio_get_name", FN(Value_SetString(result, Audio_GetName(I(args, 0)))), 1},
    {"audio_get_recorder_info", FN(Value_SetReal(result, Audio_GetRecorderInfo(I(args, 0)))), 1},
    {"audio_get_type", FN(Value_SetReal(result, Audio_GetType(I(args, 0)))), 1},
    {"audio_group_get_assets",
     FN(SetArray(result, Audio_GroupGetAssets(I(args, 0)),
                 [](RValue* cell, int32_t index) {
                     // The cell's old content is released before the cell is initialised again as
                     // a 32-bit integer. The order matters: destroying afterwards would throw away
                     // the index just stored.
                     Value_Destroy(cell);
                     Value_InitInt32(cell, index);
                 })),
     1},
    {"audio_group_get_gain", FN(Value_SetReal(result, Audio_GroupGetGain(I(args, 0)))), 1},
    {"audio_group_is_loaded", FN(Value_SetReal(result, Flag(AudioGroup_IsLoaded(I(args, 0))))), 1},
    {"audio_group_load", FN(Value_SetReal(result, Flag(AudioGroup_StartLoad(I(args, 0))))), 1},
    {"audio_group_load_progress", FN(Value_SetReal(result, AudioGroup_GetProgress(I(args, 0)))), 1},
    {"audio_group_name", FN(Value_SetString(result, AudioGroup_Name(I(args, 0)))), 1},
    {"audio_group_stop_all", FN(Audio_StopGroup(I(args, 0))), 1},
    {"audio_group_unload", FN(Value_SetReal(result, Flag(AudioGroup_StartUnload(I(args, 0))))), 1},
    {"audio_is_paused", FN(Value_SetReal(result, Flag(Audio_IsPaused(I(args, 0))))), 1},
    {"audio_is_playing", FN(Value_SetReal(result, Flag(Audio_IsPlaying(I(args, 0))))), 1},
    {"audio_listener_get_data", FN(Value_SetReal(result, Audio_ListenerGetData(I(args, 0)))), 1},
    {"audio_master_gain", FN(Audio_SetMasterGain(0, F(args, 0))), 1},
    {"audio_pause_sound", FN(Audio_PauseSound(I(args, 0))), 1},
    {"audio_pause_sync_group", F_AudioPauseSyncGroup, 1},
    {"audio_play_sound_ext", F_AudioPlaySoundExt, 1},
    {"audio_resume_sound", FN(Audio_ResumeSound(I(args, 0))), 1},
    {"audio_resume_sync_group", F_AudioResumeSyncGroup, 1},
    {"audio_set_listener_mask", FN(Audio_SetDefaultListenerMask(Arg_GetUInt32(args, 0))), 1},
    {"audio_sound_get_audio_group", FN(AudioBuiltin_SetInt32(result, Audio_GetSoundGroup(I(args, 0)))), 1},
    {"audio_sound_get_gain", FN(Value_SetReal(result, Audio_SoundGetGain(I(args, 0)))), 1},
    {"audio_sound_get_listener_mask", FN(Value_SetReal(result, Audio_VoiceGetListenerMask(I(args, 0)))), 1},
    {"audio_sound_get_loop", FN(Value_SetBool(result, Audio_SoundGetLoop(I(args, 0)))), 1},
    {"audio_sound_get_loop_end", FN(Value_SetReal(result, Audio_SoundGetLoopEnd(I(args, 0)))), 1},
    {"audio_sound_get_loop_start", FN(Value_SetReal(result, Audio_SoundGetLoopStart(I(args, 0)))), 1},
    {"audio_sound_get_pitch", FN(Value_SetReal(result, Audio_SoundGetPitch(I(args, 0)))), 1},
    {"audio_sound_get_track_position", FN(Value_SetReal(result, Audio_GetTrackPosition(I(args, 0)))), 1},
    {"audio_sound_is_playable", FN_ALWAYS(Value_SetReal(result, Flag(Audio_Exists(I(args, 0))))), 1},
    {"audio_sound_length", FN(Value_SetReal(result, Audio_GetSoundLength(I(args, 0)))), 1},
    {"audio_start_recording", FN(Value_SetReal(result, Audio_StartRecording(I(args, 0)))), 1},
    {"audio_start_sync_group", F_AudioStartSyncGroup, 1},
    {"audio_stop_recording", FN_ALWAYS(Value_SetReal(result, Audio_StopRecording(I(args, 0)))), 1},
    {"audio_stop_sound", FN(Audio_StopSound(I(args, 0))), 1},
    {"audio_stop_sync_group", F_AudioStopSyncGroup, 1},
    {"audio_sync_group_debug", F_AudioSyncGroupDebug, 1},
    {"audio_sync_group_get_track_pos", F_AudioSyncGroupGetTrackPos, 1},
    {"audio_sync_group_is_paused", F_AudioSyncGroupIsPaused, 1},
    {"audio_sync_group_is_playing", F_AudioSyncGroupIsPlaying, 1},
    // Two arguments.
    {"audio_emitter_bus",
     FN(AudioBusManager* buses = AudioBusManager_Get(); CEmitter* emitter = Audio_GetEmitter(I(args, 0));
        if (buses != nullptr) buses->SetEmitterBus(emitter, BusArg(args, 1))),
     2},
    {"audio_emitter_gain", FN(Audio_EmitterSetGain(I(args, 0), F(args, 1))), 2},
    {"audio_emitter_pitch", FN(Audio_EmitterSetPitch(I(args, 0), F(args, 1))), 2},
    {"audio_emitter_set_listener_mask", FN(Audio_EmitterSetListenerMask(I(args, 0), Arg_GetUInt32(args, 1))),
     2},
    {"audio_music_gain", F_AudioMusicGain, 2},
    {"audio_play_music", F_AudioPlayMusic, 2},
    {"audio_set_master_gain", FN(Audio_SetMasterGain(I(args, 0), F(args, 1))), 2},
    {"audio_sound_loop", FN(Audio_SoundLoop(I(args, 0), Arg_GetBool(args, 1))), 2},
    {"audio_sound_loop_end", FN(Audio_SoundLoopEnd(I(args, 0), Arg_GetReal(args, 1))), 2},
    {"audio_sound_loop_start", FN(Audio_SoundLoopStart(I(args, 0), Arg_GetReal(args, 1))), 2},
    {"audio_sound_pitch", FN(Audio_SoundPitch(I(args, 0), F(args, 1))), 2},
    {"audio_sound_set_listener_mask", FN(Audio_VoiceSetListenerMask(I(args, 0), Arg_GetUInt32(args, 1))), 2},
    {"audio_sound_set_track_position", FN(Audio_SetTrackPosition(I(args, 0), F(args, 1))), 2},
    // Three arguments.
    {"audio_create_play_queue",
     FN(Value_SetReal(result, Audio_CreatePlayQueue(I(args, 0), I(args, 1), I(args, 2)))), 3},
    {"audio_group_set_gain", FN(Audio_GroupSetGain(I(args, 0), F(args, 1), F(args, 2))), 3},
    {"audio_listener_position", FN(Audio_ListenerSetPosition(0, F(args, 0), F(args, 1), F(args, 2))), 3},
    {"audio_listener_velocity", FN(Audio_ListenerSetVelocity(0, F(args, 0), F(args, 1), F(args, 2))), 3},
    {"audio_sound_gain", FN(Audio_SoundGain(I(args, 0), F(args, 1), F(args, 2))), 3},
    // Four arguments.
    {"audio_emitter_falloff", FN(Audio_EmitterSetFalloff(I(args, 0), F(args, 1), F(args, 2), F(args, 3))), 4},
    {"audio_emitter_position", FN(Audio_EmitterSetPosition(I(args, 0), F(args, 1), F(args, 2), F(args, 3))),
     4},
    {"audio_emitter_velocity", FN(Audio_EmitterSetVelocity(I(args, 0), F(args, 1), F(args, 2), F(args, 3))),
     4},
    {"audio_listener_set_position",
     FN(Audio_ListenerSetPosition(I(args, 0), F(args, 1), F(args, 2), F(args, 3))), 4},
    {"audio_listener_set_velocity",
     FN(Audio_ListenerSetVelocity(I(args, 0), F(args, 1), F(args, 2), F(args, 3))), 4},
    {"audio_play_in_sync_group", F_AudioPlayInSyncGroup, 4},
    {"audio_queue_sound",
     FN(Value_SetReal(result, Audio_QueueBufferSound(I(args, 0), I(args, 1), I(args, 2), I(args, 3)))), 4},
    // Six and seven arguments.
    {"audio_create_buffer_sound",
     FN(Value_SetReal(result, Audio_CreateBufferSound(I(args, 0), I(args, 1), I(args, 2), I(args, 3),
                                                      I(args, 4), I(args, 5)))),
     6},
    {"audio_listener_orientation",
     FN(Audio_ListenerSetOrientation(0, F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4),
                                     F(args, 5))),
     6},
    {"audio_listener_set_orientation",
     FN(Audio_ListenerSetOrientation(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                                     F(args, 6))),
     7},
};

#undef FN
#undef FN_ALWAYS

}  // namespace

// The rows are added whether or not audio is switched off: FN tests noAudio at each call, not
// here, so script names still resolve and the positions in the table do not shift. Rows built with
// FN_ALWAYS skip that test, which lets audio_sound_is_playable answer and audio_stop_recording run
// even then.
void Audio_Register() {
    // The table is passed whole, without a separate count, so a new row needs no change here. Its
    // place still matters, because compiled code depends on the order.
    Function_AddRows(kAudioBuiltins);
}
