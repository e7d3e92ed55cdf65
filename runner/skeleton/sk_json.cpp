/*
 * Turns skeleton JSON text into a filled SkSkeletonData, replacing names by indices and pointers
 * on the way. SkJson_ReadSkeletonData parses the text with json-c and hands the tree to a Reader,
 * whose Read goes through the sections in an order where each finds the names it refers to already
 * stored. Bad content throws a Failure from any depth; the entry function catches it, frees the
 * tree and returns null with the message, so partly filled data does not get out. Linked meshes
 * wait in a list until the skins are complete, and animations come last because they refer to all
 * the rest.
 */
#include "skeleton/sk_json.h"

#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "skeleton/sk_atlas.h"

namespace {

// Most vertices of one attachment and bones per weighted vertex.
constexpr size_t kMaxVertices = 1 << 16;

// Thrown by Fail and caught in SkJson_ReadSkeletonData, so the readers in between need no error
// returns.
struct Failure {
    std::string message;
};

// Marked noreturn so that functions with a result, such as Hex and Choice, may end in a call to
// it.
[[noreturn]] void Fail(const std::string& message) {
    throw Failure{message};
}

// Gives null when o is not an object, the key is absent or its value is a JSON null, which json-c
// represents as a null pointer. The result is borrowed from the tree and must not be released.
json_object* Get(json_object* o, const char* key) {
    json_object* v = nullptr;
    if (o == nullptr || !json_object_is_type(o, json_type_object) || !json_object_object_get_ex(o, key, &v))
        return nullptr;
    return v;
}

// The fallback stands in for an absent key only; a value of the wrong type is an error and is not
// replaced quietly.
float Float(json_object* o, const char* key, float fallback) {
    json_object* v = Get(o, key);
    if (v == nullptr) return fallback;
    if (!json_object_is_type(v, json_type_double) && !json_object_is_type(v, json_type_int))
        Fail(std::string("\"") + key + "\" is not a number");
    const double d = json_object_get_double(v);
    // Besides refusing infinities and NaN, the limit of 1e9 keeps a value read from the text
    // inside the int32 range for the cast in Int.
    if (!std::isfinite(d) || std::fabs(d) > 1e9) Fail(std::string("\"") + key + "\" is out of range");
    return static_cast<float>(d);
}

// Drops the fraction towards zero, so 2.9 reads as 2 and -2.9 as -2.
int32_t Int(json_object* o, const char* key, int32_t fallback) {
    const float f = Float(o, key, static_cast<float>(fallback));
    return static_cast<int32_t>(f);
}

// An empty string in the text comes back empty, not as the fallback; callers that need a name test
// for that themselves.
std::string String(json_object* o, const char* key, const std::string& fallback) {
    json_object* v = Get(o, key);
    if (v == nullptr || json_object_is_type(v, json_type_null)) return fallback;
    if (!json_object_is_type(v, json_type_string)) Fail(std::string("\"") + key + "\" is not a string");
    return json_object_get_string(v);
}

bool Has(json_object* o, const char* key) {
    return Get(o, key) != nullptr;
}

// Null means absent, and callers take that as an empty list; a value of another type fails here,
// so they can use the array functions straight away.
json_object* Array(json_object* o, const char* key) {
    json_object* v = Get(o, key);
    if (v != nullptr && !json_object_is_type(v, json_type_array))
        Fail(std::string("\"") + key + "\" is not an array");
    return v;
}

json_object* Object(json_object* o, const char* key) {
    json_object* v = Get(o, key);
    if (v != nullptr && !json_object_is_type(v, json_type_object))
        Fail(std::string("\"") + key + "\" is not an object");
    return v;
}

// An absent key gives an empty vector, and it is up to the caller to check the count. Each element
// passes the same type and range tests as a single number in Float.
std::vector<float> Floats(json_object* o, const char* key) {
    std::vector<float> out;
    json_object* a = Array(o, key);
    if (a == nullptr) return out;
    const size_t n = json_object_array_length(a);
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        json_object* e = json_object_array_get_idx(a, i);
        if (!json_object_is_type(e, json_type_double) && !json_object_is_type(e, json_type_int))
            Fail(std::string("\"") + key + "\" holds a value that is not a number");
        const double d = json_object_get_double(e);
        if (!std::isfinite(d) || std::fabs(d) > 1e9) Fail(std::string("\"") + key + "\" holds a bad number");
        out.push_back(static_cast<float>(d));
    }
    return out;
}

// Accepts both letter cases; any other character ends the read.
int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    Fail("bad colour digit");
}

// "RRGGBBAA" (or "RRGGBB", alpha kept).
SkColor Colour(const std::string& text, SkColor base) {
    if (text.size() != 8 && text.size() != 6) Fail("colour \"" + text + "\" is not RRGGBB or RRGGBBAA");
    // The base supplies the channels the text leaves out: "ff8000" gives 1, 128 / 255 (about
    // 0.502) and 0, with the alpha of the base.
    float c[4] = {base.r, base.g, base.b, base.a};
    for (size_t i = 0; i < text.size() / 2; ++i)
        c[i] = static_cast<float>(Hex(text[2 * i]) * 16 + Hex(text[2 * i + 1])) / 255.0f;
    return SkColor{c[0], c[1], c[2], c[3]};
}

// Holds the state of one read: the atlas and the result, both borrowed, the links still to be
// resolved and the bone numbering. It is made for a single call of Read.
class Reader {
public:
    Reader(const SkAtlas* atlas, SkSkeletonData* data) : atlas_(atlas), data_(data) {}

