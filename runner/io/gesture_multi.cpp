// The two-touch gestures: a pinch when two touches move apart or together, a rotation when
// the line between them turns far enough within the rotate time; each reports its start, its
// changes and its end, and ends when either touch is let go.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "io/gesture_internal.h"
#include "io/input_state.h"

namespace {

constexpr float kNoMovement = 0.001f;           // inches: shorter counts as not moved
constexpr float kOppositeAngleDegrees = 45.0f;  // two movements this far from opposite still oppose
constexpr double kDegreesPerRadian = 57.29578;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

float Cos(float degrees) {
    return std::cos(degrees * std::numbers::pi_v<float> / 180.0f);
}

// The direction from a to b in radians, 0 to 2 pi.
double Direction(float ax, float ay, float bx, float by) {
    const double a = std::atan2(static_cast<double>(by - ay), static_cast<double>(bx - ax));
    // atan2 gives -pi to pi, so the lower half turn is lifted by a full circle: -pi/2 becomes 3
    // pi/2.
    return a < 0.0 ? a + kTwoPi : a;
}

// An angle change folded into -pi..pi.
double Fold(double change) {
    while (change > std::numbers::pi) change -= kTwoPi;
    while (change < -std::numbers::pi) change += kTwoPi;
    // The result is the shorter way round. A line going from 350 to 10 degrees changes by -340,
    // which folds to +20, so crossing zero does not look like nearly a full turn back.
    return change;
}

// What a two-touch gesture knows of its touches each step.
struct TouchPair {
    const TouchHistory* a = nullptr;  // null once gone
    const TouchHistory* b = nullptr;
    // The null tests come first because a touch whose history has been dropped has no released
    // flag to read; either case ends the gesture.
    bool Released() const { return a == nullptr || b == nullptr || a->released || b->released; }
};

// Holds touch ids rather than pointers to histories, since a history is dropped after its release
// while the gesture may still have an end event to post.
class CGestureTwoTouch : public CGesture {
public:
    CGestureTwoTouch(int32_t gestureType, const TouchHistory& a, const TouchHistory& b, int64_t now)
        : CGesture(gestureType),
          touchA_(a.touchId),
          touchB_(b.touchId),
          deviceA_(a.device),
          deviceB_(b.device) {
        state = kGestureNew;
        startTime = now;
        lastUpdateTime = now;
        // Fills both positions before the first Update. Newest() needs at least one sample in each
        // history, which ForEachPair has checked for the pairs it hands out.
        Remember(a, b);
    }
    bool UsesDevice(int32_t device) const override { return device == deviceA_ || device == deviceB_; }
    bool UsesTouch(int32_t touchId) const override { return touchId == touchA_ || touchId == touchB_; }
    int32_t TouchCount() const override { return 2; }

protected:
    // The touches as they stand, their last positions remembered for when one goes.
    TouchPair Touches() {
        // Looks both touches up afresh each step. A touch that is gone leaves its position as it
        // was, so the end event still carries its last known place.
        TouchPair pair{Touch_Find(touchA_), Touch_Find(touchB_)};
        if (pair.a != nullptr) posA_ = pair.a->Newest();
        if (pair.b != nullptr) posB_ = pair.b->Newest();
        return pair;
    }
    void Remember(const TouchHistory& a, const TouchHistory& b) {
        posA_ = a.Newest();
        posB_ = b.Newest();
    }
    // Whole pixels: the halves are cut off, so x values 3 and 4 give 3.
    WindowPoint Midpoint() const { return {(posA_.wx + posB_.wx) / 2, (posA_.wy + posB_.wy) / 2}; }
    float DistanceInches() const { return std::hypot(posB_.ix - posA_.ix, posB_.iy - posA_.iy); }
    double Angle() const { return Direction(posA_.ix, posA_.iy, posB_.ix, posB_.iy); }
    // The 15 entries every two-touch map starts with.
    GestureMapEntries TouchEntries() const;
    // Room, window and GUI entries of a point under the given name ("midpoint", "pivot").
    void AddPoint(GestureMapEntries* entries, const char* name, WindowPoint point) const;

