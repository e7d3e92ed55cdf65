// The world's table of particle groups: slots by index, the first empty one reused.
#include "physics/physics_world.h"

int32_t CPhysicsWorld::AddParticleGroup(CParticleGroup* group) {
    for (size_t i = 0; i < groups.size(); ++i) {
        if (groups[i] == nullptr) {
            groups[i] = group;
            return static_cast<int32_t>(i);
        }
    }
    const size_t n = groups.size();
    // Grows by about half, from 0 to 1, 3, 6 and then 10 slots. The result is at least n + 1, so
    // slot n exists for the new group.
    groups.resize((n * 3 + 3) / 2, nullptr);
    groups[n] = group;
    return static_cast<int32_t>(n);
}

CParticleGroup* CPhysicsWorld::ParticleGroupAt(int32_t index) const {
    if (index < 0 || index >= ParticleGroupCount()) return nullptr;
    return groups[static_cast<size_t>(index)];
}

// Slots are cleared, not removed, so the other groups keep their indices.
void CPhysicsWorld::ForgetParticleGroup(const CParticleGroup* group) {
    for (CParticleGroup*& slot : groups)
        if (slot == group) slot = nullptr;
}
