/*
 * Makes sessions through the installed factory, or the decoder back end while none is set.
 */
#include "host/video_session.h"

#include <utility>

#include "host/video_decoder.h"

namespace {
HostVideoFactory& Factory() {
    static HostVideoFactory factory;
    return factory;
}
}  // namespace

std::unique_ptr<HostVideoSession> HostVideo_CreateSession(HostVideoListener* listener) {
    if (Factory()) return Factory()(listener);
    return HostVideoDecoder_CreateSession(listener);
}

bool HostVideo_HasDecoder() {
    // Asks the back end alone; an installed factory does not change the answer.
    return HostVideoDecoder_Available();
}

void HostVideo_SetFactory(HostVideoFactory factory) {
    // Takes no lock, so no other thread may be creating a session meanwhile.
    Factory() = std::move(factory);
}
