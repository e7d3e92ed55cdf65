/*
 * Keeps joint records in a process-wide map by id and turns numbered selectors into calls on the
 * library joint behind a record. Creating a joint makes the library object and its record
 * together; deleting one takes both away, along with gear joints that depend on it. The record's
 * kind decides which library type the joint pointer is cast to, so the two must agree from
 * creation on. Frequency and damping ratio stay in the record, and PhysicsJoint_ApplySoftness
 * converts them for the library joint.
 */
#include "physics/physics_joint.h"

#include <map>
#include <memory>
#include <vector>

#include "physics/physics_world.h"

namespace {

// The map owns the records, while a record's joint is a plain pointer to an object owned by its
// b2World. Erasing an entry does not destroy the library joint.
std::map<int32_t, std::unique_ptr<CPhysicsJoint>> g_joints;
int32_t g_nextId = 1;

constexpr float kPi = 3.1415927f;

// An unchecked downcast: callers test kind first, as a wrong T would read another joint type's
// memory. A Rope record is read as a b2DistanceJoint.
template <typename T>
T* As(const CPhysicsJoint* j) {
    return static_cast<T*>(j->joint);
}

// Sleeping bodies are left out of the simulation, so a motor change would not move them until
// something else woke them.
void WakeBodies(b2Joint* joint) {
    joint->GetBodyA()->SetAwake(true);
    joint->GetBodyB()->SetAwake(true);
}

bool IsKind(const CPhysicsJoint* j, std::initializer_list<PhysicsJointKind> kinds) {
    for (PhysicsJointKind k : kinds)
        if (j->kind == k) return true;
    return false;
}

// The ids of gear joints built on joint.
std::vector<int32_t> GearsOn(const b2Joint* joint) {
    // Ids are collected rather than deleted here, because erasing entries would disturb the loop
    // over the map.
    std::vector<int32_t> ids;
    for (const auto& [id, record] : g_joints) {
        if (record->kind != PhysicsJointKind::Gear) continue;
        auto* gear = static_cast<b2GearJoint*>(record->joint);
        if (gear->GetJoint1() == joint || gear->GetJoint2() == joint) ids.push_back(id);
    }
    return ids;
}

}  // namespace

// The type in def must fit kind, as later casts go by kind alone. Frequency and damping ratio
// start at 0. The returned pointer stays valid until the entry is deleted, because the map holds
// records by unique_ptr.
CPhysicsJoint* PhysicsJoint_Create(CPhysicsWorld* world, const b2JointDef& def, PhysicsJointKind kind) {
    auto record = std::make_unique<CPhysicsJoint>();
    record->world = world;
    record->joint = world->World()->CreateJoint(&def);
    record->id = g_nextId++;
    record->kind = kind;
    CPhysicsJoint* raw = record.get();
    g_joints[raw->id] = std::move(record);
    return raw;
}

CPhysicsJoint* PhysicsJoint_Find(int32_t id) {
    const auto it = g_joints.find(id);
    return it == g_joints.end() ? nullptr : it->second.get();
}

// A linear scan over the joints of all worlds, since the map is keyed by id.
CPhysicsJoint* PhysicsJoint_FindByLibraryJoint(const b2Joint* joint) {
    for (const auto& [id, record] : g_joints)
        if (record->joint == joint) return record.get();
    return nullptr;
}

// With revolute 1, prismatic 2 and gear 3 built on both, deleting 1 first deletes 3, then 1, and
// leaves 2. The recursion stops after one level, since the library builds gears only on revolute
// and prismatic joints.
bool PhysicsJoint_Delete(int32_t id) {
    const auto it = g_joints.find(id);
    if (it == g_joints.end()) return false;
    // A gear joint keeps using the bodies of the joints it was built on.
    for (int32_t gear : GearsOn(it->second->joint)) PhysicsJoint_Delete(gear);
    const auto again = g_joints.find(id);
    // The record is moved out before the erase, so that its world and joint pointers can still be
    // read for DestroyJoint.
    std::unique_ptr<CPhysicsJoint> record = std::move(again->second);
    g_joints.erase(again);
    record->world->World()->DestroyJoint(record->joint);
    return true;
}

