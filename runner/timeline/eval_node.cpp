/*
 * Sets up evaluation nodes, marks the objects they refer to for the collector, and turns their
 * parameters into matrices. The world matrix is multiplied from the matrices as stored along the
 * parent chain. A changed parameter therefore shows in it only after TrackEvalNode_BuildMatrix has
 * run on that node.
 */
#include "timeline/eval_node.h"

#include "code/gc.h"
#include "graphics_api/matrix.h"
#include "timeline/sequence.h"
#include "timeline/sequence_track.h"
#include "timeline/sequence_transform.h"
#include "timeline/sequence_properties.h"

TrackEvalNode::TrackEvalNode() {
    objectKind = OBJECT_KIND_TRACK_EVAL_NODE;
    className = "SequenceEvalNode";
    EvalNodeProperties_Setup(this);
}

bool TrackEvalNode::Mark(uint32_t* bitmap, int32_t capacity) {
    if (!QBObjectBase::Mark(bitmap, capacity)) return false;
    GC_MarkObject(track, false);
    GC_MarkObject(sequence, false);
    GC_MarkObject(next, false);
    GC_MarkObject(activeTracks, false);
    return true;
}

void TrackEvalNode_BuildMatrix(TrackEvalNode* node) {
    Sequence_BuildTransform(node->matrix, node->xorigin, node->yorigin, node->scalex, node->scaley,
                            node->rotation, node->posx, node->posy);
}

void TrackEvalNode_GetWorldMatrix(const TrackEvalNode* node, const float* elementMatrix, float* out) {
    float acc[16];
    Matrix_Identity(acc);
    // Walks from the node to the root with each parent on the right, as row vectors need: child C
    // in parent P gives C x P.
    for (const TrackEvalNode* n = node; n != nullptr; n = n->parent) Matrix_Multiply_Aliased(acc, acc, n->matrix);
    Matrix_Multiply(out, acc, elementMatrix);
}
