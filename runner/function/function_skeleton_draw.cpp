// The sprite-level skeleton built-ins (name lists and drawing), the bounds and slot
// queries, and the registrar of every skeleton built-in.
#include <string>
#include <vector>

#include "code/console.h"
#include "code/script_error.h"
#include "code/value.h"
#include "function/function_registry.h"
#include "function/function_skeleton.h"
#include "function/function_skeleton_support.h"
#include "object/instance.h"
#include "object/instance_map.h"
#include "skeleton/skeleton_instance.h"
#include "skeleton/skeleton_sprite.h"
#include "sprite/sprite.h"

using namespace skeletonfn;

namespace {

// A sprite-level list built-in: the sprite must be a skeleton, the list must exist.
const CSkeletonSprite* ListTarget(int argc, RValue* args, const char* notSkeleton) {
    // SkeletonSprite gives null for a missing sprite, a sprite of another kind and one without
    // valid skeleton data, so the three cases raise the same message, the one the handler passed
    // in.
    const CSprite* sprite = SkeletonSprite(Builtin_Int32(argc, args, 0));
    if (sprite == nullptr) {
        Runtime_Error("%s", notSkeleton);
        return nullptr;
    }
    // Checked second, so a call with both a bad sprite and a bad list raises the sprite error
    // alone. The handlers can then pass argument 1 on without testing it again.
    if (!RequireList(Builtin_Int32(argc, args, 1))) return nullptr;
    return sprite->skeleton.get();
}

}  // namespace

// The animations go into the caller's list, and the result stays -1 on success as well as on
// failure. The skin, bone and slot lists follow the same pattern.
FUNCTION_HANDLER(F_SkeletonAnimationList) {
    Value_SetReal(result, -1);
    if (const CSkeletonSprite* s =
            ListTarget(argc, args, "skeleton_animation_list: Sprite is not a Skeleton"))
        s->ListAnimations(Builtin_Int32(argc, args, 1));
}

FUNCTION_HANDLER(F_SkeletonSkinList) {
    Value_SetReal(result, -1);
    if (const CSkeletonSprite* s = ListTarget(argc, args, "skeleton_skin_list: Sprite is not a Skeleton"))
        s->ListSkins(Builtin_Int32(argc, args, 1));
}

FUNCTION_HANDLER(F_SkeletonBoneList) {
    Value_SetReal(result, -1);
    if (const CSkeletonSprite* s = ListTarget(argc, args, "skeleton_bone_list: Sprite is not a Skeleton"))
        s->ListBones(Builtin_Int32(argc, args, 1));
}

FUNCTION_HANDLER(F_SkeletonSlotList) {
    Value_SetReal(result, -1);
    if (const CSkeletonSprite* s = ListTarget(argc, args, "skeleton_slot_list: Sprite is not a Skeleton"))
        s->ListSlots(Builtin_Int32(argc, args, 1));
}

// Unlike the four lists above, this one tells success from failure: 1 once the list has been
// handed to ListSlotData, -1 when ListTarget turned the call down.
FUNCTION_HANDLER(F_SkeletonSlotData) {
    Value_SetReal(result, -1);
    if (const CSkeletonSprite* s = ListTarget(argc, args, "skeleton_slot_map: Sprite is not a Skeleton")) {
        s->ListSlotData(Builtin_Int32(argc, args, 1));
        Value_SetReal(result, 1);
    }
}

// The result is -1 on every path, so it does not tell whether a skeleton was drawn. A sprite that
// is not a usable skeleton ends the call quietly, where the list built-ins raise an error.
FUNCTION_HANDLER(F_DrawSkeleton) {
    Value_SetReal(result, -1);
    const int32_t index = Builtin_Int32(argc, args, 0);
    const CSprite* sprite = SkeletonSprite(index);
    if (sprite == nullptr) return;
    CInstance* instance = SelfInstance(self);
    // The calling instance goes along just when its own sprite is the one being drawn. With index
    // 7 and an instance showing sprite 4, or a caller that is no instance, DrawWithState gets null
    // instead.
    if (instance != nullptr && instance->spriteIndex != index) instance = nullptr;
    sprite->skeleton->DrawWithState(Builtin_String(argc, args, 1), Builtin_String(argc, args, 2),
                                    Builtin_Float(argc, args, 3), Builtin_Float(argc, args, 4),
                                    Builtin_Float(argc, args, 5), Builtin_Float(argc, args, 6),
                                    Builtin_Float(argc, args, 7), Builtin_Float(argc, args, 8),
                                    Builtin_UInt32(argc, args, 9), Builtin_Float(argc, args, 10), instance);
}

