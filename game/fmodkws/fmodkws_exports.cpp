// The library's exports, called by the runner's extension calls by name: numbers come and go
// as doubles, texts as C strings. Calls whose result the game does not use answer 1 when
// they did what was asked and 0 when they refused.
#include <cstddef>

#include "extension/runner_interface.h"
#include "fmodkws/fmodkws_system.h"
#include "fmodkws_handshake.h"

#define FMODKWS_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

double Answer(bool done) {
    return done ? 1.0 : 0.0;
}

}  // namespace

// The runner hands over its interface table when it loads the library; the library only
// keeps the debug output for its own messages.
FMODKWS_EXPORT void QBExtensionInitialise(const QBRunnerInterface* table, size_t size) {
    if (table != nullptr && size >= sizeof(table->debugPrint)) Fmodkws_SetLog(table->debugPrint);
}

FMODKWS_EXPORT const char* FMODKWS_Util_Handshake() {
    return kFmodkwsHandshake;
}

FMODKWS_EXPORT double FMODKWS_Sys_Create() {
    return Answer(Fmodkws_Create());
}

FMODKWS_EXPORT double FMODKWS_Sys_Initialize(double maxChannels) {
    return Answer(Fmodkws_Initialize(maxChannels));
}

FMODKWS_EXPORT double FMODKWS_Chan_CreateChannel() {
    return Fmodkws_CreateChannel();
}

FMODKWS_EXPORT double FMODKWS_Chan_Set_Volume(double channel, double volume) {
    return Answer(Fmodkws_SetVolume(channel, volume));
}

FMODKWS_EXPORT double FMODKWS_Chan_Get_Volume(double channel) {
    return Fmodkws_GetVolume(channel);
}

FMODKWS_EXPORT double FMODKWS_Chan_Set_Pitch(double channel, double pitch) {
    return Answer(Fmodkws_SetPitch(channel, pitch));
}

FMODKWS_EXPORT double FMODKWS_Chan_Get_Pitch(double channel) {
    return Fmodkws_GetPitch(channel);
}

FMODKWS_EXPORT double FMODKWS_Effect_Create(double type) {
    return Fmodkws_CreateEffect(type);
}

// The third argument (the effect's place in the channel's chain) is ignored: a channel
// holds one effect.
FMODKWS_EXPORT double FMODKWS_Chan_Add_Effect(double channel, double effect, double) {
    return Answer(Fmodkws_AddEffect(channel, effect));
}

FMODKWS_EXPORT double FMODKWS_Chan_Remove_Effect(double channel, double effect) {
    return Answer(Fmodkws_RemoveEffect(channel, effect));
}

FMODKWS_EXPORT double FMODKWS_Snd_LoadStream(const char* path) {
    return Fmodkws_LoadStream(path);
}

FMODKWS_EXPORT double FMODKWS_Snd_PlaySound(double sound, double channel) {
    return Answer(Fmodkws_PlaySound(sound, channel));
}

FMODKWS_EXPORT double FMODKWS_Snd_Set_LoopMode(double sound, double mode, double count) {
    return Answer(Fmodkws_SetLoopMode(sound, mode, count));
}

FMODKWS_EXPORT double FMODKWS_Chan_StopChannel(double channel) {
    return Answer(Fmodkws_StopChannel(channel));
}

FMODKWS_EXPORT double FMODKWS_Chan_RemoveChannel(double channel) {
    return Answer(Fmodkws_RemoveChannel(channel));
}

FMODKWS_EXPORT double FMODKWS_Snd_Unload(double sound) {
    return Answer(Fmodkws_Unload(sound));
}

FMODKWS_EXPORT double FMODKWS_Sys_Close() {
    return Answer(Fmodkws_Close());
}

// Test seam (see Fmodkws_RenderForTest): not in the game's extension record, called by the
// library's tests only.
FMODKWS_EXPORT int FMODKWS_Test_Render(float* out, int frames) {
    return Fmodkws_RenderForTest(out, frames);
}
