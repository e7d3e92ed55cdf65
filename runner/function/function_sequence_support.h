// Argument helpers shared by the sequence, track and keyframe built-ins.
#pragma once

#include <cstdint>

#include "code/argument_check.h"
#include "code/object.h"
#include "code/script_error.h"
#include "code/value.h"
#include "timeline/sequence_track.h"

#define SEQ_BUILTIN(name)                                                                                   \
    static void name([[maybe_unused]] RValue* result, [[maybe_unused]] QBObjectBase* self,                  \
                     [[maybe_unused]] QBObjectBase* other, [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

namespace seqfn {

// result := the object.
inline void SetObject(RValue* result, QBObjectBase* object) {
    Value_Destroy(result);
    result->obj = object;
    result->flags = 0;
    result->kind = VALUE_OBJECT;
}

inline bool IsObjectOfKind(const RValue* v, int32_t kind) {
    return Value_Kind(v) == VALUE_OBJECT && v->obj != nullptr && v->obj->objectKind == kind;
}

// False after raising message when argc is not the count wanted.
inline bool Count(int argc, int wanted, const char* message) {
    if (argc == wanted) return true;
    Runtime_ErrorText(message);
    return false;
}

// The track an argument names: a track object or a track id.
inline CSequenceBaseTrack* TrackFromValue(const RValue* args, int i) {
    const RValue* v = &args[i];
    if (Value_Kind(v) == VALUE_OBJECT)
        return IsObjectOfKind(v, OBJECT_KIND_SEQUENCE_TRACK) ? static_cast<CSequenceBaseTrack*>(v->obj) : nullptr;
    return SequenceTrack_Find(Arg_GetInt32(args, i));
}

}  // namespace seqfn