    void Read(json_object* root) {
        if (!json_object_is_type(root, json_type_object)) Fail("the skeleton text is not a JSON object");
        // The order matters. Constraints need the bone numbering, path constraints also need
        // slots, skins look up slots and the bones of weighted vertices, and deform keys need the
        // geometry that LinkMeshes fills in.
        Bones(Array(root, "bones"));
        NumberBones();
        Slots(Array(root, "slots"));
        IkConstraints(Array(root, "ik"));
        TransformConstraints(Array(root, "transform"));
        PathConstraints(Array(root, "path"));
        Skins(Array(root, "skins"));
        LinkMeshes();
        Events(Object(root, "events"));
        Animations(Object(root, "animations"));
    }

private:
    // Stores the bones in file order, each after its parent, so parent indices are smaller than
    // child indices and no loop can form.
    void Bones(json_object* bones) {
        if (bones == nullptr) return;
        const size_t n = json_object_array_length(bones);
        // Checked on the array's length, before a single bone is stored.
        if (n > SK_MAX_BONES)
            Fail(std::to_string(n) + " bones; a skeleton may have " + std::to_string(SK_MAX_BONES));
        for (size_t i = 0; i < n; ++i) {
            json_object* b = json_object_array_get_idx(bones, i);
            SkBoneData bone;
            bone.index = static_cast<int32_t>(i);
            bone.name = String(b, "name", "");
            if (bone.name.empty()) Fail("a bone has no name");
            if (data_->FindBone(bone.name) >= 0) Fail("bone \"" + bone.name + "\" is named twice");
            const std::string parent = String(b, "parent", "");
            if (!parent.empty()) {
                // The lookup sees only bones already added, so a parent listed later, or a bone
                // naming itself, is reported as not found.
                bone.parent = data_->FindBone(parent);
                if (bone.parent < 0) Fail("parent bone not found: " + parent);
            } else if (i != 0) {
                // Only the first bone may be a root. NumberBones relies on this when it uses the
                // parent of each later bone as an index.
                Fail("bone \"" + bone.name + "\" has no parent but is not the first bone");
            }
            bone.length = Float(b, "length", 0);
            bone.x = Float(b, "x", 0);
            bone.y = Float(b, "y", 0);
            bone.rotation = Float(b, "rotation", 0);
            bone.scaleX = Float(b, "scaleX", 1);
            bone.scaleY = Float(b, "scaleY", 1);
            bone.shearX = Float(b, "shearX", 0);
            bone.shearY = Float(b, "shearY", 0);
            const std::string mode = String(b, "transform", "normal");
            if (mode == "normal")
                bone.transformMode = SK_TRANSFORM_NORMAL;
            else if (mode == "onlyTranslation")
                bone.transformMode = SK_TRANSFORM_ONLY_TRANSLATION;
            else if (mode == "noRotationOrReflection")
                bone.transformMode = SK_TRANSFORM_NO_ROTATION_OR_REFLECTION;
            else if (mode == "noScale")
                bone.transformMode = SK_TRANSFORM_NO_SCALE;
            else if (mode == "noScaleOrReflection")
                bone.transformMode = SK_TRANSFORM_NO_SCALE_OR_REFLECTION;
            else
                Fail("bone \"" + bone.name + "\" has an unknown transform mode: " + mode);
            // Only now can the name be found, by later bones and by the check for duplicates.
            data_->AddBone(std::move(bone));
        }
    }

    // Numbers the bones depth first, so that "a is b or above it" is one comparison of the
    // spans (a chain of bones would make walking up from b cost its length each time).
    void NumberBones() {
        // Gives each bone its number on the first visit and the highest number in its subtree on
        // leaving. If bones 1 and 3 are children of 0, and 2 is a child of 1, the spans are 0-3
        // for bone 0, 1-2 for bone 1, 2-2 for bone 2 and 3-3 for bone 3.
        const size_t n = data_->bones.size();
        std::vector<std::vector<int32_t>> children(n);
        // Starts at 1 because bone 0 is the root and its parent is -1.
        for (size_t i = 1; i < n; ++i)
            children[static_cast<size_t>(data_->bones[i].parent)].push_back(static_cast<int32_t>(i));
        spanFirst_.assign(n, 0);
        spanLast_.assign(n, 0);
        int32_t next = 0;
        // An explicit stack is used in place of recursion, so a long chain of bones does not
        // deepen the call stack.
        std::vector<std::pair<int32_t, size_t>> stack;  // bone, next child to visit
        if (n > 0) stack.emplace_back(0, 0);
        if (n > 0) spanFirst_[0] = next++;
        while (!stack.empty()) {
            auto& [bone, child] = stack.back();
            const std::vector<int32_t>& list = children[static_cast<size_t>(bone)];
            if (child < list.size()) {
                // The child's index is copied and the position advanced before the push, since
                // growing the stack may move its elements and leave the two references above
                // dangling.
                const int32_t c = list[child++];
                spanFirst_[static_cast<size_t>(c)] = next++;
                stack.emplace_back(c, 0);
            } else {
                // All bones below this one have been numbered by now, so the last number handed
                // out closes its span.
                spanLast_[static_cast<size_t>(bone)] = next - 1;
                stack.pop_back();
            }
        }
    }

    // True when above is below itself or one of its ancestors: below's number lies within
    // above's span.
    bool IsAtOrAbove(int32_t above, int32_t below) const {
        // Both arguments must be valid bone indices. With the spans 1-2 and 3-3 from the
        // numbering, bone 1 is above bone 2, but bone 3 is not.
        const auto a = static_cast<size_t>(above), b = static_cast<size_t>(below);
        return spanFirst_[a] <= spanFirst_[b] && spanFirst_[b] <= spanLast_[a];
    }

    // Reads slots in file order; that order gives their indices, and draw-order keys are worked
    // out against it.
    void Slots(json_object* slots) {
        if (slots == nullptr) return;
        const size_t n = json_object_array_length(slots);
        for (size_t i = 0; i < n; ++i) {
            json_object* s = json_object_array_get_idx(slots, i);
            SkSlotData slot;
            slot.index = static_cast<int32_t>(i);
            slot.name = String(s, "name", "");
            if (slot.name.empty()) Fail("a slot has no name");
            if (data_->FindSlot(slot.name) >= 0) Fail("slot \"" + slot.name + "\" is named twice");
            const std::string bone = String(s, "bone", "");
            slot.bone = data_->FindBone(bone);
            // A missing bone name ends here too: it reads as empty, and no stored bone has an
            // empty name.
            if (slot.bone < 0) Fail("slot bone not found: " + bone);
            if (Has(s, "color")) slot.color = Colour(String(s, "color", ""), SkColor{});
            if (Has(s, "dark")) {
                // The mere presence of the key turns the dark colour on, even if it is black. Six
                // digits leave its alpha at 1.
                slot.hasDark = true;
                slot.dark = Colour(String(s, "dark", ""), SkColor{0, 0, 0, 1});
            }
            // Kept as a name, since the skins that hold the attachments have not been read yet.
            slot.attachmentName = String(s, "attachment", "");
            const std::string blend = String(s, "blend", "normal");
            // A blend name that is not listed reads as normal, whereas an unknown bone transform
            // mode is an error.
            slot.blendMode = blend == "additive"   ? SK_BLEND_ADDITIVE
                             : blend == "multiply" ? SK_BLEND_MULTIPLY
                             : blend == "screen"   ? SK_BLEND_SCREEN
                                                   : SK_BLEND_NORMAL;
            data_->AddSlot(std::move(slot));
        }
    }

