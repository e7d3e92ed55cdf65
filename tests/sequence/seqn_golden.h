// The SEQN payload of one sequence written by hand, word by word, from the chunk's tables:
// a graphic track with a child real track ("position") that owns a curve and whose key
// embeds a bezier curve, an audio track, a graphic track linked to the first, a message
// at 99.9999 of a 100-frame sequence, bindings {3, script} and {-1, script}, and a moment
// naming a script. Shared by the reader's test and the writer's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "datafile/golden_bytes.h"

namespace seqgolden {

// The texts the payload refers to.
inline std::vector<std::string> Strings() {
    return {"seq_intro",
            "done",
            "KWGraphicTrack",
            "body",
            "KWRealTrack",
            "position",
            "KWAnimCurve",
            "x",
            "KWAudioTrack",
            "sound",
            "shadow",
            "qvl_Script_seq_step",
            "qvl_Script_seq_moment"};
}

// The payload at file offset payload; S gives a text's file offset; the link names the
// track id linkId (the id the first track of the sequence gets).
inline Golden Payload(uint32_t payload, const std::function<uint32_t(const std::string&)>& S,
                      int32_t linkId) {
    Golden g;
    g.u32(1).u32(1).u32(payload + 12);  // version word, count, the one record after the list
    // Sequence record: name, loop, speed, speed type, length, origin, volume.
    g.u32(S("seq_intro")).i32(1).f32(60.0f).i32(0).f32(100.0f).i32(4).i32(-2).f32(0.5f);
    // One message keyframe: header, one channel {0, 1 text}.
    g.i32(1).f32(99.9999f).f32(2.0f).i32(0).i32(0).i32(1);
    g.i32(0).i32(1).u32(S("done"));
    g.i32(3);  // tracks
    // Track "body": graphic, one child.
    g.u32(S("KWGraphicTrack")).u32(S("body")).i32(0).i32(0).i32(0).i32(0).i32(0).i32(1);
    // Its child "position": real, sub type 1, yielding, one own curve.
    g.u32(S("KWRealTrack")).u32(S("position")).i32(1).i32(0).i32(1).i32(0).i32(1).i32(0);
    g.u32(S("KWAnimCurve")).u32(0).i32(1);  // own curve: record word, one channel
    g.u32(S("x")).i32(0).i32(16).i32(2);
    g.f32(0).f32(0).f32(0).f32(0).f32(0).f32(0);
    g.f32(1).f32(8).f32(0).f32(0).f32(0).f32(0);
    // Its keyframes: interpolation 1, one stretched keyframe at 0 with an embedded curve.
    g.i32(1).i32(1).f32(0.0f).f32(10.0f).i32(1).i32(0).i32(1);
    g.i32(0).f32(1.5f).i32(1).i32(-1);
    g.u32(0).i32(1).u32(0).i32(2).i32(4).i32(2);  // embedded: one unnamed bezier channel
    g.f32(0).f32(0).f32(0).f32(0).f32(0.25f).f32(0.5f);
    g.f32(1).f32(1).f32(-0.25f).f32(0).f32(0).f32(0);
    // Body's keyframes: one at 0 showing sprite 3.
    g.i32(1).f32(0.0f).f32(20.0f).i32(0).i32(0).i32(1);
    g.i32(0).i32(3);
    // Track "sound": audio, keyframe at 10 {sound 2, emitter -1, mode 1}.
    g.u32(S("KWAudioTrack")).u32(S("sound")).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0);
    g.i32(1).f32(10.0f).f32(30.0f).i32(0).i32(0).i32(1);
    g.i32(0).i32(2).i32(-1).i32(1);
    // Track "shadow": graphic linked to body; its disabled keyframe at 50 goes to body's store.
    g.u32(S("KWGraphicTrack")).u32(S("shadow")).i32(0).i32(0).i32(0).i32(1).i32(0).i32(0);
    g.i32(0).i32(linkId);
    g.i32(1).f32(50.0f).f32(5.0f).i32(0).i32(1).i32(1);
    g.i32(0).i32(7);
    // Bindings.
    g.i32(2).i32(3).u32(S("qvl_Script_seq_step")).i32(-1).u32(S("qvl_Script_seq_step"));
    // One moment at 12 naming a script.
    g.i32(1).f32(12.0f).f32(0.0f).i32(0).i32(0).i32(1);
    g.i32(0).i32(1).u32(S("qvl_Script_seq_moment"));
    return g;
}

}  // namespace seqgolden
