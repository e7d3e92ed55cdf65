/*
 * Creates the layer before checking any index, so a list whose indices all name nothing still
 * leaves an empty layer behind.
 */
#include "timeline/room_sequences.h"

#include "room/layer.h"
#include "room/room.h"
#include "timeline/sequence.h"

void Room_AddSequenceElements(CRoom* room, std::span<const int32_t> sequences) {
    if (room == nullptr || sequences.empty()) return;
    CLayer* layer = Layer_Create(room, 0, "Sequence");
    Layer_SetMaxDataId(layer->id);
    for (const int32_t index : sequences) {
        // A negative index, one past the table or an empty slot ends here.
        if (!Sequence_Exists(index)) continue;
        CLayerElement* element = LayerElement_New(LAYER_ELEMENT_SEQUENCE);
        element->sequenceIndex = index;
        element->sequenceInstanceId = -1;
        element->x = 0.0f;
        element->y = 0.0f;
        Layer_AddElement(room, layer, element, false);
    }
}
