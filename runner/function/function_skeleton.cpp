// The instance-level skeleton built-ins: animation, skins, attachments, bones and slots of
// the calling instance's skeleton state.
#include "function/function_skeleton.h"

#include <algorithm>
#include <cmath>

#include "code/array.h"
#include "code/console.h"
#include "code/object.h"
#include "code/script_error.h"
#include "code/value.h"
#include "code/value_text.h"
#include "function/function_skeleton_support.h"
#include "object/instance.h"
#include "skeleton/skeleton_instance.h"
#include "skeleton/skeleton_skin.h"
#include "sprite/sprite.h"

using namespace skeletonfn;

namespace {

// F: the track's frames per loop as an integer (no sprite speed).
float FramesPerLoop(const CSkeletonInstance& s, int32_t track) {
    // Reading and setting the position both use this truncated count, so they agree on the loop
    // length: 29.7 frames count as 29.
    return std::trunc(s.GetAnimationFrames(nullptr, track));
}

// The create and replace family: name, sprite, subimage, x, y, xscale, yscale, rotation
// [, colour, alpha].
void CreateAttachment(RValue* result, QBObjectBase* self, int argc, RValue* args, bool coloured,
                      bool replace) {
    // The -1 stands until the attachment has been created, so each early return below reports
    // failure.
    Value_SetReal(result, -1);
    CSkeletonInstance* s = StateOf(self);
    if (s == nullptr) return;
    const char* name = Builtin_String(argc, args, 0);
    const CSprite* sprite = Sprite_Get(Builtin_Int32(argc, args, 1));
    const int32_t frame = Builtin_Int32(argc, args, 2);
    // A missing sprite or a negative subimage ends the call without a message.
    if (sprite == nullptr || frame < 0) return;
    // An existing sprite of another kind gets a console line instead of a script error, and the
    // result stays -1.
    if (sprite->kind != SPRITE_KIND_BITMAP) {
        Console_Output().Output(
            "ERROR: Sprite '%s' is not valid for use as an attachment (must be a bitmap)\n",
            sprite->name != nullptr ? sprite->name : "");
        return;
    }
    // Arguments 8 and 9 are read for the coloured variants alone; the others use white at full
    // opacity.
    const uint32_t colour = coloured ? Builtin_UInt32(argc, args, 8) : 0xFFFFFF;
    const float alpha = coloured ? Builtin_Float(argc, args, 9) : 1.0f;
    s->CreateAttachmentFromSprite(name, *sprite, frame, Builtin_Float(argc, args, 3),
                                  Builtin_Float(argc, args, 4), Builtin_Float(argc, args, 5),
                                  Builtin_Float(argc, args, 6), Builtin_Float(argc, args, 7), colour, alpha,
                                  replace);
    Value_SetReal(result, 1);
}

// The bone-map built-ins: 1 on success, 0 for a missing bone or map, -1 without a state.
template <typename Op>
void BoneMap(RValue* result, QBObjectBase* self, int argc, RValue* args, Op op) {
    // The operation receives the state, the bone name from argument 0 and the map id from argument
    // 1. It is a template parameter, so a plain lambda can be passed.
    Value_SetReal(result, -1);
    CSkeletonInstance* s = StateOf(self);
    if (s == nullptr) return;
    Value_SetReal(result, op(*s, Builtin_String(argc, args, 0), Builtin_Int32(argc, args, 1)) ? 1 : 0);
}

}  // namespace

FUNCTION_HANDLER(F_SkeletonAnimationSet) {
    Value_SetReal(result, 0);
    CSkeletonInstance* s = StateOf(self);
    if (s == nullptr) return;
    // Looping is the default when the script leaves the second argument out.
    const bool loop = argc > 1 ? Builtin_Bool(argc, args, 1) : true;
    CInstance* instance = SelfInstance(self);
    // When the selection returns false, the instance's image index and track 0 are both put back
    // to frame 0, which keeps the two in step. The result is 1 either way.
    if (!s->SelectAnimation(Builtin_String(argc, args, 0), loop, instance)) {
        instance->imageIndex = 0;
        s->SetAnimationFrame(0, 0);
    }
    Value_SetReal(result, 1);
}

