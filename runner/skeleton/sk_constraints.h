// Constraints that change bones' world transforms after the bones are posed: IK (one bone
// turned towards a target, or a parent and child bent so the child's tip reaches it),
// transform constraints (bones drawn towards a target bone's world rotation, position,
// scale and shear) and path constraints (bones laid along a path attachment).
#pragma once

class SkSkeleton;
struct SkIkConstraint;
struct SkTransformConstraint;
struct SkPathConstraint;

// Both leave the constrained bones' world transforms and applied values consistent; the
// caller remakes the bones below them.
void SkIk_Apply(SkSkeleton* skeleton, const SkIkConstraint& constraint);
void SkTransform_Apply(SkSkeleton* skeleton, const SkTransformConstraint& constraint);
// Path constraints (sk_path_constraint.cpp).
void SkPath_Apply(SkSkeleton* skeleton, const SkPathConstraint& constraint);
