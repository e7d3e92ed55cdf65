// Shared between the vertex buffer built-in files.
#pragma once

#include "code/object.h"

// The fast (unchecked) handlers, in the order of kFastNames.
struct VertexWriterPair {
    const char* name;
    BuiltinHandler validating;
    BuiltinHandler fast;
};
// Every script name whose handler the release mode switches, with both handlers.
const VertexWriterPair* VertexWriters_Table(int* count);