FUNCTION_HANDLER(F_DrawSkeletonTime) {
    Value_SetReal(result, -1);
    const CSprite* sprite = SkeletonSprite(Builtin_Int32(argc, args, 0));
    if (sprite == nullptr) return;
    sprite->skeleton->DrawAtTime(Builtin_String(argc, args, 1), Builtin_String(argc, args, 2),
                                 Builtin_Float(argc, args, 3), Builtin_Float(argc, args, 4),
                                 Builtin_Float(argc, args, 5), Builtin_Float(argc, args, 6),
                                 Builtin_Float(argc, args, 7), Builtin_Float(argc, args, 8),
                                 Builtin_UInt32(argc, args, 9), Builtin_Float(argc, args, 10));
}

FUNCTION_HANDLER(F_DrawSkeletonInstance) {
    Value_SetReal(result, -1);
    const int32_t id = Builtin_Int32(argc, args, 0);
    // Negative ids skip the lookup and count as not found.
    CInstance* instance = id >= 0 ? Instance_FindById(id) : nullptr;
    if (instance == nullptr) {
        Console_Debug().Output("skeleton_draw_instance: could not find specified instance %d\n", id);
        return;
    }
    const CSprite* sprite = SkeletonSprite(instance->spriteIndex);
    // The state is asked for only once the sprite has proved to be a usable skeleton, so a
    // non-null state also means a non-null sprite for the draw below.
    CSkeletonInstance* state = sprite != nullptr ? instance->GetSkeletonInstance() : nullptr;
    if (state == nullptr) {
        // One case passes without a message: the instance still holds a skeleton while its current
        // sprite is not a usable skeleton sprite. A skeleton sprite that yields no state, and an
        // instance with no skeleton at all, are both logged.
        if (sprite != nullptr || instance->skeleton == nullptr)
            Console_Debug().Output(
                "skeleton_draw_instance: specified instance %d does not have skeleton data\n", id);
        return;
    }
    sprite->skeleton->DrawInstanceCopy(*state, Builtin_String(argc, args, 1), Builtin_String(argc, args, 2),
                                       Builtin_Float(argc, args, 3), Builtin_Float(argc, args, 4),
                                       Builtin_Float(argc, args, 5), Builtin_Float(argc, args, 6),
                                       Builtin_Float(argc, args, 7), Builtin_Float(argc, args, 8),
                                       Builtin_UInt32(argc, args, 9), Builtin_Float(argc, args, 10));
}

// The float arguments start at 2 here, since this built-in has one string where the other draw
// calls have two.
FUNCTION_HANDLER(F_DrawSkeletonCollision) {
    Value_SetReal(result, -1);
    const CSprite* sprite = SkeletonSprite(Builtin_Int32(argc, args, 0));
    if (sprite == nullptr) return;
    // The colour argument is not used: outlines take the current draw colour.
    sprite->skeleton->DrawCollision(Builtin_String(argc, args, 1), Builtin_Float(argc, args, 2),
                                    Builtin_Float(argc, args, 3), Builtin_Float(argc, args, 4),
                                    Builtin_Float(argc, args, 5), Builtin_Float(argc, args, 6),
                                    Builtin_Float(argc, args, 7), sprite);
}

