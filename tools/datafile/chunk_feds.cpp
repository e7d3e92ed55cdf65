/*
 * Turns the project's effect descriptions into FEDS entries. ProjectEffects_Read checks the JSON
 * and flattens each object to text, and Feds_Encode then writes name and description as a pair of
 * strings behind an offset list.
 */
#include "datafile/chunk_feds.h"

#include <json-c/json.h>

namespace datafile {

ChunkWriter& Feds_Encode(ImageBuilder& builder, const std::vector<EffectEntry>& effects) {
    ChunkWriter& c = builder.AddChunk("FEDS");
    std::vector<Label> labels;
    std::vector<Target> offsets;
    for (size_t i = 0; i < effects.size(); ++i) {
        labels.push_back(builder.NewLabel());
        offsets.push_back(Target::At(labels.back()));
    }
    c.U32(1).List(offsets);
    for (size_t i = 0; i < effects.size(); ++i) {
        c.Mark(labels[i]).Str(effects[i].name).Str(effects[i].description);
    }
    return c;
}

std::vector<EffectEntry> ProjectEffects_Read(const Node& list) {
    std::vector<EffectEntry> effects;
    if (!list.IsArray()) list.Fail("must be an array of effect descriptions");
    for (const Node& element : list.Elements()) {
        if (!element.IsObject()) element.Fail("must be an object");
        EffectEntry entry;
        entry.name = element.Require("name").Text();
        // The text is generated again from the parsed object, so the project's own spacing is
        // lost. json-c owns the returned buffer; assigning it to the std::string takes a copy.
        entry.description = json_object_to_json_string_ext(element.value, JSON_C_TO_STRING_PLAIN);
        effects.push_back(std::move(entry));
    }
    return effects;
}

}  // namespace datafile
