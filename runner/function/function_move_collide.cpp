// move_and_collide: moves self by a displacement in a number of passes, sliding along
// whatever it meets, and returns the instances it met.
#include <algorithm>
#include <cmath>
#include <vector>

#include "code/operators.h"
#include "code/script_error.h"
#include "code/value.h"
#include "function/function_array_support.h"
#include "function/function_collision.h"
#include "function/function_math_args.h"
#include "function/function_motion.h"
#include "object/collision_query.h"
#include "object/instance.h"

// The diagonal factor of the slide trials (cos 45 degrees in single precision).
static constexpr float kDiagonal = 0.70710677f;

namespace {

// One call's settings, read from the arguments.
struct CollideSettings {
    float dx = 0.0f;
    float dy = 0.0f;
    int32_t object = -4;
    int32_t iterations = 4;
    float xoff = 0.0f;
    float yoff = 0.0f;
    bool limitX = false;
    bool limitY = false;
    float xmax = -1.0f;
    float ymax = -1.0f;
};

// One call's movement: self, the settings, the limits fixed at the start and the
// instances met so far (first met first, no repeats).
class Collider {
public:
    Collider(CInstance* self, const CollideSettings& s) : self_(self), s_(s), x0_(self->x), y0_(self->y) {}

    // Runs the passes; returns the instances met.
    const std::vector<CInstance*>& Run();

private:
    // A trial position clamped into the limits.
    float ClampX(float x) const { return s_.limitX ? Clamp(x, x0_ - s_.xmax, x0_ + s_.xmax) : x; }
    float ClampY(float y) const { return s_.limitY ? Clamp(y, y0_ - s_.ymax, y0_ + s_.ymax) : y; }
    static float Clamp(float v, float lo, float hi) { return v < lo ? lo : std::min(v, hi); }
    // Moves self to the trial (clamped) when nothing is met there: true. Otherwise records
    // the instance met: false.
    bool TryMove(float x, float y);
    // The slide trials of one pass after the straight trial was blocked: true when one
    // moved self (remaining reduced by j x s).
    bool Slide(float x, float y, float t, float u, float s, int32_t n);

    CInstance* self_;
    CollideSettings s_;
    float x0_;
    float y0_;
    float px_ = 0.0f;  // the custom slide direction, normalised
    float py_ = 0.0f;
    bool custom_ = false;
    float remaining_ = 0.0f;
    std::vector<CInstance*> met_;
};

bool Collider::TryMove(float x, float y) {
    const float tx = ClampX(x);
    const float ty = ClampY(y);
    // A trial that is not a number (a NaN offset or displacement) goes nowhere.
    if (std::isnan(tx) || std::isnan(ty)) return false;
    CInstance* hit = Instance_Place(self_, tx, ty, s_.object, nullptr);
    if (hit == nullptr) {
        self_->SetPosition(tx, ty);
        return true;
    }
    if (std::find(met_.begin(), met_.end(), hit) == met_.end()) met_.push_back(hit);
    return false;
}

bool Collider::Slide(float x, float y, float t, float u, float s, int32_t n) {
    const float cs = kDiagonal * s;
    for (int32_t j = 1; j <= n; ++j) {
        const auto jf = static_cast<float>(j);
        bool moved = false;
        if (custom_) {
            moved = TryMove(x + (t + jf * px_) * cs, y + (u + jf * py_) * cs);
        } else {
            moved = TryMove(x + (t + jf * u) * cs, y + (u - jf * t) * cs) ||
                    TryMove(x + (t - jf * u) * cs, y + (u + jf * t) * cs);
        }
        if (moved) {
            remaining_ -= jf * s;
            return true;
        }
    }
    return false;
}

const std::vector<CInstance*>& Collider::Run() {
    if (s_.object == -4) return met_;
    if (Instance_Place(self_, self_->x, self_->y, s_.object, nullptr) != nullptr) return met_;
    if (std::fabs(s_.dx) < MathEpsilon && std::fabs(s_.dy) < MathEpsilon) return met_;
    if (s_.xoff != 0.0f || s_.yoff != 0.0f) {
        const float len = std::sqrt(s_.xoff * s_.xoff + s_.yoff * s_.yoff);
        px_ = s_.xoff / len;
        py_ = s_.yoff / len;
        custom_ = true;
    }
    if (s_.iterations < 1) return met_;
    const float length = std::sqrt(s_.dx * s_.dx + s_.dy * s_.dy);
    const float t = s_.dx / length;
    const float u = s_.dy / length;
    const float step = length / static_cast<float>(s_.iterations);
    remaining_ = length;
    for (int32_t k = 0; k < s_.iterations; ++k) {
        float s = step;
        if (s > remaining_) {
            if (remaining_ <= 0.0f) break;
            s = remaining_;
        }
        const float x = self_->x;
        const float y = self_->y;
        if (TryMove(x + s * t, y + s * u)) {
            remaining_ -= s;
            continue;
        }
        if (!Slide(x, y, t, u, s, s_.iterations - k)) break;
    }
    return met_;
}

// Argument i when the call has it and it is not undefined.
bool Given(int argc, RValue* args, int i) {
    return argc > i && Value_Kind(&args[i]) != VALUE_UNDEFINED;
}

CollideSettings ReadSettings(int argc, RValue* args, QBObjectBase* self, QBObjectBase* other) {
    CollideSettings s;
    s.dx = Builtin_Float(argc, args, 0);
    s.dy = Builtin_Float(argc, args, 1);
    s.object = Collision_ResolveTarget(Builtin_Int32(argc, args, 2), self, other);
    if (Given(argc, args, 3)) s.iterations = Builtin_Int32(argc, args, 3);
    if (argc >= 6) {
        if (Given(argc, args, 4)) s.xoff = Builtin_Float(argc, args, 4);
        if (Given(argc, args, 5)) s.yoff = Builtin_Float(argc, args, 5);
    }
    if (argc >= 8) {
        if (Given(argc, args, 6)) s.xmax = Builtin_Float(argc, args, 6);
        if (Given(argc, args, 7)) s.ymax = Builtin_Float(argc, args, 7);
        s.limitX = s.xmax >= 0.0f;
        s.limitY = s.ymax >= 0.0f;
    }
    return s;
}

}  // namespace

FUNCTION_HANDLER(F_MoveAndCollide) {
    CInstance* me = Collision_SelfInstance(self);
    if (me == nullptr) {
        Runtime_Error("Error:: move_and_collide::current self is not an instance");
        return;
    }
    Result_NewArray(result, 0);
    const CollideSettings settings = ReadSettings(argc, args, self, other);
    Collider collider(me, settings);
    const std::vector<CInstance*>& met = collider.Run();
    RefDynamicArrayOfRValue* array = Result_NewArray(result, static_cast<int32_t>(met.size()));
    for (size_t i = 0; i < met.size(); ++i) {
        const RValue ref = Collision_InstanceRef(met[i]);
        Array_StoreCopy(array, static_cast<int32_t>(i), &ref);
    }
}
