/*
 * Replaces include references in a parsed project tree with the contents of the files they name.
 * ResolveRoot handles members whose text is a file name, while Resolve walks nested values and
 * splices array includes; both call Load, which parses a file and passes its tree back to Resolve,
 * so nested includes unfold recursively. Resolve and Load return a pointer that callers compare
 * with the value they passed or take ownership of, and json-c reference counts keep moved elements
 * alive.
 */
#include "datafile/project_json_include.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "datafile/project_json_node.h"

namespace datafile {

namespace {

// A file named by a top-level member counts as 1, and an include inside it as 2, so a file that
// includes itself is refused at the ninth load.
constexpr int kMostIncludeDepth = 8;

class IncludeResolver {
public:
    explicit IncludeResolver(std::string baseDir) : baseDir_(std::move(baseDir)) {}

    // Leaves a root that isn't an object untouched. If a load throws, members already replaced
    // stay replaced.
    void ResolveRoot(json_object* root) {
        if (!json_object_is_type(root, json_type_object)) return;
        for (const std::string& key : Node{root, ""}.Keys()) {
            json_object* member = json_object_object_get(root, key.c_str());
            json_object* resolved = nullptr;
            // "functions" keeps its text even when it ends in ".json"; it then goes through
            // Resolve, which returns text unchanged.
            if (key != "functions" && IsJsonFileName(member)) {
                resolved = Load(Node{member, key}, 1);
            } else {
                resolved = Resolve(member, key, 0);
            }
            // json_object_object_add releases the member's old value, so storing the same pointer
            // again would free the value still in use.
            if (resolved != member) json_object_object_add(root, key.c_str(), resolved);
        }
    }

private:
    static bool IsJsonFileName(json_object* v) {
        if (!json_object_is_type(v, json_type_string)) return false;
        const std::string text = json_object_get_string(v);
        // The name needs something before the suffix: ".json" alone stays plain text.
        return text.size() > 5 && text.compare(text.size() - 5, 5, ".json") == 0;
    }

    // {"include": "file"}: the file's name node, or nothing for any other value.
    static std::optional<Node> IncludeRef(json_object* v, const std::string& path) {
        // An object with any member beside "include" is ordinary data and stays as it is.
        if (!json_object_is_type(v, json_type_object) || json_object_object_length(v) != 1) return std::nullopt;
        json_object* name = nullptr;
        if (!json_object_object_get_ex(v, "include", &name)) return std::nullopt;
        return Node{name, path + ".include"};
    }

    // The value that replaces v: v itself (its contents resolved in place) or a new array
    // with the included elements spliced in. The caller owns a returned new value.
    json_object* Resolve(json_object* v, const std::string& path, int depth) {
        if (json_object_is_type(v, json_type_object)) {
            // Keys returns copies of the names, so replacing members doesn't disturb the loop. An
            // {"include": ...} object reached as a member value is not loaded; only array elements
            // are.
            for (const std::string& key : Node{v, path}.Keys()) {
                json_object* member = json_object_object_get(v, key.c_str());
                json_object* resolved = Resolve(member, path + "." + key, depth);
                if (resolved != member) json_object_object_add(v, key.c_str(), resolved);
            }
            return v;
        }
        if (!json_object_is_type(v, json_type_array)) return v;
        const size_t count = json_object_array_length(v);
        bool any = false;
        // Looks for an include first, so that an array without one keeps its identity and is
        // edited in place.
        for (size_t i = 0; i < count && !any; ++i)
            any = IncludeRef(json_object_array_get_idx(v, i), path).has_value();
        if (!any) {
            for (size_t i = 0; i < count; ++i) {
                json_object* e = json_object_array_get_idx(v, i);
                json_object* resolved = Resolve(e, path + "[" + std::to_string(i) + "]", depth);
                if (resolved != e) json_object_array_put_idx(v, i, resolved);
            }
            return v;
        }
        JsonPtr out(json_object_new_array());  // freed if an include below fails
        for (size_t i = 0; i < count; ++i) {
            json_object* e = json_object_array_get_idx(v, i);
            const std::string elementPath = path + "[" + std::to_string(i) + "]";
            if (auto name = IncludeRef(e, elementPath)) {
                json_object* loaded = Load(*name, depth + 1);
                if (json_object_is_type(loaded, json_type_array)) {
                    // Each element gains a reference for the new array, because releasing the
                    // loaded array below drops the one it held.
                    for (size_t k = 0; k < json_object_array_length(loaded); ++k)
                        json_object_array_add(out.get(), json_object_get(json_object_array_get_idx(loaded, k)));
                    json_object_put(loaded);
                } else {
                    // The new array takes over the reference Load returned, so nothing is released
                    // here.
                    json_object_array_add(out.get(), loaded);
                }
                continue;
            }
            json_object* resolved = Resolve(e, elementPath, depth);
            // An unchanged element still belongs to v and needs a second reference; a newly built
            // one is already owned and is handed over.
            json_object_array_add(out.get(), resolved == e ? json_object_get(e) : resolved);
        }
        return out.release();
    }

    // The value the named file holds, its own includes resolved; a new reference.
    json_object* Load(const Node& name, int depth) {
        if (depth > kMostIncludeDepth)
            name.Fail("includes nest deeper than " + std::to_string(kMostIncludeDepth) + " files (a cycle?)");
        const std::string file = name.Text();
        std::filesystem::path path(file);
        // Nested includes also start from baseDir_, not from the folder of the file naming them.
        // With an empty baseDir_ the path is used as written.
        if (!path.is_absolute() && !baseDir_.empty()) path = std::filesystem::path(baseDir_) / file;
        std::ifstream in(path, std::ios::binary);
        if (!in) name.Fail("cannot open the included file " + path.string());
        std::ostringstream text;
        text << in.rdbuf();
        JsonPtr tree = ParseJsonText(text.str(), path.string());
        // The file name starts the path of everything inside it, so a bad include in the third
        // element reads "world/rooms.json[2].include".
        json_object* resolved = Resolve(tree.get(), file, depth);
        // When Resolve built a new array, tree frees the parsed one on return; elements shared by
        // both survive through their added references.
        return resolved == tree.get() ? tree.release() : resolved;
    }

    std::string baseDir_;
};

}  // namespace

void Project_ResolveIncludes(json_object* root, const std::string& baseDir) {
    IncludeResolver(baseDir).ResolveRoot(root);
}

}  // namespace datafile
