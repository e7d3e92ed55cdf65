// The skeleton system's part in instance collisions: an instance whose sprite is a skeleton
// takes its box from the skeleton's bounding-box attachments and lets the skeleton decide
// exact tests. Null entries (the system absent) leave such instances to their sprite boxes.
#pragma once

#include <cstdint>

class CInstance;

enum SkeletonShape : int32_t {
    SKELETON_SHAPE_POINT = 0,
    SKELETON_SHAPE_LINE = 1,       // args: the segment's ends
    SKELETON_SHAPE_RECTANGLE = 2,  // args: two corners
    SKELETON_SHAPE_ELLIPSE = 3,    // args: the corners of the ellipse's box
};

struct SkeletonCollisionHooks {
    // The box around the instance's skeleton bounding boxes posed for its image index and
    // transform (left, top, right, bottom); false when the skeleton shows none.
    bool (*bounds)(CInstance* instance, float* rect) = nullptr;
    // The skeleton's own exact test against a shape.
    bool (*collidesShape)(CInstance* instance, int32_t shape, const float* args) = nullptr;
    // The skeleton's exact test against another instance: its skeleton when it has one,
    // else its shape sprite's masks.
    bool (*collidesInstance)(CInstance* instance, CInstance* other) = nullptr;
};

// Installs the hooks (a copy is kept).
void Collision_SetSkeletonHooks(const SkeletonCollisionHooks& hooks);
const SkeletonCollisionHooks& Collision_GetSkeletonHooks();
