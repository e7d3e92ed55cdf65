// The animation curves and sequences of a project.
//
//   "curves":    [{"name", "channels": [channel]}]
//   channel:     {"name", "type": 0 / "linear", 1 / "catmull_rom", 2 / "bezier",
//                 "iterations" (default 16), "points": [[posx, value] or
//                 [posx, value, in_x, in_y, out_x, out_y]]}
//   "sequences": [{"name", "loop": 0 once, 1 loop, 2 ping-pong, "speed" (default 30),
//                  "speed_type": 0 per second, 1 per game frame, "length", "xorigin",
//                  "yorigin", "volume" (default 1), "messages": [keyframe], "tracks": [track],
//                  "events": [{"kind": -1 to 6, "function"}], "moments": [keyframe]}]
//   keyframe:    {"frame", "length", "stretch", "disabled", "channels": [{"channel", fields}]}
//   track:       {"type": "GraphicTrack", "AudioTrack", ... (the track type names), "name",
//                 "sub_type", "traits", "yielding", "tags": ["invisible", "disable",
//                 {"link": name of an earlier track of the sequence}], "curves": [{"channels"}],
//                 "children": [track], "interpolation", "keyframes": [keyframe]}
//
// Channel fields by what holds the keyframe: messages "messages" [texts]; moments "function";
// GraphicTrack "sprite"; AudioTrack "sound", "emitter", "mode"; RealTrack "value", "curve",
// "embedded" {"channels"}; ColourTrack "colour", "curve", "embedded"; BoolTrack "value";
// StringTrack "value"; SequenceTrack "sequence"; SpriteFramesTrack "image"; InstanceTrack
// "object"; TextTrack "text", "wrap", "align_h", "align_v", "font"; ParticleTrack "system".
//
// Track ids are numbered as the runner numbers them, from 0 in reading order (depth first,
// sequences in order), so a link names its target by that id.
#pragma once

#include <vector>

#include "datafile/chunk_curve.h"
#include "datafile/chunk_sequence.h"
#include "datafile/project_json_node.h"

namespace datafile {

// Reads the "curves" array n.
std::vector<CurveEntry> ProjectCurves_Read(const Node& n);
// Reads the "sequences" array n.
std::vector<SequenceEntry> ProjectSequences_Read(const Node& n);

}  // namespace datafile