void PhysicsJoint_DeleteBody(b2Body* body) {
    // Each pass starts again from the head of the list, because one deletion can take several
    // edges: a gear joint goes with the joint under it. A saved next edge could already be freed.
    for (;;) {
        b2JointEdge* edge = body->GetJointList();
        if (edge == nullptr) return;
        const CPhysicsJoint* record = PhysicsJoint_FindByLibraryJoint(edge->joint);
        if (record == nullptr) {
            // A joint without a record has no id to delete by. Skipping it would leave the same
            // edge at the head and the loop would not end.
            body->GetWorld()->DestroyJoint(edge->joint);
            continue;
        }
        PhysicsJoint_Delete(record->id);
    }
}

void PhysicsJoint_DeleteWorld(CPhysicsWorld* world) {
    // Only the records go; the library joints are left for the b2World to free. Continuing from
    // the iterator erase returns keeps the loop valid.
    for (auto it = g_joints.begin(); it != g_joints.end();)
        it = it->second->world == world ? g_joints.erase(it) : std::next(it);
}

int32_t PhysicsJoint_Count() {
    return static_cast<int32_t>(g_joints.size());
}

// ---- Softness and lengths ---------------------------------------------------------------

void PhysicsJoint_ApplySoftness(CPhysicsJoint* j) {
    // Both stay 0 unless the frequency is above 0, whatever the damping ratio. The conversion uses
    // the bodies' masses (rotational inertia for a weld) at the time of the call, so a later mass
    // change needs another call. Two bodies of 2 kg act as 1 kg: at 1 Hz and ratio 0.5 the
    // stiffness is about 39.5 and the damping about 6.28.
    float stiffness = 0.0f, damping = 0.0f;
    b2Body* a = j->joint->GetBodyA();
    b2Body* b = j->joint->GetBodyB();
    switch (j->kind) {
        case PhysicsJointKind::Distance: {
            auto* d = As<b2DistanceJoint>(j);
            if (j->frequencyHz > 0.0f)
                b2LinearStiffness(stiffness, damping, j->frequencyHz, j->dampingRatio, a, b);
            d->SetStiffness(stiffness);
            d->SetDamping(damping);
            // The length limits depend on whether the joint is a spring, so they are set again
            // although the length itself is unchanged.
            PhysicsJoint_SetDistanceLength(j, d->GetLength());
            break;
        }
        case PhysicsJointKind::Wheel:
            if (j->frequencyHz > 0.0f)
                b2LinearStiffness(stiffness, damping, j->frequencyHz, j->dampingRatio, a, b);
            As<b2WheelJoint>(j)->SetStiffness(stiffness);
            As<b2WheelJoint>(j)->SetDamping(damping);
            break;
        case PhysicsJointKind::Weld:
            if (j->frequencyHz > 0.0f)
                b2AngularStiffness(stiffness, damping, j->frequencyHz, j->dampingRatio, a, b);
            As<b2WeldJoint>(j)->SetStiffness(stiffness);
            As<b2WeldJoint>(j)->SetDamping(damping);
            break;
        default:
            break;
    }
}

void PhysicsJoint_SetDistanceLength(CPhysicsJoint* j, float length) {
    auto* d = As<b2DistanceJoint>(j);
    d->SetLength(length);
    // A spring has room to stretch; otherwise the joint holds its length exactly.
    d->SetMinLength(0.0f);
    if (j->frequencyHz > 0.0f) {
        d->SetMaxLength(b2_maxFloat);
        return;
    }
    // The library holds the maximum at or above the minimum, hence the order. Going from 5 m to 3
    // m, the maximum could not pass below an old minimum of 5, so the minimum went to 0 first and
    // comes up last. The length is read back because the library raises very small values.
    d->SetMaxLength(d->GetLength());
    d->SetMinLength(d->GetLength());
}

// ---- Value selectors -------------------------------------------------------------------

