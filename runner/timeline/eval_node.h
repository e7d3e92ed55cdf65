// Evaluation nodes (object kind 18): one per non-parameter track of a playing sequence
// instance, in a tree parallel to the track tree. A node holds the track's evaluated
// parameters and its local transform; the layer draws sequence elements from these nodes
// and scripts read them. Nodes are made on first evaluation and reused for the life of
// the instance.
#pragma once

#include <cstdint>

#include "timeline/sequence_base.h"

struct CSequence;
struct CSequenceBaseTrack;

// Parameter kinds (a parameter track's subType) and their bits in paramFlags (1 << kind).
enum ParameterKind : int32_t {
    PARAM_NONE = 0,
    PARAM_GAIN = 5,
    PARAM_PITCH = 6,
    PARAM_FALLOFF = 7,
    PARAM_ROTATION = 8,
    PARAM_BLEND_ADD = 9,
    PARAM_BLEND_MULTIPLY = 10,
    PARAM_MASK = 12,
    PARAM_SUBJECT = 13,
    PARAM_POSITION = 14,
    PARAM_SCALE = 15,
    PARAM_ORIGIN = 16,
    PARAM_IMAGE_SPEED = 17,
    PARAM_IMAGE_INDEX = 18,
    PARAM_FRAME_SIZE = 20,
    PARAM_CHARACTER_SPACING = 21,
    PARAM_LINE_SPACING = 22,
    PARAM_PARAGRAPH_SPACING = 23,
};
constexpr uint32_t ParamBit(int32_t kind) {
    return kind >= 0 && kind < 32 ? 1u << kind : 0u;
}

// localFlags bits.
constexpr uint8_t NODE_KEEP_XORIGIN = 0x1;
constexpr uint8_t NODE_KEEP_YORIGIN = 0x2;
constexpr uint8_t NODE_HAS_IMAGE_SPEED = 0x4;
constexpr uint8_t NODE_HAS_IMAGE_INDEX = 0x8;

struct TrackEvalNode : CSequenceBaseClass {
    CSequenceBaseTrack* track = nullptr;
    float matrix[16] = {};
    float lastEvalHead = -1.0f;
    uint8_t localFlags = 0;
    uint32_t inheritMask = 0;
    uint32_t paramFlags = 0;
    float posx = 0.0f, posy = 0.0f;
    float rotation = 0.0f;
    float scalex = 1.0f, scaley = 1.0f;
    float colormultiply[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // r, g, b, a
    float coloradd[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float xorigin = 0.0f, yorigin = 0.0f;
    float gain = 1.0f, pitch = 1.0f, falloff = 0.0f;
    float imageindex = 0.0f, imagespeed = 1.0f;
    float imagePosition = 0.0f;  // integrated from an image-speed track; -1 when none
    // Values of one kind of track each (kept apart rather than overlapping).
    int32_t spriteIndex = 0;   // graphic
    int32_t emitterIndex = 0;  // audio
    int32_t soundIndex = 0;    // audio
    int32_t instanceID = 0;    // instance
    float frameSizeX = 0.0f, frameSizeY = 0.0f;  // text
    float characterSpacing = 0.0f, lineSpacing = 0.0f, paragraphSpacing = 0.0f;
    CSequence* sequence = nullptr;  // sequence track: the nested sequence shown
    int32_t sequenceID = 0;
    TrackEvalNode* parent = nullptr;
    TrackEvalNode* next = nullptr;          // the next sibling track's node
    TrackEvalNode* activeTracks = nullptr;  // the first child node

    TrackEvalNode();
    bool Mark(uint32_t* bitmap, int32_t capacity) override;
};

// The node's transform in room space: its matrix, then each parent node's, then the
// element's (16 floats each). What the layer draws a graphic node with.
void TrackEvalNode_GetWorldMatrix(const TrackEvalNode* node, const float* elementMatrix, float* out);

// The node's local matrix from its parameters: T(-origin) x S(scale) x Rz(rotation) x
// T(position), row vectors, translation in the fourth row.
void TrackEvalNode_BuildMatrix(TrackEvalNode* node);