FUNCTION_HANDLER(F_SkeletonAnimationSetExt) {
    Value_SetReal(result, -1);
    CSkeletonInstance* s = StateOf(self);
    if (s == nullptr) return;
    const int32_t track = Builtin_Int32(argc, args, 1);
    const bool loop = argc > 2 ? Builtin_Bool(argc, args, 2) : true;
    CInstance* instance = SelfInstance(self);
    // The selection is tried first, whatever the track. The rewind follows just for track 0, so a
    // false return on a higher track leaves the image index and the base animation where they
    // were.
    if (!s->SelectAnimationOnTrack(Builtin_String(argc, args, 0), track, loop, instance) && track == 0) {
        instance->imageIndex = 0;
        s->SetAnimationFrame(0, 0);
    }
    Value_SetReal(result, 1);
}

FUNCTION_HANDLER(F_SkeletonAnimationGet) {
    CSkeletonInstance* s = StateOf(self);
    // The track is read when exactly one argument is given; otherwise track 0 is used.
    const int32_t track = argc == 1 ? Builtin_Int32(argc, args, 0) : 0;
    // The text is used within the same full expression, so it stays valid for the call even if the
    // getter returns a temporary string.
    Value_SetString(result, s != nullptr ? s->GetAnimationName(track).c_str() : "");
}

// Arguments 0 and 1 are the two animation names and argument 2 is the mix value handed on with
// them.
FUNCTION_HANDLER(F_SkeletonAnimationMix) {
    Value_SetReal(result, -1);
    CSkeletonInstance* s = StateOf(self);
    if (s == nullptr) return;
    s->SetMix(Builtin_String(argc, args, 0), Builtin_String(argc, args, 1), Builtin_Float(argc, args, 2));
    Value_SetReal(result, 1);
}

// The result is 0 whether or not the instance has a skeleton, so it does not tell if a track was
// cleared.
FUNCTION_HANDLER(F_SkeletonAnimationClear) {
    Value_SetReal(result, 0);
    if (CSkeletonInstance* s = StateOf(self)) s->ClearTrack(Builtin_Int32(argc, args, 0));
}

// An instance without a skeleton reports a duration of 0, as the frame count below does.
FUNCTION_HANDLER(F_SkeletonAnimationGetDuration) {
    CSkeletonInstance* s = StateOf(self);
    Value_SetReal(result, s != nullptr ? s->GetAnimationDuration(Builtin_String(argc, args, 0)) : 0);
}

FUNCTION_HANDLER(F_SkeletonAnimationGetFrames) {
    CSkeletonInstance* s = StateOf(self);
    Value_SetReal(result, s != nullptr ? s->GetAnimationDurationFrames(Builtin_String(argc, args, 0)) : 0);
}

FUNCTION_HANDLER(F_SkeletonAnimationGetFrame) {
    CSkeletonInstance* s = StateOf(self);
    // Here -1 marks a missing skeleton, because 0 is an ordinary frame.
    Value_SetReal(result, s != nullptr ? s->GetAnimationFrame(Builtin_Int32(argc, args, 0)) : -1);
}

FUNCTION_HANDLER(F_SkeletonAnimationSetFrame) {
    Value_SetReal(result, 0);
    if (CSkeletonInstance* s = StateOf(self))
        s->SetAnimationFrame(Builtin_Int32(argc, args, 0), Builtin_Float(argc, args, 1));
}

FUNCTION_HANDLER(F_SkeletonAnimationGetPosition) {
    Value_SetReal(result, -1);
    CSkeletonInstance* s = StateOf(self);
    if (s == nullptr) return;
    const int32_t track = Builtin_Int32(argc, args, 0);
    const float frames = FramesPerLoop(*s, track);
    // A loop of no whole frames would mean dividing by zero below, so the result stays -1.
    if (frames == 0) return;
    const float frame = std::trunc(s->GetAnimationFrame(track));
    // Frame 7.6 of 30 counts as 7 and gives about 0.233. The clamp holds a frame beyond the loop
    // length at 1.
    Value_SetReal(result, std::clamp(frame / frames, 0.0f, 1.0f));
}