    int32_t touchA_;
    int32_t touchB_;
    int32_t deviceA_;
    int32_t deviceB_;
    int32_t view_ = -1;
    TouchSample posA_;
    TouchSample posB_;
};

// Works from the remembered positions, not the histories, so it can be used after a touch has
// gone. Update must have set view_ first, because the room coordinates are taken through it; at -1
// they are converted as for the mouse.
GestureMapEntries CGestureTwoTouch::TouchEntries() const {
    GestureMapEntries entries = {{"gesture", id}, {"touch1", deviceA_}, {"touch2", deviceB_}};
    const TouchSample* touches[2] = {&posA_, &posB_};
    for (int32_t i = 0; i < 2; ++i) {
        const TouchSample& t = *touches[i];
        int32_t rx = 0, ry = 0;
        Gesture_ToRoom(view_, t.wx, t.wy, &rx, &ry);
        float gx = 0, gy = 0;
        IO_WindowToGui(static_cast<float>(t.wx), static_cast<float>(t.wy), &gx, &gy);
        // Touches count from 1 in the map, so the keys run posX1 to guiposY1 and then posX2 to
        // guiposY2.
        const std::string n = std::to_string(i + 1);
        entries.insert(entries.end(), {{"posX" + n, rx},
                                       {"posY" + n, ry},
                                       {"rawposX" + n, t.wx},
                                       {"rawposY" + n, t.wy},
                                       {"guiposX" + n, gx},
                                       {"guiposY" + n, gy}});
    }
    return entries;
}

void CGestureTwoTouch::AddPoint(GestureMapEntries* entries, const char* name, WindowPoint point) const {
    int32_t rx = 0, ry = 0;
    Gesture_ToRoom(view_, point.x, point.y, &rx, &ry);
    float gx = 0, gy = 0;
    IO_WindowToGui(static_cast<float>(point.x), static_cast<float>(point.y), &gx, &gy);
    // The name goes in the middle of the raw and GUI keys: "pivot" gives pivotX, rawpivotX and
    // guipivotX.
    const std::string n = name;
    entries->insert(entries->end(), {{n + "X", rx},
                                     {n + "Y", ry},
                                     {"raw" + n + "X", point.x},
                                     {"raw" + n + "Y", point.y},
                                     {"gui" + n + "X", gx},
                                     {"gui" + n + "Y", gy}});
}

// ---- Pinch -------------------------------------------------------------------------------

class CGesturePinch final : public CGestureTwoTouch {
public:
    CGesturePinch(const TouchHistory& a, const TouchHistory& b, int64_t now)
        : CGestureTwoTouch(GESTURE_TYPE_PINCH, a, b, now) {}
    void Update(int64_t now) override;

private:
    void Post(int32_t kind, double relative, double absolute) {
        GestureMapEntries entries = TouchEntries();
        AddPoint(&entries, "midpoint", Midpoint());
        entries.insert(entries.end(), {{"relativescale", relative}, {"absolutescale", absolute}});
        Gesture_PostEvent(kind, entries, instances);
    }
    // Compares whole window pixels with those of the previous Update, so a step in which neither
    // touch moved posts nothing.
    bool Moved() const {
        return !(posA_.wx == lastA_.x && posA_.wy == lastA_.y && posB_.wx == lastB_.x &&
                 posB_.wy == lastB_.y);
    }

    float startDistance_ = 0.0f;
    float previousDistance_ = 0.0f;
    WindowPoint lastA_;
    WindowPoint lastB_;
};

// Runs from new through state 1 to finished. The start is posted in one step and changes or the
// end only in later ones, even if a touch is let go at once.
void CGesturePinch::Update(int64_t) {
    const TouchPair pair = Touches();
    if (state == kGestureNew) {
        // The instances are chosen once, under the midpoint at the start, and get the later events
        // too, wherever the touches go.
        Gesture_CollectInstances(
            {GESTURE_PINCH_IN, GESTURE_PINCH_OUT, GESTURE_PINCH_START, GESTURE_PINCH_END}, Midpoint(),
            &instances);
        startDistance_ = previousDistance_ = DistanceInches();
        // Must come before the first Post, whose room coordinates depend on the view.
        view_ = View_FromWindowPoint(Midpoint().x, Midpoint().y);
        Post(GESTURE_PINCH_START, 1.0, 1.0);
        state = 1;
    } else if (pair.Released()) {
        // The end repeats the last measured scale: a pinch begun at 2 inches and last measured at
        // 3 reports 1.5. The relative scale is 1 because the release itself changes nothing.
        Post(GESTURE_PINCH_END, 1.0, startDistance_ > 0.0f ? previousDistance_ / startDistance_ : 1.0);
        state = kGestureFinished;
    } else if (Moved() && previousDistance_ > 0.0f) {
        const float d = DistanceInches();
        // The relative scale is against the last measured gap, the absolute one against the gap at
        // the start. From 2.0 at the start and 2.5 before to 3.0 now, they are 1.2 and 1.5, and a
        // pinch out is posted.
        const double relative = d / previousDistance_;
        const double absolute = startDistance_ > 0.0f ? d / startDistance_ : 1.0;
        previousDistance_ = d;
        // A ratio of exactly 1, as when both touches slide side by side, posts neither event.
        if (relative > 1.0) Post(GESTURE_PINCH_OUT, relative, absolute);
        if (relative < 1.0) Post(GESTURE_PINCH_IN, relative, absolute);
    }
    // Done at the end of every Update, the first included, so that Moved() has the previous step's
    // pixels to compare with.
    lastA_ = {posA_.wx, posA_.wy};
    lastB_ = {posB_.wx, posB_.wy};
}

// ---- Rotate ------------------------------------------------------------------------------

class CGestureRotate final : public CGestureTwoTouch {
public:
    CGestureRotate(const TouchHistory& a, const TouchHistory& b, int64_t now)
        : CGestureTwoTouch(GESTURE_TYPE_ROTATE, a, b, now) {}
    void Update(int64_t now) override;

private:
    void Post(int32_t kind, double relative) {
        GestureMapEntries entries = TouchEntries();
        AddPoint(&entries, "pivot", pivot_);
        // Angles are kept in radians and turned into degrees only here, on their way into the map.
        entries.insert(entries.end(), {{"relativeangle", relative * kDegreesPerRadian},
                                       {"absoluteangle", accumulated_ * kDegreesPerRadian}});
        Gesture_PostEvent(kind, entries, instances);
    }