FUNCTION_HANDLER(F_SkeletonGetMinmax) {
    CSkeletonInstance* s = StateOf(self);
    float rect[4] = {};
    // Zeroes the rectangle again, since a failed GetBoundsMinMax may have written part of it. The
    // script gets four elements in either case, and four zeros when there is no state or no
    // bounds.
    if (s == nullptr || !s->GetBoundsMinMax(rect)) rect[0] = rect[1] = rect[2] = rect[3] = 0;
    SetRealArray(result, {rect[0], rect[1], rect[2], rect[3]});
}

FUNCTION_HANDLER(F_SkeletonGetNumBounds) {
    CSkeletonInstance* s = StateOf(self);
    Value_SetReal(result, s != nullptr ? s->GetBoundingBoxCount() : 0);
}

FUNCTION_HANDLER(F_SkeletonGetBounds) {
    CSkeletonInstance* s = StateOf(self);
    std::string name;
    std::vector<float> points;
    // The state is tested first, so GetBoundingBox is not reached without one. The outputs are
    // emptied after a failure in case they were partly filled, and SetBoundsArray then builds a
    // two-element array of 0 and an empty name.
    if (s == nullptr || !s->GetBoundingBox(Builtin_Int32(argc, args, 0), &name, &points)) {
        name.clear();
        points.clear();
    }
    SetBoundsArray(result, name, points);
}

FUNCTION_HANDLER(F_SkeletonFindSlot) {
    Value_SetReal(result, -1);
    CSkeletonInstance* s = StateOf(self);
    // A caller without skeleton state leaves with -1 before the list is looked at, so a bad list
    // raises no error in that case.
    if (s == nullptr) return;
    const int32_t list = Builtin_Int32(argc, args, 2);
    if (!RequireList(list)) return;
    // Not tested for null: StateOf has already gone through SelfInstance with the same self and
    // would have given null.
    CInstance* instance = SelfInstance(self);
    const CSprite* sprite = SkeletonSprite(instance->spriteIndex);
    if (sprite == nullptr) return;
    const float frames = s->GetAnimationFrames(sprite, 0);
    // The image index can run past the end of the animation, so it is wrapped by the frame count
    // before it serves as the frame to test.
    const float frame = fwrapf(instance->GetImageIndex(), frames);
    // The skeleton is tested as the instance places it, with its position, scale and angle,
    // against the point in arguments 0 and 1. The matches go into the list.
    sprite->skeleton->FindSlotsAtPoint(instance, nullptr, nullptr, frame, instance->x, instance->y,
                                       instance->imageXScale, instance->imageYScale, instance->imageAngle,
                                       Builtin_Float(argc, args, 0), Builtin_Float(argc, args, 1), list);
    // Says that the search was run, not that a slot was found; the script has to look at the list
    // for that.
    Value_SetReal(result, 1);
}

