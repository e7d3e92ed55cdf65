#include "room/layer_script.h"

#include "code/gc.h"
#include "code/gc_roots.h"
#include "object/instance.h"
#include "object/object_table.h"
#include "room/layer.h"

namespace {

CInstance* g_instance = nullptr;

}  // namespace

CInstance* LayerScript_GetInstance() {
    return g_instance;
}

// The instance is in no room list, so nothing the collector scans refers to it: it is a root
// of its own while it stands, or the collector would free it under the next layer script.
CInstance* LayerScript_EnsureInstance() {
    if (g_instance == nullptr) {
        g_instance = new CInstance(0.0f, 0.0f, 0, Object_GetInternalIndex(), false);
        GCRoots_Register(g_instance);
    }
    return g_instance;
}

void LayerScript_EnsureFor(const CLayer* layer) {
    if (layer != nullptr && (Layer_HasScriptBegin(layer) || Layer_HasScriptEnd(layer)))
        LayerScript_EnsureInstance();
}

void LayerScript_DropInstance() {
    if (g_instance == nullptr) return;
    GCRoots_Unregister(g_instance);
    if (!GC_IsOn()) Instance_Destroy(g_instance);
    g_instance = nullptr;
}
