// Local motion planners that move an instance toward a goal point while avoiding collisions:
// the linear planner walks straight at the goal and stops at the first obstacle; the
// potential-field planner turns around obstacles within limits. Each comes as a step that
// really moves the instance and as a path builder that simulates the steps, records the
// positions into a path (straight, open, speed 100 at every point) and puts the instance back.
//
// A position that is not a number is never free. Moves go through CInstance::SetDirection and SetPosition.
//
// Main thread only.
#pragma once

#include <cstdint>

class CInstance;
class CPath;

// The most steps one path builder simulates: a tiny step size or a far goal ends the search
// there as a failure instead of running without bound.
constexpr int32_t MP_MAX_PLAN_STEPS = 100000;
// What blocks the planned instance: the instances of one object (or one instance id), else
// every instance (all) or only the solid ones.
struct MPBlockers {
    bool byObject = false;
    int32_t object = -4;
    bool all = false;
    // The forms with an object argument.
    static MPBlockers Object(int32_t object) { return {true, object, false}; }
    // The forms with a checkall argument.
    static MPBlockers CheckAll(bool all) { return {false, -4, all}; }
};

// The potential-field settings, global for the whole run.
struct MPPotentialSettings {
    float maxRotation = 30.0f;   // largest turn in one step, degrees
    float rotationStep = 10.0f;  // between tried directions, degrees
    float lookAhead = 3.0f;      // steps ahead a direction must be free
    bool rotateOnSpot = true;    // turn on the spot when no direction works
};

// mp_potential_settings: each number raised to at least 1 (a number that is not one becomes
// 1); onSpot stored unchanged.
void MP_PotentialSettings(float maxRotation, float rotationStep, float lookAhead, bool onSpot);
const MPPotentialSettings& MP_GetPotentialSettings();
// Back to the defaults (start of a run, tests).
void MP_ResetPotentialSettings();

// The direction in degrees from (x1, y1) to (x2, y2): 0 right, 90 up on a y-down screen.
float MP_PointDirection(float x1, float y1, float x2, float y2);

// One linear step of at most stepSize toward the goal, taken when the target is free; true
// when the goal was within reach (also when that last move was blocked).
bool MP_LinearStep(CInstance* self, float xGoal, float yGoal, float stepSize, const MPBlockers& blockers);
// The linear steps recorded into path; true when the goal was reached. A step size of 0 or
// less gives false and leaves the path alone; on failure the path holds the positions
// reached before the obstacle.
bool MP_LinearPath(CInstance* self, CPath* path, float xGoal, float yGoal, float stepSize,
                   const MPBlockers& blockers);

// One potential-field step: onto the goal when it is within reach (and free), else the first
// workable direction nearest the goal's; when none works and rotate-on-spot is set the
// direction turns by the maximum rotation. True when the goal was within reach.
bool MP_PotentialStep(CInstance* self, float xGoal, float yGoal, float stepSize, const MPBlockers& blockers);
// The potential-field steps recorded into path; fails when the path grows longer than the
// straight distance times factor or stops growing for over 100 steps. A factor below 1 or a
// step size of 0 or less gives false and leaves the path alone.
bool MP_PotentialPath(CInstance* self, CPath* path, float xGoal, float yGoal, float stepSize, float factor,
                      const MPBlockers& blockers);
