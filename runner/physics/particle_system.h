// The liquid particles of one physics world: a layer of our own beside the rigid-body
// library, stepped with the world and colliding with its fixtures. Everything is in metres,
// seconds and radians, like the library.
//
// Particles live in parallel arrays by index. Creating a particle or a group appends at
// the end; a particle marked for removal (flag PARTICLE_FLAG_ZOMBIE) goes at the start of
// the next step, and the particles after it move down an index. The particles of a group
// are always contiguous, [first, last).
//
// The solver is a small position-based liquid: gravity, pressure and damping between
// neighbours closer than a diameter, swept collision against fixtures and a push out of
// fixtures closer than a radius (with the reaction handed to dynamic bodies), rigid groups
// moving as one body, and wall particles that never move.
//
// Main thread only.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "physics/particle_shape.h"

// Particle flags (a script's flags word).
constexpr uint32_t PARTICLE_FLAG_ZOMBIE = 1u << 1;   // removed at the next step
constexpr uint32_t PARTICLE_FLAG_WALL = 1u << 2;     // never moves
constexpr uint32_t PARTICLE_FLAG_VISCOUS = 1u << 5;  // shares velocity with its neighbours
// Group flags.
constexpr uint32_t PARTICLE_GROUP_SOLID = 1u << 0;
constexpr uint32_t PARTICLE_GROUP_RIGID = 1u << 1;      // moves as one body
constexpr uint32_t PARTICLE_GROUP_CAN_BE_EMPTY = 1u << 2;  // kept when its last particle goes

// The most particles one system holds whatever its maximum count says: a script cannot make
// the system take more memory than this in one call (about 40 bytes a particle).
constexpr int32_t kParticleHardLimit = 1 << 20;

struct ParticleColour {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

struct ParticleDef {
    uint32_t flags = 0;
    b2Vec2 position{0.0f, 0.0f};
    b2Vec2 velocity{0.0f, 0.0f};
    ParticleColour colour;
    int64_t userData = 0;
};

// A group being defined: what the built-ins set between begin and end.
struct ParticleGroupDef {
    uint32_t flags = 0;
    uint32_t groupFlags = 0;
    b2Vec2 position{0.0f, 0.0f};
    float angle = 0.0f;
    b2Vec2 linearVelocity{0.0f, 0.0f};
    float angularVelocity = 0.0f;
    ParticleColour colour;
    float strength = 1.0f;
    int64_t userData = 0;
};

class CParticleGroup {
public:
    int32_t First() const { return first_; }
    int32_t Last() const { return last_; }
    int32_t Count() const { return last_ - first_; }
    uint32_t groupFlags = 0;
    float strength = 1.0f;
    int64_t userData = 0;
    b2Transform transform;  // where the group was made; rigid groups carry it along

private:
    friend class CParticleSystem;
    int32_t first_ = 0;
    int32_t last_ = 0;
};

class CParticleSystem {
public:
    CParticleSystem();
    ~CParticleSystem();
    CParticleSystem(const CParticleSystem&) = delete;
    CParticleSystem& operator=(const CParticleSystem&) = delete;

    // Called with a group just before the system destroys it by itself (its last particle
    // went); the group may not be used afterwards.
    std::function<void(CParticleGroup*)> onGroupDestroyed;

    // The new particle's index, or -1 when the system is full (maximum count or the hard
    // limit).
    int32_t CreateParticle(const ParticleDef& def);
    // A group filled with particles on a grid of 0.75 diameters over the shape, placed at
    // the definition's position and angle. Never null (a shape that holds no point makes
    // an empty group, which goes at the next step unless it may be empty).
    CParticleGroup* CreateGroup(const ParticleGroupDef& def, const ParticleShape& shape);
    // The particles of from join to; from is destroyed. Nothing when either is null or
    // they are the same group.
    void JoinGroups(CParticleGroup* to, CParticleGroup* from);
    // Marks every particle of the group for removal.
    void DestroyGroupParticles(CParticleGroup* group);
    // Marks every particle inside the shape placed by xf for removal.
    void DestroyParticlesInShape(const ParticleShape& shape, const b2Transform& xf);
    // Marks a particle for removal; an index out of range is ignored.
    void DestroyParticle(int32_t index);

    void Step(b2World* world, float dt, b2Vec2 gravity);

    // ---- Read-outs -----------------------------------------------------------------
    int32_t Count() const { return static_cast<int32_t>(flags_.size()); }
    uint32_t Flags(int32_t i) const { return flags_[i]; }
    void SetFlags(int32_t i, uint32_t flags) { flags_[i] = flags; }
    b2Vec2 Position(int32_t i) const { return position_[i]; }
    b2Vec2 Velocity(int32_t i) const { return velocity_[i]; }
    ParticleColour Colour(int32_t i) const { return colour_[i]; }
    int64_t UserData(int32_t i) const { return userData_[i]; }
    CParticleGroup* GroupOf(int32_t i) const { return group_[i]; }

    float GroupMass(const CParticleGroup* group) const;
    float GroupInertia(const CParticleGroup* group) const;
    b2Vec2 GroupCentre(const CParticleGroup* group) const;
    b2Vec2 GroupLinearVelocity(const CParticleGroup* group) const;
    float GroupAngularVelocity(const CParticleGroup* group) const;

    // ---- Parameters ----------------------------------------------------------------
    int32_t MaxCount() const { return maxCount_; }
    void SetMaxCount(int32_t count) { maxCount_ = count < 0 ? 0 : count; }  // 0: no maximum
    float Radius() const { return radius_; }
    void SetRadius(float radius);
    float Density() const { return density_; }
    void SetDensity(float density);
    float Damping() const { return damping_; }
    void SetDamping(float damping) { damping_ = damping; }
    float GravityScale() const { return gravityScale_; }
    void SetGravityScale(float scale) { gravityScale_ = scale; }
    // The mass of one particle: density times the area of its grid cell.
    float ParticleMass() const;
    float Stride() const { return 0.75f * 2.0f * radius_; }

private:
    struct Contact {
        int32_t a, b;
        float weight;  // 1 at the same place, 0 a diameter apart
        b2Vec2 normal;  // from a to b
    };
    struct CellEntry {
        uint64_t key;  // grid row << 32 | column
        int32_t index;
    };

    void RemoveZombies();
    void RebuildGroupRanges();
    void FindContacts();
    void CollideWithFixtures(b2World* world, float dt);
    void SolvePressureAndDamping(float dt);
    void SolveViscous();
    void SolveRigidGroups(float dt);
    // Applies order (new index -> old index) to every array.
    void Reorder(const std::vector<int32_t>& order);

    std::vector<uint32_t> flags_;
    std::vector<b2Vec2> position_;
    std::vector<b2Vec2> velocity_;
    std::vector<ParticleColour> colour_;
    std::vector<int64_t> userData_;
    std::vector<CParticleGroup*> group_;
    std::vector<std::unique_ptr<CParticleGroup>> groups_;

    // Scratch of one step, kept to avoid allocating every step.
    std::vector<Contact> contacts_;
    std::vector<float> weight_;
    std::vector<float> pressure_;
    std::vector<b2Vec2> correction_;  // moves out of fixtures, not kept as velocity
    std::vector<CellEntry> cells_;  // sorted by key

    int32_t maxCount_ = 0;
    float radius_ = 1.0f;
    float density_ = 1.0f;
    float damping_ = 1.0f;
    float gravityScale_ = 1.0f;
};
