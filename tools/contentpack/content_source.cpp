/*
 * Turns a folder of JSON source files into one compact JSON text with a member for each table.
 * Control starts in ContentSource_ReadPayload, which calls a builder per table: arrays for records
 * numbered by position, objects for quests, named records and common texts. The builders read
 * their files, test ids and record shapes, and hand back a table they own until it moves into the
 * payload. They share no state beyond the folder path. The first fault throws ContentError out of
 * the whole call, so a partial payload is never returned.
 */
#include "contentpack/content_source.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <string_view>
#include <vector>

#include "contentpack/content_json.h"
#include "contentpack/content_records.h"
#include "contentpack/content_text.h"

namespace contentpack {

namespace {

// Ids of a record file in file order, each with its record.
std::vector<std::pair<std::string, json_object*>> Members(json_object* object) {
    std::vector<std::pair<std::string, json_object*>> out;
    // The pointers are borrowed from object, so the list is usable only while the file that owns
    // them is alive.
    json_object_object_foreach(object, key, value) out.emplace_back(key, value);
    return out;
}

// The name serves both as the path below folder and as the file's name in messages, which is why
// the language files carry their "common/" part.
JsonPtr ReadObjectFile(const std::filesystem::path& folder, const std::string& name) {
    JsonPtr file = Json_ReadFile(folder / name, name);
    if (!json_object_is_type(file.get(), json_type_object))
        throw ContentError(name + ": the file must hold one JSON object from record id to record");
    return file;
}

// A record id of an array table: a whole number written plainly ("7", not "07" or "7.0").
int NumericId(const std::string& file, const std::string& id) {
    // Six digits at most keep std::stoi in range, and the test for an empty id comes before id[0]
    // is read. "0" passes, "007" and "-1" do not.
    const bool plain = !id.empty() && id.size() <= 6 &&
                       std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
                       (id == "0" || id[0] != '0');
    if (!plain)
        throw ContentError(file + ": record " + id + ": the id must be a whole number such as 0 or 17");
    return std::stoi(id);
}

// A table the game indexes by position: records "0" to "n - 1" of the file, without gaps, in
// an array. count > 0 asks for exactly that many records (the ids the game reads), 0 for any.
JsonPtr ArrayTable(const std::filesystem::path& folder, const std::string& name, int count,
                   void (*check)(const Record&)) {
    const JsonPtr file = ReadObjectFile(folder, name);
    std::map<int, json_object*> byId;
    for (const auto& [id, value] : Members(file.get())) {
        const int index = NumericId(name, id);
        // With count 242, id "241" passes and "242" is refused. A count of 0 sets no upper limit
        // here.
        if (count > 0 && index >= count)
            throw ContentError(name + ": record " + id + ": ids run from 0 to " + std::to_string(count - 1) +
                               "; the game never reads this one");
        check(Record{value, name, id});
        byId[index] = value;
    }
    // Without a fixed count the highest id decides: ids 0, 1 and 3 give size 4, and the loop below
    // then reports record 2 as missing. A file without records gives an empty array.
    const int size = count > 0 ? count : (byId.empty() ? 0 : byId.rbegin()->first + 1);
    JsonPtr table(json_object_new_array_ext(size));
    // Records are added by rising id, so their order in the file does not matter: "2", "0", "1"
    // still land at positions 2, 0 and 1.
    for (int i = 0; i < size; ++i) {
        const auto found = byId.find(i);
        if (found == byId.end())
            throw ContentError(name + ": record " + std::to_string(i) + ": missing (" +
                               (count > 0 ? "the game reads every id from 0 to " + std::to_string(count - 1)
                                          : std::string("ids run from 0 without gaps")) +
                               ")");
        // The array takes over one reference, while file drops its own on return, so the record
        // needs an extra one to outlive the file.
        json_object_array_add(table.get(), json_object_get(found->second));
    }
    return table;
}

// The quest table: an object with the members "0" to "99", every one, in that order.
JsonPtr QuestTable(const std::filesystem::path& folder) {
    const std::string name = "quests.json";
    const JsonPtr file = ReadObjectFile(folder, name);
    // This pass refuses ids that are malformed or too high; the pass below finds the gaps. Without
    // it a stray record "100" would be dropped silently.
    for (const auto& [id, value] : Members(file.get())) {
        const int index = NumericId(name, id);
        if (index >= kQuestCount)
            throw ContentError(name + ": record " + id +
                               ": quest ids run from 0 to 99; the game never reads this one");
        (void)value;
    }
    // json-c keeps members in the order they are added, so the numeric loop fixes the order
    // whatever the file's is.
    JsonPtr table(json_object_new_object());
    for (int i = 0; i < kQuestCount; ++i) {
        const std::string id = std::to_string(i);
        json_object* record = nullptr;
        if (!json_object_object_get_ex(file.get(), id.c_str(), &record))
            throw ContentError(name + ": record " + id + ": missing (the game reads every quest 0 to 99)");
        CheckQuest(Record{record, name, id});
        json_object_object_add(table.get(), id.c_str(), json_object_get(record));
    }
    return table;
}

// A table the game looks up by name (text ids, choice ids): ids become file names.
JsonPtr NamedTable(const std::filesystem::path& folder, const std::string& name,
                   void (*check)(const Record&)) {
    // The file object itself becomes the table, so the records keep their file order and need no
    // extra references.
    JsonPtr file = ReadObjectFile(folder, name);
    for (const auto& [id, value] : Members(file.get())) {
        if (!ContentText_IsId(id))
            throw ContentError(name + ": record \"" + id + "\": ids may hold only A-Z, a-z, 0-9 and _");
        check(Record{value, name, id});
    }
    return file;
}

// The common texts: {"ENG": {key: text}, "ESP": ..., ...}, every key in every language.
JsonPtr CommonTexts(const std::filesystem::path& folder) {
    JsonPtr table(json_object_new_object());
    std::vector<std::string> firstKeys;
    for (size_t l = 0; l < std::size(kLanguages); ++l) {
        const char* language = kLanguages[l];
        const std::string name = std::string("common/") + language + ".json";
        const JsonPtr file = ReadObjectFile(folder, name);
        std::vector<std::string> keys;
        for (const auto& [key, value] : Members(file.get())) {
            if (!ContentText_IsId(key))
                throw ContentError(name + ": record \"" + key +
                                   "\": text keys may hold only A-Z, a-z, 0-9 and _");
            if (!json_object_is_type(value, json_type_string))
                throw ContentError(name + ": record " + key + ": the text must be a JSON string");
            keys.push_back(key);
        }
        // std::set_difference needs sorted ranges. The first language's keys are copied after this
        // sort, so both sides are in order.
        std::sort(keys.begin(), keys.end());
        if (l == 0) {
            firstKeys = keys;
        } else {
            // The game shows a placeholder for a key its language lacks: every language
            // must hold the keys of the first.
            std::vector<std::string> missing, extra;
            // With A and B in the first language and B and C here, missing holds A and extra holds
            // C. Missing keys are reported first, and only the first of them is named.
            std::set_difference(firstKeys.begin(), firstKeys.end(), keys.begin(), keys.end(),
                                std::back_inserter(missing));
            std::set_difference(keys.begin(), keys.end(), firstKeys.begin(), firstKeys.end(),
                                std::back_inserter(extra));
            if (!missing.empty())
                throw ContentError(name + ": record " + missing[0] + ": missing (common/" + kLanguages[0] +
                                   ".json has it)");
            if (!extra.empty())
                throw ContentError(name + ": record " + extra[0] + ": not in common/" + kLanguages[0] +
                                   ".json");
        }
        // The extra reference keeps the texts alive when file goes out of scope at the end of this
        // pass.
        json_object_object_add(table.get(), language, json_object_get(file.get()));
    }
    return table;
}

}  // namespace

std::string ContentSource_ReadPayload(const std::filesystem::path& folder) {
    JsonPtr payload(json_object_new_object());
    // json_object_object_add takes over the reference, so the table is released from its JsonPtr;
    // keeping it there would free it twice.
    const auto add = [&](const char* key, JsonPtr table) {
        json_object_object_add(payload.get(), key, table.release());
    };
    // The order of these calls fixes both the order of members in the payload and which file's
    // fault is reported first.
    add("data_text", NamedTable(folder, "dialogues.json", CheckDialogue));
    add("data_choices", NamedTable(folder, "choices.json", CheckChoiceList));
    // The count 0 lets the source hold as many enemies as it likes, as long as the ids have no
    // gaps.
    add("data_enemies", ArrayTable(folder, "enemies.json", 0, CheckEnemy));
    add("data_items", ArrayTable(folder, "items.json", kItemCount, CheckItem));
    add("data_artifacts", ArrayTable(folder, "artifacts.json", kArtifactCount, CheckArtifact));
    add("data_skills", ArrayTable(folder, "skills.json", kSkillCount, CheckSkill));
    add("data_quests", QuestTable(folder));
    add("data_common_text", CommonTexts(folder));
    return Json_Compact(payload.get());
}

}  // namespace contentpack