void SkeletonFunctions_Register() {
    Function_Add("skeleton_animation_set", F_SkeletonAnimationSet, 1);
    Function_Add("skeleton_animation_get", F_SkeletonAnimationGet, 0);
    Function_Add("skeleton_animation_mix", F_SkeletonAnimationMix, 3);
    Function_Add("skeleton_animation_set_ext", F_SkeletonAnimationSetExt, 2);
    // The same handler serves both getters: it is registered with no argument under the first name
    // and with one under this name, so a change to it must allow for both counts.
    Function_Add("skeleton_animation_get_ext", F_SkeletonAnimationGet, 1);
    Function_Add("skeleton_animation_get_duration", F_SkeletonAnimationGetDuration, 1);
    Function_Add("skeleton_animation_get_frames", F_SkeletonAnimationGetFrames, 1);
    Function_Add("skeleton_animation_clear", F_SkeletonAnimationClear, 1);
    Function_Add("skeleton_skin_set", F_SkeletonSkinSet, 2);
    Function_Add("skeleton_skin_get", F_SkeletonSkinGet, 2);
    Function_Add("skeleton_skin_create", F_SkeletonSkinCreate, 2);
    Function_Add("skeleton_attachment_set", F_SkeletonAttachmentSet, 2);
    Function_Add("skeleton_attachment_get", F_SkeletonAttachmentGet, 2);
    Function_Add("skeleton_attachment_create", F_SkeletonAttachmentCreate, 8);
    Function_Add("skeleton_attachment_create_colour", F_SkeletonAttachmentCreateColour, 10);
    // The two spellings share one handler and one argument count, so a change to one row has to be
    // made to its twin. The same holds for the replace rows and for the slot colour rows in the
    // second run.
    Function_Add("skeleton_attachment_create_color", F_SkeletonAttachmentCreateColour, 10);
    Function_Add("skeleton_attachment_replace", F_SkeletonAttachmentReplace, 8);
    Function_Add("skeleton_attachment_replace_colour", F_SkeletonAttachmentReplaceColour, 10);
    Function_Add("skeleton_attachment_replace_color", F_SkeletonAttachmentReplaceColour, 10);
    Function_Add("skeleton_attachment_destroy", F_SkeletonAttachmentDestroy, 1);
    Function_Add("skeleton_attachment_exists", F_SkeletonAttachmentExists, 1);
    Function_Add("skeleton_collision_draw_set", F_SkeletonCollisionDrawSet, 1);
    Function_Add("skeleton_bone_data_get", F_SkeletonBoneDataGet, 2);
    Function_Add("skeleton_bone_data_set", F_SkeletonBoneDataSet, 2);
    Function_Add("skeleton_bone_state_get", F_SkeletonBoneStateGet, 2);
    Function_Add("skeleton_bone_state_set", F_SkeletonBoneStateSet, 2);
    Function_Add("draw_skeleton", F_DrawSkeleton, 11);
    Function_Add("draw_skeleton_time", F_DrawSkeletonTime, 11);
    Function_Add("draw_skeleton_instance", F_DrawSkeletonInstance, 4);
    Function_Add("draw_skeleton_collision", F_DrawSkeletonCollision, 9);
}

void SkeletonFunctions_RegisterQueries() {
    Function_Add("skeleton_animation_list", F_SkeletonAnimationList, 2);
    Function_Add("skeleton_skin_list", F_SkeletonSkinList, 2);
    Function_Add("skeleton_bone_list", F_SkeletonBoneList, 2);
    Function_Add("skeleton_slot_list", F_SkeletonSlotList, 2);
    Function_Add("skeleton_slot_data", F_SkeletonSlotData, 2);
    Function_Add("skeleton_slot_data_instance", F_SkeletonSlotDataInstance, 1);
    Function_Add("skeleton_slot_colour_set", F_SkeletonSlotColourSet, 3);
    Function_Add("skeleton_slot_color_set", F_SkeletonSlotColourSet, 3);
    Function_Add("skeleton_slot_colour_get", F_SkeletonSlotColourGet, 1);
    Function_Add("skeleton_slot_color_get", F_SkeletonSlotColourGet, 1);
    Function_Add("skeleton_slot_alpha_get", F_SkeletonSlotAlphaGet, 1);
    Function_Add("skeleton_animation_get_frame", F_SkeletonAnimationGetFrame, 1);
    Function_Add("skeleton_animation_set_frame", F_SkeletonAnimationSetFrame, 2);
    Function_Add("skeleton_animation_is_looping", F_SkeletonAnimationIsLooping, 1);
    Function_Add("skeleton_animation_is_finished", F_SkeletonAnimationIsFinished, 1);
    Function_Add("skeleton_animation_get_position", F_SkeletonAnimationGetPosition, 1);
    Function_Add("skeleton_animation_set_position", F_SkeletonAnimationSetPosition, 2);
    Function_Add("skeleton_animation_get_event_frames", F_SkeletonAnimationGetEventFrames, 2);
    Function_Add("skeleton_get_minmax", F_SkeletonGetMinmax, 0);
    Function_Add("skeleton_get_num_bounds", F_SkeletonGetNumBounds, 0);
    Function_Add("skeleton_get_bounds", F_SkeletonGetBounds, 1);
    Function_Add("skeleton_find_slot", F_SkeletonFindSlot, 3);
}
