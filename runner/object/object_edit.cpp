#include "object/object_edit.h"

#include <vector>

#include "code/script_error.h"
#include "object/event_lists.h"
#include "object/object_record.h"

// The ancestors of object, nearest first (a looping chain is cut after every record was seen).
static std::vector<CObjectKW*> AncestorsOf(const CObjectKW& object) {
    std::vector<CObjectKW*> chain;
    int32_t links = Object_GetRecordCount() + 1;
    for (CObjectKW* a = object.parent; a != nullptr && a != &object && links-- > 0; a = a->parent)
        chain.push_back(a);
    return chain;
}

// The instances of the object and its descendants, in their recursive-list order.
static std::vector<CInstance*> RecursiveInstancesOf(const CObjectKW& object) {
    std::vector<CInstance*> out;
    for (SLinkedList::Node* node = object.recursiveInstances.First(); node != nullptr; node = node->next)
        if (node->instance != nullptr) out.push_back(node->instance);
    return out;
}

// Takes the object out of its parent's child map and its instances (and its descendants')
// out of the ancestors' recursive lists.
static void DetachFromParent(CObjectKW& object) {
    if (object.parent == nullptr) return;
    const std::vector<CInstance*> instances = RecursiveInstancesOf(object);
    for (CObjectKW* ancestor : AncestorsOf(object))
        for (CInstance* instance : instances) ancestor->recursiveInstances.Remove(instance);
    if (object.parent->children.Find(object.index) == &object) object.parent->children.Remove(object.index);
    object.parent = nullptr;
}

// The reverse of DetachFromParent for the new parent.
static void AttachToParent(CObjectKW& object, CObjectKW& parent) {
    object.parent = &parent;
    parent.children.Insert(object.index, &object);
    const std::vector<CInstance*> instances = RecursiveInstancesOf(object);
    for (CObjectKW* ancestor : AncestorsOf(object))
        for (CInstance* instance : instances) ancestor->recursiveInstances.Insert(instance);
}

void Object_SetParent(int32_t objectIndex, int32_t parentIndex) {
    if (objectIndex == parentIndex) return;
    CObjectKW* object = Object_FindRecord(objectIndex);
    if (object == nullptr) return;
    object->RemoveInheritedEvents();
    CObjectKW* parent = parentIndex >= 0 ? Object_FindRecord(parentIndex) : nullptr;
    const char* refusal = nullptr;
    if (parentIndex < 0) {
        DetachFromParent(*object);
        object->parentIndex = -1;
    } else if (parent == nullptr) {
        refusal = "Setting a non-existing parent.";
    } else if (Object_IsAncestor(parent, objectIndex)) {
        refusal = "Creating a cycle in the parent relation.";
    } else {
        DetachFromParent(*object);
        object->parentIndex = parentIndex;
        AttachToParent(*object, *parent);
    }
    // The handlers come back before an error is raised (it may not return), and the lists
    // are built from the maps as they end up.
    object->InheritEvents();
    Object_BuildEventLists();
    if (refusal != nullptr) Runtime_ErrorText(refusal);
}

bool Object_RemoveEvent(CObjectKW& object, int32_t type, int32_t subtype) {
    return object.events.Remove(Event_MakeKey(type, subtype));
}

bool Object_EventClear(int32_t objectIndex, int32_t type, int32_t subtype) {
    CObjectKW* object = Object_FindRecord(objectIndex);
    if (object == nullptr || !Object_RemoveEvent(*object, type, subtype)) return false;
    Object_BuildEventLists();
    return true;
}