    // A constraint's bone list: every name a bone, none named twice, none the target or
    // above it (a bone moved by its own target would chase itself).
    std::vector<int32_t> ConstrainedBones(json_object* c, const std::string& name, int32_t target) {
        // The order of the list is kept, which IK depends on for parent and child. An absent list
        // gives an empty result, which IkConstraints refuses and the other two kinds accept.
        json_object* list = Array(c, "bones");
        const size_t n = list != nullptr ? json_object_array_length(list) : 0;
        std::vector<int32_t> bones;
        std::unordered_set<int32_t> named;
        for (size_t i = 0; i < n; ++i) {
            json_object* e = json_object_array_get_idx(list, i);
            if (!json_object_is_type(e, json_type_string))
                Fail("constraint \"" + name + "\" names a bone badly");
            const int32_t bone = data_->FindBone(json_object_get_string(e));
            if (bone < 0) Fail("constraint \"" + name + "\" names a bone that does not exist");
            if (!named.insert(bone).second) Fail("constraint \"" + name + "\" names a bone twice");
            // The target has to be resolved first, as a bone index; path constraints pass the bone
            // of their target slot.
            if (IsAtOrAbove(bone, target)) Fail("constraint \"" + name + "\" moves its own target");
            bones.push_back(bone);
        }
        return bones;
    }

    // A missing target reads as an empty name, which matches no bone and so fails like an unknown
    // one.
    int32_t ConstraintTarget(json_object* c, const std::string& name) {
        const int32_t target = data_->FindBone(String(c, "target", ""));
        if (target < 0) Fail("constraint \"" + name + "\" has no target bone");
        return target;
    }

    void IkConstraints(json_object* list) {
        const size_t n = list != nullptr ? json_object_array_length(list) : 0;
        for (size_t i = 0; i < n; ++i) {
            json_object* c = json_object_array_get_idx(list, i);
            SkIkConstraintData ik;
            ik.name = String(c, "name", "");
            // Names have to be unique only among IK constraints; each kind has its own list and
            // its own check.
            if (ik.name.empty() || data_->FindIkConstraint(ik.name) >= 0)
                Fail("an IK constraint has no unique name");
            ik.order = Int(c, "order", 0);
            // Read before the bones, because the bone list is checked against it.
            ik.target = ConstraintTarget(c, ik.name);
            ik.bones = ConstrainedBones(c, ik.name, ik.target);
            if (ik.bones.empty() || ik.bones.size() > 2)
                Fail("IK constraint \"" + ik.name + "\" needs one or two bones");
            // IkTwo solves both joints in the first bone's parent frame and takes the second
            // bone's local position as the end of the first segment, so a grandchild would not
            // fit.
            if (ik.bones.size() == 2 && data_->bones[static_cast<size_t>(ik.bones[1])].parent != ik.bones[0])
                Fail("IK constraint \"" + ik.name + "\": the second bone is not the first one's child");
            ik.mix = Float(c, "mix", 1);
            // The flag becomes a sign here; IkTwo multiplies the bend by it.
            ik.bendDirection = Bool(c, "bendPositive", true) ? 1 : -1;
            ik.compress = Bool(c, "compress", false);
            ik.stretch = Bool(c, "stretch", false);
            ik.uniform = Bool(c, "uniform", false);
            data_->ikConstraints.push_back(std::move(ik));
        }
    }

    void TransformConstraints(json_object* list) {
        const size_t n = list != nullptr ? json_object_array_length(list) : 0;
        for (size_t i = 0; i < n; ++i) {
            json_object* c = json_object_array_get_idx(list, i);
            SkTransformConstraintData t;
            t.name = String(c, "name", "");
            if (t.name.empty() || data_->FindTransformConstraint(t.name) >= 0)
                Fail("a transform constraint has no unique name");
            t.order = Int(c, "order", 0);
            t.target = ConstraintTarget(c, t.name);
            t.bones = ConstrainedBones(c, t.name, t.target);
            t.local = Bool(c, "local", false);
            t.relative = Bool(c, "relative", false);
            t.offsetRotation = Float(c, "rotation", 0);
            t.offsetX = Float(c, "x", 0);
            t.offsetY = Float(c, "y", 0);
            t.offsetScaleX = Float(c, "scaleX", 0);
            t.offsetScaleY = Float(c, "scaleY", 0);
            t.offsetShearY = Float(c, "shearY", 0);
            // Passes the address of the first mix as an array of six, so the struct must keep
            // mixRotate, mixX, mixY, mixScaleX, mixScaleY and mixShearY next to each other in this
            // order.
            TransformMixes(c, &t.mixRotate);
            data_->transformConstraints.push_back(std::move(t));
        }
    }

    void PathConstraints(json_object* list) {
        const size_t n = list != nullptr ? json_object_array_length(list) : 0;
        for (size_t i = 0; i < n; ++i) {
            json_object* c = json_object_array_get_idx(list, i);
            SkPathConstraintData p;
            p.name = String(c, "name", "");
            if (p.name.empty() || data_->FindPathConstraint(p.name) >= 0)
                Fail("a path constraint has no unique name");
            p.order = Int(c, "order", 0);
            // The target is a slot, not a bone, because the path is whichever attachment that slot
            // shows.
            p.target = data_->FindSlot(String(c, "target", ""));
            if (p.target < 0) Fail("path constraint \"" + p.name + "\" has no target slot");
            p.bones = ConstrainedBones(c, p.name, data_->slots[static_cast<size_t>(p.target)].bone);
            // The position in each list is stored as the enum value, so the lists must stay in the
            // order of SkPositionMode, SkSpacingMode and SkRotateMode.
            p.positionMode = Choice(c, "positionMode", {"fixed", "percent"}, SK_POSITION_PERCENT);
            p.spacingMode =
                Choice(c, "spacingMode", {"length", "fixed", "percent", "proportional"}, SK_SPACING_LENGTH);
            p.rotateMode = Choice(c, "rotateMode", {"tangent", "chain", "chainScale"}, SK_ROTATE_TANGENT);
            p.offsetRotation = Float(c, "rotation", 0);
            p.position = Float(c, "position", 0);
            p.spacing = Float(c, "spacing", 0);
            p.mixRotate = Float(c, "mixRotate", 1);
            p.mixX = Float(c, "mixX", 1);
            // Uses the x mix as its default, so it has to be read after it.
            p.mixY = Float(c, "mixY", p.mixX);
            data_->pathConstraints.push_back(std::move(p));
        }
    }

    // The index of a key's text among the choices (absent: fallback).
    int32_t Choice(json_object* o, const char* key, std::initializer_list<const char*> choices,
                   int32_t fallback) {
        // Only an absent or null key takes the fallback; text that is present must match a choice
        // exactly, including case.
        if (!Has(o, key)) return fallback;
        const std::string text = String(o, key, "");
        int32_t i = 0;
        for (const char* c : choices) {
            if (text == c) return i;
            ++i;
        }
        Fail(std::string("\"") + key + "\" has an unknown value: " + text);
    }