namespace {

float InverseStep(const CPhysicsJoint* j) {
    const CPhysicsWorld* world = PhysicsWorld_Current() != nullptr ? PhysicsWorld_Current() : j->world;
    return world->updateSpeed != 0 ? 1.0f / static_cast<float>(world->updateSpeed) : 0.0f;
}

double MotorValue(const CPhysicsJoint* j, int32_t selector, float invDt) {
    using K = PhysicsJointKind;
    switch (selector) {
        case 7:
            if (j->kind == K::Revolute) return As<b2RevoluteJoint>(j)->GetMotorSpeed();
            if (j->kind == K::Prismatic) return As<b2PrismaticJoint>(j)->GetMotorSpeed();
            if (j->kind == K::Wheel) return As<b2WheelJoint>(j)->GetMotorSpeed();
            return 0.0;
        case 9:
            if (j->kind == K::Revolute) return As<b2RevoluteJoint>(j)->GetMotorTorque(invDt);
            if (j->kind == K::Wheel) return As<b2WheelJoint>(j)->GetMotorTorque(invDt);
            return 0.0;
        case 10:
            if (j->kind == K::Revolute) return As<b2RevoluteJoint>(j)->GetMaxMotorTorque();
            if (j->kind == K::Wheel) return As<b2WheelJoint>(j)->GetMaxMotorTorque();
            return 0.0;
        case 13:
            return j->kind == K::Prismatic ? As<b2PrismaticJoint>(j)->GetMotorForce(invDt) : 0.0;
        case 14:
            return j->kind == K::Prismatic ? As<b2PrismaticJoint>(j)->GetMaxMotorForce() : 0.0;
        default:
            return 0.0;
    }
}

double ShapeValue(const CPhysicsJoint* j, int32_t selector, float scale) {
    using K = PhysicsJointKind;
    switch (selector) {
        case 8:
            // Read in radians, unlike the limits under 19 and 20, which are in degrees. For a weld
            // it is the fixed reference angle, not the present one.
            if (j->kind == K::Revolute) return As<b2RevoluteJoint>(j)->GetJointAngle();
            if (j->kind == K::Weld) return As<b2WeldJoint>(j)->GetReferenceAngle();
            return 0.0;
        case 11:
            if (j->kind == K::Prismatic) return As<b2PrismaticJoint>(j)->GetJointTranslation() / scale;
            if (j->kind == K::Wheel) return As<b2WheelJoint>(j)->GetJointTranslation() / scale;
            return 0.0;
        case 12:
            // Speeds are passed on unscaled: metres per second for a prismatic joint, radians per
            // second for a wheel.
            if (j->kind == K::Prismatic) return As<b2PrismaticJoint>(j)->GetJointSpeed();
            if (j->kind == K::Wheel) return As<b2WheelJoint>(j)->GetJointAngularSpeed();
            return 0.0;
        case 15:
            // The length the joint is set to, not the present distance between its anchors.
            if (j->kind == K::Distance) return As<b2DistanceJoint>(j)->GetLength() / scale;
            if (j->kind == K::Pulley) return As<b2PulleyJoint>(j)->GetLengthA() / scale;
            return 0.0;
        case 16:
            return j->kind == K::Pulley ? As<b2PulleyJoint>(j)->GetLengthB() / scale : 0.0;
        case 17:
            return IsKind(j, {K::Distance, K::Wheel, K::Weld}) ? j->dampingRatio : 0.0;
        case 18:
            return IsKind(j, {K::Distance, K::Wheel, K::Weld}) ? j->frequencyHz : 0.0;
        case 19:
            return j->kind == K::Revolute ? As<b2RevoluteJoint>(j)->GetLowerLimit() * 180.0f / kPi : 0.0;
        case 20:
            return j->kind == K::Revolute ? As<b2RevoluteJoint>(j)->GetUpperLimit() * 180.0f / kPi : 0.0;
        case 21:
            return j->kind == K::Revolute && As<b2RevoluteJoint>(j)->IsLimitEnabled() ? 1.0 : 0.0;
        case 22:
            return j->kind == K::Rope ? As<b2DistanceJoint>(j)->GetMaxLength() / scale : 0.0;
        case 23:
            return j->kind == K::Friction ? As<b2FrictionJoint>(j)->GetMaxTorque() : 0.0;
        case 24:
            return j->kind == K::Friction ? As<b2FrictionJoint>(j)->GetMaxForce() : 0.0;
        default:
            return 0.0;
    }
}

}  // namespace

