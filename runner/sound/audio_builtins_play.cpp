// The audio built-ins that decide something themselves: the play functions and their
// optional arguments, the struct form, sync groups, the deprecated music stubs, the system
// queries and the status event.
#include <cmath>

#include "code/argument_check.h"
#include "code/console.h"
#include "code/member_read.h"
#include "code/script_error.h"
#include "function/function_debug.h"
#include "networking/async_event.h"
#include "sound/al.h"
#include "sound/audio_builtins.h"
#include "sound/audio_builtins_internal.h"
#include "sound/audio_emitter.h"
#include "sound/audio_group.h"
#include "sound/audio_main.h"
#include "sound/audio_sound.h"
#include "sound/audio_voice.h"
#include "sound/ogg_audio.h"
#include "sound/sound_chunks.h"

namespace {

// Reads the optional gain, offset, pitch and listener mask from args[first..] when exactly
// `first` + 1 to `first` + 4 arguments were given; undefined ones keep their defaults.
void ReadOptional(AudioPlayParams* params, int argc, RValue* args, int first) {
    if (argc <= first || argc > first + 4) return;
    // The i < argc test comes first, so args is not read past its end when only some of the
    // optional arguments were given.
    auto given = [&](int i) { return i < argc && Value_Kind(&args[i]) != VALUE_UNDEFINED; };
    // With `first` = 3, five arguments and an undefined args[3], only the offset is set. Eight
    // arguments fall outside the range, so even the first four optional ones are ignored.
    if (given(first)) params->gain = static_cast<float>(Arg_GetReal(args, first));
    if (given(first + 1)) params->offset = static_cast<float>(Arg_GetReal(args, first + 1));
    if (given(first + 2)) params->pitch = static_cast<float>(Arg_GetReal(args, first + 2));
    if (given(first + 3)) params->listenerMask = Arg_GetUInt32(args, first + 3);
}

// The play built-ins end here: whatever Audio_PlaySound returns reaches the script as a real.
void Play(RValue* result, const AudioPlayParams& params) {
    Value_SetReal(result, Audio_PlaySound(params));
}

// A struct member that holds a real, a 32-bit integer or a bool, as a double.
bool MemberNumber(QBObjectBase* members, const char* name, double* out) {
    // `out` is written only when the result is true, so callers may share one variable between
    // members but must test the result before copying it.
    RValue value{};
    Value_InitUndefined(&value);
    // A null struct counts as one without the member, which leaves the caller's default in place.
    if (members == nullptr || !Object_ReadMember(members, name, &value)) return false;
    const uint32_t kind = Value_Kind(&value);
    bool usable = true;
    // Reals and bools are both read from the real field; a 32-bit integer is taken from the low
    // half of i64 instead.
    if (kind == VALUE_NUMBER || kind == VALUE_BOOL) {
        *out = value.real;
    } else if (kind == VALUE_INT32) {
        *out = static_cast<double>(static_cast<int32_t>(value.i64));
    } else {
        // Another kind, such as text, is treated like a missing member and raises no error.
        usable = false;
    }
    // Released after the number has been copied out, and for unusable kinds too, since those may
    // own memory.
    Value_Destroy(&value);
    return usable;
}

// The pointer returned is borrowed: the value read is released before the return, so the object
// must be used while the struct that holds it is alive. `members` must not be null here, unlike in
// MemberNumber.
QBObjectBase* MemberStruct(QBObjectBase* members, const char* name) {
    RValue value{};
    Value_InitUndefined(&value);
    if (!Object_ReadMember(members, name, &value)) return nullptr;
    QBObjectBase* object = Value_Kind(&value) == VALUE_OBJECT ? value.obj : nullptr;
    Value_Destroy(&value);
    return object;
}

// A whole number from a member; reals are truncated, a non-finite one gives 0.
int64_t Truncated(double value) {
    // Casting a double outside the 64-bit range is undefined, hence the limit just below 2^63
    // (about 9.223e18). So 3.9 gives 3, -3.9 gives -3, and 1e19 gives 0.
    return std::isfinite(value) && std::fabs(value) < 9.2e18 ? static_cast<int64_t>(value) : 0;
}

void Deprecated(const char* line) {
    DebugConsole_Printf("%s", line);
}

}  // namespace

