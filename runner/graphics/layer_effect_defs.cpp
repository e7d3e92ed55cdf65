/*
 * Turns JSON descriptions of effects into definitions and keeps them in one table keyed by name.
 * Effects_Load fills it from the data file, while EffectDefinition_Find looks there first and
 * otherwise makes a definition and enters it, so the next search for that name ends at the table.
 * Both read text through EffectDefinition_FromJSON and judge its result themselves: text that is
 * not JSON fails the load, but is a script error in a search. The table owns its definitions, so a
 * pointer to one lasts until its name is inserted again or the table is cleared.
 */
#include "graphics/layer_effect_defs.h"

#include <json-c/json.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "code/console.h"
#include "code/script_error.h"
#include "code/value.h"
#include "function/function_variable_support.h"
#include "support/json_convert.h"

namespace {

// The table is built on first use, so it does not depend on the order in which globals are
// initialised. Definitions sit behind unique_ptr and stay in place when the map grows, which keeps
// the pointers given out valid.
std::unordered_map<std::string, std::unique_ptr<EffectDefinition>>& Table() {
    static std::unordered_map<std::string, std::unique_ptr<EffectDefinition>> table;
    return table;
}

// Null when the key is absent or holds something other than a string. The text belongs to the JSON
// object and goes away with it, so callers copy it while the root is alive.
const char* MemberText(json_object* object, const char* key) {
    json_object* member = nullptr;
    if (!json_object_object_get_ex(object, key, &member) || !json_object_is_type(member, json_type_string)) {
        return nullptr;
    }
    return json_object_get_string(member);
}

// The comparison is case-sensitive. A missing or unknown type gives NONE, which does not make the
// parameter malformed: it is kept, but Append stores no values for it.
int32_t TypeOf(const char* text) {
    if (text == nullptr) return EFFECT_PARAM_NONE;
    const std::string t = text;
    if (t == "float") return EFFECT_PARAM_FLOAT;
    if (t == "int") return EFFECT_PARAM_INT;
    if (t == "bool") return EFFECT_PARAM_BOOL;
    if (t == "sampler") return EFFECT_PARAM_SAMPLER;
    return EFFECT_PARAM_NONE;
}

// An int member (default 0); false when present but not a number within 0..limit.
bool SizeMember(json_object* object, const char* key, int32_t limit, int32_t* out) {
    *out = 0;
    json_object* member = nullptr;
    if (!json_object_object_get_ex(object, key, &member)) return true;
    // Fractions are accepted too and truncated by the cast below, so 2.7 is read as 2.
    if (!json_object_is_type(member, json_type_int) && !json_object_is_type(member, json_type_double))
        return false;
    const double v = json_object_get_double(member);
    // Written as a negated range so that NaN fails as well. Testing before the cast keeps the
    // value within what int32_t can hold.
    if (!(v >= 0.0 && v <= limit)) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

// Adds one value to the vector of the given type. The json-c getters convert instead of failing,
// so a number where a bool is expected is still stored. With numbersOnly, bools and samplers are
// dropped.
void Append(EffectValueBlock* block, int32_t type, json_object* value, bool numbersOnly) {
    switch (type) {
        case EFFECT_PARAM_FLOAT:
            block->floats.push_back(static_cast<float>(json_object_get_double(value)));
            break;
        case EFFECT_PARAM_INT:
            block->ints.push_back(json_object_get_int(value));
            break;
        case EFFECT_PARAM_BOOL:
            if (!numbersOnly) block->bools.push_back(json_object_get_boolean(value) ? 1 : 0);
            break;
        case EFFECT_PARAM_SAMPLER:
            if (!numbersOnly) {
                // A JSON null has no text; an empty name is stored in its place so that the names
                // after it keep their index.
                const char* text = json_object_get_string(value);
                block->samplers.emplace_back(text != nullptr ? text : "");
            }
            break;
        default:
            break;
    }
}

// Pads the block with zeros to count values of its type.
void Fill(EffectValueBlock* block, int32_t type, size_t count) {
    if (type == EFFECT_PARAM_FLOAT) block->floats.resize(count, 0.0f);
    if (type == EFFECT_PARAM_INT) block->ints.resize(count, 0);
    if (type == EFFECT_PARAM_BOOL) block->bools.resize(count, 0);
    if (type == EFFECT_PARAM_SAMPLER) block->samplers.resize(count);
}

// A block from the first key that holds an array, else (one value, no array) a scalar
// under either key. numbersOnly: min and max, which keep only float and int values.
EffectValueBlock ReadBlock(json_object* object, const char* key, const char* other, const EffectParameter& p,
                           bool numbersOnly) {
    EffectValueBlock block;
    // Limits for bools and samplers stay absent, whatever the description says.
    if (numbersOnly && p.type != EFFECT_PARAM_FLOAT && p.type != EFFECT_PARAM_INT) return block;
    json_object* first = nullptr;
    json_object* second = nullptr;
    json_object_object_get_ex(object, key, &first);
    json_object_object_get_ex(object, other, &second);
    // A key that was not found leaves its pointer null, which json-c reports as the null type, so
    // it matches neither test.
    json_object* array = json_object_is_type(first, json_type_array)    ? first
                         : json_object_is_type(second, json_type_array) ? second
                                                                        : nullptr;
    const auto count = static_cast<size_t>(p.ValueCount());
    if (array != nullptr) {
        block.present = true;
        // Surplus values are dropped and missing ones become zeros: with a value count of 4, [1,
        // 0.5] is stored as 1, 0.5, 0, 0.
        const size_t n = std::min(count, json_object_array_length(array));
        for (size_t i = 0; i < n; ++i)
            Append(&block, p.type, json_object_array_get_idx(array, i), numbersOnly);
        Fill(&block, p.type, count);
        return block;
    }
    // The first letter singles out the "default" key. For a lone value "default" wins over
    // "defaults", the reverse of the order used for arrays. The limits pass the same key twice, so
    // the choice makes no difference to them.
    json_object* scalar =
        other[0] == 'd' ? (second != nullptr ? second : first) : (first != nullptr ? first : second);
    // A lone value is taken only for one element that is not an array. An arraySize of 1 also
    // counts one value, yet needs the array form.
    if (p.elements == 1 && p.arraySize == 0 && scalar != nullptr) {
        block.present = true;
        Append(&block, p.type, scalar, numbersOnly);
        Fill(&block, p.type, 1);
    }
    return block;
}

// Type and sizes must be read before the blocks, because ReadBlock picks the vector by type and
// the length by ValueCount. False means malformed; a missing name or an unknown type does not
// count as that.
bool ReadParameter(json_object* object, EffectParameter* p) {
    if (!json_object_is_type(object, json_type_object)) return false;
    if (const char* t = MemberText(object, "name")) p->name = t;
    if (const char* t = MemberText(object, "displayname")) p->displayName = t;
    p->type = TypeOf(MemberText(object, "type"));
    if (!SizeMember(object, "elements", EFFECT_MAX_ELEMENTS, &p->elements)) return false;
    if (!SizeMember(object, "arraysize", EFFECT_MAX_ARRAY_SIZE, &p->arraySize)) return false;
    // With both sizes at most 1024 the product is at most 1048576, so it cannot overflow before
    // this test. 1024 elements by 64 entries make 65536 and just pass.
    if (p->ValueCount() > EFFECT_MAX_VALUES) return false;
    p->defaults = ReadBlock(object, "defaults", "default", *p, false);
    p->min = ReadBlock(object, "min", "min", *p, true);
    p->max = ReadBlock(object, "max", "max", *p, true);
    if (p->type == EFFECT_PARAM_SAMPLER) {
        const std::string options =
            MemberText(object, "options") != nullptr ? MemberText(object, "options") : "";
        size_t start = 0;
        // Splits the options at each bar. In "repeat|filter" the first bar is at 6, so the next
        // word starts at 7; no further bar is found, the end is clamped to 13, and start becomes
        // 14, which ends the loop. Unknown words are ignored.
        while (start <= options.size()) {
            const size_t bar = std::min(options.find('|', start), options.size());
            const std::string word = options.substr(start, bar - start);
            if (word == "repeat") p->repeat = true;
            if (word == "filter") p->filter = true;
            start = bar + 1;
        }
    }
    return true;
}

std::unique_ptr<EffectDefinition> DefaultDefinition(const std::string& name) {
    auto def = std::make_unique<EffectDefinition>();
    def->name = def->displayName = name;
    // rfind with position 0 can match only at the start, so this is a prefix test. "effect_glow"
    // keeps its own name as target, while "blur" gets "blur_shader".
    const bool script = name.rfind("effect_", 0) == 0 || name.rfind("_effect_", 0) == 0;
    def->kind = script ? EFFECT_KIND_EFFECT : EFFECT_KIND_FILTER;
    def->targetName = script ? name : name + "_shader";
    return def;
}

}  // namespace

EffectJsonResult EffectDefinition_FromJSON(EffectDefinition* def, const char* text) {
    if (text == nullptr) return EffectJsonResult::NotJson;
    json_object* root = nullptr;
    if (!Json_ParseWhole(text, std::strlen(text), &root)) return EffectJsonResult::NotJson;
    // Frees the JSON tree on every return from here on. The member texts point into that tree, so
    // they are copied into def before it goes.
    struct Release {
        json_object* o;
        ~Release() { json_object_put(o); }
    } release{root};
    if (!json_object_is_type(root, json_type_object)) return EffectJsonResult::Ignored;
    const char* type = MemberText(root, "type");
    const char* name = MemberText(root, "name");
    if (type == nullptr) return EffectJsonResult::Ignored;
    const std::string kind = type;
    // Only an "effect" may leave out its name; def then keeps the name it came with.
    if (name == nullptr && kind != "effect") return EffectJsonResult::Ignored;
    // Any other type is still read and returned as Ok, with the unknown kind and a "_shader"
    // target like a filter's.
    def->kind = kind == "filter"   ? EFFECT_KIND_FILTER
                : kind == "effect" ? EFFECT_KIND_EFFECT
                                   : EFFECT_KIND_UNKNOWN;
    if (name != nullptr) def->name = name;
    if (const char* display = MemberText(root, "displayname")) def->displayName = display;
    def->targetName = def->kind == EFFECT_KIND_EFFECT ? def->name : def->name + "_shader";
    json_object* parameters = nullptr;
    if (json_object_object_get_ex(root, "parameters", &parameters) &&
        json_object_is_type(parameters, json_type_array)) {
        for (size_t i = 0; i < json_object_array_length(parameters); ++i) {
            EffectParameter p;
            // A malformed parameter does not fail the whole description. Those after it move up,
            // so indexes count only the parameters that were kept.
            if (ReadParameter(json_object_array_get_idx(parameters, i), &p)) {
                def->parameters.push_back(std::move(p));
            } else {
                DebugConsole_Printf("Malformed parameter in filter/effect %s\n", def->name.c_str());
            }
        }
    }
    return EffectJsonResult::Ok;
}

// Replacing a name destroys its earlier definition, and pointers to that one must not be used
// afterwards.
void EffectDefinitions_Insert(const std::string& name, std::unique_ptr<EffectDefinition> def) {
    Table()[name] = std::move(def);
}

EffectDefinition* EffectDefinitions_Get(const std::string& name) {
    auto it = Table().find(name);
    return it != Table().end() ? it->second.get() : nullptr;
}

int32_t EffectDefinitions_Count() {
    return static_cast<int32_t>(Table().size());
}

void EffectDefinitions_ForEach(const std::function<void(const EffectDefinition&)>& f) {
    for (const auto& entry : Table()) f(*entry.second);
}

void EffectDefinitions_Clear() {
    Table().clear();
}

// The result is not null: when neither the table nor the global yields a definition, the default
// is made and returned.
EffectDefinition* EffectDefinition_Find(const std::string& name) {
    if (EffectDefinition* found = EffectDefinitions_Get(name)) return found;
    const std::string info = name + "_info";
    if (GlobalByName_Exists(info.c_str())) {
        LocalValue value;
        GlobalByName_Get(info.c_str(), &value.value);
        if (Value_Kind(&value.value) == VALUE_STRING && value.value.str != nullptr &&
            value.value.str->text != nullptr) {
            const std::string text = value.value.str->text;
            DebugConsole_Printf("Info string found for filter/effect \"%s\":\n%s\n", name.c_str(),
                                text.c_str());
            auto def = std::make_unique<EffectDefinition>();
            const EffectJsonResult read = EffectDefinition_FromJSON(def.get(), text.c_str());
            if (read == EffectJsonResult::Ok) {
                // The pointer is taken before the move, which leaves def empty.
                EffectDefinition* kept = def.get();
                // The key is the name that was asked for, even if the description names itself
                // differently; otherwise the next search would miss it.
                EffectDefinitions_Insert(name, std::move(def));
                return kept;
            }
            // A script wrote the text: a broken one is that script's error. When errors
            // are trapped the name falls back to the naming convention below.
            if (read == EffectJsonResult::NotJson) Runtime_ErrorText("JSON parse error");
        }
    }
    // Also reached when the global is not a string or its text was ignored, for example for lack
    // of a "type".
    auto def = DefaultDefinition(name);
    EffectDefinition* kept = def.get();
    EffectDefinitions_Insert(name, std::move(def));
    return kept;
}

// Word 1 of the payload is the entry count and the words from 2 on are the entries' offsets; each
// entry has its name in field 0 and its description in field 1. A payload under 8 bytes counts as
// no entries. On failure, the entries read before the bad one stay in the table.
bool Effects_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error) {
    ImageReader reader(image, payloadOffset, payloadSize, "FEDS");
    uint32_t count = 0;
    if (!reader.Failed() && payloadSize >= 8) {
        reader.PayloadWord(1, &count, "entry count");
        reader.TakeEntries(count, "entries");
    }
    for (uint32_t i = 0; i < count && !reader.Failed(); ++i) {
        reader.SetContext("entry " + std::to_string(i));
        uint32_t entry = 0;
        const char* name = nullptr;
        const char* text = nullptr;
        if (!reader.PayloadWord(2ull + i, &entry, "offset") || !reader.RecordText(entry, 0, &name, "name") ||
            !reader.RecordText(entry, 1, &text, "description")) {
            break;
        }
        if (name == nullptr || text == nullptr) {
            reader.Fail("is missing", name == nullptr ? "name" : "description");
            break;
        }
        auto def = std::make_unique<EffectDefinition>();
        const EffectJsonResult result = EffectDefinition_FromJSON(def.get(), text);
        if (result == EffectJsonResult::NotJson) {
            reader.Fail("JSON parse error", "description");
            break;
        }
        // An ignored description is skipped without failing the load. The key is the entry's name,
        // not the one inside the JSON.
        if (result == EffectJsonResult::Ok) EffectDefinitions_Insert(name, std::move(def));
    }
    if (!reader.Failed()) return true;
    if (error != nullptr) *error = reader.Error();
    return false;
}
