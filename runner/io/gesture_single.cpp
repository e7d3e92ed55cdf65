// The single-touch gestures: an undecided press becomes a drag when held long or moved far,
// else a tap on release; a tap waits for a second press near it (a double tap, and with tap
// counting a higher tap count); a drag reports its start, its moves, its end and a flick.
#include <cmath>

#include "io/gesture_internal.h"
#include "io/input_state.h"

namespace {

class CGestureUnknown final : public CGestureSingle {
public:
    CGestureUnknown(int32_t device, int64_t now, WindowPoint point)
        : CGestureSingle(GESTURE_TYPE_UNDECIDED, device, now, point, point) {}
    void Update(int64_t now) override;
};

// Begins after a release and watches the same device for another press. The tap count setting
// picks between two ways of telling taps: at once with a running count, or only when no double tap
// can follow.
class CGestureTap final : public CGestureSingle {
public:
    CGestureTap(int32_t device, int64_t now, WindowPoint start, WindowPoint current)
        : CGestureSingle(GESTURE_TYPE_TAP, device, now, start, current) {}
    void Update(int64_t now) override;

private:
    void UpdateCounting(int64_t now);
    void UpdateSingle(int64_t now);
    bool NearStart() const;
    void PostTap(int32_t count);
};

class CGestureDoubleTap final : public CGestureSingle {
public:
    CGestureDoubleTap(int32_t device, int64_t now, WindowPoint point)
        : CGestureSingle(GESTURE_TYPE_DOUBLE_TAP, device, now, point, point) {}
    void Update(int64_t now) override;
};

class CGestureDrag final : public CGestureSingle {
public:
    // The press point serves as start and current point alike, so the first Track measures from
    // the press to where the device is now.
    CGestureDrag(int32_t device, int64_t now, WindowPoint start)
        : CGestureSingle(GESTURE_TYPE_DRAG, device, now, start, start) {}
    void Update(int64_t now) override;

private:
    void Release(int64_t now);
};

double Seconds(int64_t micros) {
    return static_cast<double>(micros) / 1e6;
}

// ---- Undecided ---------------------------------------------------------------------------

void CGestureUnknown::Update(int64_t now) {
    // Track changes nothing once the device is let go, so current_ below is the last held point.
    Track(now);
    if (Held()) {
        if (!DragWanted(now, startTime)) return;
        // The drag gets the press point, not the current one, so its start event lies where the
        // finger went down.
        Gesture_MakeDrag(device_, now, start_);
    } else {
        Gesture_MakeTap(device_, now, start_, current_);
    }
    state = kGestureFinished;
}

// ---- Tap ---------------------------------------------------------------------------------

void CGestureTap::Update(int64_t now) {
    Track(now);
    if (Gesture_Settings().tapCount) {
        UpdateCounting(now);
    } else {
        UpdateSingle(now);
    }
}

bool CGestureTap::NearStart() const {
    // start_ is never moved, so with tap counting every later press is measured from the first
    // one, not from the tap before it.
    const float d = Gesture_DistanceInches(static_cast<float>(current_.x - start_.x),
                                           static_cast<float>(current_.y - start_.y));
    return d < Gesture_Settings().doubleTapDistance;
}

void CGestureTap::PostTap(int32_t count) {
    PostHere(GESTURE_TAP, current_, previous_, {{"tapcount", static_cast<double>(count)}});
}

// State 0 tells the first tap, state 1 waits for another press, and state 2 follows that press
// until it is released or becomes a drag.
void CGestureTap::UpdateCounting(int64_t now) {
    const GestureSettings& s = Gesture_Settings();
    if (state == kGestureNew) {
        tapCount_ = 1;
        PostTap(tapCount_);
        startTime = now;
        state = 1;
    } else if (state == 1) {
        // Nothing is posted on running out of time, because every tap so far was told at its
        // release.
        if (now - startTime > s.doubleTapTime) {
            state = kGestureFinished;
        } else if (Held()) {
            if (!NearStart()) {
                state = kGestureFinished;
                return;
            }
            state = 2;
            // The clock restarts at the press, so the drag time in state 2 does not include the
            // wait between taps.
            startTime = now;
            // Only the second press starts a double tap. Three quick taps give tap events counting
            // 1, 2 and 3 but a single double tap.
            if (tapCount_ == 1) Gesture_MakeDoubleTap(device_, now, current_);
        }
    } else if (state == 2) {
        if (Held()) {
            if (!DragWanted(now, startTime)) return;
            Gesture_MakeDrag(device_, now, start_);
            state = kGestureFinished;
        } else {
            PostTap(++tapCount_);
            startTime = now;
            state = 1;
        }
    }
}

// Without tap counting a tap is told only once no second press can follow it.
void CGestureTap::UpdateSingle(int64_t now) {
    // Tested before the press, so a press that comes too late still lets the first tap be told.
    if (now - startTime > Gesture_Settings().doubleTapTime) {
        PostTap(1);
    } else if (Held()) {
        if (NearStart()) {
            // No tap is posted here: the double tap gesture now decides whether this was a double
            // tap or a tap followed by a drag.
            Gesture_MakeDoubleTap(device_, now, current_);
        } else {
            PostTap(1);
        }
    } else {
        // Still within the time and not pressed again, so the gesture stays alive for the next
        // step.
        return;
    }
    state = kGestureFinished;
}

// ---- Double tap --------------------------------------------------------------------------

void CGestureDoubleTap::Update(int64_t now) {
    Track(now);
    if (Held()) {
        if (!DragWanted(now, startTime)) return;
        // With tap counting the tap gesture makes the drag and counts the taps itself.
        if (!Gesture_Settings().tapCount) {
            Gesture_MakeDrag(device_, now, start_);
            // The second press turned into a drag, so the first tap, held back by UpdateSingle, is
            // told now. It is posted before the drag's own Update posts its start.
            PostHere(GESTURE_TAP, start_, start_, {{"tapcount", 1.0}});
        }
    } else {
        PostHere(GESTURE_DOUBLE_TAP, current_, previous_);
    }
    state = kGestureFinished;
}

// ---- Drag --------------------------------------------------------------------------------

void CGestureDrag::Update(int64_t now) {
    Track(now);
    if (state == kGestureNew) {
        // The instances under the press point are taken once and keep getting the drag's events
        // after the finger has left them.
        Gesture_CollectInstances({GESTURE_DRAG_START, GESTURE_DRAGGING, GESTURE_DRAG_END, GESTURE_FLICK},
                                 start_, &instances);
        Gesture_PostEvent(GESTURE_DRAG_START, MakeEventMap(start_, start_), instances);
        state = 1;
    } else if (Held()) {
        if (current_ != previous_)
            Gesture_PostEvent(GESTURE_DRAGGING, MakeEventMap(current_, previous_), instances);
    } else {
        Release(now);
    }
}

// Track did nothing this step, so current_ and previous_ are still the last two held points. If
// they lie 0.1 inch apart and 0.02 seconds have passed, the speed is 5 inches per second, a flick
// when the setting is below 5.
void CGestureDrag::Release(int64_t now) {
    const double elapsed = Seconds(now - lastUpdateTime);
    const float moved = Gesture_DistanceInches(static_cast<float>(current_.x - previous_.x),
                                               static_cast<float>(current_.y - previous_.y));
    // No time since the last update (a stopped clock) gives no speed rather than infinity.
    speed_ = elapsed > 0.0 ? static_cast<float>(moved / elapsed) : 0.0f;
    const bool flick = speed_ > Gesture_Settings().flickSpeed;
    GestureMapEntries end = MakeEventMap(current_, previous_);
    end.emplace_back("isflick", flick ? 1.0 : 0.0);
    Gesture_PostEvent(GESTURE_DRAG_END, end, instances);
    if (flick) {
        // A flick also goes to instances under the release point; they are added after the drag
        // end has been queued.
        Gesture_CollectInstances({GESTURE_FLICK}, current_, &instances);
        Gesture_PostEvent(GESTURE_FLICK, MakeEventMap(current_, previous_), instances);
    }
    state = kGestureFinished;
}

}  // namespace