// Starts from the defaults of AudioPlayParams and overwrites just the fields whose members exist
// and hold a usable number. The position is looked at only when no emitter was named, so an
// emitter wins over a position.
AudioPlayParams AudioPlayParams_FromStruct(QBObjectBase* members) {
    AudioPlayParams params;
    double number = 0.0;
    if (MemberNumber(members, "sound", &number)) params.soundId = static_cast<int32_t>(Truncated(number));
    // Looked up even when "sound" is missing, with the default id. The lookup has to follow the
    // line that may change soundId.
    params.sound = Audio_GetSound(params.soundId);
    if (MemberNumber(members, "emitter", &number))
        params.emitterIndex = static_cast<int32_t>(Truncated(number));
    // -1 means no emitter. Without a "position" struct either, `kind` keeps its default.
    if (params.emitterIndex == -1) {
        if (QBObjectBase* position = members != nullptr ? MemberStruct(members, "position") : nullptr) {
            params.kind = AudioPlayKind::kAt;
            // Each name is paired with the field it fills, so a position that gives only "x" and
            // "y" leaves z and the three falloff values at their defaults.
            const std::pair<const char*, float*> fields[] = {
                {"x", &params.x},
                {"y", &params.y},
                {"z", &params.z},
                {"falloff_ref", &params.falloffRef},
                {"falloff_max", &params.falloffMax},
                {"falloff_factor", &params.falloffFactor},
            };
            for (auto [name, field] : fields) {
                if (MemberNumber(position, name, &number)) *field = static_cast<float>(number);
            }
        }
    } else {
        // Any index other than -1 selects the emitter form, whatever Audio_EmitterAt returns for
        // it.
        params.kind = AudioPlayKind::kOnEmitter;
        params.emitter = Audio_EmitterAt(params.emitterIndex);
    }
    if (MemberNumber(members, "priority", &number)) params.priority = static_cast<float>(number);
    // A not-a-number loop flag counts as true.
    if (MemberNumber(members, "loop", &number)) params.loop = number != 0.0;
    if (MemberNumber(members, "gain", &number)) params.gain = static_cast<float>(number);
    if (MemberNumber(members, "offset", &number)) params.offset = static_cast<float>(number);
    if (MemberNumber(members, "pitch", &number)) params.pitch = static_cast<float>(number);
    // Going through a 64-bit integer keeps all 32 mask bits: 4294967295 becomes 0xFFFFFFFF, and so
    // does -1, which a direct cast from double to unsigned would leave undefined.
    if (MemberNumber(members, "listener_mask", &number))
        params.listenerMask = static_cast<uint32_t>(Truncated(number));
    return params;
}

AUDIO_BUILTIN(F_AudioPlaySound) {
    // Like the other early returns in the play functions, this one leaves `result` untouched.
    if (AudioBuiltin_Off()) return;
    if (argc < 3) {
        Runtime_Error("audio_play_sound requires at least 3 arguments");
        return;
    }
    AudioPlayParams params = AudioPlayParams::Plain(
        Arg_GetInt32(args, 0), static_cast<float>(Arg_GetReal(args, 1)), Arg_GetBool(args, 2));
    // Three arguments are required, so the optional ones are read for totals of 4 to 7.
    ReadOptional(&params, argc, args, 3);
    Play(result, params);
}

AUDIO_BUILTIN(F_AudioPlaySoundOn) {
    if (AudioBuiltin_Off()) return;
    if (argc < 4) {
        Runtime_Error("audio_play_sound_on requires at least 4 arguments");
        return;
    }
    // The script passes the loop flag in args[2] and the priority in args[3], but OnEmitter takes
    // them the other way round. Float and bool convert silently into each other, so the compiler
    // would not report a swap.
    AudioPlayParams params =
        AudioPlayParams::OnEmitter(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1),
                                   static_cast<float>(Arg_GetReal(args, 3)), Arg_GetBool(args, 2));
    ReadOptional(&params, argc, args, 4);
    Play(result, params);
}

AUDIO_BUILTIN(F_AudioPlaySoundAt) {
    if (AudioBuiltin_Off()) return;
    if (argc < 9) {
        Runtime_Error("audio_play_sound_at requires at least 9 arguments");
        return;
    }
    auto real = [args](int i) { return static_cast<float>(Arg_GetReal(args, i)); };
    // args[1] to args[6] go over in order, then args[8] comes before args[7], because At takes the
    // loop flag last.
    AudioPlayParams params = AudioPlayParams::At(Arg_GetInt32(args, 0), real(1), real(2), real(3), real(4),
                                                 real(5), real(6), real(8), Arg_GetBool(args, 7));
    ReadOptional(&params, argc, args, 9);
    Play(result, params);
}

