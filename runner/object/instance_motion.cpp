#include "object/instance_motion.h"

#include <cmath>

#include "object/event_dispatch.h"
#include "object/instance_prefetch.h"
#include "path/path.h"
#include "path/path_table.h"
#include "room/room.h"
#include "room/room_state.h"
#include "sprite/sprite.h"

static constexpr float kPi = 3.14159265358979f;
// The End Of Path event: Other (7), subtype 8.
static constexpr int32_t kEventOther = 7;
static constexpr int32_t kOtherEndOfPath = 8;

static float Radians(float degrees) {
    return degrees * (kPi / 180.0f);
}

// position clamped to 0..1; a NaN is no place on the path and reads as its start.
static float ClampFraction(float position) {
    if (!(position > 0.0f)) return 0.0f;
    return position < 1.0f ? position : 1.0f;
}

void Instance_SetPathPosition(CInstance* instance, float position) {
    instance->GetPathTimeLine()->pathPosition = ClampFraction(position);
}

void Instance_SetPathPositionPrevious(CInstance* instance, float position) {
    instance->GetPathTimeLine()->pathPositionPrevious = ClampFraction(position);
}

void Instance_SetPathIndex(CInstance* instance, int32_t index) {
    instance->GetPathTimeLine()->pathIndex = index;
}

void Instance_SetPathSpeed(CInstance* instance, float speed) {
    instance->GetPathTimeLine()->pathSpeed = speed;
}

void Instance_SetPathScale(CInstance* instance, float scale) {
    instance->GetPathTimeLine()->pathScale = scale;
}

void Instance_SetPathOrientation(CInstance* instance, float degrees) {
    instance->GetPathTimeLine()->pathOrientation = degrees;
}

void Instance_SetPathEndAction(CInstance* instance, int32_t action) {
    instance->GetPathTimeLine()->pathEndAction = action;
}

void Instance_SetTimeLineIndex(CInstance* instance, int32_t index) {
    instance->GetPathTimeLine()->timelineIndex = index;
}

void Instance_SetTimeLinePosition(CInstance* instance, float position) {
    instance->GetPathTimeLine()->timelinePosition = position;
}

void Instance_SetTimeLineSpeed(CInstance* instance, float speed) {
    instance->GetPathTimeLine()->timelineSpeed = speed;
}

PathTimeLineState Instance_ReadPathTimeLine(const CInstance* instance) {
    if (instance->pathTimeLine != nullptr) return *instance->pathTimeLine;
    PathTimeLineState absent;
    absent.timelinePosition = -1.0f;
    absent.timelineSpeed = -1.0f;
    return absent;
}

// The path's offset (dx, dy) turned by the orientation and scaled, as the instance follows it.
static void Transform(const PathTimeLineState& s, float dx, float dy, float* outX, float* outY) {
    const float theta = Radians(s.pathOrientation);
    const float c = std::cos(theta);
    const float sn = std::sin(theta);
    *outX = (c * dx + sn * dy) * s.pathScale;
    *outY = (c * dy - sn * dx) * s.pathScale;
}

void Instance_StartPath(CInstance* instance, int32_t index, float speed, float scale, float orientation,
                        bool relative, int32_t endAction) {
    PathTimeLineState* s = instance->GetPathTimeLine();
    s->pathIndex = index;
    if (index < 0) return;
    const CPath* path = Path_Find(index);
    if (path != nullptr && path->GetLength() > 0.0f) {
        s->pathSpeed = speed;
        s->pathPosition = speed >= 0.0f ? 0.0f : 1.0f;
        s->pathPositionPrevious = s->pathPosition;
        s->pathScale = scale;
        if (scale >= 0.0f) {
            s->pathOrientation = orientation;
            s->pathEndAction = endAction;
            if (relative) {
                s->pathXOrigin = instance->x;
                s->pathYOrigin = instance->y;
            } else {
                const PathPosition start = path->GetPosition(s->pathPosition);
                instance->SetPosition(start.x, start.y);
                const PathPosition first = path->GetPosition(0.0f);
                s->pathXOrigin = first.x;
                s->pathYOrigin = first.y;
            }
            return;
        }
    }
    s->pathIndex = -1;
}

void Instance_ApplyFrictionGravity(CInstance* instance) {
    const float f = instance->friction;
    if (f != 0.0f) {
        const float s = instance->speed;
        const float c = s > 0.0f ? s - f : s + f;
        // Friction slows an instance down to rest, never into the opposite direction.
        if ((s > 0.0f && c < 0.0f) || (s < 0.0f && c > 0.0f)) {
            instance->speed = 0.0f;
            instance->UpdateComponentsFromSpeed();
        } else if (s != 0.0f && c != s) {
            instance->speed = c;
            instance->UpdateComponentsFromSpeed();
        }
    }
    const float g = instance->gravity;
    if (g != 0.0f) {
        const float d = Radians(instance->gravityDirection);
        instance->hspeed += std::cos(d) * g;
        instance->vspeed -= std::sin(d) * g;
        instance->UpdateSpeedFromComponents();
    }
}

void Instance_AddMotion(CInstance* instance, float direction, float length) {
    const float d = Radians(direction);
    instance->hspeed += std::cos(d) * length;
    instance->vspeed -= std::sin(d) * length;
    instance->UpdateSpeedFromComponents();
}

// At the start moving backwards, and at the end moving forwards.
static bool AtStartBackwards(const PathTimeLineState& s) {
    return s.pathPosition < 0.0f || (s.pathPosition == 0.0f && s.pathSpeed < 0.0f);
}
static bool AtEndForwards(const PathTimeLineState& s) {
    return s.pathPosition > 1.0f || (s.pathPosition == 1.0f && s.pathSpeed > 0.0f);
}

