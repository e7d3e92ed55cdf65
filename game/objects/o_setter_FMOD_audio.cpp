// o_setter_FMOD_audio: one volume fade of a music wrapper channel. audio_set_volume makes it
// and sets CHANNEL, CHANNEL_INDEX, VOLUME ([running, target]), TIME (steps left) and
// VOL_DECREASE (change per step); each step moves the running volume and writes it to the
// channel, and once the steps are used up a fade that ended silent stops its channel.
#include "qvl.h"

RValue* qvl_Object_o_setter_FMOD_audio_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_setter_FMOD_audio_Create_0", self, other, result, argc, args, 0);
    Local unset(-1.0);
    f.line(1);
    Member_Set(f.self, mv::depth, Local(-1000.0));
    f.line(2);
    for (const SlotRef* member : {&mv::CHANNEL, &mv::CHANNEL_INDEX, &mv::VOLUME, &mv::TIME, &mv::VOL_DECREASE})
        Member_Set(f.self, *member, unset);
    return result;
}

RValue* qvl_Object_o_setter_FMOD_audio_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_setter_FMOD_audio_Step_0", self, other, result, argc, args, 0);
    Local channel, time, volume, running, target, change, undefined;
    f.line(1);
    Member_Get(f.self, mv::CHANNEL, channel);
    if (Value_EqualsInt(&channel.v, -1)) {
        Script(f, qvl_Script_del, nullptr, undefined, undefined);
        return result;
    }
    f.line(2);
    Member_Get(f.self, mv::TIME, time);
    Value_Decrement(&time.v);
    Member_Set(f.self, mv::TIME, time);
    Member_Get(f.self, mv::VOLUME, volume);
    Element_Get(volume.v, 0, running.v);
    Element_Get(volume.v, 1, target.v);
    if (Value_GreaterInt(&time.v, -1)) {
        f.line(3);
        if (Value_EqualsInt(&target.v, -1)) return result;
        Member_Get(f.self, mv::VOL_DECREASE, change);
        Add(running, running, change);
        if (Value_LessInt(&running.v, 0)) running = 0.0;
        Element_Set(volume.v, 0, running);
        Member_Set(f.self, mv::VOLUME, volume);
        Extension(f, xf::FMODKWS_Chan_Set_Volume, nullptr, channel, running);
        return result;
    }
    f.line(4);
    if (!Value_EqualsInt(&target.v, -1) && Value_LessEqualInt(&running.v, 0)) {
        Local index;
        Extension(f, xf::FMODKWS_Chan_StopChannel, nullptr, channel);
        Member_Get(f.self, mv::CHANNEL_INDEX, index);
        Script(f, qvl_Script_audio_reset_effect, nullptr, index);
    }
    Script(f, qvl_Script_del, nullptr, undefined, undefined);
    return result;
}