    // The six mixes in order rotate, x, y, scale x, scale y, shear y (y defaults to x).
    void TransformMixes(json_object* o, float* mixes, const float* fallback = nullptr) {
        static const float kOnes[6] = {1, 1, 1, 1, 1, 1};
        // Without a fallback array the six defaults are all 1, meaning full effect.
        const float* f = fallback != nullptr ? fallback : kOnes;
        mixes[0] = Float(o, "mixRotate", f[0]);
        mixes[1] = Float(o, "mixX", f[1]);
        // Follows x only when x itself is given. With "mixX" 0.5 and no "mixY" both are 0.5; with
        // neither, y takes its own fallback. Scale y below works the same way.
        mixes[2] = Float(o, "mixY", Has(o, "mixX") ? mixes[1] : f[2]);
        mixes[3] = Float(o, "mixScaleX", f[3]);
        mixes[4] = Float(o, "mixScaleY", Has(o, "mixScaleX") ? mixes[3] : f[4]);
        mixes[5] = Float(o, "mixShearY", f[5]);
    }

    bool Bool(json_object* o, const char* key, bool fallback) {
        json_object* v = Get(o, key);
        if (v == nullptr) return fallback;
        // Takes only JSON true and false; a 0 or 1 is an error.
        if (!json_object_is_type(v, json_type_boolean))
            Fail(std::string("\"") + key + "\" is not true or false");
        return json_object_get_boolean(v) != 0;
    }

    // Linked meshes share their parent mesh's geometry; resolved once every skin is read.
    struct PendingLink {
        // Shared with the skin that lists the mesh, so filling in the geometry later also fills in
        // the skin's attachment.
        std::shared_ptr<SkAttachment> mesh;
        // An empty skin name stands for the default skin.
        std::string skin, parent;
        // The slot the linked mesh is listed under; its parent is looked up in the same slot.
        int32_t slot = 0;
        bool inheritTimelines = true;
    };

    void LinkMeshes() {
        // A parent may itself be linked: resolve in passes until every link is done.
        std::vector<PendingLink> pending = std::move(links_);
        // Suppose C links to B and B to A, listed in that order. In the first pass C is put off
        // because B still waits, and B is linked to A; in the second pass C copies the now
        // complete B.
        while (!pending.empty()) {
            std::vector<PendingLink> later;
            for (PendingLink& link : pending) {
                const SkSkin* skin = link.skin.empty() ? data_->defaultSkin : data_->FindSkin(link.skin);
                if (skin == nullptr) Fail("linked mesh \"" + link.mesh->name + "\": skin not found");
                const SkAttachment* parent = skin->Get(link.slot, link.parent);
                // Refuses a mesh that names itself, and a parent of another type, which would have
                // no triangles or uvs to share.
                if (parent == nullptr || parent->type != SK_ATTACHMENT_MESH || parent == link.mesh.get())
                    Fail("linked mesh \"" + link.mesh->name + "\": parent mesh not found");
                // Waiting links are recognised by their mesh pointer. Link clears it when done,
                // and moving an entry to the other list empties it here, so both lists have to be
                // searched.
                const auto unresolved = [&](const PendingLink& l) { return l.mesh.get() == parent; };
                if (std::any_of(pending.begin(), pending.end(), unresolved) ||
                    std::any_of(later.begin(), later.end(), unresolved)) {
                    later.push_back(std::move(link));
                    continue;
                }
                Link(link, *parent);
            }
            // If a whole pass resolved nothing, a further pass would not either, so the loop ends
            // with an error instead of running on.
            if (later.size() == pending.size()) Fail("linked meshes link to each other in a ring");
            pending = std::move(later);
        }
    }

    // Copies the geometry and leaves the mesh its own name, colour, path and region. The parent
    // must be complete, which LinkMeshes ensures by putting off links whose parent still waits.
    void Link(PendingLink& link, const SkAttachment& parent) {
        SkAttachment& m = *link.mesh;
        m.bones = parent.bones;
        m.vertices = parent.vertices;
        m.worldVerticesLength = parent.worldVerticesLength;
        m.regionUVs = parent.regionUVs;
        m.triangles = parent.triangles;
        m.hullLength = parent.hullLength;
        // Asks the parent for its own timeline attachment, so a chain of inheriting links points
        // straight at the mesh whose keys count, not at the next link.
        m.timelineParent = link.inheritTimelines ? parent.TimelineAttachment() : nullptr;
        // The region uvs are shared but the region is not, so the page uvs are worked out again
        // for this mesh.
        SkMesh_UpdateUVs(&m);
        // Marks the link as done for the search in LinkMeshes.
        link.mesh.reset();
    }

    // Reads each skin's attachments, slot by slot. Linked meshes are stored as well, still without
    // geometry.
    void Skins(json_object* skins) {
        if (skins == nullptr) return;
        const size_t n = json_object_array_length(skins);
        for (size_t i = 0; i < n; ++i) {
            json_object* s = json_object_array_get_idx(skins, i);
            auto skin = std::make_unique<SkSkin>();
            skin->name = String(s, "name", "");
            if (skin->name.empty()) Fail("a skin has no name");
            if (data_->FindSkin(skin->name) != nullptr) Fail("skin \"" + skin->name + "\" is named twice");
            json_object* slots = Object(s, "attachments");
            if (slots != nullptr) {
                json_object_object_foreach(slots, slotName, attachments) {
                    const int32_t slot = data_->FindSlot(slotName);
                    if (slot < 0) Fail(std::string("skin slot not found: ") + slotName);
                    if (!json_object_is_type(attachments, json_type_object))
                        Fail("skin slot is not an object");
                    json_object_object_foreach(attachments, key, value) {
                        // Stored under the key of the text; the attachment's own name may differ,
                        // and lookups go by the key.
                        skin->Set(slot, key, Attachment(key, value, slot));
                    }
                }
            }
            // Taken before the move below. The pointer stays good as the list grows, because the
            // list holds owning pointers and the skin itself does not move.
            if (skin->name == "default") data_->defaultSkin = skin.get();
            data_->skins.push_back(std::move(skin));
        }
    }

    // Fails without an atlas too, so each region and mesh attachment that is read has a region.
    // The pointer belongs to the atlas, which has to outlive the skeleton data.
    const SkAtlasRegion* Region(const std::string& path, const std::string& name) {
        const SkAtlasRegion* region = atlas_ != nullptr ? atlas_->FindRegion(path) : nullptr;
        if (region == nullptr) Fail("region not found in atlas: " + path + " (attachment: " + name + ")");
        return region;
    }

