// The pieces of the walk oracle tests: two identical worlds built from one seed, the changes
// the visits make to them (instances created, reactivated ones appended again,
// deactivations, object changes), and the plain node-by-node walk the event lists' walks
// must agree with.
#pragma once

#include <random>
#include <unordered_map>
#include <vector>

#include "object/event_dispatch.h"
#include "object/instance.h"
#include "object/object_record.h"
#include "run/room_world_support.h"

namespace walkoracle {

using worldtest::MakeInstance;

// Objects per world: locals 0 to 2 have a Step handler, local 3 has none.
inline constexpr int32_t kObjects = 4;

// What a visit does to its world, chosen before either walk runs.
struct Action {
    enum Kind { kNone, kCreate, kAppendAgain, kDeactivate, kChangeObject } kind = kNone;
    int32_t object = 0;    // local object (create, change object)
    int32_t instance = 0;  // local instance (deactivate, change object)
};

// One world: objects base to base + 3 and its instances by local number.
struct World {
    int32_t base = 0;
    std::vector<CInstance*> instances;
    std::vector<CInstance*> removed;  // taken out before the walk, appended again by visits
    std::unordered_map<const CInstance*, int32_t> local;
    int32_t appendedAgain = 0;

    CInstance* Make(int32_t object) {
        CInstance* instance = MakeInstance(base + object);
        local[instance] = static_cast<int32_t>(local.size());
        instances.push_back(instance);
        return instance;
    }
};

// A visit as both walks report it: the local instance and the local owner of its handler.
struct Visit {
    int32_t instance;
    int32_t handlerOwner;  // -1: no handler
    bool operator==(const Visit&) const = default;
};

// The random layout of one seed, made the same way in each world.
inline void Build(World& world, uint32_t seed, int64_t stamp) {
    std::mt19937 random(seed);
    auto below = [&](int32_t n) { return std::uniform_int_distribution<int32_t>(0, n - 1)(random); };
    const int32_t count = 1 + below(24);
    for (int32_t i = 0; i < count; ++i) world.Make(below(kObjects));
    for (CInstance* instance : world.instances) {
        switch (below(10)) {
            case 0:
                instance->instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
                break;
            case 1:
                instance->instanceFlags |= INSTANCE_FLAG_DESTROY_PENDING;
                break;
            case 2:
                instance->creationStamp = stamp + 1;
                break;  // made during this pass
            case 3:
                instance->SetObject(world.base + below(kObjects));
                break;
            case 4:
            case 5:
                instance->object->RemoveInstance(instance);
                world.removed.push_back(instance);
                break;
            default:
                break;
        }
    }
    // Now and then a node without an instance, which ends its object's walk.
    if (below(4) == 0) Object_FindRecord(world.base + below(kObjects))->instances.Insert(nullptr);
    for (int32_t i = below(4); i > 0; --i) world.Make(below(kObjects));
}

inline std::vector<Action> Actions(uint32_t seed) {
    std::mt19937 random(seed * 7919u + 1u);
    auto below = [&](int32_t n) { return std::uniform_int_distribution<int32_t>(0, n - 1)(random); };
    std::vector<Action> actions(64);
    for (Action& action : actions) {
        action.kind = static_cast<Action::Kind>(below(5));
        action.object = below(kObjects);
        action.instance = below(30);
    }
    return actions;
}

// Makes the change of a visit to visited in world (the same change in either world).
inline void Act(World& world, const Action& action, const CInstance* visited) {
    switch (action.kind) {
        case Action::kCreate:
            world.Make(action.object);
            break;
        case Action::kAppendAgain:
            // To the list being walked, so that appends while its last instance is visited
            // come up often.
            for (auto it = world.removed.begin(); visited->object != nullptr && it != world.removed.end();
                 ++it) {
                if ((*it)->object != visited->object) continue;
                visited->object->AddInstance(*it);
                ++world.appendedAgain;
                world.removed.erase(it);
                break;
            }
            break;
        case Action::kDeactivate:
            if (static_cast<size_t>(action.instance) < world.instances.size())
                world.instances[static_cast<size_t>(action.instance)]->instanceFlags |=
                    INSTANCE_FLAG_DEACTIVATED;
            break;
        case Action::kChangeObject:
            if (static_cast<size_t>(action.instance) < world.instances.size())
                world.instances[static_cast<size_t>(action.instance)]->SetObject(world.base + action.object);
            break;
        case Action::kNone:
            break;
    }
}

// The node-by-node walk of one object for (Step, subtype): the successor taken before each
// visit, stopping at a node without an instance, the handler of the instance's current object.
template <class VisitFn>
void WalkNodes(const CObjectKW& object, int32_t subtype, int64_t stamp, VisitFn&& visit) {
    CEvent* handler = object.GetEvent(EVENT_TYPE_STEP, subtype);
    const SLinkedList::Node* node = object.instances.First();
    while (node != nullptr && node->instance != nullptr) {
        const SLinkedList::Node* next = node->next;
        CInstance* instance = node->instance;
        if ((instance->instanceFlags & INSTANCE_SKIP_EVENTS) == 0 && instance->creationStamp <= stamp) {
            const CObjectKW* current = Object_FindRecord(instance->objectIndex);
            visit(instance,
                  instance->objectIndex == object.index
                      ? handler
                      : (current != nullptr ? current->GetEvent(EVENT_TYPE_STEP, subtype) : nullptr));
        }
        node = next;
    }
}

}  // namespace walkoracle