AUDIO_BUILTIN(F_AudioPlaySoundExt) {
    if (AudioBuiltin_Off()) return;
    // The struct carries its own optional members, so ReadOptional is not used here.
    Play(result, AudioPlayParams_FromStruct(Arg_GetStruct(args, 0)));
}

// ---- Sync groups ---------------------------------------------------------------------------

int32_t Audio_PlayInSyncGroup(int32_t group, int32_t soundId) {
    // Each refusal in this function returns -1. This first one is silent, while the later ones
    // print the reason to the console.
    if (g_CommandLineOptions.noAudio || !Audio_IsRunning()) return -1;
    cAudio_Sound* sound = Audio_GetSound(soundId);
    // Has to come before the checks below, which all read through `sound`.
    if (sound == nullptr) {
        DebugConsole_Printf("Error: no sound exists for soundid %d\n", soundId);
        return -1;
    }
    if (!sound->IsOgg()) {
        DebugConsole_Printf("Error: cannot play uncompressed sounds in a sync group\n");
        return -1;
    }
    if (!AudioGroup_IsLoaded(sound->group)) {
        DebugConsole_Printf("%s: Audio Group %d is not loaded\n", Audio_GetName(soundId), sound->group);
        return -1;
    }
    // Done before the sound is handed to the Ogg player, and only once all the checks have passed.
    Audio_ResolveStreamPath(sound);
    return OggAudio_PlaySound(sound, nullptr, group);
}

AUDIO_BUILTIN(F_AudioCreateSyncGroup) {
    if (AudioBuiltin_Off()) return;
    // Only a value above zero turns the flag on: 0.5 does, 0 and -1 do not.
    const int32_t group = OggAudio_InitSync(Arg_GetReal(args, 0) > 0.0);
    Audio_CheckALError("Audio_CreateSyncGroup");
    Value_SetReal(result, group);
}

AUDIO_BUILTIN(F_AudioPlayInSyncGroup) {
    if (AudioBuiltin_Off()) return;
    Value_SetReal(result, Audio_PlayInSyncGroup(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1)));
}

namespace {

// The group commands mark their result as a real and give it no value of their own.
void GroupCommand(RValue* result, RValue* args, void (*command)(int32_t)) {
    command(Arg_GetInt32(args, 0));
    Value_SetReal(result, 0.0);
}

}  // namespace

AUDIO_BUILTIN(F_AudioDestroySyncGroup) {
    if (!AudioBuiltin_Off()) GroupCommand(result, args, OggAudio_DestroySyncGroup);
}
AUDIO_BUILTIN(F_AudioStartSyncGroup) {
    if (!AudioBuiltin_Off()) GroupCommand(result, args, OggAudio_StartSyncGroup);
}
AUDIO_BUILTIN(F_AudioStopSyncGroup) {
    if (!AudioBuiltin_Off()) GroupCommand(result, args, OggAudio_StopSyncGroup);
}
AUDIO_BUILTIN(F_AudioPauseSyncGroup) {
    if (!AudioBuiltin_Off()) GroupCommand(result, args, OggAudio_PauseSyncGroup);
}
AUDIO_BUILTIN(F_AudioResumeSyncGroup) {
    if (!AudioBuiltin_Off()) GroupCommand(result, args, OggAudio_ResumeSyncGroup);
}

AUDIO_BUILTIN(F_AudioSyncGroupGetTrackPos) {
    if (AudioBuiltin_Off()) return;
    Value_SetReal(result, OggAudio_SyncGroupPosition(Arg_GetInt32(args, 0)));
}

AUDIO_BUILTIN(F_AudioSyncGroupIsPlaying) {
    if (AudioBuiltin_Off()) return;
    // State 1 is playing and state 2, tested in the next function, is paused; in any other state
    // both answer 0. Audio_IsRunning is tested first, so a stopped engine answers 0 without a
    // state query.
    Value_SetReal(result,
                  Audio_IsRunning() && OggAudio_SyncGroupState(Arg_GetInt32(args, 0)) == 1 ? 1.0 : 0.0);
}

