// Parameter tracks (real and colour tracks under a graphic, audio, instance, text or
// sequence track) animate one parameter of their parent. Each keeps per channel a table
// of (time, value) points built from its keys and their curves; sampling is a bisection in
// that table, rebuilt only when the keys, their data or their curves changed after the
// track's stamp. Main thread only.
#pragma once

#include <cstdint>

struct CSequenceBaseTrack;
struct TrackEvalNode;

// True for the parameter track types (real, colour, bool, string).
bool Track_IsParameter(const CSequenceBaseTrack* track);

// The parameter kind a track name stands for (compared without case); 0 for none.
int32_t ParameterTrack_KindFromName(const char* name);
// Sets the track's subType from its name (a script renamed it).
void ParameterTrack_SetKindFromName(CSequenceBaseTrack* track);

// The cached value of a channel of a real or colour track at head (length: the sequence
// length, for stretched last keys); false when the channel has no points.
bool ParameterTrack_Lookup(CSequenceBaseTrack* track, int32_t channel, float head, float length, float* out);
// Rebuilds one channel's table.
void ParameterTrack_RebuildChannel(CSequenceBaseTrack* track, int32_t channel, float length);
// A real track: the channel's value. False when the track is disabled or has no keys.
bool ParameterTrack_SampleReal(CSequenceBaseTrack* track, int32_t channel, float head, float length, float* out);
// A colour track: one packed colour (red in bits 0-7, alpha in 24-31), each absent
// channel taken as 1. False when the track is disabled or has no keys.
bool ParameterTrack_SampleColour(CSequenceBaseTrack* track, float head, float length, uint32_t* out);
// The area under a channel between two times (at least 0); false when the track is
// disabled or the channel has no points.
bool ParameterTrack_Integrate(CSequenceBaseTrack* track, int32_t channel, float from, float to, float length,
                              float* out);

// Evaluates the parameter children of parentTrack into the node; mask is the set of
// parameter bits the parent node lets through.
void Track_EvaluateParameters(CSequenceBaseTrack* parentTrack, float head, float length, TrackEvalNode* node,
                              uint32_t mask);
