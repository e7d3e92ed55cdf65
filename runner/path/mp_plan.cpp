// The linear and potential-field planners: their steps, the path builders that simulate
// them, and the potential-field settings.
#include "path/mp_plan.h"

#include <cmath>
#include <vector>

#include "code/console.h"
#include "object/collision_query.h"
#include "object/instance.h"
#include "path/mp_grid.h"
#include "path/path.h"

// The value of pi the planners' angle conversions use.
static constexpr float kPi = 3.1415927f;
// Idle steps (the path did not grow) a potential-field path search allows.
static constexpr int32_t kMaxIdleSteps = 100;

static MPPotentialSettings g_settings;

// v, or 1 when v is below 1 or not a number.
static float AtLeastOne(float v) {
    return v >= 1.0f ? v : 1.0f;
}

void MP_PotentialSettings(float maxRotation, float rotationStep, float lookAhead, bool onSpot) {
    g_settings.maxRotation = AtLeastOne(maxRotation);
    g_settings.rotationStep = AtLeastOne(rotationStep);
    g_settings.lookAhead = AtLeastOne(lookAhead);
    g_settings.rotateOnSpot = onSpot;
}

const MPPotentialSettings& MP_GetPotentialSettings() {
    return g_settings;
}

void MP_ResetPotentialSettings() {
    g_settings = MPPotentialSettings{};
}

float MP_PointDirection(float x1, float y1, float x2, float y2) {
    const float dx = x2 - x1, dy = y2 - y1;
    if (dx == 0.0f) {
        if (dy > 0.0f) return 270.0f;
        return dy < 0.0f ? 90.0f : 0.0f;
    }
    const float a = std::atan2(dy, dx) * 180.0f / kPi;
    return a <= 0.0f ? -a : 360.0f - a;
}

// Whether self placed at (x, y) is clear of what blocks it.
static bool IsFree(CInstance* self, float x, float y, const MPBlockers& blockers) {
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    if (blockers.byObject) return !Instance_PlaceMeeting(self, x, y, blockers.object);
    if (blockers.all) return Instance_PlaceEmpty(self, x, y, -3);
    return Instance_PlaceFree(self, x, y);
}

static bool AtGoal(const CInstance* self, float xGoal, float yGoal) {
    return self->x == xGoal && self->y == yGoal;
}

static float DistanceTo(const CInstance* self, float xGoal, float yGoal) {
    const float dx = xGoal - self->x, dy = yGoal - self->y;
    return std::sqrt(dx * dx + dy * dy);
}

// Turns self toward (x, y) and moves it there.
static void MoveTo(CInstance* self, float x, float y) {
    self->SetDirection(MP_PointDirection(self->x, self->y, x, y));
    self->SetPosition(x, y);
}

bool MP_LinearStep(CInstance* self, float xGoal, float yGoal, float stepSize, const MPBlockers& blockers) {
    if (AtGoal(self, xGoal, yGoal)) return true;
    const float d = DistanceTo(self, xGoal, yGoal);
    const bool reached = stepSize >= d;
    float tx = xGoal, ty = yGoal;
    if (!reached) {
        tx = self->x + (xGoal - self->x) * stepSize / d;
        ty = self->y + (yGoal - self->y) * stepSize / d;
    }
    if (IsFree(self, tx, ty, blockers)) MoveTo(self, tx, ty);
    return reached;
}

namespace {

// The simulated walk of a path builder: the points recorded so far with the length of the
// straight open path through them (summed as the path sums it), and the instance's place
// and direction to put back.
class PlanRecorder {
public:
    explicit PlanRecorder(CInstance* self)
        : self_(self), x_(self->x), y_(self->y), direction_(self->direction) {
        Add(self->x, self->y);
    }
    void Add(float x, float y) {
        if (!points_.empty()) {
            const float dx = x - points_.back().x, dy = y - points_.back().y;
            length_ += std::sqrt(dx * dx + dy * dy);
        }
        points_.push_back(PathPoint{x, y, 100.0f});
    }
    float Length() const { return length_; }
    // Puts the instance back and writes the recorded points into path.
    void Finish(CPath* path) {
        self_->SetDirection(direction_);
        self_->SetPosition(x_, y_);
        MP_WritePath(path, points_);
    }

private:
    CInstance* self_;
    float x_, y_, direction_;
    std::vector<PathPoint> points_;
    float length_ = 0.0f;
};

// Whether a search has used up its steps (reported once on the output console).
bool OutOfSteps(int32_t steps, const char* planner) {
    if (steps < MP_MAX_PLAN_STEPS) return false;
    OutputConsole_Printf("%s: no route within %d steps\n", planner, MP_MAX_PLAN_STEPS);
    return true;
}

}  // namespace

