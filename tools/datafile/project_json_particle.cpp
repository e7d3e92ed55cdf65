/*
 * Reads the project's "particles" object into emitter and system entries, then hands both lists to
 * the chunk encoders. Emitters are read first and a map from name to position is built along the
 * way, because the project names a system's emitters while the entry stores indices. An entry's
 * position in its vector is therefore its identity, and reordering or dropping emitters after
 * reading would break the systems that refer to them.
 */
#include "datafile/project_json_particle.h"

#include <map>

namespace datafile {

namespace {

// A fixed-length array of numbers into the given fields.
void ReadFloats(const Node& n, const char* key, std::initializer_list<float*> fields) {
    // An absent key leaves the fields at the defaults of the entry.
    auto member = n.Get(key);
    if (!member) return;
    const std::vector<Node> v = member->Elements();
    // The count has to match before anything is written: "life": [20, 40] sets lifeMin to 20 and
    // lifeMax to 40, while [20] fails.
    if (v.size() != fields.size()) member->Fail("expects " + std::to_string(fields.size()) + " numbers");
    size_t i = 0;
    for (float* f : fields) *f = v[i++].Float();
}

void ReadInts(const Node& n, const char* key, int32_t* a, int32_t* b) {
    auto member = n.Get(key);
    if (!member) return;
    const std::vector<Node> v = member->Elements();
    if (v.size() != 2) member->Fail("expects [type, number]");
    *a = v[0].Int32();
    *b = v[1].Int32();
}

int32_t Mode(const Node& n) {
    // A number is passed on as it is, without being limited to 0 and 1; only words are checked
    // against the known modes.
    if (!n.IsString()) return n.Int32();
    const std::string mode = n.Text();
    if (mode == "stream") return 0;
    if (mode == "burst") return 1;
    n.Fail("unknown emitter mode \"" + mode + "\" (stream, burst or a number)");
}

ParticleEmitterEntry ReadEmitter(const Node& n) {
    n.ExpectObject({"name",   "mode",   "number",    "distribution", "region",  "x",        "y",     "width",
                    "height", "sprite", "shape",     "frame",        "colours", "additive", "life",  "scale",
                    "size",   "speed",  "direction", "orientation",  "gravity", "relative", "death", "step"});
    ParticleEmitterEntry e;
    e.name = AssetName(n);
    if (auto mode = n.Get("mode")) e.mode = Mode(*mode);
    ReadInt(n, "number", &e.number);
    ReadInt(n, "distribution", &e.distribution);
    ReadInt(n, "region", &e.regionShape);
    ReadFloat(n, "x", &e.centreX);
    ReadFloat(n, "y", &e.centreY);
    ReadFloat(n, "width", &e.width);
    ReadFloat(n, "height", &e.height);
    ReadInt(n, "sprite", &e.sprite);
    ReadInt(n, "shape", &e.shape);
    ReadFloat(n, "frame", &e.frame);
    if (auto colours = n.Get("colours")) {
        const std::vector<Node> v = colours->Elements();
        // The three colours come together or not at all, so a partial list cannot mix given
        // colours with defaults.
        if (v.size() != 3) colours->Fail("expects three colours");
        e.colour1 = v[0].UInt32(), e.colour2 = v[1].UInt32(), e.colour3 = v[2].UInt32();
    }
    ReadBool(n, "additive", &e.additive);
    ReadFloats(n, "life", {&e.lifeMin, &e.lifeMax});
    ReadFloats(n, "scale", {&e.xScale, &e.yScale});
    ReadFloats(n, "size", {&e.sizeMin, &e.sizeMax, &e.sizeIncr, &e.sizeWiggle});
    ReadFloats(n, "speed", {&e.speedMin, &e.speedMax, &e.speedIncr, &e.speedWiggle});
    ReadFloats(n, "direction", {&e.dirMin, &e.dirMax, &e.dirIncr, &e.dirWiggle});
    ReadFloats(n, "orientation", {&e.angMin, &e.angMax, &e.angIncr, &e.angWiggle});
    ReadFloats(n, "gravity", {&e.gravAmount, &e.gravDir});
    ReadBool(n, "relative", &e.angRelative);
    ReadInts(n, "death", &e.deathType, &e.deathNumber);
    ReadInts(n, "step", &e.stepType, &e.stepNumber);
    return e;
}

}  // namespace

ProjectParticles ProjectParticles_Read(const Node& n) {
    n.ExpectObject({"emitters", "systems"});
    ProjectParticles out;
    std::map<std::string, int32_t> byName;
    if (auto emitters = n.Get("emitters")) {
        for (const Node& e : emitters->Elements()) {
            ParticleEmitterEntry entry = ReadEmitter(e);
            // The size before the append is the index this entry is about to get: the first
            // emitter maps to 0, the second to 1. The entry must be appended right after, or names
            // and positions drift apart.
            if (!byName.emplace(*entry.name, static_cast<int32_t>(out.emitters.size())).second)
                e.Fail("a second emitter named \"" + *entry.name + "\"");
            out.emitters.emplace_back(std::move(entry));
        }
    }
    if (auto systems = n.Get("systems")) {
        for (const Node& s : systems->Elements()) {
            s.ExpectObject({"name", "emitters"});
            ParticleSystemEntry entry;
            entry.name = AssetName(s);
            if (auto list = s.Get("emitters")) {
                for (const Node& name : list->Elements()) {
                    // With emitters "a" and "b", the list ["b", "a", "b"] is stored as 1, 0, 1:
                    // order and repeats are kept.
                    auto it = byName.find(name.Text());
                    if (it == byName.end()) name.Fail("no emitter named \"" + name.Text() + "\"");
                    entry.emitters.push_back(it->second);
                }
            }
            out.systems.emplace_back(std::move(entry));
        }
    }
    return out;
}

void ProjectParticles_Encode(ImageBuilder& builder, const ProjectParticles& particles) {
    // Both chunks are written as soon as either list has an entry, so systems may be an empty list
    // here.
    if (particles.Empty()) return;
    Psem_Encode(builder, particles.emitters);
    Psys_Encode(builder, particles.systems);
}

}  // namespace datafile