    std::shared_ptr<SkAttachment> Attachment(const std::string& key, json_object* o, int32_t slot) {
        if (!json_object_is_type(o, json_type_object)) Fail("attachment \"" + key + "\" is not an object");
        auto a = std::make_shared<SkAttachment>();
        // The defaults build on each other: the key names the attachment and the name serves as
        // the path in the atlas. An entry "head" with neither field looks for the region "head".
        a->name = String(o, "name", key);
        a->path = String(o, "path", a->name);
        const std::string type = String(o, "type", "region");
        if (Has(o, "color")) a->color = Colour(String(o, "color", ""), SkColor{});
        if (type == "region") {
            a->type = SK_ATTACHMENT_REGION;
            a->x = Float(o, "x", 0);
            a->y = Float(o, "y", 0);
            a->scaleX = Float(o, "scaleX", 1);
            a->scaleY = Float(o, "scaleY", 1);
            a->rotation = Float(o, "rotation", 0);
            a->width = Float(o, "width", 32);
            a->height = Float(o, "height", 32);
            a->region = Region(a->path, a->name);
            a->atlas = atlas_;
            // Comes last because the corners are computed from the placement, size and region set
            // above.
            SkRegion_UpdateOffset(a.get());
        } else if (type == "mesh") {
            a->type = SK_ATTACHMENT_MESH;
            a->regionUVs = Floats(o, "uvs");
            // The uvs fix the vertex count. The limit of 65536 keeps the highest index at 65535,
            // which still fits the 16-bit triangle list.
            if (a->regionUVs.size() % 2 != 0 || a->regionUVs.size() / 2 > kMaxVertices)
                Fail("mesh \"" + a->name + "\" has a bad uv count");
            const size_t count = a->regionUVs.size() / 2;
            Vertices(o, a.get(), count);
            for (float t : Floats(o, "triangles")) {
                // Indices arrive as floats, so a fraction is refused as well as a value outside
                // the range; the cast below is then exact.
                if (t < 0 || t >= static_cast<float>(count) || t != std::floor(t))
                    Fail("mesh \"" + a->name + "\" has a triangle index outside its vertices");
                a->triangles.push_back(static_cast<uint16_t>(t));
            }
            if (a->triangles.size() % 3 != 0) Fail("mesh \"" + a->name + "\" has a partial triangle");
            // The text counts hull vertices, the field counts coordinates: a hull of 4 is stored
            // as 8.
            a->hullLength = Int(o, "hull", 0) * 2;
            a->region = Region(a->path, a->name);
            a->atlas = atlas_;
            SkMesh_UpdateUVs(a.get());
        } else if (type == "linkedmesh") {
            a->type = SK_ATTACHMENT_MESH;
            a->region = Region(a->path, a->name);
            a->atlas = atlas_;
            // Only the region is known at this point; geometry and uvs are filled in by
            // LinkMeshes, since the parent may stand in a skin not yet read.
            PendingLink link;
            link.mesh = a;
            link.slot = slot;
            link.skin = String(o, "skin", "");
            link.parent = String(o, "parent", "");
            link.inheritTimelines = Bool(o, "timelines", true);
            links_.push_back(std::move(link));
        } else if (type == "boundingbox" || type == "clipping") {
            a->type = type == "clipping" ? SK_ATTACHMENT_CLIPPING : SK_ATTACHMENT_BOUNDING_BOX;
            const int32_t count = Int(o, "vertexCount", 0);
            // Checked before Vertices uses the count, since a negative one would turn into a huge
            // size.
            if (count < 0 || static_cast<size_t>(count) > kMaxVertices)
                Fail("\"" + a->name + "\" has a bad vertex count");
            Vertices(o, a.get(), static_cast<size_t>(count));
            if (a->type == SK_ATTACHMENT_CLIPPING) {
                const std::string end = String(o, "end", "");
                // An absent end is stored as -1 and allowed, while a name that matches no slot is
                // an error.
                a->endSlot = end.empty() ? -1 : data_->FindSlot(end);
                if (!end.empty() && a->endSlot < 0) Fail("clipping end slot not found: " + end);
            }
        } else if (type == "path") {
            a->type = SK_ATTACHMENT_PATH;
            const int32_t count = Int(o, "vertexCount", 0);
            // Path vertices come in threes, a point with a handle on each side, and a curve needs
            // two points, so 6 is the least.
            if (count < 6 || count % 3 != 0 || static_cast<size_t>(count) > kMaxVertices)
                Fail("path \"" + a->name + "\" has a bad vertex count");
            Vertices(o, a.get(), static_cast<size_t>(count));
            a->closed = Bool(o, "closed", false);
            a->constantSpeed = Bool(o, "constantSpeed", true);
        } else if (type == "point") {
            a->type = SK_ATTACHMENT_POINT;
            a->x = Float(o, "x", 0);
            a->y = Float(o, "y", 0);
            a->rotation = Float(o, "rotation", 0);
        } else {
            Fail("attachment \"" + a->name + "\" has an unknown type: " + type);
        }
        return a;
    }

    // Reads "vertices" for count vertices: plain x, y pairs, or weighted records whose bone
    // indices must name bones.
    void Vertices(json_object* o, SkAttachment* a, size_t count) {
        // Tells the two layouts apart by size alone. A weighted vertex takes at least five
        // numbers, one count and four for its bone, so with vertices present a valid weighted list
        // cannot have exactly two numbers for each.
        std::vector<float> v = Floats(o, "vertices");
        a->worldVerticesLength = static_cast<int32_t>(count * 2);
        if (v.size() == count * 2) {
            a->vertices = std::move(v);
            return;
        }
        size_t i = 0;
        for (size_t vertex = 0; vertex < count; ++vertex) {
            if (i >= v.size()) Fail("\"" + a->name + "\" has too few vertices");
            // A record 2, 0, x, y, w, 3, x, y, w ties a vertex to bones 0 and 3. It adds 2, 0, 3
            // to the bones list and six numbers to the vertices.
            const float bones = v[i++];
            if (bones < 1 || bones != std::floor(bones) || static_cast<size_t>(bones) > data_->bones.size())
                Fail("\"" + a->name + "\" has a bad bone count");
            const size_t n = static_cast<size_t>(bones);
            // Compares with what is left, so the index cannot pass the end in the loop below. The
            // bone count was limited just before, which keeps the product small.
            if (v.size() - i < n * 4) Fail("\"" + a->name + "\" has too few vertices");
            a->bones.push_back(static_cast<int32_t>(n));
            for (size_t b = 0; b < n; ++b, i += 4) {
                const float bone = v[i];
                if (bone < 0 || bone >= static_cast<float>(data_->bones.size()) || bone != std::floor(bone))
                    Fail("\"" + a->name + "\" weights a bone that does not exist");
                a->bones.push_back(static_cast<int32_t>(bone));
                a->vertices.insert(a->vertices.end(), {v[i + 1], v[i + 2], v[i + 3]});
            }
        }
        // Leftover numbers mean that the vertex count and the records disagree. This also catches
        // numbers given for a count of 0.
        if (i != v.size()) Fail("\"" + a->name + "\" has more vertex values than vertices");
    }

    // Stores the event definitions; their int and float values become the defaults of the keys
    // read in EventTimeline.
    void Events(json_object* events) {
        if (events == nullptr) return;
        json_object_object_foreach(events, name, e) {
            auto data = std::make_unique<SkEventData>();
            data->name = name;
            data->intValue = Int(e, "int", 0);
            data->floatValue = Float(e, "float", 0);
            data->hasString = Has(e, "string");
            data->stringValue = String(e, "string", "");
            data_->events.push_back(std::move(data));
        }
    }

