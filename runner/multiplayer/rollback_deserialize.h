// Reading a saved rollback state back: into the live current room (instances still alive
// are found by id and overwritten in place, instances made since are destroyed, missing
// ones are made again, references reconnected), or into detached copies for the dumps and
// the sync-test diff, or one single value.
//
// States may come from elsewhere, so every count, length, id, kind and reference is checked
// against the bytes before use; a damaged state is refused with a message and never reads
// past its bytes or stores a value of the wrong kind. A live restore checks the whole state
// first, so a refused state leaves the room untouched. Game thread only.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "multiplayer/rollback_bytes.h"

class CInstance;
struct QBObjectBase;
struct RValue;

// Deepest nesting of arrays and objects a state may hold.
constexpr int32_t ROLLBACK_MAX_DEPTH = 512;

// The reader's state for one load.
struct RollbackInstanceMap {
    struct Pending {
        QBObjectBase* container;  // holds the location (null for a single value)
        RValue* location;         // the object value to fill
        int32_t id;
        int32_t objectIndex;
    };
    std::vector<int32_t> ids;  // saved ids in record order; mapping on when not empty
    std::unordered_map<int32_t, QBObjectBase*> objects;  // defined objects by RefID
    std::unordered_map<int32_t, int32_t> kinds;          // the object kind of each RefID
    std::vector<Pending> pending;
    bool validateOnly = false;  // parse and check only: nothing is made or stored
    bool detached = false;      // records go to detached copies: the object index is only noted
    int32_t depth = 0;
    std::string error;  // the first refusal

    explicit RollbackInstanceMap(std::vector<int32_t> savedIds) : ids(std::move(savedIds)) {}
    // Records the first refusal; always false.
    [[gnu::format(printf, 2, 3)]] bool Fail(const char* format, ...);
};

// The ids of an instance id list (count, then the ids); false when the list is damaged
// (shorter than its count says, or a negative count).
bool Rollback_ParseIdList(const uint8_t* list, int32_t size, std::vector<int32_t>* ids);

// Reads the instance count and records into the live current room; idList is the instance
// id list saved with the state (its count, then the ids), or null. Checks the section
// first; a damaged section changes nothing and answers false with the message in *error.
bool Rollback_RestoreInstances(RollbackReader& in, const std::vector<int32_t>* idList, std::string* error);

// Detached copies of the saved instances, kept alive until the list is destroyed.
class RollbackDetachedInstances {
public:
    RollbackDetachedInstances() = default;
    ~RollbackDetachedInstances();
    RollbackDetachedInstances(const RollbackDetachedInstances&) = delete;
    RollbackDetachedInstances& operator=(const RollbackDetachedInstances&) = delete;
    // A new instance outside any room, kept alive by the list.
    CInstance* Add();
    const std::vector<CInstance*>& Items() const { return items_; }

private:
    std::vector<CInstance*> items_;
};

// Reads the instance count and records into new detached instances.
bool Rollback_LoadInstances(RollbackReader& in, RollbackDetachedInstances& out, std::string* error);

// Checks an instance section without making anything (ids: the saved id list, or empty).
bool Rollback_CheckInstances(RollbackReader& in, const std::vector<int32_t>& ids, std::string* error);

// One value on its own into out (pending instance references stay empty).
bool Rollback_ReadSingleValue(RollbackReader& in, RValue* out, std::string* error);

// The pieces, for tests and the state tools.
bool RollbackInstanceMap_ReadObject(RollbackInstanceMap& m, RollbackReader& in, CInstance* instance,
                                    bool relink);
bool RollbackInstanceMap_ReadVariable(RollbackInstanceMap& m, RollbackReader& in, CInstance* root,
                                      QBObjectBase* object);
bool RollbackInstanceMap_ReadValue(RollbackInstanceMap& m, RollbackReader& in, CInstance* root,
                                   QBObjectBase* container, RValue* value);
bool RollbackInstanceMap_ResolvePending(RollbackInstanceMap& m);