// The end action at an end of the path.
static void ApplyEndAction(PathTimeLineState* s, const CPath& path) {
    switch (s->pathEndAction) {
        case PATH_END_STOP:
            if (AtStartBackwards(*s)) {
                s->pathPosition = 0.0f;
                s->pathIndex = -1;
            } else if (AtEndForwards(*s)) {
                s->pathPosition = 1.0f;
                s->pathIndex = -1;
            }
            break;
        case PATH_END_RESTART:
            if (AtStartBackwards(*s)) {
                s->pathPosition += 1.0f;
            } else if (AtEndForwards(*s)) {
                s->pathPosition -= 1.0f;
            }
            break;
        case PATH_END_CONTINUE: {
            float ox = 0.0f, oy = 0.0f;
            Transform(*s, path.GetX(1.0f) - path.GetX(0.0f), path.GetY(1.0f) - path.GetY(0.0f), &ox, &oy);
            if (AtStartBackwards(*s)) {
                s->pathXOrigin -= ox;
                s->pathYOrigin -= oy;
                s->pathPosition += 1.0f;
            } else if (AtEndForwards(*s)) {
                s->pathXOrigin += ox;
                s->pathYOrigin += oy;
                s->pathPosition -= 1.0f;
            }
            break;
        }
        case PATH_END_REVERSE:
            if (AtStartBackwards(*s)) {
                s->pathPosition = -s->pathPosition;
                s->pathSpeed = std::fabs(s->pathSpeed);
            } else if (AtEndForwards(*s)) {
                s->pathSpeed = -std::fabs(s->pathSpeed);
                s->pathPosition = 2.0f - s->pathPosition;
            }
            break;
        default:
            s->pathPosition = 1.0f;
            s->pathIndex = -1;
            break;
    }
}

bool Instance_AdvancePath(CInstance* instance) {
    PathTimeLineState* s = instance->pathTimeLine.get();
    if (s == nullptr) return false;
    const CPath* path = Path_Find(s->pathIndex);
    if (path == nullptr || !(path->GetLength() > 0.0f)) return false;
    const float length = path->GetLength();
    const float factor = path->GetPosition(s->pathPosition).speed;
    Instance_SetPathPosition(instance,
                             s->pathPosition + (factor / (s->pathScale * 100.0f)) * s->pathSpeed / length);
    bool ended = false;
    if (s->pathPosition <= 0.0f || s->pathPosition >= 1.0f) {
        ended = s->pathSpeed != 0.0f;
        ApplyEndAction(s, *path);
    }
    // The instance is placed on the path, turned and scaled about its first point.
    const PathPosition at = path->GetPosition(s->pathPosition);
    float tx = 0.0f, ty = 0.0f;
    Transform(*s, at.x - path->GetX(0.0f), at.y - path->GetY(0.0f), &tx, &ty);
    tx += s->pathXOrigin;
    ty += s->pathYOrigin;
    // The components take the step's motion so direction follows the path; then the
    // instance is placed exactly and keeps no speed of its own.
    instance->SetHSpeed(tx - instance->x);
    instance->SetVSpeed(ty - instance->y);
    instance->SetSpeed(0.0f);
    instance->SetPosition(tx, ty);
    return ended;
}

void Instance_SavePreviousPosition(CInstance* instance) {
    instance->xprevious = instance->x;
    instance->yprevious = instance->y;
    if (instance->pathTimeLine != nullptr)
        instance->pathTimeLine->pathPositionPrevious = instance->pathTimeLine->pathPosition;
}

namespace {

// Whether a sprite index names a skeleton sprite, which must be placed even where it stands.
// Instances in a room mostly share a few sprites, so the last answer is kept; an event can
// change the sprite table, so the answer is dropped after each one.
class SkeletonLookup {
public:
    bool IsSkeleton(int32_t spriteIndex) {
        if (spriteIndex < 0) return false;
        if (spriteIndex != index_) {
            const CSprite* sprite = Sprite_Get(spriteIndex);
            index_ = spriteIndex;
            skeleton_ = sprite != nullptr && sprite->kind == SPRITE_KIND_SKELETON;
        }
        return skeleton_;
    }
    void Forget() { index_ = -1; }

private:
    int32_t index_ = -1;
    bool skeleton_ = false;
};

}  // namespace

// The motion pass over the active list (next taken first): friction and gravity, the path
// advance with End Of Path for instances older than the pass, then position += speed. Each
// call is skipped where it provably does nothing, so an instance at rest without a path
// costs a few reads: friction and gravity of 0 change nothing, a path advance needs a path
// record, and placing an instance where it stands is ignored unless its sprite is a skeleton.
void Motion_RunPhase(CInstance* first) {
    const int64_t pass = PassCounter++;
    SkeletonLookup sprites;
    for (CInstance* instance = first; instance != nullptr;) {
        CInstance* next = instance->next;
        Instance_PrefetchAhead(instance);
        if (instance->friction != 0.0f || instance->gravity != 0.0f) Instance_ApplyFrictionGravity(instance);
        if (instance->pathTimeLine != nullptr && Instance_AdvancePath(instance) &&
            instance->creationStamp <= pass) {
            Instance_PerformEvent(instance, instance, kEventOther, kOtherEndOfPath);
            sprites.Forget();
        }
        const float x = instance->x + instance->hspeed;
        const float y = instance->y + instance->vspeed;
        // The same test the setter makes first: a NaN coordinate never compares equal.
        if (x != instance->x || y != instance->y || sprites.IsSkeleton(instance->spriteIndex))
            instance->SetPosition(x, y);
        instance = next;
    }
}

void Motion_Step() {
    if (g_CurrentRoom != nullptr) Motion_RunPhase(g_CurrentRoom->activeList.first);
}