    WindowPoint pivot_;
    double previousAngle_ = 0.0;
    double accumulated_ = 0.0;  // radians
};

void CGestureRotate::Update(int64_t) {
    const TouchPair pair = Touches();
    if (state == kGestureNew) {
        // The pivot is fixed here and stays the same in all events of this rotation, even when the
        // touches drift away from it.
        pivot_ = Midpoint();
        Gesture_CollectInstances({GESTURE_ROTATING, GESTURE_ROTATE_START, GESTURE_ROTATE_END}, pivot_,
                                 &instances);
        view_ = View_FromWindowPoint(pivot_.x, pivot_.y);
        previousAngle_ = Angle();
        // Counting starts at zero, so the turn that led to recognition is not part of the absolute
        // angle.
        accumulated_ = 0.0;
        Post(GESTURE_ROTATE_START, 0.0);
        state = 1;
        return;
    }
    if (pair.Released()) {
        Post(GESTURE_ROTATE_END, 0.0);
        state = kGestureFinished;
        return;
    }
    const double angle = Angle();
    if (angle == previousAngle_) return;
    const double change = Fold(angle - previousAngle_);
    // Each change is folded but the sum is not, so it can pass a full circle: 350 degrees and
    // another 20 make 370, not 10.
    accumulated_ += change;
    previousAngle_ = angle;
    Post(GESTURE_ROTATING, change);
}

// ---- Recognition -------------------------------------------------------------------------

// Whether a two-touch gesture of that type (any two-touch type for -1) follows both touches,
// or some two-touch gesture follows exactly one of them.
bool PairTaken(const TouchHistory& a, const TouchHistory& b, int32_t type) {
    // One pair may have a pinch and a rotation at the same time, but a touch already paired with
    // another cannot join a third touch.
    for (const std::unique_ptr<CGesture>& g : Gesture_List()) {
        if (g->TouchCount() != 2) continue;
        const bool usesA = g->UsesTouch(a.touchId);
        const bool usesB = g->UsesTouch(b.touchId);
        // Exactly one of the two is in use, so that touch belongs to another pair, whatever the
        // gesture's type.
        if (usesA != usesB) return true;
        if (usesA && usesB && g->type == type) return true;
    }
    return false;
}

// Visits each unordered pair of held touches once. The visitor may add gestures: PairTaken is
// asked anew for every pair, so with touches 0, 1 and 2 a pinch made on 0 and 1 rules out 0 with 2
// and 1 with 2.
template <class Visit>
void ForEachPair(int32_t type, Visit&& visit) {
    auto& touches = Touch_List();
    for (size_t i = 0; i < touches.size(); ++i) {
        for (size_t j = i + 1; j < touches.size(); ++j) {
            const TouchHistory& a = *touches[i];
            const TouchHistory& b = *touches[j];
            // Empty histories are skipped because the visitors read Newest(), which needs a
            // sample.
            if (a.released || b.released || a.count == 0 || b.count == 0) continue;
            if (PairTaken(a, b, type)) continue;
            visit(a, b);
        }
    }
}

struct Movement {
    float x = 0.0f;
    float y = 0.0f;
    float length = 0.0f;
};

// Measures from the touch's first sample, not from the previous step, so a slow movement adds up
// until it is long enough.
Movement Moved(const TouchHistory& t) {
    Movement m{t.Newest().ix - t.first.ix, t.Newest().iy - t.first.iy, 0.0f};
    m.length = std::hypot(m.x, m.y);
    return m;
}

// Whether the movements of a and b make a pinch (u: the unit vector from a to b).
bool PinchShape(const Movement& ma, const Movement& mb, float ux, float uy) {
    const GestureSettings& s = Gesture_Settings();
    const bool aMoved = ma.length >= kNoMovement;
    const bool bMoved = mb.length >= kNoMovement;
    // The settings are angles, compared here as cosines: with 45 degrees, a movement fits when its
    // cosine towards the other touch is above 0.707, or below -0.707 for moving away.
    const float towards = Cos(s.pinchAngleTowards);
    const float away = -Cos(s.pinchAngleAway);
    const float aAlong = aMoved ? (ma.x * ux + ma.y * uy) / ma.length : 0.0f;
    // The sign is turned for b, because u points from a to b and b moves towards a when it goes
    // against u. A touch that has not moved gets 0 instead of a division by its length.
    const float bAlong = bMoved ? -(mb.x * ux + mb.y * uy) / mb.length : 0.0f;
    const bool aFits = aMoved && (aAlong > towards || aAlong < away);
    const bool bFits = bMoved && (bAlong > towards || bAlong < away);
    if (aMoved && bMoved) {
        // The cosine of the angle between the two movements. It must be below -0.707, so they have
        // to be more than 135 degrees apart; after that, one of them lying along the line is
        // enough.
        const float between = (ma.x * mb.x + ma.y * mb.y) / (ma.length * mb.length);
        return between < -Cos(kOppositeAngleDegrees) && (aFits || bFits);
    }
    if (aMoved) return aFits;
    if (bMoved) return bFits;
    return false;
}

// How far the line from a to b turned over the samples of the last rotate time, walking
// back from the newest; false when the histories do not reach back that far.
bool RecentTurn(const TouchHistory& a, const TouchHistory& b, int64_t now, double* turn) {
    // Sample times and the rotate time share one unit: at 1,000,000 with a rotate time of 200,000
    // the walk goes back to 800,000.
    const int64_t horizon = now - Gesture_Settings().rotateTime;
    int32_t i = 0, j = 0;
    double previous = Direction(a.Back(0).ix, a.Back(0).iy, b.Back(0).ix, b.Back(0).iy);
    double total = 0.0;
    while (true) {
        const TouchSample& sa = a.Back(i);
        const TouchSample& sb = b.Back(j);
        if (sa.time < horizon && sb.time < horizon) break;
        // Steps back whichever history is at the later sample, or both when the times are equal,
        // so the two positions compared stay close in time. With a at 100 and b at 90, only a
        // steps.
        const bool stepA = sa.time >= sb.time;
        const bool stepB = sb.time >= sa.time;
        // Checked before stepping, as Back() accepts only steps below the count.
        if ((stepA && i + 1 >= a.count) || (stepB && j + 1 >= b.count)) break;
        i += stepA ? 1 : 0;
        j += stepB ? 1 : 0;
        const double angle = Direction(a.Back(i).ix, a.Back(i).iy, b.Back(j).ix, b.Back(j).iy);
        // Since the walk goes back in time, the sign is the reverse of the real turn; the caller
        // uses only the size.
        const double next = total + Fold(angle - previous);
        // Stops where the sum would cross zero, leaving that step out of the total: after 0.1, a
        // change of -0.3 ends the walk at 0.1.
        if ((total > 0.0 && next < 0.0) || (total < 0.0 && next > 0.0)) break;
        total = next;
        previous = angle;
    }
    *turn = total;
    return a.Back(i).time <= horizon && b.Back(j).time <= horizon;
}

}  // namespace