    // Without a curve the key stays linear, as it does with a string other than "stepped". An
    // array makes it a Bezier curve and needs four numbers for each value, so a translate key with
    // x and y needs at least 8.
    void Curve(json_object* key, SkKey* k, int32_t values) {
        json_object* c = Get(key, "curve");
        if (c == nullptr) return;
        if (json_object_is_type(c, json_type_string)) {
            if (std::strcmp(json_object_get_string(c), "stepped") == 0) k->curve = SK_CURVE_STEPPED;
            return;
        }
        k->bezier = Floats(key, "curve");
        if (k->bezier.size() < static_cast<size_t>(values) * 4) Fail("a curve has too few values");
        k->curve = SK_CURVE_BEZIER;
    }

    // Reads a timeline's keys: names lists the value keys with their defaults.
    SkTimeline Keys(json_object* keys, SkTimelineType type, int32_t target,
                    std::initializer_list<std::pair<const char*, float>> names, float* duration) {
        // Reads the part common to all timelines: times, plain number values and curves. Callers
        // with other content pass no names, then go over the same array again; key i of the result
        // always matches element i of the text.
        if (!json_object_is_type(keys, json_type_array)) Fail("a timeline is not an array");
        SkTimeline t;
        t.type = type;
        t.target = target;
        // The names also set how many values a key has, and their order sets the order in the
        // values array, which holds 7.
        t.valueCount = static_cast<int32_t>(names.size());
        const size_t n = json_object_array_length(keys);
        // Lies below the least time allowed, so the first key passes. Later keys may share a time
        // but not go back.
        float last = -1;
        for (size_t i = 0; i < n; ++i) {
            json_object* key = json_object_array_get_idx(keys, i);
            SkKey k;
            k.time = Float(key, "time", 0);
            if (k.time < 0 || k.time < last) Fail("timeline keys are not in time order");
            last = k.time;
            int v = 0;
            for (const auto& [name, fallback] : names) k.values[v++] = Float(key, name, fallback);
            Curve(key, &k, t.valueCount);
            t.keys.push_back(std::move(k));
        }
        // The order check makes the last key the latest. The animation's duration grows to the
        // longest of its timelines, and an empty one leaves it alone.
        if (!t.keys.empty()) *duration = std::max(*duration, t.keys.back().time);
        return t;
    }

    // Maps each timeline name to its type and value names. A value missing from a key reads as 1
    // for scale and 0 for the others; a name that is not listed is an error.
    void BoneTimelines(json_object* bones, SkAnimation* anim) {
        json_object_object_foreach(bones, boneName, timelines) {
            const int32_t bone = data_->FindBone(boneName);
            if (bone < 0) Fail(std::string("animation bone not found: ") + boneName);
            if (!json_object_is_type(timelines, json_type_object)) Fail("bone timelines are not an object");
            json_object_object_foreach(timelines, type, keys) {
                const std::string t = type;
                // Handed to each Keys call, so all the bone timelines raise the same duration.
                float& d = anim->duration;
                if (t == "rotate")
                    anim->timelines.push_back(Keys(keys, SK_TIMELINE_ROTATE, bone, {{"value", 0}}, &d));
                else if (t == "translate")
                    anim->timelines.push_back(
                        Keys(keys, SK_TIMELINE_TRANSLATE, bone, {{"x", 0}, {"y", 0}}, &d));
                else if (t == "translatex")
                    anim->timelines.push_back(Keys(keys, SK_TIMELINE_TRANSLATE_X, bone, {{"value", 0}}, &d));
                else if (t == "translatey")
                    anim->timelines.push_back(Keys(keys, SK_TIMELINE_TRANSLATE_Y, bone, {{"value", 0}}, &d));
                else if (t == "scale")
                    anim->timelines.push_back(Keys(keys, SK_TIMELINE_SCALE, bone, {{"x", 1}, {"y", 1}}, &d));
                else if (t == "scalex")
                    anim->timelines.push_back(Keys(keys, SK_TIMELINE_SCALE_X, bone, {{"value", 1}}, &d));
                else if (t == "scaley")
                    anim->timelines.push_back(Keys(keys, SK_TIMELINE_SCALE_Y, bone, {{"value", 1}}, &d));
                else if (t == "shear")
                    anim->timelines.push_back(Keys(keys, SK_TIMELINE_SHEAR, bone, {{"x", 0}, {"y", 0}}, &d));
                else
                    Fail("unknown bone timeline: " + t);
            }
        }
    }

    void SlotTimelines(json_object* slots, SkAnimation* anim) {
        json_object_object_foreach(slots, slotName, timelines) {
            const int32_t slot = data_->FindSlot(slotName);
            if (slot < 0) Fail(std::string("animation slot not found: ") + slotName);
            if (!json_object_is_type(timelines, json_type_object)) Fail("slot timelines are not an object");
            json_object_object_foreach(timelines, type, keys) {
                const std::string t = type;
                // Read first as an attachment timeline without values; the loop fills in the
                // content by name, and the type is corrected afterwards.
                SkTimeline line = Keys(keys, SK_TIMELINE_ATTACHMENT, slot, {}, &anim->duration);
                const size_t n = line.keys.size();
                for (size_t i = 0; i < n; ++i) {
                    json_object* key = json_object_array_get_idx(keys, i);
                    SkKey& k = line.keys[i];
                    if (t == "attachment") {
                        k.name = String(key, "name", "");
                    } else if (t == "rgba") {
                        // A missing colour reads as opaque white.
                        const SkColor c = Colour(String(key, "color", "ffffffff"), SkColor{});
                        k.values[0] = c.r, k.values[1] = c.g, k.values[2] = c.b, k.values[3] = c.a;
                    } else if (t == "rgba2") {
                        const SkColor c = Colour(String(key, "light", "ffffffff"), SkColor{});
                        const SkColor d = Colour(String(key, "dark", "000000"), SkColor{0, 0, 0, 1});
                        // Seven values, the light colour with alpha and the dark one without, fill
                        // the key's array completely.
                        const float v[7] = {c.r, c.g, c.b, c.a, d.r, d.g, d.b};
                        std::copy(v, v + 7, k.values);
                    } else {
                        Fail("unknown slot timeline: " + t);
                    }
                }
                if (t == "rgba") line.type = SK_TIMELINE_RGBA, line.valueCount = 4;
                if (t == "rgba2") line.type = SK_TIMELINE_RGBA2, line.valueCount = 7;
                // Curves are read again now that the value count is known: the first reading asked
                // for none, while colours need 16 numbers and colour pairs 28. Attachment keys
                // switch and do not blend, so they are skipped.
                for (size_t i = 0; i < n && line.type != SK_TIMELINE_ATTACHMENT; ++i)
                    Curve(json_object_array_get_idx(keys, i), &line.keys[i], line.valueCount);
                anim->timelines.push_back(std::move(line));
            }
        }
    }

