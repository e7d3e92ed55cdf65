#include "datafile/project_json_path.h"

#include <set>

namespace datafile {

// The runner follows any other stored kind as straight; refusing it here keeps a typo from
// silently turning a curve into a polyline.
static uint32_t PathKind(const Node& n) {
    if (!n.IsString()) return static_cast<uint32_t>(n.Integer(0, 1));
    const std::string kind = n.Text();
    if (kind == "straight") return 0;
    if (kind == "smooth") return 1;
    n.Fail("unknown path kind \"" + kind + "\" (0 or \"straight\", 1 or \"smooth\")");
}

static ProjectPathPoint ReadPoint(const Node& n) {
    n.ExpectObject({"x", "y", "speed"});
    ProjectPathPoint p;
    ReadFloat(n, "x", &p.x);
    ReadFloat(n, "y", &p.y);
    ReadFloat(n, "speed", &p.speed);
    return p;
}

static ProjectPath ReadPath(const Node& n) {
    n.ExpectObject({"name", "kind", "closed", "precision", "points"});
    ProjectPath path;
    path.name = AssetName(n);
    if (auto kind = n.Get("kind")) path.kind = PathKind(*kind);
    ReadBool(n, "closed", &path.closed);
    // The runner clamps a stored precision above 8; a project asking for more is a mistake.
    if (auto precision = n.Get("precision")) path.precision = static_cast<uint32_t>(precision->Integer(0, 8));
    if (auto points = n.Get("points"))
        for (const Node& p : points->Elements()) path.points.push_back(ReadPoint(p));
    return path;
}

std::vector<ProjectPath> ProjectPaths_Read(const Node& n) {
    std::vector<ProjectPath> paths;
    std::set<std::string> names;
    for (const Node& e : n.Elements()) {
        ProjectPath path = ReadPath(e);
        if (!names.insert(path.name).second)
            e.Require("name").Fail("a second path named \"" + path.name + "\"");
        paths.push_back(std::move(path));
    }
    return paths;
}

}  // namespace datafile
