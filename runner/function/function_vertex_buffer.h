// The vertex buffer built-ins (vertex_create_buffer ... vertex_create_buffer_from_buffer_ext)
// with both variants of the element writers. Main thread only.
#pragma once

// Registers the vertex buffer built-ins with the validating writers.
void VertexBuffer_Register();
// Puts the validating (true) or the fast (false) writers, vertex_submit and vertex_freeze
// under their script names.
void VertexBuffer_SetWriters(bool validating);
