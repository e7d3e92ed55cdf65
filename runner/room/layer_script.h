// The layer-script instance: the one instance of the runner's internal object that layer
// begin and end scripts (given as script indices) run with as self and other. It is made on
// demand, when a layer gets a runnable begin or end script (created, copied, restored or
// set by a script) or when such a script first runs, and dropped at room end and when the
// layer pools restart. Main thread only.
#pragma once

class CInstance;
struct CLayer;

// The instance, or null while there is none.
CInstance* LayerScript_GetInstance();
// The instance, made when there is none.
CInstance* LayerScript_EnsureInstance();
// Makes the instance when the layer has a runnable begin or end script.
void LayerScript_EnsureFor(const CLayer* layer);
// Forgets the instance; it is deleted at once when the collector is off (with the collector
// on, the collector frees it once nothing refers to it).
void LayerScript_DropInstance();
