#include "timeline/sequence_transform.h"

#include <cmath>

#include "graphics_api/matrix.h"

void Sequence_BuildTransform(float* out, float xorigin, float yorigin, float xscale, float yscale,
                             float degrees, float x, float y) {
    // The product written out: scale then rotation as in Matrix_BuildRotationZ, the origin
    // carried through both, the position added last.
    const float a = degrees * 0.017453292f;
    const float c = std::cos(a), s = std::sin(a);
    Matrix_Identity(out);
    out[0] = xscale * c;
    out[1] = -xscale * s;
    out[4] = yscale * s;
    out[5] = yscale * c;
    out[12] = -xorigin * out[0] - yorigin * out[4] + x;
    out[13] = -xorigin * out[1] - yorigin * out[5] + y;
}
