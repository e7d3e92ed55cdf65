// Moving the calling instance against what blocks it.
#include "object/collision_query_move.h"

#include <cmath>

#include "object/collision_query.h"
#include "object/instance.h"

// The runner's single-precision pi for directions.
static constexpr float kPi = 3.1415927f;
// Steps taken when no maximum distance is given.
static constexpr int32_t kDefaultSteps = 1000;
// Angle trials of an advanced bounce in each turning direction.
static constexpr int32_t kBounceTrials = 35;

static float Radians(float degrees) {
    return degrees * kPi / 180.0f;
}

bool Instance_MoveIsFree(CInstance* self, float x, float y, bool all) {
    // A position that is not a number is never a place to move to.
    if (std::isnan(x) || std::isnan(y)) return false;
    return all ? Instance_PlaceEmpty(self, x, y, -3) : Instance_PlaceFree(self, x, y);
}

// Unit steps allowed for a maximum distance (nearest whole number, halves to even).
static int32_t StepCount(float maxDistance) {
    if (!(maxDistance > 0.0f)) return kDefaultSteps;
    const double n = std::nearbyint(static_cast<double>(maxDistance));
    return n >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(n);
}

void Instance_MoveContact(CInstance* self, float direction, float maxDistance, bool all) {
    const float dx = std::cos(Radians(direction));
    const float dy = -std::sin(Radians(direction));
    if (!Instance_MoveIsFree(self, self->x, self->y, all)) return;
    const int32_t steps = StepCount(maxDistance);
    for (int32_t i = 0; i < steps; ++i) {
        const float nx = self->x + dx;
        const float ny = self->y + dy;
        if (!Instance_MoveIsFree(self, nx, ny, all)) return;
        self->SetPosition(nx, ny);
    }
}

void Instance_MoveOutside(CInstance* self, float direction, float maxDistance, bool all) {
    const float dx = std::cos(Radians(direction));
    const float dy = -std::sin(Radians(direction));
    // Each step moves before it tests, so a direction that is not a number must not start.
    if (std::isnan(dx) || std::isnan(dy)) return;
    if (Instance_MoveIsFree(self, self->x, self->y, all)) return;
    const int32_t steps = StepCount(maxDistance);
    for (int32_t i = 0; i < steps; ++i) {
        self->SetPosition(self->x + dx, self->y + dy);
        if (Instance_MoveIsFree(self, self->x, self->y, all)) return;
    }
}

// The plain bounce: each speed component reversed when its own step is blocked (or the
// diagonal step is, with both free on their own).
static void BouncePlain(CInstance* self, bool all) {
    const float x = self->x;
    const float y = self->y;
    const bool h = Instance_MoveIsFree(self, x + self->hspeed, y, all);
    const bool v = Instance_MoveIsFree(self, x, y + self->vspeed, all);
    bool flipH = false;
    bool flipV = false;
    if (!h) {
        flipH = true;
        flipV = !v;
    } else if (v) {
        const bool d = Instance_MoveIsFree(self, x + self->hspeed, y + self->vspeed, all);
        flipH = flipV = !d;
    } else {
        flipV = true;
    }
    if (flipH) self->SetHSpeed(-self->hspeed);
    if (flipV) self->SetVSpeed(-self->vspeed);
}

// The advanced bounce: the nearest free headings turning each way from the direction
// (rounded to 10 degrees) give the new direction, mirrored about their bisector.
static void BounceAdvanced(CInstance* self, bool all, bool blockedAtStart) {
    const float b = std::nearbyint(self->direction / 10.0f) * 10.0f;
    const float s = self->speed;
    auto freeAt = [&](float angle) {
        return Instance_MoveIsFree(self, self->x + std::cos(Radians(angle)) * s,
                                   self->y - std::sin(Radians(angle)) * s, all);
    };
    bool blocked = blockedAtStart;
    float a1 = b;
    for (int32_t i = 0; i < kBounceTrials; ++i) {
        a1 = b - 10.0f * static_cast<float>(i);
        if (freeAt(a1)) break;
        blocked = true;
    }
    float a2 = b;
    bool found2 = false;
    for (int32_t i = 0; i < kBounceTrials; ++i) {
        a2 = b + 10.0f * static_cast<float>(i);
        found2 = freeAt(a2);
        if (found2) break;
        blocked = true;
    }
    if (found2 && !blocked) return;
    self->SetDirection(a2 + a1 + 180.0f - b);
}

void Instance_MoveBounce(CInstance* self, bool advanced, bool all) {
    const bool blockedAtStart = !Instance_MoveIsFree(self, self->x, self->y, all);
    if (blockedAtStart) self->SetPosition(self->xprevious, self->yprevious);
    if (advanced) {
        BounceAdvanced(self, all, blockedAtStart);
    } else {
        BouncePlain(self, all);
    }
}

// v snapped to the nearest multiple of snap (halves to even); unchanged for snap <= 0.
static float Snap(float v, float snap) {
    if (!(snap > 0.0f)) return v;
    return static_cast<float>(std::nearbyint(static_cast<double>(v) / snap) * snap);
}

void Instance_MoveSnap(CInstance* self, float hsnap, float vsnap) {
    self->SetPosition(Snap(self->x, hsnap), Snap(self->y, vsnap));
}

void Instance_MoveTowardsPoint(CInstance* self, float x, float y, float speed) {
    self->hspeed = x - self->x;
    self->vspeed = y - self->y;
    self->UpdateSpeedFromComponents();
    self->SetSpeed(speed);
}