    void IkTimelines(json_object* ik, SkAnimation* anim) {
        json_object_object_foreach(ik, name, keys) {
            const int32_t index = data_->FindIkConstraint(name);
            if (index < 0) Fail(std::string("animation IK constraint not found: ") + name);
            const SkIkConstraintData& c = data_->ikConstraints[static_cast<size_t>(index)];
            // Only the mix is a named value, so the curve needs numbers for it alone. The three
            // flags go into the slots after it.
            SkTimeline line = Keys(keys, SK_TIMELINE_IK, index, {{"mix", 1}}, &anim->duration);
            for (size_t i = 0; i < line.keys.size(); ++i) {
                json_object* key = json_object_array_get_idx(keys, i);
                float* v = line.keys[i].values;
                // A key that leaves a flag out takes the constraint's own setting, not a fixed
                // default.
                v[1] = Bool(key, "bendPositive", c.bendDirection > 0) ? 1.0f : -1.0f;
                v[2] = Bool(key, "compress", c.compress) ? 1.0f : 0.0f;
                v[3] = Bool(key, "stretch", c.stretch) ? 1.0f : 0.0f;
            }
            anim->timelines.push_back(std::move(line));
        }
    }

    void TransformTimelines(json_object* transform, SkAnimation* anim) {
        json_object_object_foreach(transform, name, keys) {
            const int32_t index = data_->FindTransformConstraint(name);
            if (index < 0) Fail(std::string("animation transform constraint not found: ") + name);
            SkTimeline line = Keys(keys, SK_TIMELINE_TRANSFORM, index,
                                   {{"mixRotate", 1},
                                    {"mixX", 1},
                                    {"mixY", 1},
                                    {"mixScaleX", 1},
                                    {"mixScaleY", 1},
                                    {"mixShearY", 1}},
                                   &anim->duration);
            // Keys has already set the mixes with a default of 1 each. They are read again through
            // TransformMixes so that a missing y mix follows x, which also means that the names
            // above must keep its order.
            for (size_t i = 0; i < line.keys.size(); ++i)
                TransformMixes(json_object_array_get_idx(keys, i), line.keys[i].values);
            anim->timelines.push_back(std::move(line));
        }
    }

    // "path": constraint -> {"position" | "spacing" | "mix": keys}.
    void PathTimelines(json_object* paths, SkAnimation* anim) {
        json_object_object_foreach(paths, name, timelines) {
            const int32_t index = data_->FindPathConstraint(name);
            if (index < 0) Fail(std::string("animation path constraint not found: ") + name);
            if (!json_object_is_type(timelines, json_type_object)) Fail("path timelines are not an object");
            // Position and spacing keys without a value fall back to the constraint's own setting.
            const SkPathConstraintData& c = data_->pathConstraints[static_cast<size_t>(index)];
            json_object_object_foreach(timelines, type, keys) {
                const std::string t = type;
                float& d = anim->duration;
                if (t == "position") {
                    anim->timelines.push_back(
                        Keys(keys, SK_TIMELINE_PATH_POSITION, index, {{"value", c.position}}, &d));
                } else if (t == "spacing") {
                    anim->timelines.push_back(
                        Keys(keys, SK_TIMELINE_PATH_SPACING, index, {{"value", c.spacing}}, &d));
                } else if (t == "mix") {
                    SkTimeline line = Keys(keys, SK_TIMELINE_PATH_MIX, index,
                                           {{"mixRotate", 1}, {"mixX", 1}, {"mixY", 1}}, &d);
                    // Makes a missing y mix follow x, as it does when the constraint itself is
                    // read; Keys alone would have left it at 1.
                    for (size_t i = 0; i < line.keys.size(); ++i)
                        if (!Has(json_object_array_get_idx(keys, i), "mixY"))
                            line.keys[i].values[2] = line.keys[i].values[1];
                    anim->timelines.push_back(std::move(line));
                } else {
                    Fail("unknown path timeline: " + t);
                }
            }
        }
    }

    // "attachments": skin -> slot -> attachment -> {"deform": keys}.
    void DeformTimelines(json_object* skins, SkAnimation* anim) {
        json_object_object_foreach(skins, skinName, slots) {
            const SkSkin* skin = data_->FindSkin(skinName);
            if (skin == nullptr) Fail(std::string("animation skin not found: ") + skinName);
            if (!json_object_is_type(slots, json_type_object)) Fail("deform slots are not an object");
            json_object_object_foreach(slots, slotName, attachments) {
                const int32_t slot = data_->FindSlot(slotName);
                if (slot < 0) Fail(std::string("animation slot not found: ") + slotName);
                if (!json_object_is_type(attachments, json_type_object))
                    Fail("deform attachments are not an object");
                json_object_object_foreach(attachments, attachmentName, timelines) {
                    const SkAttachment* a = skin->Get(slot, attachmentName);
                    // Regions and points have no vertex list to deform. Boxes, clip polygons,
                    // paths and meshes are accepted.
                    if (a == nullptr || a->type == SK_ATTACHMENT_REGION || a->type == SK_ATTACHMENT_POINT)
                        Fail(std::string("deformed attachment not found: ") + attachmentName);
                    // An attachment entry without deform keys is passed over, not refused.
                    if (json_object* keys = Array(timelines, "deform")) DeformTimeline(keys, slot, *a, anim);
                }
            }
        }
    }

    void DeformTimeline(json_object* keys, int32_t slot, const SkAttachment& a, SkAnimation* anim) {
        SkTimeline line = Keys(keys, SK_TIMELINE_DEFORM, slot, {}, &anim->duration);
        // Keys given for a linked mesh that inherits its timelines are recorded under the mesh it
        // inherits from, so that they move both.
        line.attachment = a.TimelineAttachment();
        const bool weighted = !a.bones.empty();
        // Weighted vertices hold x, y and weight for each bone, and the weight is not deformed:
        // six stored numbers need four deform values.
        const size_t length = weighted ? a.vertices.size() / 3 * 2 : a.vertices.size();
        for (size_t i = 0; i < line.keys.size(); ++i) {
            json_object* key = json_object_array_get_idx(keys, i);
            std::vector<float>& deform = line.keys[i].deform;
            // A key may give just a stretch of the values and the rest stay 0. With a length of 8,
            // an offset of 2 and four numbers, entries 2 to 5 are set.
            deform.assign(length, 0.0f);
            const std::vector<float> given = Floats(key, "vertices");
            const int64_t offset = Int(key, "offset", 0);
            // The sign is tested first, so the cast to unsigned keeps the value and the sum can be
            // compared with the length.
            if (offset < 0 || static_cast<uint64_t>(offset) + given.size() > length)
                Fail("a deform key lies outside its attachment's vertices");
            std::copy(given.begin(), given.end(), deform.begin() + offset);
            // Unweighted keys are stored as full positions, the setup position plus the offset;
            // weighted keys stay offsets.
            if (!weighted)
                for (size_t v = 0; v < length; ++v) deform[v] += a.vertices[v];
            // One curve serves the whole deform, so four numbers are enough however many vertices
            // move.
            Curve(key, &line.keys[i], 1);
        }
        anim->timelines.push_back(std::move(line));
    }