double PhysicsJoint_GetValue(const CPhysicsJoint* j, int32_t selector) {
    const float scale = j->world->scale;
    const float invDt = InverseStep(j);
    switch (selector) {
        case 0:
            // Anchors are in metres and scale is metres per pixel: at 0.1, an anchor at 5 m reads
            // as 50.
            return j->joint->GetAnchorA().x / scale;
        case 1:
            return j->joint->GetAnchorA().y / scale;
        case 2:
            return j->joint->GetAnchorB().x / scale;
        case 3:
            return j->joint->GetAnchorB().y / scale;
        case 4:
            return j->joint->GetReactionForce(invDt).x;
        case 5:
            return j->joint->GetReactionForce(invDt).y;
        case 6:
            return j->joint->GetReactionTorque(invDt);
        case 7:
        case 9:
        case 10:
        case 13:
        case 14:
            return MotorValue(j, selector, invDt);
        default:
            return ShapeValue(j, selector, scale);
    }
}

void PhysicsJoint_SetValue(CPhysicsJoint* j, int32_t selector, float v) {
    using K = PhysicsJointKind;
    switch (selector) {
        case 7:
            if (!IsKind(j, {K::Revolute, K::Prismatic, K::Wheel})) return;
            WakeBodies(j->joint);
            if (j->kind == K::Revolute) As<b2RevoluteJoint>(j)->SetMotorSpeed(v);
            if (j->kind == K::Prismatic) As<b2PrismaticJoint>(j)->SetMotorSpeed(v);
            if (j->kind == K::Wheel) As<b2WheelJoint>(j)->SetMotorSpeed(v);
            return;
        case 10:
            if (j->kind == K::Revolute) As<b2RevoluteJoint>(j)->SetMaxMotorTorque(v);
            if (j->kind == K::Wheel) As<b2WheelJoint>(j)->SetMaxMotorTorque(v);
            return;
        case 14:
            if (j->kind == K::Prismatic) As<b2PrismaticJoint>(j)->SetMaxMotorForce(v);
            return;
        case 15:
            if (j->kind == K::Distance) PhysicsJoint_SetDistanceLength(j, v);
            return;
        case 17:
        case 18:
            // The new value must be in the record before PhysicsJoint_ApplySoftness runs, as it
            // reads both from there. A frequency of 0 makes a distance joint rigid again.
            if (!IsKind(j, {K::Distance, K::Wheel, K::Weld})) return;
            (selector == 17 ? j->dampingRatio : j->frequencyHz) = v;
            PhysicsJoint_ApplySoftness(j);
            return;
        case 19:
        case 20: {
            if (j->kind != K::Revolute) return;
            auto* r = As<b2RevoluteJoint>(j);
            // One limit is replaced and the other read back in radians; 90 degrees becomes about
            // 1.571. Since a crossing pair is dropped, going from 0..45 to 90..120 needs the upper
            // limit set first.
            const float lower = selector == 19 ? v * kPi / 180.0f : r->GetLowerLimit();
            const float upper = selector == 20 ? v * kPi / 180.0f : r->GetUpperLimit();
            // The library cannot hold a lower limit above the upper one.
            if (lower <= upper) r->SetLimits(lower, upper);
            return;
        }
        case 21:
            if (j->kind == K::Revolute) As<b2RevoluteJoint>(j)->EnableLimit(v > 0.5f);
            return;
        case 22:
            if (j->kind == K::Rope) As<b2DistanceJoint>(j)->SetMaxLength(v);
            return;
        case 23:
            // The library refuses negative limits.
            if (j->kind == K::Friction && v >= 0.0f) As<b2FrictionJoint>(j)->SetMaxTorque(v);
            return;
        case 24:
            if (j->kind == K::Friction && v >= 0.0f) As<b2FrictionJoint>(j)->SetMaxForce(v);
            return;
        default:
            return;
    }
}

void PhysicsJoint_EnableMotor(CPhysicsJoint* j, bool on) {
    switch (j->kind) {
        case PhysicsJointKind::Revolute:
            WakeBodies(j->joint);
            As<b2RevoluteJoint>(j)->EnableMotor(on);
            break;
        case PhysicsJointKind::Prismatic:
            WakeBodies(j->joint);
            As<b2PrismaticJoint>(j)->EnableMotor(on);
            break;
        case PhysicsJointKind::Wheel:
            WakeBodies(j->joint);
            As<b2WheelJoint>(j)->EnableMotor(on);
            break;
        default:
            break;
    }
}
