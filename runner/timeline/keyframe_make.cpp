/*
 * Turns a key type number into a newly allocated keyframe or key data object. Both makers go
 * through one switch that picks the key class, so a number gives a keyframe and key data that fit
 * each other. The result belongs to no store or keyframe yet; the caller has to attach it.
 */
#include "timeline/keyframe_make.h"

#include "timeline/keyframe_store.h"
#include "timeline/sequence_track.h"
#include "timeline/track_keys.h"

namespace {

// Calls make.template operator()<T>() with the key class of type; null for no class.
template <class Make>
auto ByKeyClass(int32_t type, Make make) -> decltype(make.template operator()<CGraphicTrackKey>()) {
    // Message and moment numbers share this switch with the track types, so a track type given the
    // value 15 or 16 would fail to compile as a duplicate case.
    switch (type) {
        case TRACK_GRAPHIC:
            return make.template operator()<CGraphicTrackKey>();
        case TRACK_AUDIO:
            return make.template operator()<CAudioTrackKey>();
        case TRACK_REAL:
            return make.template operator()<CRealTrackKey>();
        case TRACK_COLOUR:
            return make.template operator()<CColorTrackKey>();
        case TRACK_BOOL:
            return make.template operator()<CBoolTrackKey>();
        case TRACK_STRING:
            return make.template operator()<CStringTrackKey>();
        case TRACK_SEQUENCE:
            return make.template operator()<CSequenceTrackKey>();
        case TRACK_SPRITE_FRAMES:
            return make.template operator()<CSpriteFramesTrackKey>();
        case TRACK_INSTANCE:
            return make.template operator()<CInstanceTrackKey>();
        case KEY_TYPE_MESSAGE:
            return make.template operator()<CMessageEventKey>();
        case KEY_TYPE_MOMENT:
            return make.template operator()<CMomentEventKey>();
        case TRACK_TEXT:
            return make.template operator()<CTextTrackKey>();
        case TRACK_PARTICLE:
            return make.template operator()<CParticleTrackKey>();
        default:
            return nullptr;
    }
}

}  // namespace

CKeyframeBase* Keyframe_Make(int32_t type) {
    // The lambda names the base pointer as its return type because every branch, and the null
    // default, must return the same type.
    return ByKeyClass(type, []<class T>() -> CKeyframeBase* { return new Keyframe<T>(); });
}

CTrackKeyBase* TrackKey_Make(int32_t type) {
    return ByKeyClass(type, []<class T>() -> CTrackKeyBase* { return new T(); });
}
