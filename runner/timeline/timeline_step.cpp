#include "timeline/timeline_step.h"

#include "code/exception_unhandled.h"
#include "code/script_error.h"
#include "object/event_dispatch.h"
#include "object/instance.h"
#include "room/room.h"
#include "room/room_state.h"
#include "timeline/timeline.h"

namespace {

constexpr uint32_t kSkipped =
    INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_DESTROY_PENDING;

// The time line the instance runs, or null when it runs none with moments.
const CTimeLine* RunningLine(const CInstance* instance, int64_t stamp) {
    if ((instance->instanceFlags & kSkipped) != 0 || instance->creationStamp > stamp) return nullptr;
    if ((instance->instanceFlags & INSTANCE_FLAG_TIMELINE_RUNNING) == 0) return nullptr;
    if (instance->pathTimeLine == nullptr) return nullptr;
    const CTimeLine* line = TimeLine_Data(instance->pathTimeLine->timelineIndex);
    return line != nullptr && line->GetCount() > 0 ? line : nullptr;
}

// Runs moment k of the time line; false when index timeLine no longer holds that time line
// or it has no such moment any more (a moment may delete or clear its own time line).
bool RunMoment(CInstance* instance, const CTimeLine& expected, int32_t timeLine, int32_t k) {
    const CTimeLine* line = TimeLine_Data(timeLine);
    if (line != &expected || k < 0 || k >= line->GetCount()) return false;
    try {
        TimeLine_PerformMoment(instance, instance, timeLine, k);
    } catch (const QBQVLException& exception) {
        Exception_Unhandled(exception);
    }
    return true;
}

// Plays the moments passed over while the position goes from pos to next (speed 0: what
// the position jumped over since the previous step).
void PlayMoments(CInstance* instance, const CTimeLine& line, int32_t timeLine, float previous, float pos,
                 float next, float speed) {
    if (speed >= 0) {
        const float from = speed == 0 ? previous : pos;
        const float to = speed == 0 ? pos : next;
        const int32_t first = line.FirstMomentAtOrAfter(from);
        const int32_t end = line.FirstMomentAtOrAfter(to);
        for (int32_t k = first; k < end; ++k)
            if (!RunMoment(instance, line, timeLine, k)) return;
        return;
    }
    // Backwards the moments with times in (next, pos] run, latest first: the mirror of the
    // forward rule, so every moment runs once per pass however fast the play.
    const int32_t first = line.LastMomentAtOrBefore(pos);
    const int32_t stop = line.LastMomentAtOrBefore(next);
    for (int32_t k = first; k > stop; --k)
        if (!RunMoment(instance, line, timeLine, k)) return;
}

void StepInstance(CInstance* instance, const CTimeLine& line) {
    PathTimeLineState* state = instance->pathTimeLine.get();
    const int32_t timeLine = state->timelineIndex;
    const float pos = state->timelinePosition;
    const float speed = state->timelineSpeed;
    const float next = speed == 0 ? pos : pos + speed;
    PlayMoments(instance, line, timeLine, state->timelinePositionPrevious, pos, next, speed);
    // A moment may have set the position itself; that position stands.
    if (state->timelinePosition == pos) state->timelinePosition = next;
    state->timelinePositionPrevious = pos;
    if ((instance->instanceFlags & INSTANCE_FLAG_TIMELINE_LOOPS) == 0) return;
    const CTimeLine* current = TimeLine_Data(state->timelineIndex);
    if (current == nullptr || current->GetCount() == 0) return;
    const float last = static_cast<float>(current->GetMomentTime(current->GetCount() - 1));
    if (state->timelineSpeed >= 0 && state->timelinePosition > last) state->timelinePosition = 0;
    if (state->timelineSpeed < 0 && state->timelinePosition < 0) state->timelinePosition = last;
}

}  // namespace

void TimeLine_StepAll() {
    const int64_t stamp = PassCounter++;
    if (g_CurrentRoom == nullptr) return;
    CInstance* instance = g_CurrentRoom->activeList.first;
    while (instance != nullptr) {
        CInstance* next = instance->next;
        const CTimeLine* line = RunningLine(instance, stamp);
        if (line != nullptr) StepInstance(instance, *line);
        instance = next;
    }
}
