// The pools layer and element records come from, and the process-wide id counters. A
// pool keeps its free records on a list; taking from an empty pool allocates its growth
// count of records and doubles the growth count. Returned records are reset to their
// kind's defaults and reused last in, first out. The pools own every record they ever
// made; rooms only borrow them.
//
// Main thread only.
#pragma once

#include <cstdint>

struct CLayer;
struct CLayerElement;

// A layer from the layer pool, with the defaults.
CLayer* LayerPool_TakeLayer();
// Back to the pool (the caller has freed what it owns and unlinked it).
void LayerPool_ReturnLayer(CLayer* layer);
// An element of kind 1 to 8 from its pool, with the kind's defaults; null for other kinds.
CLayerElement* LayerPool_TakeElement(uint32_t kind);
// Resets the element to its kind's defaults and returns it to its pool.
void LayerPool_ReturnElement(CLayerElement* element);
// Sets every field of the element but its kind to the kind's defaults (frees the kind's
// own records: background data, old-style tile list).
void LayerElement_Reset(CLayerElement* element);
// Free records in the pool of kind (0 for the layer pool), and records it ever made; for
// tests (every record is back when the two agree).
int32_t LayerPool_FreeCount(uint32_t kind);
int32_t LayerPool_MadeCount(uint32_t kind);

// The next element id (the counter then advances).
int32_t Layer_TakeElementId();
// The next run-time layer id: above both the last run-time id and the highest data id.
int32_t Layer_TakeRuntimeLayerId();
// Raises the highest data layer id to id when larger.
void Layer_NoteDataLayerId(int32_t id);
// Empties the pools and restarts the counters (tests).
void LayerPool_ResetAll();