// ---- The single-touch base -----------------------------------------------------------------

CGestureSingle::CGestureSingle(int32_t gestureType, int32_t device, int64_t now, WindowPoint start,
                               WindowPoint current)
    : CGesture(gestureType), device_(device), current_(current), previous_(current), start_(start) {
    // Replaces the base's "made" state, so the first Update takes the branch for a new gesture.
    state = kGestureNew;
    startTime = now;
    lastUpdateTime = now;
}

bool CGestureSingle::DragWanted(int64_t now, int64_t since) const {
    const GestureSettings& s = Gesture_Settings();
    if (now - since > s.dragTime) return true;
    // The distance is that of the last step alone, not the way from the press, so a slow creep
    // becomes a drag through the time test.
    return Gesture_DistanceInches(static_cast<float>(movement_.x), static_cast<float>(movement_.y)) >
           s.dragDistance;
}

void CGestureSingle::Track(int64_t now) {
    // Leaving points, movement and speed untouched after a release lets the tap and drag code
    // report where the device last was.
    if (!Held()) return;
    previous_ = current_;
    Gesture_DevicePosition(device_, &current_.x, &current_.y);
    movement_ = {current_.x - previous_.x, current_.y - previous_.y};
    // Without time passed there is nothing to divide by, and the earlier speed stays.
    if (now > lastUpdateTime) {
        const float d =
            Gesture_DistanceInches(static_cast<float>(movement_.x), static_cast<float>(movement_.y));
        speed_ = static_cast<float>(d / Seconds(now - lastUpdateTime));
    }
    // Once a view is found it is kept, so one gesture's room coordinates do not jump between
    // views.
    if (view_ == -1) view_ = View_FromWindowPoint(current_.x, current_.y);
}