bool MP_LinearPath(CInstance* self, CPath* path, float xGoal, float yGoal, float stepSize,
                   const MPBlockers& blockers) {
    if (!(stepSize > 0.0f)) return false;
    PlanRecorder plan(self);
    bool found = false;
    for (int32_t steps = 0; !OutOfSteps(steps, "mp_linear_path"); ++steps) {
        const float px = self->x, py = self->y;
        if (AtGoal(self, xGoal, yGoal) || MP_LinearStep(self, xGoal, yGoal, stepSize, blockers)) {
            plan.Add(xGoal, yGoal);
            found = true;
            break;
        }
        if (self->x == px && self->y == py) break;
        plan.Add(self->x, self->y);
    }
    plan.Finish(path);
    return found;
}

// An angle brought into [0, 360).
static float Normalise(float degrees) {
    float a = std::fmod(degrees, 360.0f);
    if (a < 0.0f) a += 360.0f;
    return a >= 360.0f ? 0.0f : a;
}

// Moves self one step in direction theta when the turn from its direction is within the
// maximum rotation and both the look-ahead point and the step point are free.
static bool TryDirection(CInstance* self, float theta, float stepSize, const MPBlockers& blockers) {
    float turn = std::fabs(Normalise(theta) - Normalise(self->direction));
    if (turn > 180.0f) turn = 360.0f - turn;
    if (turn > g_settings.maxRotation) return false;
    const float r = theta * kPi / 180.0f;
    const float c = std::cos(r), s = std::sin(r);
    const float ahead = stepSize * g_settings.lookAhead;
    if (!IsFree(self, self->x + c * ahead, self->y - s * ahead, blockers)) return false;
    const float sx = self->x + c * stepSize, sy = self->y - s * stepSize;
    if (!IsFree(self, sx, sy, blockers)) return false;
    self->SetDirection(theta);
    self->SetPosition(sx, sy);
    return true;
}

// A step of the field when the goal is out of reach: the directions nearest the goal's first,
// alternately clockwise and counter-clockwise; else the turn on the spot.
static void FieldStep(CInstance* self, float xGoal, float yGoal, float stepSize, const MPBlockers& blockers) {
    const float g = MP_PointDirection(self->x, self->y, xGoal, yGoal);
    for (float m = 0.0f; m < 180.0f; m += g_settings.rotationStep) {
        if (TryDirection(self, g - m, stepSize, blockers)) return;
        if (TryDirection(self, g + m, stepSize, blockers)) return;
    }
    if (g_settings.rotateOnSpot) self->SetDirection(self->direction + g_settings.maxRotation);
}

// The last move of a potential-field step: onto the goal when it is free.
static void FinalMove(CInstance* self, float xGoal, float yGoal, const MPBlockers& blockers) {
    if (IsFree(self, xGoal, yGoal, blockers)) MoveTo(self, xGoal, yGoal);
}

bool MP_PotentialStep(CInstance* self, float xGoal, float yGoal, float stepSize, const MPBlockers& blockers) {
    if (AtGoal(self, xGoal, yGoal)) return true;
    if (DistanceTo(self, xGoal, yGoal) <= stepSize) {
        FinalMove(self, xGoal, yGoal, blockers);
        return true;
    }
    FieldStep(self, xGoal, yGoal, stepSize, blockers);
    return false;
}

bool MP_PotentialPath(CInstance* self, CPath* path, float xGoal, float yGoal, float stepSize, float factor,
                      const MPBlockers& blockers) {
    if (!(factor >= 1.0f) || !(stepSize > 0.0f)) return false;
    const float limit = DistanceTo(self, xGoal, yGoal) * factor;
    PlanRecorder plan(self);
    bool found = false;
    float previous = plan.Length();
    int32_t idle = 0;
    for (int32_t steps = 0; !OutOfSteps(steps, "mp_potential_path"); ++steps) {
        const bool atGoal = AtGoal(self, xGoal, yGoal);
        if (atGoal || DistanceTo(self, xGoal, yGoal) <= stepSize) {
            if (!atGoal) FinalMove(self, xGoal, yGoal, blockers);
            plan.Add(xGoal, yGoal);
            found = true;
            break;
        }
        FieldStep(self, xGoal, yGoal, stepSize, blockers);
        plan.Add(self->x, self->y);
        if (plan.Length() > limit) break;
        if (plan.Length() != previous) {
            previous = plan.Length();
            idle = 0;
        } else if (++idle > kMaxIdleSteps) {
            break;
        }
    }
    plan.Finish(path);
    return found;
}
