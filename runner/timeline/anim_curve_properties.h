// The script properties of animation curves ("AnimationCurve": name, channels), their
// channels ("AnimationCurveChannel": name, type, iterations, points) and points
// ("CurvePoint": posx, value). The lists are read whole (a new array each time) or by
// index, and written whole only; a write that changes what a channel samples empties its
// samples, so the next evaluation rebuilds them.
#pragma once

struct CAnimCurve;
struct CAnimCurveChannel;
struct CCurvePoint;

// Each binds the class's shared prototype of properties to a new object.
void AnimCurveProperties_Setup(CAnimCurve* curve);
void AnimCurveChannelProperties_Setup(CAnimCurveChannel* channel);
void CurvePointProperties_Setup(CCurvePoint* point);
