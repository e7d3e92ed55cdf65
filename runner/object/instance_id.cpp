/*
 * Hands out consecutive ids: after setting 100000, the next is 100001.
 */
#include "object/instance_id.h"

int32_t InstanceIdCounter = 0;

int32_t Instance_NextId() {
    return ++InstanceIdCounter;
}

void Instance_SetIdCounter(int32_t lastId) {
    InstanceIdCounter = lastId;
}