FUNCTION_HANDLER(F_SkeletonAnimationSetPosition) {
    Value_SetReal(result, 0);
    CSkeletonInstance* s = StateOf(self);
    if (s == nullptr) return;
    const int32_t track = Builtin_Int32(argc, args, 0);
    const double position = Builtin_Real(argc, args, 1);
    // Keeps the fractional part and wraps it into one loop: 2.25 becomes 0.25, and -0.25 becomes
    // 0.75. A position of exactly 1 becomes 0, the start of the loop.
    double p = position - std::trunc(position);
    if (p < 0) p += 1;
    const float frames = FramesPerLoop(*s, track);
    // An infinite position turns into NaN in the subtraction above, so this one test stops both
    // cases before the clamp, which cannot order a NaN.
    if (frames == 0 || !std::isfinite(p)) return;
    // With 30 frames, 0.75 gives 22.5 and so frame 22. The upper bound of 29 matters when a tiny
    // negative position plus 1 rounds to exactly 1, which would otherwise select frame 30.
    const double frame = std::clamp(std::trunc(frames * p), 0.0, static_cast<double>(frames) - 1);
    s->SetAnimationFrame(track, static_cast<float>(frame));
}

FUNCTION_HANDLER(F_SkeletonAnimationIsFinished) {
    CSkeletonInstance* s = StateOf(self);
    // The null test comes first in the condition, so an instance without a skeleton reports 0 and
    // its arguments are not read.
    Value_SetReal(result, s != nullptr && s->IsAnimationFinished(Builtin_Int32(argc, args, 0)) ? 1 : 0);
}

FUNCTION_HANDLER(F_SkeletonAnimationIsLooping) {
    CSkeletonInstance* s = StateOf(self);
    // A missing skeleton reads as not looping, so 0 alone does not prove that an animation is
    // there.
    Value_SetReal(result, s != nullptr && s->IsAnimationLooping(Builtin_Int32(argc, args, 0)) ? 1 : 0);
}

FUNCTION_HANDLER(F_SkeletonAnimationGetEventFrames) {
    CSkeletonInstance* s = StateOf(self);
    std::vector<double> frames;
    if (s != nullptr)
        for (float f : s->GetEventFrames(Builtin_String(argc, args, 0), Builtin_String(argc, args, 1)))
            frames.push_back(f);
    // The script gets an array in each case: with no matching events, or no skeleton, it holds the
    // single value -1.
    if (frames.empty()) frames.push_back(-1);
    SetRealArray(result, frames);
}

FUNCTION_HANDLER(F_SkeletonSkinSet) {
    Value_SetReal(result, -1);
    CSkeletonInstance* s = StateOf(self);
    if (s == nullptr) return;
    const RValue* arg = Builtin_Arg(argc, args, 0);
    // The kind of the value, the pointer and the kind of the object are tested in that order,
    // since the static_cast below does no check of its own. Anything that is not a skin object is
    // treated as a skin name.
    if (Value_Kind(arg) == VALUE_OBJECT && arg->obj != nullptr &&
        arg->obj->objectKind == OBJECT_KIND_SKELETON_SKIN) {
        s->SetSkin(static_cast<CSkeletonSkin*>(arg->obj));
        return;
    }
    s->SetSkinByName(Builtin_String(argc, args, 0));
    Value_SetReal(result, 1);
}

FUNCTION_HANDLER(F_SkeletonSkinGet) {
    CSkeletonInstance* s = StateOf(self);
    Value_SetString(result, s != nullptr ? s->GetSkinName().c_str() : "");
}