// Each point is converted first and the differences taken afterwards, so diffX is in room units,
// rawdiffX in window pixels and guidiffX in GUI units.
GestureMapEntries CGestureSingle::MakeEventMap(WindowPoint at, WindowPoint before) const {
    int32_t rx = 0, ry = 0, prx = 0, pry = 0, srx = 0, sry = 0;
    Gesture_ToRoom(view_, at.x, at.y, &rx, &ry);
    Gesture_ToRoom(view_, before.x, before.y, &prx, &pry);
    Gesture_ToRoom(view_, start_.x, start_.y, &srx, &sry);
    float gx = 0, gy = 0, pgx = 0, pgy = 0, sgx = 0, sgy = 0;
    IO_WindowToGui(static_cast<float>(at.x), static_cast<float>(at.y), &gx, &gy);
    IO_WindowToGui(static_cast<float>(before.x), static_cast<float>(before.y), &pgx, &pgy);
    IO_WindowToGui(static_cast<float>(start_.x), static_cast<float>(start_.y), &sgx, &sgy);
    return {{"gesture", id},
            {"touch", device_},
            {"posX", rx},
            {"posY", ry},
            {"rawposX", at.x},
            {"rawposY", at.y},
            {"guiposX", gx},
            {"guiposY", gy},
            {"diffX", rx - prx},
            {"diffY", ry - pry},
            {"rawdiffX", at.x - before.x},
            {"rawdiffY", at.y - before.y},
            {"guidiffX", gx - pgx},
            {"guidiffY", gy - pgy},
            {"rawstartposX", start_.x},
            {"rawstartposY", start_.y},
            {"guistartposX", sgx},
            {"guistartposY", sgy},
            {"viewstartposX", srx},
            {"viewstartposY", sry}};
}

void CGestureSingle::PostHere(int32_t kind, WindowPoint at, WindowPoint before, GestureMapEntries extras) {
    // Looks the instances up afresh for this one event and leaves the gesture's own list alone,
    // unlike a drag, which keeps its list.
    std::vector<int32_t> list;
    Gesture_CollectInstances({kind}, at, &list);
    GestureMapEntries entries = MakeEventMap(at, before);
    for (auto& extra : extras) entries.push_back(std::move(extra));
    Gesture_PostEvent(kind, entries, list);
}

void Gesture_MakeUnknown(int32_t device, int64_t now, WindowPoint point) {
    Gesture_Add(std::make_unique<CGestureUnknown>(device, now, point));
}

void Gesture_MakeTap(int32_t device, int64_t now, WindowPoint start, WindowPoint current) {
    Gesture_Add(std::make_unique<CGestureTap>(device, now, start, current));
}

void Gesture_MakeDoubleTap(int32_t device, int64_t now, WindowPoint point) {
    Gesture_Add(std::make_unique<CGestureDoubleTap>(device, now, point));
}

void Gesture_MakeDrag(int32_t device, int64_t now, WindowPoint start) {
    Gesture_Add(std::make_unique<CGestureDrag>(device, now, start));
}