void Gesture_RecognisePinch(int64_t now) {
    const float e = Gesture_Settings().pinchDistance;
    ForEachPair(GESTURE_TYPE_PINCH, [&](const TouchHistory& a, const TouchHistory& b) {
        const Movement ma = Moved(a);
        const Movement mb = Moved(b);
        // One touch moving far enough will do, so a pinch can be made with the other finger
        // resting.
        if (!(ma.length > e) && !(mb.length > e)) return;
        const float dx = b.Newest().ix - a.Newest().ix;
        const float dy = b.Newest().iy - a.Newest().iy;
        const float gap = std::hypot(dx, dy);
        if (!(gap > 0.0f)) return;  // touches on one spot have no direction between them
        if (!PinchShape(ma, mb, dx / gap, dy / gap)) return;
        Gesture_Add(std::make_unique<CGesturePinch>(a, b, now));
    });
}

void Gesture_RecogniseRotate(int64_t now) {
    // The setting is in degrees and the turn in radians: 45 degrees becomes about 0.785.
    const double limit = static_cast<double>(Gesture_Settings().rotateAngle) / kDegreesPerRadian;
    ForEachPair(GESTURE_TYPE_ROTATE, [&](const TouchHistory& a, const TouchHistory& b) {
        double turn = 0.0;
        // The turn counts only when RecentTurn returns true, so touches held for less than the
        // rotate time cannot start a rotation.
        if (!RecentTurn(a, b, now, &turn) || !(std::fabs(turn) > limit)) return;
        Gesture_Add(std::make_unique<CGestureRotate>(a, b, now));
    });
}
