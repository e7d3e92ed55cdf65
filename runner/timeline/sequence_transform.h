// The transform of a sequence element or an evaluation node: T(-origin) x S(scale) x
// Rz(angle) x T(position), 4x4 single precision, row vectors, translation in the fourth row.
#pragma once

void Sequence_BuildTransform(float* out, float xorigin, float yorigin, float xscale, float yscale,
                             float degrees, float x, float y);
