// The particle assets of a project:
//   "particles": {
//     "emitters": [{"name", "mode": "stream" | "burst", "number", "distribution", "region",
//                   "x", "y", "width", "height", "sprite", "shape", "frame",
//                   "colours": [c1, c2, c3] (0xAABBGGRR), "additive", "life": [min, max],
//                   "scale": [x, y], "size" | "speed" | "direction" | "orientation":
//                   [min, max, incr, wiggle], "gravity": [amount, direction], "relative",
//                   "death": [type, number], "step": [type, number]}],
//     "systems": [{"name", "emitters": [emitter names]}]
//   }
// Each emitter entry also makes the particle type of the same index.
#pragma once

#include <optional>
#include <vector>

#include "datafile/chunk_particle.h"
#include "datafile/project_json_node.h"

namespace datafile {

struct ProjectParticles {
    std::vector<std::optional<ParticleEmitterEntry>> emitters;
    std::vector<std::optional<ParticleSystemEntry>> systems;
    bool Empty() const { return emitters.empty() && systems.empty(); }
};

// Reads the "particles" object n.
ProjectParticles ProjectParticles_Read(const Node& n);
// Appends the PSEM and PSYS chunks (nothing when the project has no particles).
void ProjectParticles_Encode(ImageBuilder& builder, const ProjectParticles& particles);

}  // namespace datafile