    void EventTimeline(json_object* events, SkAnimation* anim) {
        SkTimeline line = Keys(events, SK_TIMELINE_EVENT, 0, {}, &anim->duration);
        for (size_t i = 0; i < line.keys.size(); ++i) {
            json_object* key = json_object_array_get_idx(events, i);
            const std::string name = String(key, "name", "");
            const SkEventData* data = data_->FindEvent(name);
            if (data == nullptr) Fail("event not found: " + name);
            SkEvent& e = line.keys[i].event;
            // Points at the definition owned by the skeleton data, which holds events through
            // owning pointers, so the address stays good.
            e.data = data;
            e.time = line.keys[i].time;
            // The number values fall back to the event's definition. The string does not:
            // hasString tells whether this key brings its own.
            e.intValue = Int(key, "int", data->intValue);
            e.floatValue = Float(key, "float", data->floatValue);
            e.hasString = Has(key, "string");
            e.stringValue = String(key, "string", "");
        }
        anim->timelines.push_back(std::move(line));
    }

    // Turns each key's list of moved slots into a full order. With four slots and slot 0 moved by
    // 2, position 2 takes slot 0, slots 1, 2 and 3 are left over, and the result is 1, 2, 0, 3.
    void DrawOrderTimeline(json_object* keys, SkAnimation* anim) {
        SkTimeline line = Keys(keys, SK_TIMELINE_DRAW_ORDER, 0, {}, &anim->duration);
        const size_t slots = data_->slots.size();
        for (size_t i = 0; i < line.keys.size(); ++i) {
            json_object* offsets = Array(json_object_array_get_idx(keys, i), "offsets");
            // Leaves the key's order empty, which stands for the setup order.
            if (offsets == nullptr) continue;
            std::vector<int32_t> order(slots, -1), unchanged;
            // The next slot in setup order not yet placed or set aside. Offsets must be listed in
            // that order, so a slot below it is refused; this also makes the inner loop end.
            size_t original = 0;
            const size_t n = json_object_array_length(offsets);
            for (size_t j = 0; j < n; ++j) {
                json_object* o = json_object_array_get_idx(offsets, j);
                const int32_t slot = data_->FindSlot(String(o, "slot", ""));
                if (slot < 0 || static_cast<size_t>(slot) < original)
                    Fail("draw order slot not found or out of order");
                while (original != static_cast<size_t>(slot))
                    unchanged.push_back(static_cast<int32_t>(original++));
                // The offset counts from the slot's setup position. The target must lie inside the
                // list and not be taken by an earlier move.
                const int64_t to = static_cast<int64_t>(original) + Int(o, "offset", 0);
                if (to < 0 || to >= static_cast<int64_t>(slots) || order[static_cast<size_t>(to)] != -1)
                    Fail("draw order offset moves a slot out of place");
                order[static_cast<size_t>(to)] = static_cast<int32_t>(original++);
            }
            while (original < slots) unchanged.push_back(static_cast<int32_t>(original++));
            // Fills the gaps from the back with the last slot set aside, so the slots that did not
            // move keep their order among themselves.
            for (size_t k = slots; k-- > 0;) {
                if (order[k] != -1) continue;
                if (unchanged.empty()) Fail("draw order offsets do not add up");
                order[k] = unchanged.back();
                unchanged.pop_back();
            }
            line.keys[i].drawOrder = std::move(order);
        }
        anim->timelines.push_back(std::move(line));
    }

    // Each section is optional. The sections are read in a fixed order, which is also the order of
    // the timelines within the animation.
    void Animations(json_object* animations) {
        if (animations == nullptr) return;
        json_object_object_foreach(animations, name, a) {
            if (!json_object_is_type(a, json_type_object))
                Fail(std::string("animation is not an object: ") + name);
            auto anim = std::make_unique<SkAnimation>();
            anim->name = name;
            if (json_object* bones = Object(a, "bones")) BoneTimelines(bones, anim.get());
            if (json_object* slots = Object(a, "slots")) SlotTimelines(slots, anim.get());
            if (json_object* ik = Object(a, "ik")) IkTimelines(ik, anim.get());
            if (json_object* transform = Object(a, "transform")) TransformTimelines(transform, anim.get());
            if (json_object* deform = Object(a, "attachments")) DeformTimelines(deform, anim.get());
            if (json_object* path = Object(a, "path")) PathTimelines(path, anim.get());
            if (json_object* events = Array(a, "events")) EventTimeline(events, anim.get());
            if (json_object* order = Array(a, "drawOrder")) DrawOrderTimeline(order, anim.get());
            data_->animations.push_back(std::move(anim));
        }
    }

    // May be null; a skeleton without region or mesh attachments still reads.
    const SkAtlas* atlas_;
    SkSkeletonData* data_;
    // Filled while skins are read and emptied by LinkMeshes.
    std::vector<PendingLink> links_;
    std::vector<int32_t> spanFirst_, spanLast_;  // NumberBones: each bone's number, its subtree's last
};

}  // namespace

// On success the caller owns the result and error is not touched; on failure the result is null
// and error holds the message, so error must point at a string.
std::unique_ptr<SkSkeletonData> SkJson_ReadSkeletonData(const char* text, size_t size, const SkAtlas* atlas,
                                                        std::string* error) {
    // json-c takes the length as an int, so a larger size could not be passed on.
    if (size > static_cast<size_t>(INT32_MAX)) {
        *error = "skeleton text is too long";
        return nullptr;
    }
    json_tokener* tokener = json_tokener_new();
    if (tokener == nullptr) {
        *error = "out of memory";
        return nullptr;
    }
    json_object* root = json_tokener_parse_ex(tokener, text, static_cast<int>(size));
    // Fetched before the tokener is freed, because the status is stored in it.
    const json_tokener_error status = json_tokener_get_error(tokener);
    json_tokener_free(tokener);
    if (root == nullptr || status != json_tokener_success) {
        // A tree may exist even though the status reports an error, and it has to be released then
        // as well.
        if (root != nullptr) json_object_put(root);
        *error = std::string("skeleton text is not JSON: ") + json_tokener_error_desc(status);
        return nullptr;
    }
    auto data = std::make_unique<SkSkeletonData>();
    try {
        // The tree is not held by a smart pointer, so it is released by hand on both ways out of
        // this block.
        Reader(atlas, data.get()).Read(root);
    } catch (const Failure& f) {
        json_object_put(root);
        *error = f.message;
        return nullptr;
    }
    // The data holds copies of the names and numbers, so nothing in it points into the tree once
    // this is gone.
    json_object_put(root);
    return data;
}
