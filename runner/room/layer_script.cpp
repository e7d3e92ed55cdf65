#include "room/layer_script.h"

#include "code/gc.h"
#include "object/instance.h"
#include "object/object_table.h"
#include "room/layer.h"

namespace {

CInstance* g_instance = nullptr;

}  // namespace

CInstance* LayerScript_GetInstance() {
    return g_instance;
}

CInstance* LayerScript_EnsureInstance() {
    if (g_instance == nullptr) g_instance = new CInstance(0.0f, 0.0f, 0, Object_GetInternalIndex(), false);
    return g_instance;
}

void LayerScript_EnsureFor(const CLayer* layer) {
    if (layer != nullptr && (Layer_HasScriptBegin(layer) || Layer_HasScriptEnd(layer)))
        LayerScript_EnsureInstance();
}

void LayerScript_DropInstance() {
    if (g_instance == nullptr) return;
    if (!GC_IsOn()) Instance_Destroy(g_instance);
    g_instance = nullptr;
}
