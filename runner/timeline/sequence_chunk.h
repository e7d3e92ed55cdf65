// The SEQN chunk reader and the sequence record reader it shares with sprites made from
// sequences.
//
// SEQN payload: a word that is not read, the sequence count, then one record offset per
// sequence (0: an empty sequence that still takes its slot). A record holds the sequence's
// fields, its message keyframes, its tracks (each recursively with tags, own curves,
// children and, for keyed types, keyframes), its event bindings and its moment keyframes.
//
// Every offset, count and text reference is checked against the image, and the data file
// is refused with "damaged data file: SEQN: ..." on damage: a count that the image cannot
// hold, an unknown track type (the size of its keyframe section is unknown), tracks nested
// deeper than kMaxTrackDepth, more than kMaxKeyframesPerStore keyframes in one section or
// kMaxChannelsPerKeyframe channels in one keyframe. A refused chunk leaves the sequence
// table empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "script/image_reader.h"
#include "timeline/image_cursor.h"

struct CSequence;
struct CSequenceBaseTrack;

constexpr int32_t kMaxTrackDepth = 64;
constexpr int32_t kMaxKeyframesPerStore = 1 << 15;
constexpr int32_t kMaxChannelsPerKeyframe = 1024;

// Fills an empty sequence from the record at the cursor; false when the record is damaged
// (the cursor's reader holds the message).
bool Sequence_LoadRecord(CSequence* sequence, ImageCursor& cursor);

// Reads the track record at the cursor with everything below it (depth: its nesting
// level, 0 at the top) and moves past it; null when damaged.
CSequenceBaseTrack* SequenceTrack_Load(ImageCursor& cursor, int32_t depth);

// The loader's SEQN reader: fills the sequence table.
bool Sequence_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error);

// Binds the event functions and moment functions of every sequence in the table (game
// preparation, once the scripts are prepared); always true.
bool Sequence_BindEvents();
