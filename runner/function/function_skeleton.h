// The skeleton built-ins: animation, skins, attachments, bones and slots of the calling
// instance's skeleton state; sprite-level name lists; drawing skeleton sprites; bounds and
// slot queries. Their registrar is called by the graphics registrar at the skeleton
// built-ins' place in its order.
#pragma once

#include "function/function_math_args.h"

// Registers the skeleton built-ins in their fixed order, in two runs around the graphics
// registrar's two skeleton blend-mode switches: skeleton_animation_set ...
// draw_skeleton_collision, then skeleton_animation_list ... skeleton_find_slot.
void SkeletonFunctions_Register();
void SkeletonFunctions_RegisterQueries();

FUNCTION_HANDLER(F_SkeletonAnimationSet);
FUNCTION_HANDLER(F_SkeletonAnimationGet);
FUNCTION_HANDLER(F_SkeletonAnimationMix);
FUNCTION_HANDLER(F_SkeletonAnimationSetExt);
FUNCTION_HANDLER(F_SkeletonAnimationGetDuration);
FUNCTION_HANDLER(F_SkeletonAnimationGetFrames);
FUNCTION_HANDLER(F_SkeletonAnimationClear);
FUNCTION_HANDLER(F_SkeletonSkinSet);
FUNCTION_HANDLER(F_SkeletonSkinGet);
FUNCTION_HANDLER(F_SkeletonSkinCreate);
FUNCTION_HANDLER(F_SkeletonAttachmentSet);
FUNCTION_HANDLER(F_SkeletonAttachmentGet);
FUNCTION_HANDLER(F_SkeletonAttachmentCreate);
FUNCTION_HANDLER(F_SkeletonAttachmentCreateColour);
FUNCTION_HANDLER(F_SkeletonAttachmentReplace);
FUNCTION_HANDLER(F_SkeletonAttachmentReplaceColour);
FUNCTION_HANDLER(F_SkeletonAttachmentDestroy);
FUNCTION_HANDLER(F_SkeletonAttachmentExists);
FUNCTION_HANDLER(F_SkeletonCollisionDrawSet);
FUNCTION_HANDLER(F_SkeletonBoneDataGet);
FUNCTION_HANDLER(F_SkeletonBoneDataSet);
FUNCTION_HANDLER(F_SkeletonBoneStateGet);
FUNCTION_HANDLER(F_SkeletonBoneStateSet);
FUNCTION_HANDLER(F_DrawSkeleton);
FUNCTION_HANDLER(F_DrawSkeletonTime);
FUNCTION_HANDLER(F_DrawSkeletonInstance);
FUNCTION_HANDLER(F_DrawSkeletonCollision);
FUNCTION_HANDLER(F_SkeletonAnimationList);
FUNCTION_HANDLER(F_SkeletonSkinList);
FUNCTION_HANDLER(F_SkeletonBoneList);
FUNCTION_HANDLER(F_SkeletonSlotList);
FUNCTION_HANDLER(F_SkeletonSlotData);
FUNCTION_HANDLER(F_SkeletonSlotDataInstance);
FUNCTION_HANDLER(F_SkeletonSlotColourSet);
FUNCTION_HANDLER(F_SkeletonSlotColourGet);
FUNCTION_HANDLER(F_SkeletonSlotAlphaGet);
FUNCTION_HANDLER(F_SkeletonAnimationGetFrame);
FUNCTION_HANDLER(F_SkeletonAnimationSetFrame);
FUNCTION_HANDLER(F_SkeletonAnimationIsLooping);
FUNCTION_HANDLER(F_SkeletonAnimationIsFinished);
FUNCTION_HANDLER(F_SkeletonAnimationGetPosition);
FUNCTION_HANDLER(F_SkeletonAnimationSetPosition);
FUNCTION_HANDLER(F_SkeletonAnimationGetEventFrames);
FUNCTION_HANDLER(F_SkeletonGetMinmax);
FUNCTION_HANDLER(F_SkeletonGetNumBounds);
FUNCTION_HANDLER(F_SkeletonGetBounds);
FUNCTION_HANDLER(F_SkeletonFindSlot);