FUNCTION_HANDLER(F_SkeletonSkinCreate) {
    Value_SetUndefined(result);
    CSkeletonInstance* s = StateOf(self);
    // The arguments are read and checked before the skeleton is tested, so a wrong list type
    // raises its error even for an instance without one.
    const char* name = Builtin_String(argc, args, 0);
    const RValue* list = Builtin_Arg(argc, args, 1);
    std::vector<std::string> names;
    if (Value_Kind(list) != VALUE_ARRAY || list->arr == nullptr) {
        Runtime_Error("skeleton_skin_create argument 2 incorrect type (%s) expecting an Array",
                      Value_KindName(list));
    } else {
        const int32_t n = Array_GetLength(list->arr);
        for (int32_t i = 0; i < n; ++i) {
            const RValue* e = Array_GetElementPtr(list->arr, i);
            if (Value_Kind(e) != VALUE_STRING) {
                Runtime_Error(
                    "skeleton_skin_create argument 2 [array element %d] incorrect type (%s) expecting a "
                    "String",
                    i, Value_KindName(e));
                // An element of the wrong type is reported and left out while the rest are kept,
                // so a list of "a", 5 and "b" passes on "a" and "b".
                continue;
            }
            // A string value without text becomes an empty name, because building a std::string
            // from null is not allowed.
            names.emplace_back(e->str != nullptr && e->str->text != nullptr ? e->str->text : "");
        }
    }
    if (s == nullptr) return;
    CSkeletonSkin* skin = s->CreateSkin(name, names);
    // The undefined value set at the start is released before the object pointer is stored over
    // it, and the kind is changed along with the pointer so that the two match.
    Value_Destroy(result);
    result->obj = skin;
    result->flags = 0;
    result->kind = VALUE_OBJECT;
}

FUNCTION_HANDLER(F_SkeletonAttachmentSet) {
    Value_SetReal(result, -1);
    CSkeletonInstance* s = StateOf(self);
    if (s == nullptr) return;
    const char* slot = Builtin_String(argc, args, 0);
    const RValue* arg = Builtin_Arg(argc, args, 1);
    // The second argument is tried as an attachment name, then as a sprite index. If it is
    // neither, a null attachment name is passed for the slot.
    if (Value_Kind(arg) == VALUE_STRING) {
        s->SetAttachment(slot, Builtin_String(argc, args, 1));
    } else if (const CSprite* sprite = Sprite_Get(Builtin_Int32(argc, args, 1))) {
        const std::string name = sprite->name != nullptr ? sprite->name : "";
        // The attachment is named after the sprite and created only when that name is not found,
        // so repeated calls reuse it. A new one uses subimage 0, the sprite's own origin, scale 1
        // and no rotation.
        if (!s->FindAttachment(slot, name.c_str(), false))
            s->CreateAttachmentFromSprite(name.c_str(), *sprite, 0, static_cast<float>(sprite->xOrigin),
                                          static_cast<float>(sprite->yOrigin), 1, 1, 0, 0xFFFFFF, 1, false);
        s->SetAttachment(slot, name.c_str());
    } else {
        s->SetAttachment(slot, nullptr);
    }
    Value_SetReal(result, 1);
}

FUNCTION_HANDLER(F_SkeletonAttachmentGet) {
    CSkeletonInstance* s = StateOf(self);
    Value_SetString(result,
                    s != nullptr ? s->GetSlotAttachmentName(Builtin_String(argc, args, 0)).c_str() : "");
}

// This handler and the next three share CreateAttachment and differ in its last two flags: whether
// colour and alpha are read, and whether an existing attachment is replaced.
FUNCTION_HANDLER(F_SkeletonAttachmentCreate) {
    CreateAttachment(result, self, argc, args, false, false);
}
FUNCTION_HANDLER(F_SkeletonAttachmentCreateColour) {
    CreateAttachment(result, self, argc, args, true, false);
}
FUNCTION_HANDLER(F_SkeletonAttachmentReplace) {
    CreateAttachment(result, self, argc, args, false, true);
}
FUNCTION_HANDLER(F_SkeletonAttachmentReplaceColour) {
    CreateAttachment(result, self, argc, args, true, true);
}

