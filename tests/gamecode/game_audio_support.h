// Game tests that need sound: the runner's audio on a manual output device, and calls into
// the music wrapper's library by function name as the game makes them.
#pragma once

#include <gtest/gtest.h>

#include "code/compiled_call.h"
#include "host/audio_output.h"
#include "qvl.h"
#include "sound/audio_main.h"

namespace gametest {

// The runner's audio on a manual 48 kHz stereo output, so that sound names and voices exist.
inline void StartManualAudio() {
    HostAudioFormat format;
    format.frequency = 48000;
    format.channels = 2;
    HostAudio_UseManualOutput(true, format);
    Audio_Start();
    ASSERT_TRUE(Audio_IsRunning());
}

inline void StopManualAudio() {
    Audio_Shutdown();
    HostAudio_UseManualOutput(false, HostAudioFormat{});
}

// The wrapper's answer to one call by name, through its extension function.
template <typename... A>
double WrapperCall(const char* name, A&&... a) {
    Local out;
    int32_t id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    compiled_detail::ArgPack<A...> pack(std::forward<A>(a)...);
    Extension_CallFromCode(nullptr, nullptr, &out.v, static_cast<int>(sizeof...(A)), id, pack.Pointers());
    return out.Real();
}

}  // namespace gametest
