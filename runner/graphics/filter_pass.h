// The filter pass of a layer filter. In full-target mode (the default) the render target
// as the layer left it is drawn through the filter's shader into a pooled surface of its
// size, which is then copied back. In single-layer mode the layer is drawn into a pooled
// surface of its own (layer_begin), and that surface is drawn through the shader onto the
// target (layer_end); the layer's pixels are premultiplied there, so it composites with
// one / inverse source alpha. Both act only in the plain draw pass.
//
// Main thread only.
#pragma once

class FilterHost;

// Single-layer mode only: redirects the layer into the host's pooled surface.
void FilterHost_LayerBegin(FilterHost* host);
// Runs the shader pass; nothing without a surface bound as the render target.
void FilterHost_LayerEnd(FilterHost* host);
// Frees the host's single-layer surface (the room is ending) and forgets it.
void FilterHost_FreeTempSurface(FilterHost* host);
