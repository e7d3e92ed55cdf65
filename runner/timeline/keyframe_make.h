// Making an empty keyframe or key data object of a key class chosen by its type number:
// the track type numbers of the keyed tracks, plus 15 for message keys and 16 for moment
// keys (which live on a sequence, never on a track).
#pragma once

#include <cstdint>

struct CKeyframeBase;
struct CTrackKeyBase;

constexpr int32_t KEY_TYPE_MESSAGE = 15;
constexpr int32_t KEY_TYPE_MOMENT = 16;

// A new keyframe (frame and length 0, not stretched, enabled, no channels) of the key class
// of type; null for a number no key class has (group and clip-mask tracks have none).
CKeyframeBase* Keyframe_Make(int32_t type);
// New key data of the key class of type, with the class's defaults; null likewise.
CTrackKeyBase* TrackKey_Make(int32_t type);