FUNCTION_HANDLER(F_SkeletonAttachmentDestroy) {
    Value_SetUndefined(result);
    CSkeletonInstance* s = StateOf(self);
    if (s == nullptr) return;
    const char* name = Builtin_String(argc, args, 0);
    // A name that cannot be destroyed is noted on the debug console alone; the script runs on with
    // an undefined result.
    if (!s->DestroyAttachment(name))
        Console_Debug().Output(
            "skeleton_attachment_destroy: Attempted to destroy non-existant attachment '%s'\n",
            name != nullptr ? name : "");
}

FUNCTION_HANDLER(F_SkeletonAttachmentExists) {
    // Undefined means there is no skeleton to ask, which a script can tell apart from the 0 given
    // for an attachment that was not found.
    Value_SetUndefined(result);
    CSkeletonInstance* s = StateOf(self);
    if (s == nullptr) return;
    Value_SetReal(result, s->FindAttachment("", Builtin_String(argc, args, 0), true) ? 1 : 0);
}

FUNCTION_HANDLER(F_SkeletonCollisionDrawSet) {
    Value_SetReal(result, -1);
    CSkeletonInstance* s = StateOf(self);
    if (s == nullptr) return;
    // This stores the flag on the skeleton state and draws nothing itself.
    s->drawCollision = Builtin_Bool(argc, args, 0);
    Value_SetReal(result, 1);
}

// The four bone built-ins differ just in the member their lambda calls. BoneMap handles the
// missing skeleton, reads the arguments and turns the bool into 1 or 0.
FUNCTION_HANDLER(F_SkeletonBoneDataGet) {
    BoneMap(result, self, argc, args,
            [](CSkeletonInstance& s, const char* b, int32_t m) { return s.GetBoneData(b, m); });
}
FUNCTION_HANDLER(F_SkeletonBoneDataSet) {
    BoneMap(result, self, argc, args,
            [](CSkeletonInstance& s, const char* b, int32_t m) { return s.SetBoneData(b, m); });
}
FUNCTION_HANDLER(F_SkeletonBoneStateGet) {
    BoneMap(result, self, argc, args,
            [](CSkeletonInstance& s, const char* b, int32_t m) { return s.GetBoneState(b, m); });
}
FUNCTION_HANDLER(F_SkeletonBoneStateSet) {
    BoneMap(result, self, argc, args,
            [](CSkeletonInstance& s, const char* b, int32_t m) { return s.SetBoneState(b, m); });
}

FUNCTION_HANDLER(F_SkeletonSlotColourSet) {
    Value_SetReal(result, -1);
    CSkeletonInstance* s = StateOf(self);
    if (s == nullptr) return;
    const char* slot = Builtin_String(argc, args, 0);
    // Colour and alpha are set by separate calls, so a script changing one of them has to pass the
    // current value of the other.
    s->SetSlotColour(slot, Builtin_UInt32(argc, args, 1));
    s->SetSlotAlpha(slot, Builtin_Float(argc, args, 2));
    Value_SetReal(result, 1);
}

FUNCTION_HANDLER(F_SkeletonSlotColourGet) {
    CSkeletonInstance* s = StateOf(self);
    // The cast makes both arms of the conditional a double. Beside an unsigned 32-bit colour, -1
    // would turn into 4294967295 and look like a colour.
    Value_SetReal(result,
                  s != nullptr ? static_cast<double>(s->GetSlotColour(Builtin_String(argc, args, 0))) : -1);
}

FUNCTION_HANDLER(F_SkeletonSlotAlphaGet) {
    CSkeletonInstance* s = StateOf(self);
    // The result is -1 when the instance has no skeleton, matching the colour getter.
    Value_SetReal(result, s != nullptr ? s->GetSlotAlpha(Builtin_String(argc, args, 0)) : -1);
}

FUNCTION_HANDLER(F_SkeletonSlotDataInstance) {
    Value_SetReal(result, -1);
    CSkeletonInstance* s = StateOf(self);
    if (s == nullptr) return;
    const int32_t list = Builtin_Int32(argc, args, 0);
    // The list is checked before any slot is written, and a refused id leaves the result at -1.
    if (!RequireList(list)) return;
    s->ListSlots(list);
    Value_SetReal(result, 1);
}