AUDIO_BUILTIN(F_AudioSyncGroupIsPaused) {
    if (AudioBuiltin_Off()) return;
    Value_SetReal(result,
                  Audio_IsRunning() && OggAudio_SyncGroupState(Arg_GetInt32(args, 0)) == 2 ? 1.0 : 0.0);
}

AUDIO_BUILTIN(F_AudioSyncGroupDebug) {
    if (AudioBuiltin_Off()) return;
    const int32_t group = Arg_GetInt32(args, 0);
    // Group -1 switches the display off by passing no flag; any other number passes 0x20 and
    // selects that group.
    DebugDisplay_SetFlags(group == -1 ? 0u : 0x20u);
    OggAudio_SetSyncGroupDebug(group);
    Value_SetReal(result, 0.0);
}

// ---- Deprecated music functions ---------------------------------------------------------------

AUDIO_BUILTIN(F_AudioPlayMusic) {
    // The music stubs print their line and leave `result` alone, except F_AudioMusicIsPlaying,
    // which also answers 0.
    if (!AudioBuiltin_Off()) Deprecated("audio_play_music :: deprecated function\n");
}
AUDIO_BUILTIN(F_AudioStopMusic) {
    if (!AudioBuiltin_Off()) Deprecated("audio_stop_music :: deprecated function\n");
}
AUDIO_BUILTIN(F_AudioPauseMusic) {
    if (!AudioBuiltin_Off()) Deprecated("audio_pause_music :: deprecated function\n");
}
AUDIO_BUILTIN(F_AudioResumeMusic) {
    if (!AudioBuiltin_Off()) Deprecated("audio_resume_music :: deprecated function\n");
}
AUDIO_BUILTIN(F_AudioMusicIsPlaying) {
    if (AudioBuiltin_Off()) return;
    Deprecated("audio_music_is_playing :: deprecated function\n");
    Value_SetReal(result, 0.0);
}
AUDIO_BUILTIN(F_AudioMusicGain) {
    if (!AudioBuiltin_Off()) Deprecated("audio_music_gain :: deprecated function\n");
}

// ---- System ---------------------------------------------------------------------------------

AUDIO_BUILTIN(F_AudioSystem) {
    if (AudioBuiltin_Off()) return;
    Value_SetReal(result, Audio_IsRunning() ? 1.0 : 0.0);
}

AUDIO_BUILTIN(F_AudioSystemIsAvailable) {
    // This and the next query do not consult AudioBuiltin_Off, so they answer true even when audio
    // is off. F_AudioSystem is the one that reports whether the engine runs.
    Value_SetBool(result, 1);
}

AUDIO_BUILTIN(F_AudioSystemIsInitialised) {
    Value_SetBool(result, 1);
}

AUDIO_BUILTIN(F_AudioDebug) {
    if (AudioBuiltin_Off()) return;
    // 0x10 is this function's own flag, distinct from the 0x20 of the sync group display.
    DebugDisplay_SetFlags(Arg_GetReal(args, 0) > 0.0 ? 0x10u : 0u);
    Value_SetReal(result, 0.0);
}

// The system has no media control interface here: every command answers an empty text.
AUDIO_BUILTIN(F_MciCommand) {
    (void)Arg_GetString(args, 0);
    Value_SetString(result, "");
}

int32_t Audio_GetDebugView() {
    // The bits here include those passed by F_AudioDebug and F_AudioSyncGroupDebug.
    return static_cast<int32_t>(DebugDisplay_GetFlags());
}

void Audio_PostSystemStatus() {
    // The map is filled completely before it is posted, because the post hands it over to the
    // event.
    const int32_t map = AsyncEvent_CreateMap();
    AsyncEvent_MapAddString(map, "event_type", "audio_system_status");
    AsyncEvent_MapAddString(map, "status", "available");
    AsyncEvent_Post(map, ASYNC_EVENT_SYSTEM);
}

void AudioBuiltin_SetObject(RValue* result, QBObjectBase* object) {
    // The old content has to be released while `kind` still describes it; overwriting the fields
    // first would lose what it referred to.
    Value_Destroy(result);
    result->obj = object;
    result->flags = 0;
    result->kind = VALUE_OBJECT;
}

void AudioBuiltin_SetInt32(RValue* result, int32_t value) {
    // Value_InitInt32 starts a fresh value, so the old one is released beforehand.
    Value_Destroy(result);
    Value_InitInt32(result, value);
}
