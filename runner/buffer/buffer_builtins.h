// The buffer_* built-ins and their registrar.
#pragma once

// Makes the buffer table's locks and registers the 41 buffer built-ins in their fixed order
// (the "Buffers.." step of the built-in registration).
void Buffer_Register();
