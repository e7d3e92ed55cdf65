// Keyframe data: the value one channel of one keyframe holds, one class per kind of track
// (object kind 16). Texts are private copies; a real or colour key may name a curve of the
// curve table and may carry a private embedded curve.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "timeline/sequence_base.h"

struct CAnimCurve;

struct CTrackKeyBase : CSequenceBaseClass {
    int32_t channel = -1;

    // Kind 16 with the class text of the key class.
    explicit CTrackKeyBase(const char* classText);
};

struct CAudioTrackKey : CTrackKeyBase {
    int32_t soundIndex = -1;
    int32_t emitterIndex = -1;
    int32_t playbackMode = 0;
    CAudioTrackKey() : CTrackKeyBase("SequenceAudioKeyframeData") {}
};

struct CBoolTrackKey : CTrackKeyBase {
    bool value = false;
    CBoolTrackKey() : CTrackKeyBase("SequenceBoolKeyframeData") {}
};

// The part shared by real and colour keys: a curve of the table by id, an embedded curve.
struct CCurveTrackKey : CTrackKeyBase {
    int32_t embeddedCurveFlag = 0;
    int32_t curve = -1;                   // id in the curve table
    CAnimCurve* embeddedCurve = nullptr;  // private curve read with the key

    using CTrackKeyBase::CTrackKeyBase;
    // Stores the embedded curve (write barrier, this as holder).
    void SetEmbeddedCurve(CAnimCurve* embedded);
    // The curve named by curve when the id names a filled slot, else null.
    CAnimCurve* NamedCurve() const;
    // Marks the named curve and the embedded curve.
    bool Mark(uint32_t* bitmap, int32_t capacity) override;
};

struct CColorTrackKey : CCurveTrackKey {
    int32_t colour = -1;  // packed, red in bits 0-7; all bits set when made
    CColorTrackKey() : CCurveTrackKey("SequenceColourKeyframeData") {}
};

struct CRealTrackKey : CCurveTrackKey {
    float value = 0.0f;
    CRealTrackKey() : CCurveTrackKey("SequenceRealKeyframeData") {}
};

struct CGraphicTrackKey : CTrackKeyBase {
    int32_t spriteIndex = -1;
    CGraphicTrackKey() : CTrackKeyBase("SequenceGraphicKeyframeData") {}
};

struct CInstanceTrackKey : CTrackKeyBase {
    int32_t objectIndex = -1;
    CInstanceTrackKey() : CTrackKeyBase("SequenceInstanceKeyframeData") {}
};

struct CMessageEventKey : CTrackKeyBase {
    std::vector<std::optional<std::string>> events;  // the broadcast messages, in order
    CMessageEventKey() : CTrackKeyBase("SequenceMessageEventKeyframeData") {}
};

struct CMomentEventKey : CTrackKeyBase {
    // The function name read from the data file, until the events are bound.
    std::optional<std::string> eventName;
    // Gives the key its script member event, the real -1.
    CMomentEventKey();
};

struct CParticleTrackKey : CTrackKeyBase {
    int32_t particleSystemIndex = -1;
    CParticleTrackKey() : CTrackKeyBase("SequenceParticleKeyframeData") {}
};

struct CSequenceTrackKey : CTrackKeyBase {
    int32_t sequence = -1;  // index in the sequence table
    CSequenceTrackKey() : CTrackKeyBase("SequenceSequenceKeyframeData") {}
    // Marks the sequence named by sequence when its slot is filled.
    bool Mark(uint32_t* bitmap, int32_t capacity) override;
};

struct CSpriteFramesTrackKey : CTrackKeyBase {
    int32_t imageIndex = 0;
    CSpriteFramesTrackKey() : CTrackKeyBase("SequenceSpriteFramesKeyframeData") {}
};

struct CStringTrackKey : CTrackKeyBase {
    std::optional<std::string> value;
    CStringTrackKey() : CTrackKeyBase("SequenceStringKeyframeData") {}
};

struct CTextTrackKey : CTrackKeyBase {
    std::optional<std::string> text;
    bool wrap = false;
    int32_t alignment = 0;  // bits 0-7 horizontal, the rest shifted right by 8 vertical
    int32_t fontIndex = -1;
    CTextTrackKey() : CTrackKeyBase("SequenceTextKeyframeData") {}
    int32_t AlignmentH() const { return alignment & 0xFF; }
    int32_t AlignmentV() const { return alignment >> 8; }
};
