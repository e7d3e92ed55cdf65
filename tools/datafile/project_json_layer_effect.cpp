/*
 * Turns the JSON description of a layer effect into a ProjectLayerEffect. ProjectLayer_ReadEffect
 * checks the keys and passes each element of "properties" to ReadProperty, which picks the kind
 * number and stores the value as text through ValueText.
 */
#include "datafile/project_json_layer_effect.h"

#include <cstdio>

namespace datafile {

namespace {

// Property values are texts in the data file; numbers keep every digit a float has.
std::string ValueText(const Node& v) {
    if (v.IsString()) return v.Text();
    char text[32];
    // Nine significant digits are enough to read the same float back: 0.5 gives "0.5", 0.1 gives
    // "0.100000001".
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v.Float()));
    return text;
}

LayerEffectPropertyDef ReadProperty(const Node& n) {
    n.ExpectObject({"kind", "name", "value"});
    LayerEffectPropertyDef p;
    const Node kind = n.Require("kind");
    const std::string k = kind.Text();
    if (k == "number")
        p.kind = 0;
    else if (k == "colour" || k == "color")
        p.kind = 1;
    else if (k == "sampler")
        p.kind = 2;
    else
        kind.Fail("unknown property kind \"" + k + "\" (number, colour or sampler)");
    const Node name = n.Require("name");
    p.name = name.Text();
    if (p.name->empty()) name.Fail("a property needs a name");
    const Node value = n.Require("value");
    // Only kind 0 may be a JSON number. Text given for kind 0 is stored unchanged, without a check
    // that it is numeric.
    if (p.kind != 0 && !value.IsString()) value.Fail("a colour or sampler value is text");
    p.value = ValueText(value);
    return p;
}

}  // namespace

ProjectLayerEffect ProjectLayer_ReadEffect(const Node& n) {
    n.ExpectObject({"type", "enabled", "properties"});
    ProjectLayerEffect e;
    const Node type = n.Require("type");
    e.type = type.Text();
    if (e.type->empty()) type.Fail("an effect needs a type name");
    ReadBool(n, "enabled", &e.enabled);
    // Properties keep their file order; without the member the list stays empty.
    if (auto properties = n.Get("properties"))
        for (const Node& p : properties->Elements()) e.properties.push_back(ReadProperty(p));
    return e;
}

}  // namespace datafile
